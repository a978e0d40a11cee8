#pragma once

class Node;
struct sSceneReading;
struct sSceneWriting;

// The decal data of a decal node's chunk: its switches, its five values and where it was projected (point and
// direction in the parent's coordinates). Its two surfaces are its geometry chunks.

// 0xFF000F01 of a decal node.
void WriteDecalData(sSceneWriting& writing, Node& node);
// Inside 0xFF000F01 just opened, into the decal (null in the check pass), without undo and without re-projecting.
// "Decal reading error." when the node is no decal.
void ReadDecalData(sSceneReading& reading, Node* node);
