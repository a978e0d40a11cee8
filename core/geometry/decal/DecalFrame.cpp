/*
 * Builds, reads and turns decal frames. The quaternion is the sole store of orientation: the axes
 * are read back as columns of its matrix, and each turn ends by writing a new quaternion.
 */
#include "geometry/decal/DecalFrame.h"

#include "geometry/SafeNormalize.h"

#include <glm/gtc/matrix_transform.hpp>

namespace Decal {

Frame Frame::FromAxes(const glm::vec3& position, const glm::vec3& t, const glm::vec3& b, const glm::vec3& n)
{
    // glm matrices are indexed [column][row]: t, b and n go in as rows.
    glm::mat4 rows(0.0f);
    for (int column = 0; column < 3; ++column) {
        rows[column][0] = t[column];
        rows[column][1] = b[column];
        rows[column][2] = n[column];
    }
    rows[3][3] = 1.0f;
    Frame frame;
    frame.position = position;
    // The rows take t, b and n to x, y and z; the inverse goes the other way, which makes them the
    // axes the getters return.
    frame.rotation = glm::normalize(glm::inverse(glm::quat_cast(rows)));
    return frame;
}

Frame Frame::FromPositionNormal(const glm::vec3& position, const glm::vec3& normal)
{
    Frame frame;
    frame.position = position;
    frame.rotation = glm::quat(glm::vec3(0.0f, 0.0f, 1.0f), normal);
    return frame;
}

glm::vec3 Frame::GetXAxis() const
{
    return glm::mat3_cast(rotation)[0];
}

glm::vec3 Frame::GetYAxis() const
{
    return glm::mat3_cast(rotation)[1];
}

glm::vec3 Frame::GetZAxis() const
{
    return glm::mat3_cast(rotation)[2];
}

glm::vec2 Frame::ToPlane(const glm::vec3& p) const
{
    const glm::mat3 axes = glm::mat3_cast(rotation);
    const glm::vec3 offset = p - position;
    // The offset along z is dropped, so points differing only in depth coincide.
    return glm::vec2(glm::dot(offset, axes[0]), glm::dot(offset, axes[1]));
}

void Frame::AlignZ(const glm::vec3& target)
{
    // Multiplying from the left applies the new turn after the existing rotation, in the space
    // GetZAxis and target share.
    rotation = glm::quat(GetZAxis(), target) * rotation;
}

void Frame::RotateAboutNormal(const glm::vec3& normal, float angleRad)
{
    const glm::vec3 axis = SafeNormalize(normal);
    // glm::rotate normalises its axis, which would turn a zero one into NaN.
    if (axis == glm::vec3(0.0f))
        return;
    // With normal +z, an angle of a quarter turn takes x to -y.
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), -angleRad, axis);
    const glm::mat3 axes = glm::mat3_cast(rotation);
    const glm::vec3 x = SafeNormalize(glm::vec3(turn * glm::vec4(axes[0], 0.0f)));
    const glm::vec3 y = SafeNormalize(glm::vec3(turn * glm::vec4(axes[1], 0.0f)));
    const glm::vec3 z = SafeNormalize(glm::vec3(turn * glm::vec4(axes[2], 0.0f)));
    *this = FromAxes(position, x, y, z);
}

} // namespace Decal
