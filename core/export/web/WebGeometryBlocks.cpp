/*
 * Turns vertex, UV, index and skin arrays into the byte payloads of geometry blocks, and matrices
 * and boxes into number lists. Each packer makes one sequential pass over its output and appends
 * field by field, so the bytes depend neither on the host's byte order nor on struct padding. Two
 * packers rely on a check the caller makes first: IsWebUvSetQuantised picks the form PackWebUvSet
 * writes, and WebSkinFitsJointBytes tells whether PackWebJointIndices keeps every joint whole. No
 * state is kept between calls.
 */
#include "export/web/WebGeometryBlocks.h"

#include <QtEndian>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 65536 / 2 pi: radians to steps of a full turn.
constexpr double StepsPerRadian = 10430.378;

template <typename T>
void AppendLittleEndian(QByteArray& bytes, T value)
{
    char buffer[sizeof(T)];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, sizeof(T));
}

// Truncates instead of rounding to nearest: pi / 2 gives 16383.9994 and so step 16383, while -pi /
// 2 gives -16383.9994 + 65536 = 49152.0006 and so step 49152. Only one turn is added, so the angle
// must lie within a turn of zero, as atan2 results do.
uint16_t AngleSteps(double radians)
{
    double steps = radians * StepsPerRadian;
    if (steps < 0.0)
        steps += 65536.0;
    // A tiny negative angle rounds up to a full turn, which is step 0 again.
    return static_cast<uint16_t>(static_cast<uint32_t>(steps) & 0xFFFFu);
}

// With bounds 0 to 2 the scale is 32767.5, so 0.5 gives 16383.75 and step 16383, and 2 gives step
// 65535. A scale of 0 gives step 0 for every finite value.
uint16_t QuantisedStep(float value, float minimum, double scale)
{
    const double step = std::trunc(scale * value - static_cast<double>(minimum) * scale);
    // Rounding may carry the maximum a hair past the last step; a NaN must not reach the conversion.
    if (!(step > 0.0))
        return 0;
    return static_cast<uint16_t>(std::min(step, 65535.0));
}

} // namespace

sWebNormalAngles EncodeWebNormal(const glm::vec3& normal)
{
    if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z))
        return {};
    // Doubles keep the squares below from overflowing for large finite floats. Only ratios enter
    // atan2, so the normal need not have unit length.
    const double x = normal.x;
    const double y = normal.y;
    const double z = normal.z;
    return {AngleSteps(std::atan2(y, x)), AngleSteps(std::atan2(z, std::sqrt(x * x + y * y)))};
}

QByteArray PackWebPositions(const sVertex* vertices, size_t vertexCount)
{
    QByteArray bytes;
    bytes.reserve(static_cast<int>(vertexCount * 12));
    for (size_t i = 0; i < vertexCount; ++i) {
        for (int axis = 0; axis < 3; ++axis)
            AppendLittleEndian(bytes, vertices[i].position[axis]);
    }
    return bytes;
}

QByteArray PackWebNormals(const sVertex* vertices, size_t vertexCount)
{
    QByteArray bytes;
    bytes.reserve(static_cast<int>(vertexCount * 4));
    for (size_t i = 0; i < vertexCount; ++i) {
        const sWebNormalAngles angles = EncodeWebNormal(vertices[i].normal);
        AppendLittleEndian(bytes, angles.theta);
        AppendLittleEndian(bytes, angles.phi);
    }
    return bytes;
}

// The count test also guards the read of coordinates[0] against an empty set. Nine coordinates
// take 16 + 9 x 4 = 52 bytes quantised against 72 as floats.
bool IsWebUvSetQuantised(const glm::vec2* coordinates, size_t coordinateCount)
{
    if (coordinateCount <= 8)
        return false;
    glm::vec2 minimum(coordinates[0]);
    glm::vec2 maximum(coordinates[0]);
    for (size_t i = 0; i < coordinateCount; ++i) {
        const glm::vec2& uv = coordinates[i];
        // Has to run before min and max: their comparisons are false for a NaN, which could leave
        // the bounds looking finite.
        if (!std::isfinite(uv.x) || !std::isfinite(uv.y))
            return false;
        minimum = glm::min(minimum, uv);
        maximum = glm::max(maximum, uv);
    }
    return maximum.x - minimum.x < 16.0f && maximum.y - minimum.y < 16.0f;
}

