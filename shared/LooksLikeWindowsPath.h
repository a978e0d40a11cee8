#pragma once

#include "SharedGlobal.h"

#include <QString>

namespace Detail {

// Internal to the path helpers; exported for their tests only.
// A vote between drive marks, leading backslashes and backslashes on one side and a leading "/", other
// slashes and the lack of a drive mark on the other. Ties count as Windows, so "" and "file.png" do.
SHARED_EXPORT bool LooksLikeWindowsPath(const QString& text);

} // namespace Detail
