#include "WindowTools.h"

#include "XServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QThread>

namespace {

// The title is read again after this while it differs (or the window still exists); the wait ends on the title or
// the deadline.
constexpr unsigned long TitlePollMs = 50;

// The tool's standard output when it succeeded, else empty.
QString ToolOutput(const XServer& server, const QString& tool, const QStringList& arguments)
{
    const sProgramRun run = server.RunTool(tool, arguments);
    return run.exitCode == 0 && !run.crashed ? run.standardOutput : QString();
}

} // namespace

QString FindWindow(const XServer& server, const QString& titlePattern, qint64 pid)
{
    QStringList arguments = {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible")};
    if (pid != 0)
        arguments << QStringLiteral("--all") << QStringLiteral("--pid") << QString::number(pid);
    arguments << QStringLiteral("--name") << titlePattern;
    // A window that goes while the search reads it ends the search with an X error (BadWindow), as the windows of a
    // menu and the dialog it opens come and go: that search proves nothing, so it is made again.
    const QDeadlineTimer deadline(XServer::TimeoutMs);
    sProgramRun run;
    do {
        run = server.RunTool(QStringLiteral("xdotool"), arguments, int(deadline.remainingTime()));
    } while (run.exitCode != 0 && !run.crashed && run.standardError.contains(QLatin1String("X Error")) &&
             !deadline.hasExpired());
    return run.exitCode == 0 && !run.crashed ? run.standardOutput.section(QLatin1Char('\n'), 0, 0) : QString();
}

QRect WindowGeometry(const XServer& server, const QString& windowId)
{
    const QString output = ToolOutput(server, QStringLiteral("xdotool"),
                                      {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId});
    QRect geometry;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            geometry.moveLeft(value);
        else if (line.startsWith(QLatin1String("Y=")))
            geometry.moveTop(value);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            geometry.setWidth(value);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            geometry.setHeight(value);
    }
    return geometry;
}

QString WindowTitle(const XServer& server, const QString& windowId)
{
    QString title = ToolOutput(server, QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), windowId});
    if (title.endsWith(QLatin1Char('\n')))
        title.chop(1);
    return title;
}

QString WaitForWindowTitle(const XServer& server, const QString& windowId, const QString& expected)
{
    const QDeadlineTimer deadline(XServer::TimeoutMs);
    QString title = WindowTitle(server, windowId);
    while (title != expected && !deadline.hasExpired()) {
        QThread::msleep(TitlePollMs);
        title = WindowTitle(server, windowId);
    }
    return title;
}

bool WaitUntilWindowGone(const XServer& server, const QString& windowId)
{
    const QDeadlineTimer deadline(XServer::TimeoutMs);
    const auto exists = [&] {
        return server.RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), windowId}).exitCode == 0;
    };
    bool open = exists();
    while (open && !deadline.hasExpired()) {
        QThread::msleep(TitlePollMs);
        open = exists();
    }
    return !open;
}

bool SendKeys(const XServer& server, const QString& windowId, const QStringList& keys)
{
    // Focus first, then real key events through the XTest extension: Qt takes events a tool sends to a window
    // only until a modal box has come and gone, and a box that closes on a key's press leaves no window for an
    // event of its release.
    QStringList arguments = {QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId, QStringLiteral("key")};
    arguments += keys;
    const sProgramRun run = server.RunTool(QStringLiteral("xdotool"), arguments);
    return run.exitCode == 0 && !run.crashed;
}

bool MovePointer(const XServer& server, const QString& windowId, const QVector<QPoint>& points)
{
    QStringList arguments;
    for (const QPoint& point : points) {
        arguments << QStringLiteral("mousemove") << QStringLiteral("--sync") << QStringLiteral("--window") << windowId
                  << QString::number(point.x()) << QString::number(point.y());
    }
    const sProgramRun run = server.RunTool(QStringLiteral("xdotool"), arguments);
    return run.exitCode == 0 && !run.crashed;
}

bool SetMouseButton(const XServer& server, int button, bool down)
{
    const sProgramRun run =
        server.RunTool(QStringLiteral("xdotool"),
                       {down ? QStringLiteral("mousedown") : QStringLiteral("mouseup"), QString::number(button)});
    return run.exitCode == 0 && !run.crashed;
}

QImage CaptureWindow(const XServer& server, const QString& windowId, const QString& path)
{
    QFile::remove(path);
    const sProgramRun run =
        server.RunTool(QStringLiteral("import"), {QStringLiteral("-window"), windowId, QStringLiteral("png:") + path});
    if (run.exitCode != 0 || run.crashed)
        return QImage();
    return QImage(path, "PNG");
}

bool Near(QRgb actual, QRgb expected)
{
    constexpr int tolerance = 2;
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QRect ColorBox(const QImage& picture, QRgb color, const QRect& area)
{
    QRect box;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (Near(picture.pixel(x, y), color))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QRect DifferenceBox(const QImage& first, const QImage& second, const QRect& area)
{
    QRect box;
    const QRect inside = area & first.rect() & second.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!Near(first.pixel(x, y), second.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}
