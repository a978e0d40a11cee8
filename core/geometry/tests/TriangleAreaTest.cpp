/*
 * Checks the triangle area functions against a table of known areas, with both windings,
 * degenerate corners and triangles outside the z = 0 plane.
 */
#include "geometry/TriangleArea.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct AreaRow
{
    const char* name;
    glm::vec3 a;
    glm::vec3 b;
    glm::vec3 c;
    float expected;
};

} // namespace

TEST(TriangleArea, GivesTheAreaWhateverTheWinding)
{
    // For tilted, the edges (-1, 1, 0) and (-1, 0, 1) have the cross product (1, 1, 1), and half
    // its length is sqrt(3) / 2.
    const AreaRow rows[] = {
        {"rightTriangle", {0, 0, 0}, {2, 0, 0}, {0, 3, 0}, 3.0f},
        {"clockwise", {0, 0, 0}, {0, 3, 0}, {2, 0, 0}, 3.0f},
        {"awayFromTheOrigin", {10, 10, 0}, {14, 10, 0}, {12, 13, 0}, 6.0f},
        {"collinear", {0, 0, 0}, {1, 1, 0}, {3, 3, 0}, 0.0f},
        {"repeatedCorner", {1, 2, 0}, {1, 2, 0}, {5, 0, 0}, 0.0f},
        {"tilted", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, std::sqrt(3.0f) / 2.0f},
        {"upright", {0, 0, 0}, {4, 0, 0}, {0, 0, 5}, 10.0f},
    };
    for (const AreaRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(TriangleArea(row.a, row.b, row.c), row.expected, 1e-5f);
        // The plane's area is that of the triangle seen from above.
        if (row.a.z == 0.0f && row.b.z == 0.0f && row.c.z == 0.0f) {
            EXPECT_NEAR(TriangleArea2D(row.a, row.b, row.c), row.expected, 1e-5f);
        }
    }
}
