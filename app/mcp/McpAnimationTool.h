#pragma once

#include <QJsonArray>
#include <QJsonObject>

class McpEditorAccess;

// update_animation: edits an animation's settings and its nodes' and camera's keyframes as one undo macro; takes the
// whole arguments object and answers the content array of its result.
QJsonArray UpdateAnimationTool(McpEditorAccess* editor, const QJsonObject& arguments);
