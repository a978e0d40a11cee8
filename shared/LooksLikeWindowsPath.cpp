/*
 * Scores the text's spelling for both path styles and compares the totals, without touching the
 * file system.
 */
#include "LooksLikeWindowsPath.h"

namespace Detail {

bool LooksLikeWindowsPath(const QString& text)
{
    int windowsScore = 0;
    int otherScore = 0;

    if (!text.isEmpty()) {
        if (text.at(0) == QLatin1Char('/'))
            otherScore += 3;
        else
            windowsScore += 1;
    }
    if (text.startsWith(QLatin1String("\\\\")))
        windowsScore += 2;
    // Shorter texts get neither the drive points nor the penalty for lacking a drive: "C:\" still
    // wins 2 to 0.
    if (text.size() >= 4) {
        const bool driveMark =
            text.at(1) == QLatin1Char(':') && (text.at(2) == QLatin1Char('\\') || text.at(2) == QLatin1Char('/'));
        if (driveMark)
            windowsScore += 3;
        else
            otherScore += 1;
    }
    if (text.contains(QLatin1Char('/')))
        otherScore += 1;
    if (text.contains(QLatin1Char('\\')))
        windowsScore += 1;

    return windowsScore >= otherScore;
}

} // namespace Detail
