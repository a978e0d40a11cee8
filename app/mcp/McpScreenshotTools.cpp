/*
 * Turns a picture of the application into tool content and, on request, into an image file, and
 * answers the text of a readable file. A screenshot is captured, scaled and encoded once, and the
 * same bytes go into the base64 answer and to disk. Failures travel as text content: a failed
 * capture ends the call, while a failed save only adds an error text after the image. No state is
 * kept between calls.
 */
#include "McpScreenshotTools.h"

#include "McpEditorAccess.h"
#include "McpPathPolicy.h"
#include "McpToolCall.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "ICoreRenderer.h"
#include "Loggers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>

#include <algorithm>
#include <optional>

namespace {

// No side is scaled beyond this, so a huge bound cannot make the picture exhaust memory.
constexpr int MaxScreenshotSide = 8192;

// Without an editor the whole primary screen is grabbed, which is what window 0 stands for. With
// no screen the result is a null image, so the caller must test for it.
QImage CaptureWindow(McpEditorAccess* editor)
{
    if (editor)
        return editor->GrabMainWindow();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

// Fills picture, or answers the error content that ends the call.
std::optional<QJsonArray> CaptureViewport(McpEditorAccess* editor, QImage& picture)
{
    ICoreRenderer* renderer = editor ? editor->GetCurrentRenderer() : nullptr;
    if (!renderer)
        return MakeTextContent(QStringLiteral("Error: 3D viewport is not available."));
    if (!renderer->GetFramebufferObject())
        return MakeTextContent(QStringLiteral("Error: Failed to retrieve framebuffer object from renderer."));
    picture = renderer->GrabFramebufferImage();
    if (picture.isNull())
        return MakeTextContent(QStringLiteral("Error: Captured framebuffer image is null."));
    return std::nullopt;
}

// A bound of zero or less leaves that side to the picture's own size: 1920x1080 with maxWidth 800
// and maxHeight 0 gets the box 800x1080 and becomes 800x450. A single bound can therefore only
// shrink, while two can also enlarge: 400x300 in 800x800 becomes 800x600.
QImage ScaleToBounds(const QImage& picture, int maxWidth, int maxHeight)
{
    maxWidth = std::min(maxWidth, MaxScreenshotSide);
    maxHeight = std::min(maxHeight, MaxScreenshotSide);
    // Without bounds the picture keeps its size, even where a side exceeds MaxScreenshotSide.
    if (maxWidth <= 0 && maxHeight <= 0)
        return picture;
    const QSize box(maxWidth > 0 ? maxWidth : picture.width(), maxHeight > 0 ? maxHeight : picture.height());
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Empty for a format the writer does not know.
QByteArray Encode(const QImage& picture, const QByteArray& format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A failed write may leave some bytes behind; clearing them lets the caller recognise failure
    // by emptiness alone.
    if (!writer.write(picture))
        data.clear();
    return data;
}

// Expects the format in upper case with JPG already turned into JPEG. The suffix may have any
// case, so "shot.PNG" fits PNG.
bool SuffixNamesFormat(const QString& suffix, const QByteArray& format)
{
    const QString lower = suffix.toLower();
    if (format == "JPEG")
        return lower == QLatin1String("jpg") || lower == QLatin1String("jpeg");
    return lower == QString::fromLatin1(format).toLower();
}

// Only a picture of the same format is replaced, so no other file is ever overwritten by mistake.
bool BeginsWithSignature(const QString& path, const QByteArray& format)
{
    // Any other format keeps an empty signature and never matches, so a new file of it can be
    // created but an existing one is not replaced. An existing file shorter than its signature
    // does not match either.
    QByteArray signature;
    if (format == "PNG")
        signature = QByteArray("\x89PNG\r\n\x1a\n", 8);
    else if (format == "JPEG")
        signature = QByteArray("\xFF\xD8\xFF", 3);
    else if (format == "BMP")
        signature = QByteArray("BM");
    QFile file(path);
    return !signature.isEmpty() && file.open(QIODevice::ReadOnly) && file.read(signature.size()) == signature;
}

// Writes the encoded picture to the resolved absolute path; false, with nothing written, where the rules refuse.
bool WriteScreenshotFile(const QString& path, const QByteArray& data, const QByteArray& format, McpEditorAccess* editor)
{
    const QFileInfo target(path);
    const QString fileName = target.fileName();
    // Empty data means the encoding failed, and an empty name means the path ends in a slash.
    if (data.isEmpty() || fileName.isEmpty() || fileName.startsWith('.') || !SuffixNamesFormat(target.suffix(), format))
        return false;
    // The folder's links and ".." are resolved by the file system; the name itself may not be a link.
    const QFileInfo folder(target.path());
    // A missing folder gives an empty text and is refused; none is created here.
    const QString canonicalFolder = folder.isDir() ? folder.canonicalFilePath() : QString();
    if (canonicalFolder.isEmpty() || !IsWritableFolder(editor, canonicalFolder))
        return false;
    // From here on the path is built on the canonical folder, the one IsWritableFolder has judged,
    // and no longer on the caller's spelling.
    const QString checked = QDir(canonicalFolder).filePath(fileName);
    const QFileInfo existing(checked);
    // Must come before exists(), which follows links and answers false for a dangling one, so that
    // such a link would pass for an unused name.
    if (existing.isSymLink())
        return false;
    if (existing.exists() && (!existing.isFile() || !BeginsWithSignature(checked, format)))
        return false;
    // QSaveFile writes to a temporary file that takes the final name only at commit(), so a failed
    // or short write leaves an earlier picture as it was.
    QSaveFile file(checked);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// "~" stands for the home folder and relative paths lie under it, not under the program's working folder.
QString ResolveScreenshotPath(const QString& filePath)
{
    // Both "~/shots/a.png" and "shots/a.png" end up in the home folder's "shots"; an absolute path
    // stays as it is.
    QString path = filePath;
    if (path.startsWith(QLatin1Char('~')))
        path = QDir::homePath() + path.mid(1);
    // Not cleaned: a ".." after a link is left for the file system to resolve, where the roots are checked.
    return QDir::home().absoluteFilePath(path);
}

} // namespace

QJsonArray TakeScreenshotTool(McpEditorAccess* editor, int maxWidth, int maxHeight, const QString& filePath,
                              const QString& format, bool viewportOnly)
{
    LogInformation() << QStringLiteral("Taking screenshot...") << QString::number(maxWidth)
                     << QString::number(maxHeight) << filePath << format << QStringLiteral("viewportOnly:")
                     << QString(viewportOnly ? "true" : "false");
    QImage picture;
    if (viewportOnly) {
        if (std::optional<QJsonArray> error = CaptureViewport(editor, picture))
            return *error;
    } else {
        picture = CaptureWindow(editor);
        if (picture.isNull())
            return MakeTextContent(QStringLiteral("Error: Could not capture application window."));
    }
    picture = ScaleToBounds(picture, maxWidth, maxHeight);

    // The helpers compare with upper-case names, so "jpg" becomes "JPG" here and then "JPEG".
    QByteArray formatName = format.toUpper().toLatin1();
    if (formatName == "JPG")
        formatName = "JPEG";
    const QByteArray data = Encode(picture, formatName);

    QJsonObject image{{QStringLiteral("type"), QStringLiteral("image")},
                      {QStringLiteral("width"), picture.width()},
                      {QStringLiteral("height"), picture.height()},
                      {QStringLiteral("mimeType"),
                       formatName == "JPEG" ? QStringLiteral("image/jpeg") : QStringLiteral("image/png")}};
    LogInformation() << QStringLiteral("imageContent")
                     << QString::fromUtf8(QJsonDocument(image).toJson(QJsonDocument::Compact));
    // Added only after the object has been logged, which keeps the long base64 text out of the
    // log.
    image.insert(QStringLiteral("data"), QString::fromLatin1(data.toBase64()));
    QJsonArray content{image};

    if (!filePath.isEmpty()) {
        const QString path = ResolveScreenshotPath(filePath);
        const QString saved = WriteScreenshotFile(path, data, formatName, editor)
                                  ? QStringLiteral("Screenshot saved to: ") + path
                                  : QStringLiteral("Error: Failed to save screenshot to: ") + path;
        LogInformation() << saved;
        content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), saved}});
    }
    return content;
}

QJsonArray ReadTextFileTool(McpEditorAccess* editor, const QString& filePath)
{
    try {
        const IApplicationContext* context = McpApplicationContext(editor);
        // The context, where there is one, resolves the path before the policy checks it, and the
        // file is then read by the path the check returned. A refusal is thrown and becomes error
        // text below.
        const QString path = CheckReadablePath(editor, context ? context->GetFullResourcePath(filePath) : filePath);
        const QByteArray data = ReadAllFile(path, McpMaxReadBytes);
        LogInformation() << QStringLiteral("readTextFile") << path << QString::number(data.size())
                         << QStringLiteral("bytes");
        // Bytes that are not valid UTF-8 become replacement characters instead of an error.
        return MakeTextContent(QString::fromUtf8(data));
    } catch (const Exception& exception) {
        return MakeTextContent(QStringLiteral("Error: ") + exception.GetErrorText());
    }
}
