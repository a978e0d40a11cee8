#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

class McpEditorAccess;

// The tools that describe the open document and change nothing. Each answers the content array of its result: one
// text item holding a compact JSON object, or an error text. They read without a lock on the GUI thread, as the
// panels do; CallTool keeps them from a document that is loading.

// get_scene_info: the sections the fields name, every section for an empty list.
QJsonArray GetSceneInfoTool(McpEditorAccess* editor, const QStringList& fields);

// get_object_info: the element with the id, or the camera for "camera" in any case. A box of empty content (a node
// without geometry, a geometry without vertices) is null; its key stays.
QJsonArray GetObjectInfoTool(McpEditorAccess* editor, const QString& id);

// get_material_info: the material with the GUID text or name.
QJsonArray GetMaterialInfoTool(McpEditorAccess* editor, const QString& id);

// get_animation_info: the animation with the id or name.
QJsonArray GetAnimationInfoTool(McpEditorAccess* editor, const QString& id);
