#pragma once

#include <QString>

#include <glm/glm.hpp>

class ImageNode;
class Node;
struct sSceneReading;
struct sSceneWriting;

// The image data of an image node's chunk (resize and send-to-back switches, picture file, rendering priority,
// tap action), and the transform the node chunk stores for an image node: its placement in the view.

// Whether the node is an image node; then position (x 0.02 - 1, 1 - y 0.02, 0) from its position in percent,
// rotation (0, 0, angle) and scale three times its scale / 100.
bool GetImageNodeTransform(Node& node, glm::vec3& position, glm::vec3& rotation, glm::vec3& scale);
// 0xFF001001 of an image node.
void WriteImageData(sSceneWriting& writing, Node& node);
// Inside 0xFF001001 just opened, into the image node (null in the check pass), whose transform was just read:
// position, scale and angle come from it first. "Image reading error." when the node is no image node.
void ReadImageData(sSceneReading& reading, Node* node);

// A picture file as a file stores it, resolved against the read file's folder, becomes the node's picture file
// without undo, and the texture loads it.
void SetImageNodePicture(const sSceneReading& reading, ImageNode& node, const QString& storedPath);
