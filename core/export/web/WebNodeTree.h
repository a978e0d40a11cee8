#pragma once

#include <QVariantMap>

class INode;
class Scene;
class WebExportSession;

// The node tree of the web description: node objects with their kind's keys (mesh and decal geometries, callout
// labels and leader lines, picture and note quads, tap actions). Runs on the export's thread inside its scene lock.

// The root node object of the scene's tree ("id" = session.rootId); fills the material sets, flat materials and
// geometry blocks as it goes.
QVariantMap ExportWebNodeTree(WebExportSession& session);
// The node's own visibility is on, or some snapshot's stored "nodes" state shows it (bit 1 of "f"). Ancestors are
// not consulted.
bool IsWebNodeExported(Scene& scene, INode& node);
