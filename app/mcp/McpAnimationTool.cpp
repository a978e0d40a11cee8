#include "McpAnimationTool.h"

#include "McpToolCall.h"

QJsonArray UpdateAnimationTool(McpEditorAccess* editor, const QJsonObject&)
{
    if (!ActiveScene(editor))
        return SceneNotFoundContent();
    return ToolNotAvailableContent(QStringLiteral("update_animation"));
}
