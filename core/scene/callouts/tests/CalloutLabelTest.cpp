/*
 * Checks how a callout label is laid out and painted, against font metrics and against single
 * pixels of the result. LayoutCalloutText supplies the geometry, while Paint runs
 * RenderCalloutText into a texture of its own and returns what it left there. The fixture gives
 * each test a fresh document and style, whose parameters are changed without undo. Three units
 * meet here: label pixels, texture pixels (label pixels times the layout's scale) and canvas
 * pixels, two to a texture pixel. At scale 1, label pixel n therefore starts at canvas pixel 2n.
 */
#include "scene/callouts/CalloutLabel.h"

#include "materials/textures/TextureImpl.h"
#include "scene/callouts/CalloutStyleImpl.h"

#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "RecordingOwner.h"
#include "TestDocument.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IImage.h"
#include "IImageManager.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// One step of an 8-bit channel. An alpha of 0.3 is 76.5 steps and can only be stored as 76 or 77,
// both within this tolerance.
constexpr float OneLevel = 1.0f / 255.0f;

// What a label leaves in a texture of its own.
struct sPaintedLabel
{
    glm::vec2 size = glm::vec2(0.0f);
    std::shared_ptr<IImage> picture;
    glm::vec2 repeat = glm::vec2(0.0f);
    glm::vec2 offset = glm::vec2(0.0f);
    std::vector<int> ownerNotifications;
};

// The texture's id is one whose working picture is the very picture it is handed (the label texture's own id
// would premultiply it), so the probes read what the label painted.
sPaintedLabel Paint(const QString& text, const CalloutStyleImpl& style)
{
    // Declared before the texture that points to it, so that it is destroyed after it.
    RecordingOwner owner;
    TextureImpl texture(&owner, 180, TextureTypeColor);
    sPaintedLabel painted;
    RenderCalloutText(&texture, painted.size, text, &style, TestApplicationContext()->GetImageManager());
    // The shared pointer keeps the picture alive once the local texture is gone.
    painted.picture = texture.GetWorkingImage();
    painted.repeat = texture.GetRepeatParameter()->GetValue();
    painted.offset = texture.GetOffsetParameter()->GetValue();
    painted.ownerNotifications = owner.ChangedIds();
    return painted;
}

