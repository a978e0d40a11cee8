#pragma once

#include <QJsonArray>
#include <QString>

class McpEditorAccess;

// The screenshot and text-file tools; neither needs a document. Each answers the content array of its result.

// take_screenshot: the window's or the viewport's picture at most maxWidth x maxHeight (0: no limit), in the format
// ("png" when the call named none), also saved to filePath when it is not empty.
QJsonArray TakeScreenshotTool(McpEditorAccess* editor, int maxWidth, int maxHeight, const QString& filePath,
                              const QString& format, bool viewportOnly);

// read_text_file: the file's text (UTF-8), at most McpMaxReadBytes, where the path policy allows.
QJsonArray ReadTextFileTool(McpEditorAccess* editor, const QString& filePath);
