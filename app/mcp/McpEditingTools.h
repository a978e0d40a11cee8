#pragma once

#include <QJsonArray>
#include <QJsonObject>

class McpEditorAccess;

// The tools that edit the open document through the operations the panels use, so their edits land on its undo
// stack. Each takes the whole arguments object and answers the content array of its result.

QJsonArray UpdateNodeTool(McpEditorAccess* editor, const QJsonObject& arguments);
QJsonArray UpdateCameraTool(McpEditorAccess* editor, const QJsonObject& arguments);
QJsonArray UpdateMaterialTool(McpEditorAccess* editor, const QJsonObject& arguments);
QJsonArray SetMaterialTool(McpEditorAccess* editor, const QJsonObject& arguments);
QJsonArray SetSelectionTool(McpEditorAccess* editor, const QJsonObject& arguments);
