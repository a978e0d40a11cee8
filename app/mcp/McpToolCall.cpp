#include "McpToolCall.h"

#include "McpAnimationTool.h"
#include "McpArguments.h"
#include "McpDocumentActionTools.h"
#include "McpEditingTools.h"
#include "McpEditorAccess.h"
#include "McpInspectionTools.h"
#include "McpScreenshotTools.h"

#include "ICoreInstance.h"

#include <QJsonValue>

#include <array>

namespace {

// Takes the tool's arguments out of the call's arguments object and runs it.
using ToolRunner = QJsonArray (*)(McpEditorAccess* editor, const QJsonObject& arguments);

struct ToolEntry
{
    const char* name;
    ToolRunner run;
    // Reads or edits the current document, so it waits for that document's load to end.
    bool usesDocument;
};

QString Text(const QJsonObject& arguments, const char* key)
{
    return ReadText(arguments.value(QLatin1String(key)));
}

// The tools that take single arguments out of the object; the others take it whole.

QJsonArray RunTakeScreenshot(McpEditorAccess* editor, const QJsonObject& arguments)
{
    const QJsonValue format = arguments.value(QLatin1String("format"));
    return TakeScreenshotTool(editor, ReadInteger(arguments.value(QLatin1String("max_width"))),
                              ReadInteger(arguments.value(QLatin1String("max_height"))), Text(arguments, "file_path"),
                              format.isString() ? format.toString() : QStringLiteral("png"),
                              ReadBoolean(arguments.value(QLatin1String("viewport_only"))));
}

QJsonArray RunGetSceneInfo(McpEditorAccess* editor, const QJsonObject& arguments)
{
    return GetSceneInfoTool(editor, ReadTextList(ReadArray(arguments.value(QLatin1String("fields")))));
}

QJsonArray RunGetObjectInfo(McpEditorAccess* editor, const QJsonObject& arguments)
{
    return GetObjectInfoTool(editor, Text(arguments, "id"));
}

QJsonArray RunGetMaterialInfo(McpEditorAccess* editor, const QJsonObject& arguments)
{
    return GetMaterialInfoTool(editor, Text(arguments, "id"));
}

QJsonArray RunReadFile(McpEditorAccess* editor, const QJsonObject& arguments)
{
    return ReadFileTool(editor, Text(arguments, "file_path"));
}

QJsonArray RunReadTextFile(McpEditorAccess* editor, const QJsonObject& arguments)
{
    return ReadTextFileTool(editor, Text(arguments, "file_path"));
}

QJsonArray RunListLibraryFiles(McpEditorAccess* editor, const QJsonObject& arguments)
{
    return ListLibraryFilesTool(editor, ReadArray(arguments.value(QLatin1String("categories"))));
}

QJsonArray RunGetAnimationInfo(McpEditorAccess* editor, const QJsonObject& arguments)
{
    return GetAnimationInfoTool(editor, Text(arguments, "id"));
}

// The catalogue's tools in its order.
constexpr std::array<ToolEntry, 18> Tools{{
    {"take_screenshot", &RunTakeScreenshot, false},
    {"get_scene_info", &RunGetSceneInfo, true},
    {"get_object_info", &RunGetObjectInfo, true},
    {"get_material_info", &RunGetMaterialInfo, true},
    {"update_node", &UpdateNodeTool, true},
    {"update_camera", &UpdateCameraTool, true},
    {"update_material", &UpdateMaterialTool, true},
    {"set_material", &SetMaterialTool, true},
    {"read_file", &RunReadFile, false},
    {"read_text_file", &RunReadTextFile, false},
    {"list_library_files", &RunListLibraryFiles, false},
    {"import_model", &ImportModelTool, false},
    {"set_selection", &SetSelectionTool, true},
    {"fit_to_view", &FitToViewTool, true},
    {"put_on_floor", &PutOnFloorTool, true},
    {"get_animation_info", &RunGetAnimationInfo, true},
    {"update_animation", &UpdateAnimationTool, true},
    {"create_animation", &CreateAnimationTool, true},
}};

// A load or import writes the tree on its worker while requests are served; a tool reading or editing the tree
// meanwhile would race with it, or wait in the scene lock for the whole load. A save's worker only reads, so tools
// go on during a save.
bool CurrentDocumentIsLoading(McpEditorAccess* editor)
{
    ICoreInstance* document = editor ? editor->GetCurrentDocument() : nullptr;
    return document && document->IsLoading();
}

} // namespace

QJsonArray MakeTextContent(const QString& text)
{
    return QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}};
}

IScene* ActiveScene(McpEditorAccess* editor)
{
    return editor ? editor->GetActiveScene() : nullptr;
}

QJsonArray SceneNotFoundContent()
{
    return MakeTextContent(QStringLiteral("Error: Scene not found."));
}

QJsonArray ToolNotAvailableContent(const QString& name)
{
    return MakeTextContent(QStringLiteral("Error: Tool '%1' is not available yet.").arg(name));
}

std::optional<QJsonObject> CallTool(const QJsonObject& params, McpEditorAccess* editor)
{
    const QString name = ReadText(params.value(QLatin1String("name")));
    const QJsonObject arguments = ReadObject(params.value(QLatin1String("arguments")));
    for (const ToolEntry& tool : Tools) {
        if (name != QLatin1String(tool.name))
            continue;
        const QJsonArray content = tool.usesDocument && CurrentDocumentIsLoading(editor)
                                       ? MakeTextContent(QStringLiteral("Error: Scene is loading."))
                                       : tool.run(editor, arguments);
        return QJsonObject{{QStringLiteral("content"), content}};
    }
    return std::nullopt;
}
