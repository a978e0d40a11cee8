#pragma once

#include <QtGlobal>

class ITapAction;
class Node;
struct sSceneReading;
struct sSceneWriting;

// Node chunks: a node's header (flags, transform, name, id) and its subchunks (metadata, rendering priority,
// geometries, tracks, skeleton, children), and the tap-action pair of the annotation kinds. Readers as in
// SceneSettingsChunks.h: called inside the chunk just opened, the caller closes it.

// The node and its subtree; nothing for a kind the format does not hold. A top-level node (clipboard) is
// written with its world transform.
void WriteNode(sSceneWriting& writing, Node& node, bool topLevel);

// Whether the chunk id is a node kind this reader creates.
bool IsReadableNodeChunk(quint32 id);
// A child node chunk under parent (null in the check pass): the new node, null in the check pass. Throws
// "Node tree too deep." past Node::MaxTreeDepth levels below the root (reading.nodeDepth counts them, and
// Node::IsWithinTreeDepth decides); the deepest level read is kept in reading.deepestNodeDepth.
Node* ReadChildNode(sSceneReading& reading, quint32 id, Node* parent);
// The root node chunk into the scene's root: own fields on a full load only (an import reads just the flags),
// subchunks always.
void ReadRootNode(sSceneReading& reading);

// The pair of chunks of the action's type: nothing for None.
void WriteTapAction(sSceneWriting& writing, ITapAction& action);
// A tap-action chunk just opened into the action (null in the check pass); false for an id that is none.
bool ReadTapActionChunk(sSceneReading& reading, quint32 id, ITapAction* action);
