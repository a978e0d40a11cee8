/*
 * Checks the placement arithmetic of annotations with one table of named cases. Each row holds a
 * function that computes a result and the vector expected from it; results with one or two
 * components are padded with zeros, so that a single loop compares them. The rows run from pixels
 * and percentages through normals and rotations to sizes, detail and offset, with empty input
 * among them.
 */
#include "scene/annotations/AnnotationPlacement.h"

#include "GlmPrinters.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A box of 10 x 2 x 0 around the origin.
const sBoundingBox Plank{glm::vec3(-5.0f, -1.0f, 0.0f), glm::vec3(5.0f, 1.0f, 0.0f)};

// Also turns the plank for the extent rows. At 45 degrees its 10 x 2 sides span (10 + 2) times the
// cosine along x and y, which is the 6 times root 2 expected there; at 90 degrees the long side
// lies along y and the largest extent stays 10.
glm::mat4 TurnedAboutZ(float degrees)
{
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f));
}

// The zeros in y and z match those of the expected vector, so these axes pass without testing
// anything.
glm::vec3 Scalar(float value)
{
    return glm::vec3(value, 0.0f, 0.0f);
}

glm::vec3 Flat(const glm::vec2& value)
{
    return glm::vec3(value, 0.0f);
}

struct sPlacementCase
{
    const char* name;
    // Deferred, so that the call happens inside the loop, under the trace that carries the row's
    // name.
    std::function<glm::vec3()> place;
    glm::vec3 expected;
};

} // namespace

