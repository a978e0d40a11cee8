/*
 * Tests segments, rays and boxes against each other with plain vector arithmetic. The box
 * visibility test cuts the clip matrix into six planes and asks the one-plane test about them in
 * turn; the other functions stand alone.
 */
#include "render/GeometricTests.h"

#include "SceneTypes.h"

#include <algorithm>
#include <cmath>
#include <utility>

bool IntersectSegmentPlane(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& planePoint, const glm::vec3& n,
                           glm::vec3& crossing)
{
    // Signed distances of the ends, scaled by the length of n. For the plane z = 0 with n = (0, 0,
    // 1), ends at z = -1 and z = 3 give 1 and -3: a crossing.
    const float s0 = glm::dot(planePoint - p0, n);
    const float s1 = glm::dot(planePoint - p1, n);
    if (!((s0 > 0.0f && s1 <= 0.0f) || (s0 <= 0.0f && s1 > 0.0f)))
        return false;
    const glm::vec3 along = p1 - p0;
    // The divisor equals s0 - s1, which is not 0 once the signs differ; the ends above give t = 1
    // / 4.
    const float t = s0 / glm::dot(along, n);
    crossing = p0 + t * along - planePoint;
    return true;
}

float IntersectSegmentBox(const glm::vec3& start, const glm::vec3& end, const sBoundingBox& box)
{
    // The part of the segment inside the slabs handled so far. Starting from [0, 1] makes a start
    // inside the box yield 0 and a box beyond the end a miss.
    float tIn = 0.0f;
    float tOut = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = end[axis] - start[axis];
        if (extent == 0.0f) {
            // The segment stays in one slab position on this axis: outside the box's slab it never enters.
            if (start[axis] < box.min[axis] || start[axis] > box.max[axis])
                return 1.0f;
            continue;
        }
        // Where the segment meets the two slab faces: x from 0 to 10 against a box from 2 to 4
        // gives 0.2 and 0.4. A segment running backwards meets them in the other order, hence the
        // swap.
        float tA = (box.min[axis] - start[axis]) / extent;
        float tB = (box.max[axis] - start[axis]) / extent;
        if (extent < 0.0f)
            std::swap(tA, tB);
        if (tIn > tB || tOut < tA)
            return 1.0f;
        tOut = std::min(tOut, tB);
        tIn = std::max(tIn, tA);
    }
    return tIn;
}

bool IntersectRaySegment(const glm::vec3& s0, const glm::vec3& s1, const glm::vec3& origin, const glm::vec3& direction,
                         float maxDistance, float maxGap, glm::vec3& closest)
{
    const glm::vec3 segment = s1 - s0;
    const glm::vec3 c = glm::cross(segment, direction);
    const float length = glm::length(c);
    if (length == 0.0f)
        return false;
    const glm::vec3 normal = c / length;
    const glm::vec3 w = s0 - origin;
    // The normal is perpendicular to both lines, so this projection is the shortest distance
    // between them.
    if (maxGap > 0.0f && std::abs(glm::dot(normal, w)) > maxGap)
        return false;
    const glm::vec3 k = glm::cross(normal, segment);
    // k is perpendicular to the segment, so v is where the ray comes closest to the segment's
    // whole line. It counts in lengths of direction, and so does maxDistance.
    const float v = glm::dot(k, w) / glm::dot(k, direction);
    if (maxDistance > 0.0f) {
        if (v < 0.0f || v > maxDistance)
            return false;
        const glm::vec3 offset = w - direction * v;
        // The closest point passes within one segment length of s0, on either side of it.
        if (glm::dot(offset, offset) > glm::dot(segment, segment))
            return false;
    }
    closest = direction * v;
    return true;
}

bool IsBoxOnPositiveSide(const sBoundingBox& box, const glm::vec4& plane)
{
    // The corner farthest along the plane's normal: if even this one is not on the positive side,
    // no other corner is.
    const glm::vec3 farthest(plane.x > 0.0f ? box.max.x : box.min.x, plane.y > 0.0f ? box.max.y : box.min.y,
                             plane.z > 0.0f ? box.max.z : box.min.z);
    return glm::dot(glm::vec3(plane), farthest) + plane.w > 0.0f;
}

bool IsBoxVisible(const sBoundingBox& box, const glm::mat4& matrix)
{
    // glm stores columns, so the transpose makes rows[i] the matrix row i. A clip position is
    // inside when -w <= x <= w, which gives the planes w + x and w - x, and likewise for y and z.
    const glm::mat4 rows = glm::transpose(matrix);
    const glm::vec4 planes[] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] - rows[1],
                                rows[3] + rows[1], rows[3] + rows[2], rows[3] - rows[2]};
    for (const glm::vec4& plane : planes) {
        if (!IsBoxOnPositiveSide(box, plane))
            return false;
    }
    return true;
}
