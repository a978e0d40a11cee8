#include "McpEditingTools.h"

#include "McpToolCall.h"

namespace {

QJsonArray StandIn(McpEditorAccess* editor, const char* name)
{
    if (!ActiveScene(editor))
        return SceneNotFoundContent();
    return ToolNotAvailableContent(QLatin1String(name));
}

} // namespace

QJsonArray UpdateNodeTool(McpEditorAccess* editor, const QJsonObject&)
{
    return StandIn(editor, "update_node");
}

QJsonArray UpdateCameraTool(McpEditorAccess* editor, const QJsonObject&)
{
    return StandIn(editor, "update_camera");
}

QJsonArray UpdateMaterialTool(McpEditorAccess* editor, const QJsonObject&)
{
    return StandIn(editor, "update_material");
}

QJsonArray SetMaterialTool(McpEditorAccess* editor, const QJsonObject&)
{
    return StandIn(editor, "set_material");
}

QJsonArray SetSelectionTool(McpEditorAccess* editor, const QJsonObject&)
{
    return StandIn(editor, "set_selection");
}
