#include "McpToolCall.h"

#include "McpEditorAccess.h"

#include <QJsonValue>

#include <array>

namespace {

struct ToolEntry
{
    const char* name;
    bool needsDocument;
};

// The catalogue's tools; the four that reach files or the library run without a document.
constexpr std::array<ToolEntry, 18> Tools{{
    {"take_screenshot", false},
    {"get_scene_info", true},
    {"get_object_info", true},
    {"get_material_info", true},
    {"update_node", true},
    {"update_camera", true},
    {"update_material", true},
    {"set_material", true},
    {"read_file", false},
    {"read_text_file", false},
    {"list_library_files", false},
    {"import_model", false},
    {"set_selection", true},
    {"fit_to_view", true},
    {"put_on_floor", true},
    {"get_animation_info", true},
    {"update_animation", true},
    {"create_animation", true},
}};

QJsonObject TextResult(const QString& text)
{
    return QJsonObject{{QStringLiteral("content"), MakeTextContent(text)}};
}

} // namespace

QJsonArray MakeTextContent(const QString& text)
{
    return QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}};
}

std::optional<QJsonObject> CallTool(const QJsonObject& params, McpEditorAccess* editor)
{
    const QString name = params.value(QLatin1String("name")).toString();
    for (const ToolEntry& tool : Tools) {
        if (name != QLatin1String(tool.name))
            continue;
        if (tool.needsDocument && (!editor || !editor->GetActiveScene()))
            return TextResult(QStringLiteral("Error: Scene not found."));
        // The tools' bodies come with the editing and inspection tools.
        return TextResult(QStringLiteral("Error: Tool '%1' is not available yet.").arg(name));
    }
    return std::nullopt;
}