// Measures as a picture of the default resolution gives them for the family at a whole point size.
QFontMetrics PictureMetrics(const QString& family, int pointSize, bool bold = false, bool italic = false)
{
    QFont font(family);
    font.setPointSize(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    // Metrics follow the resolution of the paint device, so they are taken for an image and not
    // for the screen; one pixel is enough, as nothing is drawn.
    const QImage picture(1, 1, QImage::Format_ARGB32_Premultiplied);
    return QFontMetrics(font, &picture);
}

QFontMetrics DefaultMetrics()
{
    return PictureMetrics(QStringLiteral("Arial"), 18);
}

// The first canvas pixel whose whole area lies inside the glyphs of the label's first line.
bool FindGlyphInterior(const sCalloutLabelLayout& layout, const IImage& picture, int& x, int& y)
{
    QPainterPath glyphs;
    glyphs.addText(layout.lineOrigins.front(), layout.font, layout.lines.front());
    // Canvas pixels per label pixel. At a layout scale of 1 this is 2, and canvas pixel 10 with
    // its margin becomes the label span 4.875 to 5.625.
    const float scaleX = 2.0f * layout.scaleX;
    const float scaleY = 2.0f * layout.scaleY;
    for (y = 0; y < picture.GetHeight(); ++y) {
        for (x = 0; x < picture.GetWidth(); ++x) {
            // A margin of a quarter pixel keeps antialiased edges out.
            const QRectF area((x - 0.25) / scaleX, (y - 0.25) / scaleY, 1.5 / scaleX, 1.5 / scaleY);
            if (glyphs.contains(area))
                return true;
        }
    }
    return false;
}

void ExpectColour(const glm::vec4& actual, const glm::vec4& expected, float tolerance, const char* what)
{
    // Names the probed spot in each failure message, as several probes share this function.
    SCOPED_TRACE(what);
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(actual[channel], expected[channel], tolerance) << "channel " << channel;
}

class CalloutLabel : public ::testing::Test
{
protected:
    CalloutLabel() : m_style(&m_document.GetSceneImpl(), QStringLiteral("Label")) {}

    // Switches without undo, then the dependent parameters follow as they would after an edit.
    void SetSwitches(bool background, bool border, bool shadow)
    {
        m_style.GetBackgroundEnabledParameter()->SetValueNoUndo(background);
        m_style.GetBorderEnabledParameter()->SetValueNoUndo(border);
        m_style.GetShadowEnabledParameter()->SetValueNoUndo(shadow);
        // Setting the switches without undo does not count on this update happening by itself, so
        // it is called once after all three are set.
        m_style.UpdateEnabledParameters();
    }

    // Must stay ahead of the style, which is built on this document's scene and has to be
    // destroyed first.
    TestDocument m_document;
    CalloutStyleImpl m_style;
};

TEST_F(CalloutLabel, DefaultStyleFramesTheTextAndShowsExactlyThePaintedArea)
{
    const QFontMetrics metrics = DefaultMetrics();
    // The 26 are twice the padding of 10, twice the margin pixel and twice the border's 2 pixels;
    // the 14 below are the same sum with a vertical padding of 4.
    const int width = metrics.horizontalAdvance(QStringLiteral("Hello")) + 26;
    const int height = metrics.height() + 14;

    const sPaintedLabel label = Paint(QStringLiteral("Hello"), m_style);
    EXPECT_EQ(label.size, glm::vec2(width, height));
    const sCalloutLabelLayout layout = LayoutCalloutText(QStringLiteral("Hello"), m_style);
    // The radius of 20 gives way when the label is too low for it: a height of 42 leaves (42 - 4)
    // / 2 = 19.
    EXPECT_FLOAT_EQ(layout.cornerRadius, std::min(20.0f, float(std::min(width, height) - 4) / 2.0f));

    for (const auto& [side, texture] :
         {std::pair{width, layout.textureWidth}, std::pair{height, layout.textureHeight}}) {
        // Together the three checks demand the smallest power of two that holds the side: for 81
        // that is 128, since 64 would be too small.
        EXPECT_EQ(texture & (texture - 1), 0) << texture;
        EXPECT_GE(texture, side);
        EXPECT_LT(texture / 2, side);
    }
    ASSERT_TRUE(label.picture);
    EXPECT_EQ(label.picture->GetWidth(), 2 * layout.textureWidth);
    EXPECT_EQ(label.picture->GetHeight(), 2 * layout.textureHeight);
    // The share of the texture that the label covers: 96 of 128 pixels give 0.75. The offsets
    // expected below are then -0.125 in x and 0.125 in y, with opposite signs.
    const glm::vec2 repeat(float(width) / float(layout.textureWidth), float(height) / float(layout.textureHeight));
    EXPECT_FLOAT_EQ(label.repeat.x, repeat.x);
    EXPECT_FLOAT_EQ(label.repeat.y, repeat.y);
    EXPECT_FLOAT_EQ(label.offset.x, (1.0f - repeat.x) * -0.5f);
    EXPECT_FLOAT_EQ(label.offset.y, (1.0f - repeat.y) * 0.5f);
    // The new window reaches the texture's owner once.
    EXPECT_EQ(label.ownerNotifications, std::vector<int>{180});
}

TEST_F(CalloutLabel, TextSplitsAtEveryBreakKeepingEmptyLines)
{
    const struct
    {
        const char* name;
        QString text;
        // A carriage return followed by a line feed counts as one break. In the last row the line
        // feed ends "c", and the pair after it ends an empty line.
        QStringList lines;
    } rows[] = {
        {"empty", QString(), {QString()}},
        {"carriage return and line feed", QStringLiteral("a\r\nb"), {"a", "b"}},
        {"trailing line feed", QStringLiteral("a\n"), {"a", QString()}},
        {"every kind of break", QStringLiteral("ab\rc\n\r\nd"), {"ab", "c", QString(), "d"}},
    };
    const QFontMetrics metrics = DefaultMetrics();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const sCalloutLabelLayout layout = LayoutCalloutText(row.text, m_style);
        EXPECT_EQ(layout.lines, row.lines);
        int widest = 0;
        for (const QString& line : row.lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        EXPECT_EQ(layout.textWidth, widest);
        // The first line counts with its full height and each further one with the line spacing,
        // so four lines give the height plus three spacings. Even empty text has one line.
        EXPECT_EQ(layout.textHeight, metrics.height() + metrics.lineSpacing() * (row.lines.size() - 1));
        EXPECT_EQ(layout.lineOrigins.size(), size_t(row.lines.size()));
    }
}

TEST_F(CalloutLabel, FontTakesWholePointsWeightAndSlantFromTheStyle)
{
    // 18.7 separates cutting off from rounding, which would give 19 points.
    m_style.GetFontSizeParameter()->SetValueNoUndo(18.7f);
    m_style.GetFontBoldParameter()->SetValueNoUndo(true);
    m_style.GetFontItalicParameter()->SetValueNoUndo(true);
    const sCalloutLabelLayout layout = LayoutCalloutText(QStringLiteral("Wide"), m_style);
    EXPECT_EQ(layout.font.pointSize(), 18);
    EXPECT_EQ(layout.font.weight(), 75);
    EXPECT_TRUE(layout.font.italic());
    const QFontMetrics metrics = PictureMetrics(QStringLiteral("Arial"), 18, true, true);
    EXPECT_EQ(layout.textWidth, metrics.horizontalAdvance(QStringLiteral("Wide")));
    EXPECT_EQ(layout.textHeight, metrics.height());
}

TEST_F(CalloutLabel, WithoutPlateAndBorderTheCornersAreSquareAndNothingFramesTheText)
{
    SetSwitches(false, false, true);
    const sCalloutLabelLayout layout = LayoutCalloutText(QStringLiteral("Hello"), m_style);
    EXPECT_EQ(layout.cornerRadius, 0.0f);
    EXPECT_EQ(layout.lineWidth, 0.0f);
    // Only the padding of 10 and the margin pixel on each side remain; the 4 pixels of the border
    // are gone from the width.
    EXPECT_EQ(layout.width, DefaultMetrics().horizontalAdvance(QStringLiteral("Hello")) + 2 * 10 + 2);

    const sPaintedLabel label = Paint(QStringLiteral("Hello"), m_style);
    ASSERT_TRUE(label.picture);
    // Where the plate's edge and the border would be: two label pixels from the left, at mid-height.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(label.picture->GetAlpha(x, layout.height), 0.0f) << x;
}

TEST_F(CalloutLabel, ALabelWiderThanTheTextureCapIsSqueezedIntoIt)
{
    // An empty line is 0 wide: 2 x 747 + 4 + 2 = 1500.
    m_style.GetPaddingParameter()->SetValueNoUndo(glm::vec2(747.0f, 4.0f));
    const sPaintedLabel label = Paint(QString(), m_style);
    // The reported size stays unsqueezed; only the picture is narrowed.
    EXPECT_EQ(label.size.x, 1500.0f);
    const sCalloutLabelLayout layout = LayoutCalloutText(QString(), m_style);
    // The next power of two above 1500 would be 2048, but the side stops at 1024. Only x is
    // scaled, by about 0.683, and the label then fills the texture's whole width, hence repeat 1
    // and offset 0.
    EXPECT_EQ(layout.textureWidth, 1024);
    EXPECT_FLOAT_EQ(layout.scaleX, 1024.0f / 1500.0f);
    EXPECT_EQ(layout.scaleY, 1.0f);
    EXPECT_FLOAT_EQ(label.repeat.x, 1.0f);
    EXPECT_FLOAT_EQ(label.offset.x, 0.0f);

    // The plate and its right border end just inside the 2048-pixel canvas.
    ASSERT_TRUE(label.picture);
    ASSERT_EQ(label.picture->GetWidth(), 2048);
    const int middle = layout.height;
    // One label pixel is about 1.365 canvas pixels here. Canvas pixel 2038 lies near label pixel
    // 1492.7, still on the plate, and 2044 near 1497.1, inside the border that runs from 1497 to
    // 1499.
    ExpectColour(label.picture->GetPixel(2038, middle), glm::vec4(0.0f, 0.0f, 0.0f, 0.3f), OneLevel, "plate");
    ExpectColour(label.picture->GetPixel(2044, middle), glm::vec4(1.0f), OneLevel, "border");
}

TEST_F(CalloutLabel, AlignmentMovesShortLinesByTheAdvanceDifference)
{
    // The share is the part of the spare width placed left of the short line. With a difference of
    // 60 the first line starts at 13, 43 or 73.
    const struct
    {
        int alignment;
        float share;
    } rows[] = {{0, 0.0f}, {1, 0.5f}, {2, 1.0f}};
    const QFontMetrics metrics = DefaultMetrics();
    const int difference =
        metrics.horizontalAdvance(QStringLiteral("WWWW")) - metrics.horizontalAdvance(QStringLiteral("i"));
    // Padding 10, the margin pixel and the border's whole pixels.
    const float left = 10.0f + 1.0f + 2.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.alignment);
        m_style.GetTextAlignmentParameter()->SetValueNoUndo(row.alignment);
        const sCalloutLabelLayout layout = LayoutCalloutText(QStringLiteral("i\nWWWW"), m_style);
        ASSERT_EQ(layout.lineOrigins.size(), 2u);
        EXPECT_FLOAT_EQ(float(layout.lineOrigins[0].x()), left + float(difference) * row.share);
        // The widest line has no spare width, so it stays put under every alignment.
        EXPECT_FLOAT_EQ(float(layout.lineOrigins[1].x()), left);
        EXPECT_EQ(layout.lineOrigins[1].y() - layout.lineOrigins[0].y(), double(metrics.lineSpacing()));
    }
}

