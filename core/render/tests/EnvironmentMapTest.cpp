/*
 * Checks the CPU image work behind environment maps: planning and running a blur, cutting cube
 * faces out of a panorama, and convolving it for lighting. Most tests use SkyAndGround, whose two
 * colours show at once whether a direction looked up or down. The blur is tested in three steps:
 * the plan alone, the whole run, and a single pass through two different pixel layouts.
 */
#include "render/EnvironmentMap.h"

#include "materials/ImageImpl.h"
#include "materials/ImageManager.h"

#include "RecordingLog.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A 64 x 32 panorama whose top half (the sky, +Z) is red and bottom half (-Z) blue.
std::shared_ptr<IImage> SkyAndGround()
{
    auto picture = std::make_shared<ImageImpl>(64, 32, IImage::RGB, IImage::Float);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x)
            picture->SetPixel(x, y, y < 16 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1));
    }
    return picture;
}

} // namespace

TEST(EnvironmentBlur, PlanDoublesThePassesPerOctaveOfBlur)
{
    struct sRow
    {
        const char* name;
        float blur;
        // In each row firstSpread, doubled passCount / 2 - 1 times, gives half the blur. Full has
        // 22 passes: 0.5 / 1024 doubled ten times is 0.5. Twice the blur thus means two more
        // passes, as from Half to Full.
        int passCount;
        float firstSpread;
        // Stronger blur leaves less detail, so the faces shrink in steps: 256 for the tiniest
        // blur, 128 at 0.04, 64 at 0.3 and 0.5, and 32 from 0.6 on in these rows.
        int faceSize;
    };
    // clang-format off
    const sRow rows[] = {
        {"Half", 0.5f, 20, 0.5f / 1024.0f, 64},
        {"Tiny", 0.0001f, 2, 0.0001f * 512.0f / 1024.0f, 256},
        {"None", 0.0f, 2, 0.0f, 256},
        {"Full", 1.0f, 22, 0.5f / 1024.0f, 32},
        {"SmallEdge", 0.04f, 12, 40.96f / 64.0f / 1024.0f, 128},
        {"MiddleEdge", 0.3f, 18, 307.2f / 512.0f / 1024.0f, 64},
        {"LargeEdge", 0.6f, 20, 614.4f / 1024.0f / 1024.0f, 32},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const sEnvironmentBlurPlan plan = PlanEnvironmentBlur(row.blur);
        EXPECT_EQ(plan.passCount, row.passCount);
        EXPECT_FLOAT_EQ(plan.firstSpread, row.firstSpread);
        EXPECT_EQ(plan.faceSize, row.faceSize);
    }
}

TEST(EnvironmentBlur, WritesAHalfKilotexelPanoramaOfTheSourceType)
{
    RecordingLog log;
    ImageManager manager(nullptr, &log, false);
    std::shared_ptr<IImage> picture = SkyAndGround();
    // The first argument receives the result and the second names the source; here both begin as
    // the same 64 x 32 picture. The blur is that of the Tiny row above, hence the same face size.
    const int faceSize = BlurEnvironmentImage(picture, picture.get(), 0.0001f, &manager);
    EXPECT_EQ(faceSize, 256);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 1024);
    EXPECT_EQ(picture->GetHeight(), 512);
    EXPECT_EQ(picture->GetFormat(), IImage::RGB);
    EXPECT_EQ(picture->GetDataType(), IImage::Float);
    // Row 0 lies near the zenith.
    EXPECT_NEAR(picture->GetPixel(500, 0).r, 1.0f, 1e-3f);
    // The last row lies near the nadir, so it must show the blue ground.
    EXPECT_NEAR(picture->GetPixel(500, 511).b, 1.0f, 1e-3f);
}

