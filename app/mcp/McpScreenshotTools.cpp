#include "McpScreenshotTools.h"

#include "McpToolCall.h"

QJsonArray TakeScreenshotTool(McpEditorAccess*, int, int, const QString&, const QString&, bool)
{
    return ToolNotAvailableContent(QStringLiteral("take_screenshot"));
}

QJsonArray ReadTextFileTool(const QString&)
{
    return ToolNotAvailableContent(QStringLiteral("read_text_file"));
}
