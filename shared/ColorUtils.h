#pragma once

#include "SharedGlobal.h"

#include <QString>

#include <glm/vec4.hpp>

class QColor;

// Colours travel as glm::vec4 (red, green, blue, alpha; nominally 0 to 1) and are stored in the XML and text
// formats as a short space-separated number list. None of these functions clamps.

// Reads "r g b" or "r g b a" (C locale, whitespace separated) or a "#" colour name that QColor accepts.
// Empty text, fewer than three numbers, any other separator or a name QColor rejects give defaultColor whole,
// alpha included. A missing or unreadable fourth number gives alpha 1; anything after it is ignored. A "#"
// text always gives alpha 1, even when it writes an alpha (#aarrggbb).
SHARED_EXPORT glm::vec4 ColorFromString(QString text, const glm::vec4& defaultColor);

// "%g %g %g" when alpha is exactly 1, else "%g %g %g %g" (a NaN alpha gives four values): six significant
// digits, trailing zeros dropped. ColorFromString reads it back to six significant digits.
SHARED_EXPORT QString ColorToString(const glm::vec4& color);

// Opaque QColor from red, green and blue; the alpha of the colour is ignored. A component outside 0 to 1
// gives an invalid QColor (and Qt's warning).
SHARED_EXPORT QColor ColorToQColor(const glm::vec4& color);

// Red, green and blue of the QColor with alpha 1, whatever the QColor's alpha.
SHARED_EXPORT glm::vec4 QColorToColorF(const QColor& color);