TEST_F(CalloutLabel, DefaultLabelPaintsPlateBorderAndTextInsideItsArea)
{
    const sPaintedLabel label = Paint(QStringLiteral("Hello"), m_style);
    ASSERT_TRUE(label.picture);
    const IImage& picture = *label.picture;
    const int width = int(label.size.x);
    const int height = int(label.size.y);
    // Canvas pixels at mid-height: the border covers label pixels 1 to 3, the plate follows.
    ExpectColour(picture.GetPixel(4, height), glm::vec4(1.0f), OneLevel, "border");
    // Canvas pixel 8 is label pixel 4, past the border and before the text at 13, so only the
    // plate shows.
    ExpectColour(picture.GetPixel(8, height), glm::vec4(0.0f, 0.0f, 0.0f, 0.3f), OneLevel, "plate in the padding");

    int x = 0;
    int y = 0;
    // The glyph position depends on the installed font, so it is searched for and not written
    // down; the search must succeed before the pixel is read.
    ASSERT_TRUE(FindGlyphInterior(LayoutCalloutText(QStringLiteral("Hello"), m_style), picture, x, y));
    ExpectColour(picture.GetPixel(x, y), glm::vec4(1.0f), OneLevel, "inside a glyph");

    int painted = 0;
    for (y = 0; y < picture.GetHeight(); ++y) {
        for (x = 0; x < picture.GetWidth(); ++x) {
            const float alpha = picture.GetAlpha(x, y);
            if (x >= 2 * width || y >= 2 * height)
                ASSERT_EQ(alpha, 0.0f) << x << ", " << y;
            else if (alpha > 0.0f)
                ++painted;
        }
    }
    // The label covers four canvas pixels per label pixel, so this asks for more than a quarter of
    // its area to be painted.
    EXPECT_GT(painted, width * height);
}

