/*
 * Checks PlaceImage by turning its matrix back into viewport pixels and comparing them with
 * rectangles worked out by hand. Each case is a table row that builds its placement with At, calls
 * PlaceImage and, on success, feeds the result through PixelRect. A second table holds inputs with
 * an empty viewport, picture or frame, for which the call must return false and leave its output
 * alone.
 */
#include "scene/annotations/ImagePlacement.h"

#include "GlmPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The drawn picture's bounding rectangle in viewport pixels, y up from the bottom edge.
struct sPixelRect
{
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
};

// Takes the bounds over all four corners because a turn moves the unit square's lowest corner
// elsewhere. There is no division by w, so the matrix must be affine. Clip -1 maps to pixel 0 and
// clip 1 to the viewport's full size.
sPixelRect PixelRect(const sImageScreenRect& rect, const glm::vec2& viewport)
{
    // Starts inside out, so the first corner replaces both bounds.
    sPixelRect pixels{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
        const glm::vec4 clip = rect.matrix * glm::vec4(corner, 0.0f, 1.0f);
        const glm::vec2 pixel = (glm::vec2(clip) + 1.0f) * 0.5f * viewport;
        pixels.min = glm::min(pixels.min, pixel);
        pixels.max = glm::max(pixels.max, pixel);
    }
    return pixels;
}

sImagePlacement At(float x, float y, float scale = 1.0f, float angle = 0.0f, bool resize = false)
{
    sImagePlacement placement;
    placement.positionPercent = glm::vec2(x, y);
    placement.scale = scale;
    placement.angleDeg = angle;
    placement.resizeWithViewport = resize;
    return placement;
}

} // namespace

TEST(ImagePlacementTest, PicturesLandOnWholePixelsInsideTheCameraFrame)
{
    struct Row
    {
        const char* name;
        glm::vec2 viewport;
        // Width over height of the camera frame centred in the viewport: aspect 1 in 1000 x 500
        // gives a 500 x 500 frame from x 250 to 750. A fitted 200 x 100 picture grows there by
        // min(2.5, 5) to 500 x 250.
        float aspect;
        glm::vec2 picture;
        sImagePlacement placement;
        sPixelRect expected;
        // The placement's percent point in clip coordinates, not the middle of the picture: 100 %
        // across the aspect 1 frame is pixel 750, hence 0.5.
        glm::vec2 centre;
    };
    // A turned picture's matrix carries cos(90 degrees) a little off 0.
    constexpr float Tolerance = 1e-3f;
    // clang-format off
    const Row rows[] = {
        {"centred at the defaults", {1000, 500}, 2.0f, {200, 100}, At(50, 50), {{400, 200}, {600, 300}}, {0, 0}},
        {"top-left corner on the frame's", {1000, 500}, 2.0f, {200, 100}, At(0, 0), {{0, 400}, {200, 500}},
         {-1, 1}},
        {"bottom-right corner on the frame's", {1000, 500}, 2.0f, {200, 100}, At(100, 100),
         {{800, 0}, {1000, 100}}, {1, -1}},
        {"half the size", {1000, 500}, 2.0f, {200, 100}, At(50, 50, 0.5f), {{450, 225}, {550, 275}}, {0, 0}},
        {"fitted to a 1000 x 400 frame", {1000, 400}, 2.5f, {200, 100}, At(50, 50, 1.0f, 0.0f, true),
         {{100, 0}, {900, 400}}, {0, 0}},
        {"fitted to a frame narrower than the picture", {1000, 500}, 1.0f, {200, 100}, At(50, 50, 1.0f, 0.0f, true),
         {{250, 125}, {750, 375}}, {0, 0}},
        {"aspect 1: a centred square frame", {1000, 500}, 1.0f, {200, 100}, At(0, 0), {{250, 400}, {450, 500}},
         {-0.5f, 1}},
        {"aspect 1, far corner", {1000, 500}, 1.0f, {200, 100}, At(100, 100), {{550, 0}, {750, 100}}, {0.5f, -1}},
        {"odd sizes keep the low edges on pixels", {1000, 500}, 2.0f, {201, 101}, At(50, 50),
         {{400, 200}, {601, 301}}, {0, 0}},
        {"turned 90 degrees inside the corner", {1000, 500}, 2.0f, {200, 100}, At(0, 0, 1.0f, 90.0f),
         {{0, 300}, {100, 500}}, {-1, 1}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sImageScreenRect rect;
        ASSERT_TRUE(PlaceImage(row.viewport, row.aspect, row.picture, row.placement, rect));
        const sPixelRect pixels = PixelRect(rect, row.viewport);
        EXPECT_NEAR(pixels.min.x, row.expected.min.x, Tolerance);
        EXPECT_NEAR(pixels.min.y, row.expected.min.y, Tolerance);
        EXPECT_NEAR(pixels.max.x, row.expected.max.x, Tolerance);
        EXPECT_NEAR(pixels.max.y, row.expected.max.y, Tolerance);
        EXPECT_EQ(rect.centre, row.centre);
    }
}

TEST(ImagePlacementTest, NothingIsPlacedWithoutPixelsToPlaceOrToPlaceIn)
{
    struct Row
    {
        const char* name;
        glm::vec2 viewport;
        float aspect;
        glm::vec2 picture;
    };
    const Row rows[] = {
        {"no viewport width", {0, 500}, 2.0f, {200, 100}},
        {"no viewport height", {1000, 0}, 2.0f, {200, 100}},
        {"no picture", {1000, 500}, 2.0f, {0, 0}},
        {"no frame", {1000, 500}, 0.0f, {200, 100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sImageScreenRect rect;
        // 7 lies outside the clip range, so a write to the centre would show.
        rect.centre = glm::vec2(7.0f);
        EXPECT_FALSE(PlaceImage(row.viewport, row.aspect, row.picture, sImagePlacement(), rect));
        EXPECT_EQ(rect.centre, glm::vec2(7.0f));
        EXPECT_EQ(rect.matrix, glm::mat4(1.0f));
    }
}
