#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class IScene;
class McpEditorAccess;

// Runs the tool that "tools/call" names with the call's arguments and returns its result object,
// {"content": [items]}; nullopt when the name is none of the catalogue's tools. `editor` may be null: an editor
// without main widget, where no document is open. The call's "name" reads as empty text and its "arguments" as an
// empty object when absent or of another type; each tool takes its own arguments out of that object. While the
// current document loads, every tool that reads or edits a document answers "Error: Scene is loading." without
// running.
std::optional<QJsonObject> CallTool(const QJsonObject& params, McpEditorAccess* editor);

// The content array of a result holding one text item.
QJsonArray MakeTextContent(const QString& text);

// The scene of the editor's current document tab; null for a null editor or without a current tab. Tools ask anew on
// every call, so each works on the document current at that moment.
IScene* ActiveScene(McpEditorAccess* editor);

// "Error: Scene not found.", what every tool that reads or edits the document answers first without one.
QJsonArray SceneNotFoundContent();

// What a tool answers until its body is built: "Error: Tool '<name>' is not available yet.".
QJsonArray ToolNotAvailableContent(const QString& name);
