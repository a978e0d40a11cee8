#pragma once

#include <glm/glm.hpp>

class CalloutStyleImpl;
class IImageManager;
class QString;
class TextureImpl;

// Paints the text in the style into a new picture for the label texture (plate, shadow, text, border, at twice the
// label's resolution on a power-of-two canvas of at most 2048 pixels a side) and sets the texture's repeat and
// offset so that a quad shows exactly the painted area; size receives the label's width and height in pixels.
// Uses only objects it makes itself, so any thread may paint.
void RenderCalloutText(TextureImpl* texture, glm::vec2& size, const QString& text, const CalloutStyleImpl* style,
                       IImageManager* images);