TEST(AnnotationPlacementTest, PlacementRules)
{
    // Rows capture this by reference, which holds because they are called within the same test.
    const glm::vec2 wide(400.0f, 200.0f);
    // For TopEdgeOfATallViewport the aspect of 1 gives a frame of 100 x 100 in 100 x 400: the top
    // edge is 200 pixels above the centre and the frame's half height is 50, hence 4, with y
    // upwards.
    const sPlacementCase cases[] = {
        // A 400 x 100 viewport is twice as wide as the camera's aspect 2: the frame spans x from -1 to 1 in its
        // middle half.
        {"LeftEdgeOfADoubleWideViewport", [] { return Flat(PixelToViewportPoint(0, 50, 400, 100, 2.0f)); },
         glm::vec3(-2.0f, 0.0f, 0.0f)},
        {"CentrePixel", [] { return Flat(PixelToViewportPoint(200, 50, 400, 100, 2.0f)); }, glm::vec3(0.0f)},
        {"TopEdgeOfATallViewport", [] { return Flat(PixelToViewportPoint(50, 0, 100, 400, 1.0f)); },
         glm::vec3(0.0f, 4.0f, 0.0f)},

        {"NoteAtTheCentrePixel",
         [] {
             // The aspect equals the viewport's, so the frame fills it and 320 of 640 is 50 %.
             return Flat(NotePositionPercent(320, 240, {640, 480}, 640.0f / 480.0f));
         },
         glm::vec3(50.0f, 50.0f, 0.0f)},
        // The frame of 200 x 100 spans pixels 100 to 300 of the 400 x 100 viewport.
        {"NoteLeftOfTheFrameClamps",
         [] {
             // Pixel 50 lies 50 to the left of the frame's start, which would be -25 % of 200; the
             // expected value is the clamped 0. Vertically the frame fills the viewport, so 25 of
             // 100 is 25 %.
             return Flat(NotePositionPercent(50, 25, {400, 100}, 2.0f));
         },
         glm::vec3(0.0f, 25.0f, 0.0f)},
        {"NoteInsideTheFrame",
         [] {
             // (250 - 100) / 200 gives 75 %, and the bottom pixel 100 gives 100 %.
             return Flat(NotePositionPercent(250, 100, {400, 100}, 2.0f));
         },
         glm::vec3(75.0f, 100.0f, 0.0f)},
        {"NoteInAnEmptyViewportIsCentred",
         [] {
             // With no side to divide by, the centre is expected instead of NaN.
             return Flat(NotePositionPercent(0, 0, {0, 0}, 1.0f));
         },
         glm::vec3(50.0f, 50.0f, 0.0f)},

        // A 200 x 100 picture fills the 400 x 200 frame: positions count over 300 x 150.
        {"WatermarkAtTheTopLeftCorner",
         [&] {
             // Counting over 300 x 150 leaves 100 x 50 for the picture itself. The corner pixel
             // lies half a picture outside that range, at -50 of 300, and is expected to clamp to
             // 0.
             return Flat(WatermarkPositionPercent(0, 0, wide, 2.0f, {200, 100}));
         },
         glm::vec3(0.0f)},
        {"WatermarkAtTheBottomRightCorner",
         [&] {
             return Flat(WatermarkPositionPercent(400, 200, wide, 2.0f, {200, 100}));
         },
         glm::vec3(100.0f, 100.0f, 0.0f)},
        {"WatermarkRightOfCentre",
         [&] {
             // Half the picture's width comes off first: (300 - 50) / 300 is 250 / 3 percent, and
             // (100 - 25) / 150 is 50 %.
             return Flat(WatermarkPositionPercent(300, 100, wide, 2.0f, {200, 100}));
         },
         glm::vec3(250.0f / 3.0f, 50.0f, 0.0f)},
        // A tall picture fits to 100 x 200: x counts over 375.
        {"TallWatermarkRightOfCentre",
         [&] {
             // Here the picture takes 25 of the 400, so the result is (300 - 12.5) / 375, which is
             // 230 / 3 percent.
             return Flat(WatermarkPositionPercent(300, 100, wide, 2.0f, {100, 200}));
         },
         glm::vec3(230.0f / 3.0f, 50.0f, 0.0f)},
        {"WatermarkWithoutPixels",
         [&] {
             // A picture without pixels takes nothing off the range: 300 of 400 is 75 %.
             return Flat(WatermarkPositionPercent(300, 100, wide, 2.0f, {0, 0}));
         },
         glm::vec3(75.0f, 50.0f, 0.0f)},

        {"NormalInTheAxesOfATurnedNode",
         [] { return NormalInNodeAxes(TurnedAboutZ(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)); },
         glm::vec3(1.0f, 0.0f, 0.0f)},
        {"NormalInTheAxesOfAScaledNode",
         [] {
             // The expected length is 4, so the result isn't normalised: it carries the node's z
             // scale.
             return NormalInNodeAxes(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 4.0f)),
                                     glm::vec3(0.0f, 0.0f, 1.0f));
         },
         glm::vec3(0.0f, 0.0f, 4.0f)},
        {"FacingPlusX", [] { return RotationFacingNormal(glm::vec3(1.0f, 0.0f, 0.0f)); }, glm::vec3(0.0f)},
        {"FacingPlusZ", [] { return RotationFacingNormal(glm::vec3(0.0f, 0.0f, 1.0f)); }, glm::vec3(0.0f, 90.0f, 0.0f)},
        {"FacingMinusY", [] { return RotationFacingNormal(glm::vec3(0.0f, -1.0f, 0.0f)); },
         glm::vec3(0.0f, 0.0f, -90.0f)},
        {"FacingMinusX", [] { return RotationFacingNormal(glm::vec3(-1.0f, 0.0f, 0.0f)); },
         glm::vec3(0.0f, 0.0f, 180.0f)},
        {"FacingUpAndAcross", [] { return RotationFacingNormal(glm::vec3(1.0f, 1.0f, std::sqrt(2.0f))); },
         glm::vec3(0.0f, 45.0f, 45.0f)},

        {"ExtentOfATurnedPlank", [] { return Scalar(LargestWorldExtent(Plank, TurnedAboutZ(90.0f))); }, Scalar(10.0f)},
        {"ExtentOfAPlankTurnedHalfway", [] { return Scalar(LargestWorldExtent(Plank, TurnedAboutZ(45.0f))); },
         Scalar(6.0f * std::sqrt(2.0f))},
        {"ExtentOfAnEmptyBox", [] { return Scalar(LargestWorldExtent(sBoundingBox(), glm::mat4(1.0f))); },
         Scalar(0.0f)},
        {"DetailOnATargetOf10",
         [] {
             return Scalar(DecalLevelOfDetail({10, 10}, 10.0f));
         },
         Scalar(8.0f)},
        {"DetailOnATargetOf100",
         [] {
             // The decal is a tenth of the target. In proportion to the row before that would be
             // 0.8, but 1 is expected.
             return Scalar(DecalLevelOfDetail({10, 10}, 100.0f));
         },
         Scalar(1.0f)},
        {"DetailFollowsTheLongerSide",
         [] {
             // The longer side, 10, is half the target, so the detail is half of the 8 expected
             // for a decal as large as its target.
             return Scalar(DecalLevelOfDetail({5, 10}, 20.0f));
         },
         Scalar(4.0f)},
        {"DetailOnATinyTarget",
         [] {
             // A decal five times the target would give 40 in the same proportion; 32 is expected.
             return Scalar(DecalLevelOfDetail({10, 10}, 2.0f));
         },
         Scalar(32.0f)},
        {"DetailOnAnEmptyTarget",
         [] {
             // A target without extent is expected to give the same 32 as a tiny one, not an
             // infinite value.
             return Scalar(DecalLevelOfDetail({10, 10}, 0.0f));
         },
         Scalar(32.0f)},
        {"OffsetOfTheDefaultFarPlane", [] { return Scalar(DecalOffset(1000.0f)); }, Scalar(0.025f)},
    };
    for (const sPlacementCase& row : cases) {
        // Names the row in a failure message, which would otherwise point at the shared loop.
        SCOPED_TRACE(row.name);
        const glm::vec3 actual = row.place();
        // The tolerance is 1e-4 for expected values up to 1 and grows with larger ones, so 180
        // degrees allows 0.018. A failed axis doesn't stop the remaining axes or rows.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(actual[axis], row.expected[axis], 1e-4f * std::max(1.0f, std::fabs(row.expected[axis])))
                << "axis " << axis << " of " << testing::PrintToString(actual);
    }
}
