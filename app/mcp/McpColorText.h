#pragma once

#include <QString>

#include <glm/vec4.hpp>

#include <optional>

class QJsonValue;

// The text the tools write a colour as: "#RRGGBB" in upper case, and "#RRGGBBAA" when the colour is not opaque.
// Each component is scaled by 255, rounded with halves up and clamped to 0..255; the alpha byte follows when the
// rounded alpha, before clamping, is below 255. A NaN or infinite component counts as 0.
QString ColorToHexString(const glm::vec4& color);

// The colour a tool argument gives: an array of more than two elements is red, green, blue and an optional alpha
// (1 when absent), each read as a number (a non-number reads 0); "#" and eight hexadecimal digits are "#RRGGBBAA",
// alpha last as ColorToHexString writes it, so a colour read from a description comes back unchanged; any other
// text goes through QColor's name parser (#RGB, #RRGGBB, #RRRGGGBBB, #RRRRGGGGBBBB, SVG names, "transparent").
// Nullopt for anything else, so the caller leaves the colour as it is.
std::optional<glm::vec4> ReadColorArgument(const QJsonValue& value);
