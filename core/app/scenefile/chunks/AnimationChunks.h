#pragma once

class Node;
class Scene;
struct sSceneReading;
struct sSceneWriting;

// The animations list and the animation tracks of nodes and the camera. Readers as in SceneSettingsChunks.h:
// called inside the chunk just opened, the caller closes it; the check pass reads the same fields and applies
// nothing.

// 0xFF001500 with one 0xFF001501 per animation, when the scene has any; records the written ids in
// writing.listedAnimations.
void WriteAnimations(sSceneWriting& writing, Scene& scene);
// Creates the animations (keeping their ids through TakeReadId), enters them in reading.animations, emits the
// manager's listChanged(nullptr) when there were any, then applies reading.pendingStartup to the scene's
// start-up list.
void ReadAnimations(sSceneReading& reading);

// One 0xFF001200 per animation with tracks on the node: in a file save only for the listed animations (none
// when none are listed), in the clipboard form for every animation.
void WriteNodeTracks(sSceneWriting& writing, Node& node);
// One 0xFF001200 chunk into the node (null in the check pass): skipped whole when its animation id is not in
// reading.animations; "Invalid animation type." for a track type of 0 or above 13; a key list the node
// refuses is dropped with the node's warning.
void ReadNodeTracks(sSceneReading& reading, Node* node);
