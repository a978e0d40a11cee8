#pragma once

#include <QString>

#include <glm/vec4.hpp>

// The text the tools write a colour as: "#RRGGBB" in upper case, and "#RRGGBBAA" when the colour is not opaque.
// Each component is scaled by 255, rounded with halves up and clamped to 0..255; the alpha byte follows when the
// rounded alpha, before clamping, is below 255. A NaN or infinite component counts as 0.
QString ColorToHexString(const glm::vec4& color);
