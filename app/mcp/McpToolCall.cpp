#include "McpToolCall.h"

#include "McpAnimationTool.h"
#include "McpArguments.h"
#include "McpDocumentActionTools.h"
#include "McpEditingTools.h"
#include "McpEditorAccess.h"
#include "McpInspectionTools.h"
#include "McpScreenshotTools.h"

#include <QJsonValue>

#include <array>

namespace {

// Takes the tool's arguments out of the call's arguments object and runs it.
using ToolRunner = QJsonArray (*)(McpEditorAccess* editor, const QJsonObject& arguments);

struct ToolEntry
{
    const char* name;
    ToolRunner run;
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

QJsonArray RunReadFile(McpEditorAccess*, const QJsonObject& arguments)
{
    return ReadFileTool(Text(arguments, "file_path"));
}

QJsonArray RunReadTextFile(McpEditorAccess*, const QJsonObject& arguments)
{
    return ReadTextFileTool(Text(arguments, "file_path"));
}

QJsonArray RunListLibraryFiles(McpEditorAccess*, const QJsonObject& arguments)
{
    return ListLibraryFilesTool(ReadArray(arguments.value(QLatin1String("categories"))));
}

QJsonArray RunGetAnimationInfo(McpEditorAccess* editor, const QJsonObject& arguments)
{
    return GetAnimationInfoTool(editor, Text(arguments, "id"));
}

// The catalogue's tools in its order.
constexpr std::array<ToolEntry, 18> Tools{{
    {"take_screenshot", &RunTakeScreenshot},
    {"get_scene_info", &RunGetSceneInfo},
    {"get_object_info", &RunGetObjectInfo},
    {"get_material_info", &RunGetMaterialInfo},
    {"update_node", &UpdateNodeTool},
    {"update_camera", &UpdateCameraTool},
    {"update_material", &UpdateMaterialTool},
    {"set_material", &SetMaterialTool},
    {"read_file", &RunReadFile},
    {"read_text_file", &RunReadTextFile},
    {"list_library_files", &RunListLibraryFiles},
    {"import_model", &ImportModelTool},
    {"set_selection", &SetSelectionTool},
    {"fit_to_view", &FitToViewTool},
    {"put_on_floor", &PutOnFloorTool},
    {"get_animation_info", &RunGetAnimationInfo},
    {"update_animation", &UpdateAnimationTool},
    {"create_animation", &CreateAnimationTool},
}};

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
        if (name == QLatin1String(tool.name))
            return QJsonObject{{QStringLiteral("content"), tool.run(editor, arguments)}};
    }
    return std::nullopt;
}
