#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class McpEditorAccess;

// The tools that read files and the library, import models and run the document's actions. Each answers the content
// array of its result; the first three need no document.

// read_file: the file's bytes, at most McpMaxReadBytes, where the path policy allows (the document's folder is one
// of its roots).
QJsonArray ReadFileTool(McpEditorAccess* editor, const QString& filePath);

// list_library_files: {"<category>": [library paths]} for the known categories among those named.
QJsonArray ListLibraryFilesTool(McpEditorAccess* editor, const QJsonArray& categories);

// import_model, fit_to_view, put_on_floor, create_animation take the whole arguments object.
QJsonArray ImportModelTool(McpEditorAccess* editor, const QJsonObject& arguments);
QJsonArray FitToViewTool(McpEditorAccess* editor, const QJsonObject& arguments);
QJsonArray PutOnFloorTool(McpEditorAccess* editor, const QJsonObject& arguments);
QJsonArray CreateAnimationTool(McpEditorAccess* editor, const QJsonObject& arguments);