TEST_F(CalloutLabel, ASharpShadowIsTheTextMaskMovedByTheOffsetUnderTheText)
{
    // The first painting has text alone, so its alpha serves as the mask from which the shadow is
    // predicted.
    SetSwitches(false, false, false);
    m_style.GetTextColorParameter()->SetValueNoUndo(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    m_style.GetShadowColorParameter()->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    m_style.GetShadowOffsetParameter()->SetValueNoUndo(glm::vec2(4.0f));
    // Blur and outline would spread the shadow beyond a plain copy of the mask, and the comparison
    // pixel by pixel would no longer hold.
    m_style.GetShadowBlurRadiusParameter()->SetValueNoUndo(0.0f);
    m_style.GetShadowOutlineRadiusParameter()->SetValueNoUndo(0.0f);
    // Room below and right of the text, so that the box does not clip the moved shadow.
    m_style.GetPaddingParameter()->SetValueNoUndo(glm::vec2(10.0f));
    const sPaintedLabel text = Paint(QStringLiteral("Hello"), m_style);
    SetSwitches(false, false, true);
    const sPaintedLabel shadowed = Paint(QStringLiteral("Hello"), m_style);
    ASSERT_TRUE(text.picture && shadowed.picture);

    // Four label pixels are eight canvas pixels.
    constexpr int Shift = 8;
    int shadowOnly = 0;
    int textOnTop = 0;
    for (int y = 0; y < text.picture->GetHeight(); ++y) {
        for (int x = 0; x < text.picture->GetWidth(); ++x) {
            const float mask = text.picture->GetAlpha(x, y);
            // The shadow at canvas pixel (30, 40) comes from the mask at (22, 32). In the first
            // eight columns and rows no source pixel exists, so no shadow is expected.
            const float moved = x >= Shift && y >= Shift ? text.picture->GetAlpha(x - Shift, y - Shift) : 0.0f;
            const glm::vec4 pixel = shadowed.picture->GetPixel(x, y);
            // Only pixels fully outside or fully inside the text are judged; on the antialiased
            // edges both colours mix.
            if (mask == 0.0f) {
                ASSERT_NEAR(pixel.a, moved, OneLevel) << x << ", " << y;
                if (moved == 1.0f) {
                    ExpectColour(pixel, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), OneLevel, "shadow");
                    ++shadowOnly;
                }
            } else if (mask == 1.0f) {
                ExpectColour(pixel, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), OneLevel, "text");
                ++textOnTop;
            }
        }
    }
    // Guards against a pass in which hardly any pixel reached the colour checks.
    EXPECT_GT(shadowOnly, 50);
    EXPECT_GT(textOnTop, 50);
}

