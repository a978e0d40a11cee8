#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

class QImage;
class XServer;

// A program's top-level windows on an X server of the checks' own, driven with xdotool and photographed with
// ImageMagick's import. Windows go by xdotool's decimal ids; every call waits at most XServer::TimeoutMs.

// The first visible window whose title matches the pattern (an extended regular expression, case-insensitive), of
// the process pid unless it is 0; waits for it to appear. Empty when none did.
QString FindWindow(const XServer& server, const QString& titlePattern, qint64 pid = 0);
// The window's frame on the screen; empty when it is unknown.
QRect WindowGeometry(const XServer& server, const QString& windowId);
// The window's title as UTF-8 text; empty when it is unknown.
QString WindowTitle(const XServer& server, const QString& windowId);
// Reads the title until it equals expected or the time runs out; the last title read.
QString WaitForWindowTitle(const XServer& server, const QString& windowId, const QString& expected);
// Waits until the window no longer exists, as a dialog's once its owner has let it go; false when it still did when
// the time ran out.
bool WaitUntilWindowGone(const XServer& server, const QString& windowId);
// Gives the window the input focus, then presses the keys one after another in xdotool's names ("ctrl+z",
// "Delete", "alt+F4"). The focus comes first because no window manager gives one, Qt's shortcuts act only in the
// active window, and xdotool sends a window without the focus synthetic events instead of XTEST's real ones.
bool SendKeys(const XServer& server, const QString& windowId, const QStringList& keys);
// Moves the pointer to each point of the window in turn (window coordinates) as a real mouse does, through XTest,
// each move waited for until the server has the pointer there.
bool MovePointer(const XServer& server, const QString& windowId, const QVector<QPoint>& points);
// Presses (down) or releases a mouse button where the pointer is, through XTest: 1 is the left button.
bool SetMouseButton(const XServer& server, int button, bool down);
// Writes the window's picture as a PNG at path and reads it back; a null picture when the capture failed.
QImage CaptureWindow(const XServer& server, const QString& windowId, const QString& path);
// Whether two colours agree within the software renderer's rounding.
bool Near(QRgb actual, QRgb expected);
// The box around the pixels of the area near the colour; empty when there are none.
QRect ColorBox(const QImage& picture, QRgb color, const QRect& area);
// The box around the pixels of the area where the two pictures differ by more than the renderer's rounding; empty
// when they agree there.
QRect DifferenceBox(const QImage& first, const QImage& second, const QRect& area);
