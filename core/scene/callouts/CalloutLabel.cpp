/*
 * Turns a text and a callout style into a label picture and fits a texture to it.
 * LayoutCalloutText measures first, and the painting reads sizes, scales and line origins from its
 * result, so both work from the same numbers. RenderCalloutText then has PaintLabel draw the
 * canvas, gives the picture to the texture and sets repeat and offset to the painted part.
 * Painting works on local images; the one thing threads share here is the mutex around the blur's
 * graphics scene. RunStyleFollowUp is the logging wrapper for repaints.
 */
#include "scene/callouts/CalloutLabel.h"

#include "materials/textures/TextureImpl.h"
#include "render/PowerOfTwo.h"
#include "scene/callouts/CalloutStyleImpl.h"

#include "Exceptions.h"
#include "IImageManager.h"
#include "Loggers.h"
#include "ParameterIds.h"

#include <QFontMetrics>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

namespace {

// The most a scene file holds; a longer text would stall the painting thread for minutes.
constexpr int MaxTextLength = 65535;
// Padding and shadow offsets beyond this would overflow the integer layout.
constexpr float MaxPaddingOrOffset = 4096.0f;
// Counted in label pixels; the canvas doubles it to 2048. A longer side is squeezed by the
// layout's scale.
constexpr int MaxTextureSide = 1024;

// Clamps before the cast, because converting a float that does not fit an int is undefined. The
// cast cuts towards zero, so 3.9 gives 3 and -3.9 gives -3; NaN and infinities give 0.
int ClampedWholePixels(float value)
{
    return std::isfinite(value) ? int(std::clamp(value, -MaxPaddingOrOffset, MaxPaddingOrOffset)) : 0;
}

// Colours from files and JSON are not range-checked, and QColor refuses components outside [0, 1].
qreal UnitComponent(float value)
{
    return std::isfinite(value) ? qreal(std::clamp(value, 0.0f, 1.0f)) : 0.0;
}

// The colour's own alpha is ignored: opacity comes in separately, 1 for text, shadow and border,
// and the background's percentage for the plate.
QColor ToQColor(const glm::vec4& colour, float alpha)
{
    return QColor::fromRgbF(UnitComponent(colour.r), UnitComponent(colour.g), UnitComponent(colour.b),
                            UnitComponent(alpha));
}

QFont MakeFont(CalloutStyleImpl& style, const QPaintDevice* device)
{
    QFont font(style.GetFontFamily());
    // At least 1, since QFont refuses a point size of 0 or less.
    font.setPointSize(std::max(1, int(style.GetFontSizeParameter()->GetValue())));
    font.setWeight(style.GetFontBoldParameter()->GetValue() ? QFont::Bold : QFont::Normal);
    font.setItalic(style.GetFontItalicParameter()->GetValue());
    // Binds the font to the device's resolution, which decides how many pixels a point size takes.
    return QFont(font, device);
}

// Twice the texture: the label is painted at twice its resolution.
QSize CanvasSize(const sCalloutLabelLayout& layout)
{
    return QSize(2 * layout.textureWidth, 2 * layout.textureHeight);
}

// The path filled and, with an outline, stroked with round ends in the shadow colour.
void PaintShadowShape(QPainter& painter, const QPainterPath& path, const QColor& colour, float outline)
{
    painter.fillPath(path, colour);
    if (outline > 0.0f)
        painter.strokePath(path, QPen(QBrush(colour), qreal(outline), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// Every QGraphicsScene joins and leaves a list of the application's that nothing guards: labels painted at once on
// two threads would race on it.
std::mutex& GraphicsSceneMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The picture blurred by QGraphicsBlurEffect in a scene of its own, rendered at its own size.
QImage Blurred(const QImage& picture, qreal radius)
{
    QImage blurred(picture.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    blurred.fill(Qt::transparent);
    // Declared before the scene, so it is released after the scene's destructor: both joining and
    // leaving the application's list happen under the lock.
    const std::lock_guard<std::mutex> lock(GraphicsSceneMutex());
    QGraphicsScene scene;
    // The scene's item index is brought up to date by a timer, which a thread not started by QThread cannot
    // run: there an indexed scene renders nothing.
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(picture));
    auto* effect = new QGraphicsBlurEffect;
    effect->setBlurRadius(radius);
    // The item takes over the effect and the scene owns the item, so neither is deleted here.
    item->setGraphicsEffect(effect);
    QPainter painter(&blurred);
    // The empty target means the whole image. The source is given explicitly so that one picture
    // pixel lands on one image pixel; otherwise the scene would use its own rectangle.
    scene.render(&painter, QRectF(), QRectF(0.0, 0.0, picture.width(), picture.height()), Qt::KeepAspectRatio);
    painter.end();
    return blurred;
}

// Without blur the shape is painted straight through the label's transform. With blur it is first
// drawn unshifted into a canvas-sized picture, blurred there and then drawn at the offset.
void PaintShadow(QPainter& painter, const QPainterPath& textPath, const sCalloutLabelLayout& layout,
                 CalloutStyleImpl& style)
{
    const QColor colour = ToQColor(style.GetShadowColorParameter()->GetValue(), 1.0f);
    const glm::vec2 offset = style.GetShadowOffsetParameter()->GetValue();
    const int offsetX = ClampedWholePixels(offset.x);
    const int offsetY = ClampedWholePixels(offset.y);
    const float blur = style.GetShadowBlurRadiusParameter()->GetValue();
    const float outline = style.GetShadowOutlineRadiusParameter()->GetValue();
    if (blur <= 0.0f) {
        PaintShadowShape(painter, textPath.translated(offsetX, offsetY), colour, outline);
        return;
    }

    const QSize canvasSize = CanvasSize(layout);
    QImage shape(canvasSize, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the picture is read. It copies the hints and
        // transform so that the shadow has the same outlines as the text.
        QPainter shapePainter(&shape);
        shapePainter.setRenderHints(painter.renderHints());
        shapePainter.setWorldTransform(painter.worldTransform());
        PaintShadowShape(shapePainter, textPath, colour, outline);
    }

    // The blur runs in canvas pixels, hence twice the label's radius and the squeeze of a long label.
    const QImage blurred = Blurred(shape, qreal(std::min(layout.scaleX, layout.scaleY) * blur * 2.0f));
    // The blurred picture is already in canvas pixels, so the label's transform must not scale it
    // again. The offset is therefore scaled by hand: 3 label pixels become 6 on an unsqueezed
    // label. The transform is switched back on for the text that follows.
    painter.setWorldMatrixEnabled(false);
    painter.drawImage(QPointF(2.0 * layout.scaleX * offsetX, 2.0 * layout.scaleY * offsetY), blurred);
    painter.setWorldMatrixEnabled(true);
}

// Paints back to front: plate, shadow, text, border. After the transform is set, coordinates are
// label pixels, which land doubled and, for a long label, squeezed on the canvas.
QImage PaintLabel(const sCalloutLabelLayout& layout, CalloutStyleImpl& style)
{
    QImage canvas(CanvasSize(layout), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setWorldTransform(QTransform::fromScale(2.0 * layout.scaleX, 2.0 * layout.scaleY));

    const qreal lineWidth = layout.lineWidth;
    QPainterPath box;
    // Inset by half the pen plus one pixel, so the border's outer edge stays one pixel inside the
    // label. With a line width of 4 the box starts at 3 and the stroke covers 1 to 5.
    box.addRoundedRect(QRectF(lineWidth / 2.0 + 1.0, lineWidth / 2.0 + 1.0, layout.width - lineWidth - 2.0,
                              layout.height - lineWidth - 2.0),
                       qreal(layout.cornerRadius), qreal(layout.cornerRadius));

    if (style.GetBackgroundEnabledParameter()->GetValue()) {
        painter.fillPath(box, ToQColor(style.GetBackgroundColorParameter()->GetValue(),
                                       style.GetBackgroundOpacityParameter()->GetValue() / 100.0f));
    }

    // One path for all lines, shared by shadow and text.
    QPainterPath textPath;
    for (int line = 0; line < layout.lines.size(); ++line)
        textPath.addText(layout.lineOrigins[size_t(line)], layout.font, layout.lines[line]);

    // Cuts shadow and text at the box, even when the plate itself is not painted.
    painter.setClipPath(box, Qt::ReplaceClip);
    if (style.GetShadowEnabledParameter()->GetValue())
        PaintShadow(painter, textPath, layout, style);
    painter.fillPath(textPath, ToQColor(style.GetTextColorParameter()->GetValue(), 1.0f));
    // The outer half of the border lies outside the box, so the clip has to go before it is
    // stroked.
    painter.setClipping(false);

    if (style.GetBorderEnabledParameter()->GetValue()) {
        painter.strokePath(box, QPen(QBrush(ToQColor(style.GetLineColorParameter()->GetValue(), 1.0f)), lineWidth,
                                     Qt::SolidLine, Qt::SquareCap,
                                     layout.cornerRadius > 0.0f ? Qt::BevelJoin : Qt::MiterJoin));
    }
    painter.end();
    return canvas;
}

} // namespace

sCalloutLabelLayout LayoutCalloutText(const QString& text, const CalloutStyleImpl& constStyle)
{
    // The style's getters are not const (the interface's are not); nothing here writes to it.
    CalloutStyleImpl& style = const_cast<CalloutStyleImpl&>(constStyle);
    sCalloutLabelLayout layout;
    // Stands in for the canvas while measuring, so that the font resolves at an image's resolution
    // and not a screen's.
    const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    layout.font = MakeFont(style, &device);
    const QFontMetrics metrics(layout.font, &device);

    // "\r\n" is tried before the lone "\r", so a Windows line end makes one break, not two. An
    // empty text still yields one empty line, which keeps the line count minus one below from
    // going negative.
    layout.lines = text.left(MaxTextLength).split(QRegularExpression(QStringLiteral("\n|\r\n|\r")));
    std::vector<int> advances;
    advances.reserve(size_t(layout.lines.size()));
    for (const QString& line : qAsConst(layout.lines)) {
        advances.push_back(metrics.horizontalAdvance(line));
        layout.textWidth = std::max(layout.textWidth, advances.back());
    }
    layout.textHeight = metrics.height() + metrics.lineSpacing() * (layout.lines.size() - 1);

    layout.lineWidth = style.GetBorderEnabledParameter()->GetValue() ? style.GetLineWidthParameter()->GetValue() : 0.0f;
    // Both border sides together, rounded up: a line width of 1.25 takes 3 pixels.
    const int borderWidth = int(std::ceil(2.0f * layout.lineWidth));
    const glm::vec2 padding = style.GetPaddingParameter()->GetValue();
    const int paddingX = ClampedWholePixels(padding.x);
    const int paddingY = ClampedWholePixels(padding.y);
    // The final 2 is one pixel of margin on each side. A text 100 wide with padding 8 and a border
    // of 1.5 gives 100 + 16 + 3 + 2 = 121.
    layout.width = layout.textWidth + 2 * paddingX + borderWidth + 2;
    layout.height = layout.textHeight + 2 * paddingY + borderWidth + 2;

    layout.textureWidth = PowerOfTwoAtLeast(layout.width, MaxTextureSide);
    layout.textureHeight = PowerOfTwoAtLeast(layout.height, MaxTextureSide);
    // A side of 0 or less (only with negative padding) paints unsqueezed rather than dividing by it.
    layout.scaleX = std::min(1.0f, float(layout.textureWidth) / float(std::max(1, layout.width)));
    // The two sides are squeezed independently: 1500 pixels on a 1024 texture give about 0.68,
    // while a side that fits keeps 1.
    layout.scaleY = std::min(1.0f, float(layout.textureHeight) / float(std::max(1, layout.height)));

    if (style.GetBorderRadiusParameter()->IsEnabled()) {
        // At most half the shorter side of the painted box: a height of 30 with a line width of 2
        // leaves a box of 26 and a radius of up to 13. A disabled radius stays 0.
        layout.cornerRadius = std::min(style.GetBorderRadiusParameter()->GetValue(),
                                       (float(std::min(layout.width, layout.height)) - layout.lineWidth - 2.0f) * 0.5f);
    }

    const int lineInset = int(layout.lineWidth);
    const int left = paddingX + 1 + lineInset;
    // Turns 0, 1 and 2 into the share of free space left of a line. A line of 60 in a block of 100
    // moves right by 0, 20 or 40.
    const float alignment = float(std::clamp(style.GetTextAlignmentParameter()->GetValue(), 0, 2)) * 0.5f;
    layout.lineOrigins.reserve(advances.size());
    for (size_t line = 0; line < advances.size(); ++line) {
        // The y is the baseline, which QPainterPath::addText expects, hence the ascent below the
        // top inset.
        layout.lineOrigins.emplace_back(
            qreal(float(left) + float(layout.textWidth - advances[line]) * alignment),
            qreal(paddingY + 1 + metrics.ascent() + lineInset + int(line) * metrics.lineSpacing()));
    }
    return layout;
}

void RenderCalloutText(TextureImpl* texture, glm::vec2& size, const QString& text, const CalloutStyleImpl* style,
                       IImageManager* images)
{
    const QString method = QStringLiteral("RenderCalloutText()");
    // The three checks come before anything is written, so a null argument leaves texture and size
    // as they were.
    if (!texture)
        throw InvalidParameterException(method, QStringLiteral("texture"), QStringLiteral("Texture is null"));
    if (!style)
        throw InvalidParameterException(method, QStringLiteral("style"), QStringLiteral("Style is null"));
    if (!images)
        throw InvalidParameterException(method, QStringLiteral("images"), QStringLiteral("Image manager is null"));

    const sCalloutLabelLayout layout = LayoutCalloutText(text, *style);
    const QImage canvas = PaintLabel(layout, const_cast<CalloutStyleImpl&>(*style));
    texture->SetImage(images->CreateImageFromQImage(canvas, IImage::RGBA, IImage::Byte));

    // The quad shows the painted W x H corner of the canvas, which sits at the picture's top left.
    const glm::vec2 repeat(float(layout.width) / float(layout.textureWidth) * layout.scaleX,
                           float(layout.height) / float(layout.textureHeight) * layout.scaleY);
    // A width of 100 on a 128 texture repeats 0.78125 times and is offset by -0.109375. Both
    // values follow from the layout, so they are set without undo steps, and one notification
    // follows once both are in place.
    texture->GetRepeatParameter()->SetValueNoUndo(repeat);
    texture->GetOffsetParameter()->SetValueNoUndo(glm::vec2((1.0f - repeat.x) * -0.5f, (1.0f - repeat.y) * 0.5f));
    texture->OnParameterChanged(ParameterIds::TextureRepeat);
    // The unsqueezed size: a label 1500 wide reports 1500 although its texture spans 1024.
    size = glm::vec2(float(layout.width), float(layout.height));
}

void RunStyleFollowUp(const QString& owner, const std::function<void()>& action)
{
    // Exception carries its reason as a QString, while what() returns bytes that are decoded in
    // the local encoding. After either, the caller simply carries on.
    try {
        action();
    } catch (const Exception& error) {
        LogError() << QStringLiteral("%1 could not follow its style: %2").arg(owner, error.GetErrorText());
    } catch (const std::exception& error) {
        LogError()
            << QStringLiteral("%1 could not follow its style: %2").arg(owner, QString::fromLocal8Bit(error.what()));
    }
}
