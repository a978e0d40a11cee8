/*
 * Renders the background with the floor switched off and compares single pixels with worked-out
 * colours. The tests set scene parameters, create a renderer, draw a frame and sample it where a
 * square, a gradient or a letterbox bar begins or ends. The sample points assume a view of 320 by
 * 240 pixels at ratio 1.
 */
#include "ViewportTestSupport.h"

#include "app/Application.h"
#include "scene/camera/Camera.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"

namespace {

const QColor White(255, 255, 255);
const QColor Grey(192, 192, 192);

} // namespace

class BackgroundTest : public ViewportTest
{
protected:
    // The floor goes off so that it cannot cover the sampled pixels. Both colours are set in each
    // mode, even where one has no effect on the picture.
    void SetBackground(int mode, const glm::vec3& first, const glm::vec3& second)
    {
        GetScene().GetFloorEnabledParameter()->SetValueNoUndo(false);
        GetScene().GetBackgroundModeParameter()->SetValueNoUndo(mode);
        GetScene().GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(first, 1.0f));
        GetScene().GetBackgroundColor2Parameter()->SetValueNoUndo(glm::vec4(second, 1.0f));
    }
};

TEST_F(BackgroundTest, CheckerboardSquaresAre32LogicalPixelsAtRatiosOneAndTwo)
{
    for (const float ratio : {1.0f, 2.0f}) {
        SCOPED_TRACE(ratio);
        // Each ratio starts from a new instance, so the background has to be set again after this
        // line and before the renderer is made.
        m_pInstance = std::make_unique<CoreInstance>(static_cast<Application*>(QCoreApplication::instance()));
        SetBackground(BackgroundTransparent, glm::vec3(0.0f), glm::vec3(0.0f));
        MakeRenderer(ratio);
        const QImage image = RenderFrame();
        // At ratio 2 a square is 64 device pixels wide: (63, 63) is the last white pixel, (64, 0)
        // is grey, and (64, 64) is white again because both directions have flipped.
        const int square = int(32 * ratio);
        EXPECT_TRUE(PixelNear(image, 0, 0, White));
        EXPECT_TRUE(PixelNear(image, square - 1, square - 1, White));
        EXPECT_TRUE(PixelNear(image, square, 0, Grey));
        EXPECT_TRUE(PixelNear(image, 0, square, Grey));
        EXPECT_TRUE(PixelNear(image, square, square, White));
    }
}

TEST_F(BackgroundTest, PlainAndGradientModes)
{
    const glm::vec3 first(0.8f, 0.2f, 0.4f);
    const glm::vec3 second(0.1f, 0.6f, 0.3f);
    const QColor a(204, 51, 102);
    // The second colour times 255 is 25.5, 153 and 76.5, with the halves rounded up.
    const QColor b(26, 153, 77);
    MakeRenderer();
    struct sCase
    {
        int mode;
        QPoint firstAt;
        QPoint secondAt;
    };
    const sCase cases[] = {
        {BackgroundPlain, QPoint(160, 120), QPoint(0, 0)},
        {BackgroundRadialGradient, QPoint(160, 120), QPoint(0, 0)},
        {BackgroundVerticalGradient, QPoint(160, 0), QPoint(160, 239)},
        {BackgroundHorizontalGradient, QPoint(160, 120), QPoint(0, 120)},
    };
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.mode);
        SetBackground(test.mode, first, second);
        m_pRenderer->Invalidate();
        const QImage image = RenderFrame();
        EXPECT_TRUE(PixelNear(image, test.firstAt.x(), test.firstAt.y(), a, 2));
        EXPECT_TRUE(PixelNear(image, test.secondAt.x(), test.secondAt.y(), test.mode == BackgroundPlain ? a : b,
                              test.mode == BackgroundPlain ? 1 : 2));
        // The horizontal gradient is symmetric: the first colour lies in the middle column and the
        // second at both the left and the right edge.
        if (test.mode == BackgroundHorizontalGradient) {
            EXPECT_TRUE(PixelNear(image, 319, 120, b, 2));
        }
    }
}

TEST_F(BackgroundTest, LetterboxBarsDarkenTheView)
{
    SetBackground(BackgroundPlain, glm::vec3(1.0f), glm::vec3(1.0f));
    GetScene().GetCameraImpl().GetAspectParameter()->SetValueNoUndo(2.0f);
    MakeRenderer();
    const QImage image = RenderFrame();
    // A camera aspect of 2 fills 320 by 160 pixels, which leaves bars of 40 rows: 0 to 39 and 200
    // to 239. White darkened by half is 127.5, so either rounding passes.
    for (int y : {0, 39, 200, 239}) {
        const int value = image.pixelColor(160, y).red();
        EXPECT_TRUE(value == 127 || value == 128) << y << ": " << value;
    }
    EXPECT_TRUE(PixelNear(image, 160, 40, White));
    EXPECT_TRUE(PixelNear(image, 160, 199, White));
}