// The quantised form reads coordinates[0] for its bounds, so it needs at least one coordinate; the
// float form accepts none and returns an empty payload.
QByteArray PackWebUvSet(const glm::vec2* coordinates, size_t coordinateCount, bool quantised)
{
    QByteArray bytes;
    if (!quantised) {
        bytes.reserve(static_cast<int>(coordinateCount * 8));
        for (size_t i = 0; i < coordinateCount; ++i) {
            AppendLittleEndian(bytes, coordinates[i].x);
            AppendLittleEndian(bytes, coordinates[i].y);
        }
        return bytes;
    }

    glm::vec2 minimum(coordinates[0]);
    glm::vec2 maximum(coordinates[0]);
    for (size_t i = 0; i < coordinateCount; ++i) {
        minimum = glm::min(minimum, coordinates[i]);
        maximum = glm::max(maximum, coordinates[i]);
    }
    const double extentU = static_cast<double>(maximum.x) - minimum.x;
    const double extentV = static_cast<double>(maximum.y) - minimum.y;
    // An axis without extent gets scale 0, which avoids the division by zero; its steps are all 0
    // and its value survives as the minimum in the header.
    const double scaleU = extentU > 0.0 ? 65535.0 / extentU : 0.0;
    const double scaleV = extentV > 0.0 ? 65535.0 / extentV : 0.0;

    bytes.reserve(static_cast<int>(16 + coordinateCount * 4));
    AppendLittleEndian(bytes, minimum.x);
    AppendLittleEndian(bytes, minimum.y);
    AppendLittleEndian(bytes, maximum.x);
    AppendLittleEndian(bytes, maximum.y);
    for (size_t i = 0; i < coordinateCount; ++i) {
        AppendLittleEndian(bytes, QuantisedStep(coordinates[i].x, minimum.x, scaleU));
        AppendLittleEndian(bytes, QuantisedStep(coordinates[i].y, minimum.y, scaleV));
    }
    return bytes;
}

// The mask would turn index 65536 into 0, so the limit has to hold before the call.
QByteArray PackWebIndices(const uint32_t* indices, size_t indexCount)
{
    QByteArray bytes;
    bytes.reserve(static_cast<int>(indexCount * 2));
    for (size_t i = 0; i < indexCount; ++i)
        AppendLittleEndian(bytes, static_cast<uint16_t>(indices[i] & 0xFFFFu));
    return bytes;
}

// Negative joints fail as well as those above 255. An empty list passes.
bool WebSkinFitsJointBytes(const sVertexSkinning* records, size_t recordCount)
{
    return std::all_of(records, records + recordCount, [](const sVertexSkinning& record) {
        return std::all_of(std::begin(record.joints), std::end(record.joints),
                           [](int32_t joint) { return joint >= 0 && joint <= 255; });
    });
}

// Joint 256 would be written as 0 and joint -1 as 255, so callers test the records with
// WebSkinFitsJointBytes first.
QByteArray PackWebJointIndices(const sVertexSkinning* records, size_t recordCount)
{
    QByteArray bytes;
    bytes.reserve(static_cast<int>(recordCount * 4));
    for (size_t i = 0; i < recordCount; ++i) {
        for (int32_t joint : records[i].joints)
            bytes.append(static_cast<char>(joint & 0xFF));
    }
    return bytes;
}

QByteArray PackWebJointWeights(const sVertexSkinning* records, size_t recordCount)
{
    QByteArray bytes;
    bytes.reserve(static_cast<int>(recordCount * 16));
    for (size_t i = 0; i < recordCount; ++i) {
        for (float weight : records[i].weights)
            AppendLittleEndian(bytes, weight);
    }
    return bytes;
}

QVariantList WebMatrixValues(const glm::mat4& matrix)
{
    const float* values = glm::value_ptr(matrix);
    QVariantList list;
    list.reserve(16);
    for (int i = 0; i < 16; ++i)
        list.append(static_cast<double>(values[i]));
    return list;
}

QVariantList WebBoxValues(const sBoundingBox& box)
{
    return {static_cast<double>(box.min.x), static_cast<double>(box.min.y), static_cast<double>(box.min.z),
            static_cast<double>(box.max.x), static_cast<double>(box.max.y), static_cast<double>(box.max.z)};
}
