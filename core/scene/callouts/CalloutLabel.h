#pragma once

#include <QFont>
#include <QPointF>
#include <QStringList>

#include <glm/glm.hpp>

#include <functional>
#include <vector>

class CalloutStyleImpl;
class IImageManager;
class QString;
class TextureImpl;

// Paints the text in the style into a new picture for the label texture (plate, shadow, text, border, at twice the
// label's resolution on a power-of-two canvas of at most 2048 pixels a side) and sets the texture's repeat and
// offset so that a quad shows exactly the painted area; size receives the label's width and height in pixels.
// Uses only objects it makes itself, so any thread may paint. Throws InvalidParameterException when the texture,
// the style or the image manager is null.
void RenderCalloutText(TextureImpl* texture, glm::vec2& size, const QString& text, const CalloutStyleImpl* style,
                       IImageManager* images);

// Runs a label's repaint after a style change. Qt calls those slots, so nothing may escape into the event loop:
// a failure is logged as "<owner> could not follow its style: <reason>".
void RunStyleFollowUp(const QString& owner, const std::function<void()>& action);

// Implementation only API.

// Where RenderCalloutText puts the text, in label pixels.
struct sCalloutLabelLayout
{
    // The style's font resolved at a picture's resolution, so that measures and glyph outlines agree whatever the
    // display's.
    QFont font;
    // At least one; empty lines are kept.
    QStringList lines;
    // The left end of each line's baseline.
    std::vector<QPointF> lineOrigins;
    int textWidth = 0;
    int textHeight = 0;
    // The border's pen width; 0 with the border off.
    float lineWidth = 0.0f;
    // The text block with padding, border and one pixel of margin around it.
    int width = 0;
    int height = 0;
    // Powers of two of at most 1024; the canvas is twice as large.
    int textureWidth = 1;
    int textureHeight = 1;
    // Below 1 only for a side over 1024 pixels, which is painted squeezed into the texture.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float cornerRadius = 0.0f;
};

// At most the first 65,535 UTF-16 units of the text are laid out. Never fails.
sCalloutLabelLayout LayoutCalloutText(const QString& text, const CalloutStyleImpl& style);
