#include "McpInspectionTools.h"

#include "McpToolCall.h"

QJsonArray GetSceneInfoTool(McpEditorAccess* editor, const QStringList&)
{
    if (!ActiveScene(editor))
        return SceneNotFoundContent();
    return ToolNotAvailableContent(QStringLiteral("get_scene_info"));
}

QJsonArray GetObjectInfoTool(McpEditorAccess* editor, const QString&)
{
    if (!ActiveScene(editor))
        return SceneNotFoundContent();
    return ToolNotAvailableContent(QStringLiteral("get_object_info"));
}

QJsonArray GetMaterialInfoTool(McpEditorAccess* editor, const QString&)
{
    if (!ActiveScene(editor))
        return SceneNotFoundContent();
    return ToolNotAvailableContent(QStringLiteral("get_material_info"));
}

QJsonArray GetAnimationInfoTool(McpEditorAccess* editor, const QString&)
{
    if (!ActiveScene(editor))
        return SceneNotFoundContent();
    return ToolNotAvailableContent(QStringLiteral("get_animation_info"));
}
