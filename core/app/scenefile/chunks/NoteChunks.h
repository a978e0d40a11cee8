#pragma once

#include <glm/glm.hpp>

class Node;
struct sSceneReading;
struct sSceneWriting;

// The note data of a note node's chunk (text, style, rendering priority, tap action), and the transform the
// node chunk stores for a note: its placement in the view.

// Whether the node is a note; then position (x 0.02 - 1, 1 - y 0.02, 0) from its position in percent, rotation
// (0, 0, 0) and scale (1, 1, 1).
bool GetNoteNodeTransform(Node& node, glm::vec3& position, glm::vec3& rotation, glm::vec3& scale);
// 0xFF001101 of a note node.
void WriteNoteData(sSceneWriting& writing, Node& node);
// Inside 0xFF001101 just opened, into the note (null in the check pass), whose transform was just read: its
// position comes from it first. Ends with the note's reaction to its style (154), which paints it. "Note reading
// error." when the node is no note.
void ReadNoteData(sSceneReading& reading, Node* node);
