/*
 * Checks intersection and visibility functions on inputs at the edge of their rules. Each row
 * holds a lambda that calls one function and turns its result into text through an Answer
 * overload, so that functions with different results fit one table. The loop at the end runs the
 * lambdas and compares the texts.
 */
#include "render/GeometricTests.h"

#include "SceneTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

// A test's answer with the point it returned, when it returned one.
std::string Answer(bool hit, const glm::vec3& point)
{
    // The point is printed for a hit only, so whatever a miss leaves in it is not checked.
    std::ostringstream text;
    text << (hit ? "true" : "false");
    if (hit)
        text << " (" << point.x << ", " << point.y << ", " << point.z << ")";
    return text.str();
}

std::string Answer(bool value)
{
    return value ? "true" : "false";
}

// Prints with the stream's default six digits, which hides rounding: a float close to 0.4 reads as
// 0.4.
std::string Answer(float parameter)
{
    std::ostringstream text;
    text << parameter;
    return text.str();
}

// In the last row its top face just touches the plane: 1 - 1 = 0. Touching is expected not to
// count as the positive side.
const sBoundingBox UnitBox{glm::vec3(-1.0f), glm::vec3(1.0f)};

} // namespace

TEST(GeometricTests, AnswerTheEdgeCases)
{
    struct sRow
    {
        const char* name;
        // Called inside the loop, after the row's trace is set, so a failure names its row.
        std::function<std::string()> answer;
        const char* expected;
    };
    const glm::vec3 x(1.0f, 0.0f, 0.0f);
    const glm::vec3 z(0.0f, 0.0f, 1.0f);
    const sRow rows[] = {
        {"segment above the plane",
         [&] {
             glm::vec3 out(0.0f);
             return Answer(IntersectSegmentPlane({0, 0, 1}, {1, 1, 2}, glm::vec3(0.0f), z, out), out);
         },
         "false"},
        {"segment below the plane",
         [&] {
             glm::vec3 out(0.0f);
             return Answer(IntersectSegmentPlane({0, 0, -1}, {1, 1, -2}, glm::vec3(0.0f), z, out), out);
         },
         "false"},
        {"segment from a point on the plane to below it",
         [&] {
             // The segment meets the plane at its start, (3, 2, 1), which counts as a hit. The
             // expected (2, 1, 0) is that point measured from the plane's own point (1, 1, 1), not
             // from the origin.
             glm::vec3 out(0.0f);
             return Answer(IntersectSegmentPlane({3, 2, 1}, {3, 2, -4}, {1, 1, 1}, z, out), out);
         },
         "true (2, 1, 0)"},
        {"segment crossing the plane",
         [&] {
             glm::vec3 out(0.0f);
             return Answer(IntersectSegmentPlane({2, 0, 1}, {2, 0, -3}, glm::vec3(0.0f), z, out), out);
         },
         "true (2, 0, 0)"},
        {"segment starting inside the box",
         [] {
             // The answer is a fraction of the segment's length, and a start inside the box gives
             // 0.
             return Answer(IntersectSegmentBox({0, 0, 0}, {5, 3, 1}, UnitBox));
         },
         "0"},
        {"segment entering the box",
         [] {
             // Enters at x = -1 after 2 of its 4 units, hence 0.5.
             return Answer(IntersectSegmentBox({-3, 0, 0}, {1, 0, 0}, UnitBox));
         },
         "0.5"},
        {"segment missing the box",
         [] {
             // Stays at y = 2 or above, over the box. A miss is reported as 1, the far end of the
             // segment.
             return Answer(IntersectSegmentBox({-3, 2, 0}, {0, 5, 0}, UnitBox));
         },
         "1"},
        {"segment along x beside the box",
         [] {
             return Answer(IntersectSegmentBox({-5, 3, 0}, {5, 3, 0}, UnitBox));
         },
         "1"},
        {"segment along x through the box",
         [] {
             // Only x changes, so y and z offer no crossing to divide by and merely have to lie
             // within the box. It enters after 4 of 10 units, at 0.4.
             return Answer(IntersectSegmentBox({-5, 0.5f, 0}, {5, 0.5f, 0}, UnitBox));
         },
         "0.4"},
        {"ray passing the segment",
         [&] {
             glm::vec3 out(0.0f);
             // The lines pass 0.25 apart, within the gap of 0.5. The point returned lies on the
             // line along x, not at (2, 0, 0.25) on the other one.
             return Answer(IntersectRaySegment({2, -1, 0.25f}, {2, 1, 0.25f}, glm::vec3(0.0f), x, 10.0f, 0.5f, out),
                           out);
         },
         "true (2, 0, 0)"},
        {"ray parallel to the segment",
         [&] {
             // Parallel lines have no single closest point to return.
             glm::vec3 out(0.0f);
             return Answer(IntersectRaySegment({0, 1, 0}, {5, 1, 0}, glm::vec3(0.0f), x, 0.0f, 0.0f, out), out);
         },
         "false"},
        {"ray beyond the maximum gap",
         [&] {
             // The same crossing at a distance of 0.75, more than the 0.5 allowed.
             glm::vec3 out(0.0f);
             return Answer(IntersectRaySegment({2, -1, 0.75f}, {2, 1, 0.75f}, glm::vec3(0.0f), x, 10.0f, 0.5f, out),
                           out);
         },
         "false"},
        {"centred box through the identity",
         [] {
             // Under the identity the visible volume is the cube from -1 to 1 on each axis.
             return Answer(IsBoxVisible({glm::vec3(-0.5f), glm::vec3(0.5f)}, glm::mat4(1.0f)));
         },
         "true"},
        {"box wholly at x > 1 through the identity",
         [] {
             return Answer(IsBoxVisible({{1.5f, -0.5f, -0.5f}, {2.5f, 0.5f, 0.5f}}, glm::mat4(1.0f)));
         },
         "false"},
        {"box reaching over x = 1 through the identity",
         [] {
             // Its corners at x = 2.5 lie outside, but those at 0.5 are inside, and a part is
             // enough.
             return Answer(IsBoxVisible({{0.5f, -0.5f, -0.5f}, {2.5f, 0.5f, 0.5f}}, glm::mat4(1.0f)));
         },
         "true"},
        {"box below the plane y = 1",
         [] { return Answer(IsBoxOnPositiveSide(UnitBox, glm::vec4(0.0f, 1.0f, 0.0f, -1.0f))); }, "false"},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.answer(), row.expected);
    }
}