// RGB float pictures take a direct path through their components that finds each tap once per row; any other layout
// the picture's own sampler, per texel. Both must blur alike, wrapping round the horizon and clamping at the poles,
// also when the source is wider than the blurred picture.
TEST(EnvironmentBlur, DirectFloatPathMatchesThePicturesOwnSampler)
{
    auto rgb = std::make_shared<ImageImpl>(48, 24, IImage::RGB, IImage::Float);
    auto rgba = std::make_shared<ImageImpl>(48, 24, IImage::RGBA, IImage::Float);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 48; ++x) {
            // Red jumps between neighbours, 0, 7, 3, 10 at the start of row 0, and blue rises with
            // y, so a tap in the wrong column or row changes the result.
            const glm::vec4 colour(float((x * 7 + y * 3) % 11), float((x * x + y) % 5) * 0.5f, float(y) / 24.0f, 1);
            rgb->SetPixel(x, y, colour);
            rgba->SetPixel(x, y, colour);
        }
    }
    // A width of 32 is narrower than the 48-texel source, and 48 matches it.
    for (const int width : {32, 48}) {
        for (const float spread : {0.001f, 0.05f, 0.4f}) {
            SCOPED_TRACE(testing::Message() << width << " wide, spread " << spread);
            ImageImpl direct(width, width / 2, IImage::RGB, IImage::Float);
            ImageImpl sampled(width, width / 2, IImage::RGBA, IImage::Float);
            BlurEnvironmentPass(&direct, rgb.get(), spread);
            BlurEnvironmentPass(&sampled, rgba.get(), spread);
            for (int y = 0; y < width / 2; ++y) {
                for (int x = 0; x < width; ++x) {
                    const glm::vec4 expected = sampled.GetPixel(x, y);
                    const glm::vec4 actual = direct.GetPixel(x, y);
                    // Alpha is left out because only one of the two layouts stores it.
                    for (int channel = 0; channel < 3; ++channel)
                        ASSERT_NEAR(actual[channel], expected[channel], 1e-3f) << x << ", " << y;
                }
            }
        }
    }
}

TEST(EnvironmentCubeFace, FaceFourLooksDownAndFaceFiveUp)
{
    const std::shared_ptr<IImage> sky = SkyAndGround();
    // An odd edge gives a texel in the very middle, (4, 4), which looks straight along the face's
    // axis.
    ImageImpl face(9, 9, IImage::RGB, IImage::Float);
    EquirectangularToCubeFace(&face, sky.get(), 4, glm::mat4(1.0f));
    EXPECT_EQ(face.GetPixel(4, 4), glm::vec4(0, 0, 1, 1));
    EquirectangularToCubeFace(&face, sky.get(), 5, glm::mat4(1.0f));
    EXPECT_EQ(face.GetPixel(4, 4), glm::vec4(1, 0, 0, 1));
}

TEST(EnvironmentCubeFace, AViewFromOutsideTheUnitSphereLeavesTexelsEmpty)
{
    const std::shared_ptr<IImage> sky = SkyAndGround();
    // Every sky texel has alpha 1, so with an alpha channel all four components are zero only
    // where nothing was drawn.
    ImageImpl face(8, 8, IImage::RGBA, IImage::Float);
    // From a point inside the unit sphere each ray meets it. From two units away many rays pass it
    // by.
    const glm::mat4 inside = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 0.5f));
    const glm::mat4 outside = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 2.0f));
    const auto emptyTexels = [&face]() {
        int count = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                count += face.GetPixel(x, y) == glm::vec4(0.0f) ? 1 : 0;
        }
        return count;
    };
    for (int index = 0; index < 6; ++index) {
        EquirectangularToCubeFace(&face, sky.get(), index, inside);
        EXPECT_EQ(emptyTexels(), 0) << "face " << index;
    }
    int emptyOutside = 0;
    for (int index = 0; index < 6; ++index) {
        // The loop above left the face full of colour, so an empty texel found here was written as
        // empty, not merely skipped.
        EquirectangularToCubeFace(&face, sky.get(), index, outside);
        emptyOutside += emptyTexels();
    }
    EXPECT_GT(emptyOutside, 0);
}

TEST(EnvironmentConvolution, AFlatPanoramaStaysFlat)
{
    // An average of equal values is that value whatever the weights, provided they add up to one.
    ImageImpl grey(16, 8, IImage::RGB, IImage::Float);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x)
            grey.SetPixel(x, y, glm::vec4(0.25f));
    }
    ImageImpl convolved(8, 4, IImage::RGB, IImage::Byte);
    ConvolveEnvironmentImage(&convolved, &grey, 1.0f, 64);
    // The target stores bytes, and 0.25 * 255 = 63.75 is no whole number. A tolerance of one step
    // accepts 63 as well as 64.
    EXPECT_NEAR(convolved.GetPixel(3, 2).g, 0.25f, 1.0f / 255.0f);
    // The sky lights the upper rows more than the ground does.
    const std::shared_ptr<IImage> sky = SkyAndGround();
    ConvolveEnvironmentImage(&convolved, sky.get(), 1.0f, 64);
    // Red comes from the sky alone, so it must fall from the top row to the bottom one.
    EXPECT_GT(convolved.GetPixel(3, 0).r, convolved.GetPixel(3, 3).r);
}
