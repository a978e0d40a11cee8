#include "McpDocumentActionTools.h"

#include "McpArguments.h"
#include "McpPathPolicy.h"
#include "McpToolCall.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "Loggers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>

namespace {

struct LibraryCategory
{
    const char* name; // lower-cased
    const char* root;
    const char* filters; // separated by spaces
};

const LibraryCategory LibraryCategories[] = {
    {"materials", "mivo:///Library/Materials", "*.mivoMaterial"},
    {"environments", "mivo:///Library/Environments", "*.exr *.hdr"},
    {"textures", "mivo:///Library/Textures", "*.jpg *.png"},
    {"models", "mivo:///Library/Shapes", "*.mivoScene"},
    {"shapes", "mivo:///Library/Shapes", "*.mivoScene"},
};

// The media type of an image suffix (lower-cased); empty for any other.
QString ImageMimeType(const QString& suffix)
{
    if (suffix == QLatin1String("jpg"))
        return QStringLiteral("image/jpeg");
    if (suffix == QLatin1String("tif"))
        return QStringLiteral("image/tiff");
    if (suffix == QLatin1String("ico"))
        return QStringLiteral("image/x-icon");
    for (const char* image : {"png", "jpeg", "gif", "webp", "bmp", "tiff"}) {
        if (suffix == QLatin1String(image))
            return QStringLiteral("image/") + suffix;
    }
    return QString();
}

QJsonArray DocumentStandIn(McpEditorAccess* editor, const char* name)
{
    if (!ActiveScene(editor))
        return SceneNotFoundContent();
    return ToolNotAvailableContent(QLatin1String(name));
}

} // namespace

QJsonArray ReadFileTool(McpEditorAccess* editor, const QString& filePath)
{
    try {
        const IApplicationContext* context = McpApplicationContext(editor);
        const QString path = CheckReadablePath(editor, context ? context->GetFullResourcePath(filePath) : filePath);
        const QByteArray data = ReadAllFile(path, McpMaxReadBytes);
        LogInformation() << QStringLiteral("readFile") << path << QString::number(data.size())
                         << QStringLiteral("bytes");
        // An archive entry goes by the entry's own suffix, not by "png]".
        QString archivePath;
        QString entryName;
        const bool isEntry = SplitArchiveEntryPath(path, archivePath, entryName);
        const QString mimeType = ImageMimeType(QFileInfo(isEntry ? entryName : path).suffix().toLower());
        const QString base64 = QString::fromLatin1(data.toBase64());
        if (mimeType.isEmpty())
            return MakeTextContent(base64);
        return QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                                      {QStringLiteral("mimeType"), mimeType},
                                      {QStringLiteral("data"), base64}}};
    } catch (const Exception& exception) {
        return MakeTextContent(QStringLiteral("Error: ") + exception.GetErrorText());
    }
}

QJsonArray ListLibraryFilesTool(McpEditorAccess* editor, const QJsonArray& categories)
{
    const IApplicationContext* context = McpApplicationContext(editor);
    QJsonObject answer;
    for (const QJsonValue& value : categories) {
        const QString category = ReadText(value).toLower();
        const LibraryCategory* found = nullptr;
        for (const LibraryCategory& entry : LibraryCategories) {
            if (category == QLatin1String(entry.name))
                found = &entry;
        }
        if (!found)
            continue;
        const QString root = QLatin1String(found->root);
        QString folder = context ? context->GetFullResourcePath(root) : root;
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QJsonArray files;
        QDirIterator walk(folder, QString(QLatin1String(found->filters)).split(QLatin1Char(' ')), QDir::Files,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString file = walk.next();
            if (!file.startsWith(folder)) {
                files.append(file);
                continue;
            }
            QString rest = file.mid(folder.size());
            if (rest.startsWith(QLatin1Char('/')))
                rest.remove(0, 1);
            files.append(root + QLatin1Char('/') + rest);
        }
        answer.insert(category, files);
    }
    return MakeTextContent(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

QJsonArray ImportModelTool(McpEditorAccess*, const QJsonObject&)
{
    // Without a document the import opens a new one first.
    return ToolNotAvailableContent(QStringLiteral("import_model"));
}

QJsonArray FitToViewTool(McpEditorAccess* editor, const QJsonObject&)
{
    return DocumentStandIn(editor, "fit_to_view");
}

QJsonArray PutOnFloorTool(McpEditorAccess* editor, const QJsonObject&)
{
    return DocumentStandIn(editor, "put_on_floor");
}

QJsonArray CreateAnimationTool(McpEditorAccess* editor, const QJsonObject&)
{
    return DocumentStandIn(editor, "create_animation");
}
