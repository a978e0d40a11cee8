#include "McpScreenshotTools.h"

#include "McpPathPolicy.h"
#include "McpToolCall.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "Loggers.h"

QJsonArray TakeScreenshotTool(McpEditorAccess*, int, int, const QString&, const QString&, bool)
{
    return ToolNotAvailableContent(QStringLiteral("take_screenshot"));
}

QJsonArray ReadTextFileTool(McpEditorAccess* editor, const QString& filePath)
{
    try {
        const IApplicationContext* context = McpApplicationContext(editor);
        const QString path = CheckReadablePath(editor, context ? context->GetFullResourcePath(filePath) : filePath);
        const QByteArray data = ReadAllFile(path, McpMaxReadBytes);
        LogInformation() << QStringLiteral("readTextFile") << path << QString::number(data.size())
                         << QStringLiteral("bytes");
        return MakeTextContent(QString::fromUtf8(data));
    } catch (const Exception& exception) {
        return MakeTextContent(QStringLiteral("Error: ") + exception.GetErrorText());
    }
}
