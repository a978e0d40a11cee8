#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class McpEditorAccess;

// Runs the tool that "tools/call" names with the call's arguments and returns its result object,
// {"content": [items]}; nullopt when the name is none of the catalogue's tools. `editor` may be null: an editor
// without main widget, where no document is open.
std::optional<QJsonObject> CallTool(const QJsonObject& params, McpEditorAccess* editor);

// The content array of a result holding one text item.
QJsonArray MakeTextContent(const QString& text);