TEST_F(CalloutLabel, WorkerThreadsPaintTheSameBytesAsTheGuiThread)
{
    m_style.GetShadowBlurRadiusParameter()->SetValueNoUndo(100.0f);
    const QString text = QStringLiteral("First line\nSecond");
    const std::shared_ptr<IImage> onGui = Paint(text, m_style).picture;
    // Checked before the threads start, since a fatal assertion returns from the test, and
    // destroying a thread that was not joined ends the program.
    ASSERT_TRUE(onGui);
    // Two at once, on threads Qt did not start.
    std::shared_ptr<IImage> onWorkers[2];
    std::thread first([&] { onWorkers[0] = Paint(text, m_style).picture; });
    std::thread second([&] { onWorkers[1] = Paint(text, m_style).picture; });
    // Both joins come before the pictures are read: the threads write into onWorkers and use text
    // and m_style by reference.
    first.join();
    second.join();

    for (const std::shared_ptr<IImage>& onWorker : onWorkers) {
        ASSERT_TRUE(onWorker);
        ASSERT_EQ(onWorker->GetWidth(), onGui->GetWidth());
        ASSERT_EQ(onWorker->GetHeight(), onGui->GetHeight());
        ASSERT_EQ(onWorker->GetFormat(), IImage::RGBA);
        // The format check above justifies 4 bytes per pixel, and the equal sizes keep the
        // comparison within both buffers. The cast comes first so that the product is formed in
        // size_t.
        EXPECT_EQ(
            std::memcmp(onWorker->GetData(), onGui->GetData(), size_t(onGui->GetWidth()) * onGui->GetHeight() * 4), 0);
    }
}

TEST_F(CalloutLabel, OutsizedInputIsCappedBeforeTheLayoutArithmetic)
{
    const QFontMetrics metrics = DefaultMetrics();
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("Hello"));
    const int textHeight = metrics.height();
    const struct
    {
        const char* name;
        glm::vec2 padding;
        glm::vec2 size;
    } rows[] = {
        {"large padding", glm::vec2(1e9f, 5e9f), glm::vec2(textWidth + 8192 + 6, textHeight + 8192 + 6)},
        {"large negative padding", glm::vec2(-1e9f, -5e9f), glm::vec2(textWidth - 8192 + 6, textHeight - 8192 + 6)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_style.GetPaddingParameter()->SetValueNoUndo(row.padding);
        const sCalloutLabelLayout layout = LayoutCalloutText(QStringLiteral("Hello"), m_style);
        EXPECT_EQ(glm::vec2(layout.width, layout.height), row.size);
    }
    // A label with no area left still paints, on the smallest canvas.
    const sPaintedLabel inverted = Paint(QStringLiteral("Hello"), m_style);
    // The style still holds the negative padding of the last row, so that row's size is expected.
    EXPECT_EQ(inverted.size, rows[1].size);
    ASSERT_TRUE(inverted.picture);
    // A texture side of 1 pixel, painted at two canvas pixels each.
    EXPECT_EQ(inverted.picture->GetHeight(), 2);

    // Only the first 65,535 units of a longer text are laid out.
    const sCalloutLabelLayout layout = LayoutCalloutText(QString(70000, QLatin1Char('a')), m_style);
    // The padding left over from the rows does not matter here, as textWidth measures the text
    // alone.
    EXPECT_EQ(layout.textWidth, metrics.horizontalAdvance(QString(65535, QLatin1Char('a'))));
}

TEST_F(CalloutLabel, MissingArgumentsAreRefusedAndLeaveTheTextureAlone)
{
    RecordingOwner owner;
    TextureImpl texture(&owner, 180, TextureTypeColor);
    IImageManager* images = TestApplicationContext()->GetImageManager();
    // A value no painting would leave by chance, so that an early write to the size shows up.
    glm::vec2 size(7.0f);
    EXPECT_THROW(RenderCalloutText(nullptr, size, QStringLiteral("a"), &m_style, images), InvalidParameterException);
    EXPECT_THROW(RenderCalloutText(&texture, size, QStringLiteral("a"), nullptr, images), InvalidParameterException);
    EXPECT_THROW(RenderCalloutText(&texture, size, QStringLiteral("a"), &m_style, nullptr), InvalidParameterException);
    EXPECT_EQ(size, glm::vec2(7.0f));
    // The refusal has to come before any picture is set, and the empty list below shows that the
    // owner heard of no change either.
    EXPECT_FALSE(texture.GetWorkingImage());
    EXPECT_TRUE(owner.ChangedIds().empty());
}

} // namespace
