#pragma once

#include <glm/glm.hpp>

struct sBoundingBox;

// The small intersection and visibility tests of gizmo picking and view culling. Pure functions, any thread.

// Whether the segment p0-p1 crosses the plane through planePoint with normal n: (planePoint - p) . n is above 0 at
// one end and at most 0 at the other, so an end on the plane counts as the side n points to. On true, crossing
// receives the crossing point relative to planePoint.
bool IntersectSegmentPlane(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& planePoint, const glm::vec3& n,
                           glm::vec3& crossing);

// Where the segment from start to end first enters the box, as its parameter in [0, 1]: 0 when start lies inside,
// 1 when the segment misses the box.
float IntersectSegmentBox(const glm::vec3& start, const glm::vec3& end, const sBoundingBox& box);

// Whether the ray from origin along direction passes the segment s0-s1 within maxGap (no bound when maxGap is at
// most 0). When maxDistance is above 0 the closest point must also lie on the ray within maxDistance and near the
// segment. On true, closest receives the ray's closest point relative to origin. A ray parallel to the segment
// never passes it.
bool IntersectRaySegment(const glm::vec3& s0, const glm::vec3& s1, const glm::vec3& origin, const glm::vec3& direction,
                         float maxDistance, float maxGap, glm::vec3& closest);

// Whether any of the box lies where a x + b y + c z + d > 0, for plane = (a, b, c, d).
bool IsBoxOnPositiveSide(const sBoundingBox& box, const glm::vec4& plane);

// Whether the box may be seen through the clip matrix: false only when it lies wholly outside one of the six
// clip planes.
bool IsBoxVisible(const sBoundingBox& box, const glm::mat4& matrix);
