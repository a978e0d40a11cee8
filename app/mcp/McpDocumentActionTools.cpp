#include "McpDocumentActionTools.h"

#include "McpToolCall.h"

namespace {

QJsonArray DocumentStandIn(McpEditorAccess* editor, const char* name)
{
    if (!ActiveScene(editor))
        return SceneNotFoundContent();
    return ToolNotAvailableContent(QLatin1String(name));
}

} // namespace

QJsonArray ReadFileTool(const QString&)
{
    return ToolNotAvailableContent(QStringLiteral("read_file"));
}

QJsonArray ListLibraryFilesTool(const QJsonArray&)
{
    return ToolNotAvailableContent(QStringLiteral("list_library_files"));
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
