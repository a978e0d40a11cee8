/*
 * Holds the rules for window positions, settings keys and network paths that other code shares;
 * the functions keep no state.
 */
#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr qint64 VisibleAreaPixels = 2500;

} // namespace

QRect KeepOnScreen(QRect rect)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect overlap = screen->geometry().intersected(rect);
        // Screens are judged one at a time, and exactly 2,500 pixels is not enough. The 64-bit
        // product cannot overflow for huge rectangles.
        if (qint64(overlap.width()) * overlap.height() > VisibleAreaPixels)
            return rect;
    }
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        rect.moveCenter(primary->geometry().center());
    return rect;
}

QString FolderSettingsKey(const QString& filters)
{
    // Unsigned, so long texts wrap around. "abc" gives 97, then 31 * 97 + 98 = 3105, then 31 *
    // 3105 + 99 = 96354. Stored paths depend on this arithmetic.
    quint32 hash = 0;
    for (const QChar unit : filters)
        hash = 31 * hash + unit.unicode();
    return QStringLiteral("path/%1").arg(QString::number(hash).left(5));
}

bool IsNetworkPath(const QString& path)
{
    return path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\"));
}
