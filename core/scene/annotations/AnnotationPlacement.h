#pragma once

#include "SceneTypes.h"

#include <glm/glm.hpp>

// Where annotations land when the user points at the view or drags them over a surface: pure arithmetic shared
// by the creation operations and the drag commands, so that a callout created on a surface and one dragged to the
// same point agree.

// A viewport pixel to a point of the camera view (-1 to 1 inside the camera frame, y up), the frame letterboxed
// to the camera's aspect inside the viewport.
glm::vec2 PixelToViewportPoint(int px, int py, int width, int height, float aspect);

// A world-space normal in the axes of a node with that world matrix: component i is the dot product with column i
// of the matrix's upper 3 x 3.
glm::vec3 NormalInNodeAxes(const glm::mat4& world, const glm::vec3& worldNormal);

// The rotation in degrees (0, pitch, yaw) that turns a callout's +x axis along the normal.
glm::vec3 RotationFacingNormal(const glm::vec3& normal);

// Watermarks and notes land in percent of the camera frame (x from the left, y from the top), clamped to 0-100;
// the frame is the viewport letterboxed to the camera's aspect (CameraFrameSize). A note's point is the pixel.
glm::vec2 NotePositionPercent(int px, int py, const glm::vec2& viewportSize, float aspect);
// A watermark's picture is fitted into the frame; its position counts within the frame less a quarter of that
// fitted size, so that a drop near an edge already reaches 0 or 100. A picture without pixels counts as none.
glm::vec2 WatermarkPositionPercent(int px, int py, const glm::vec2& viewportSize, float aspect,
                                   const glm::vec2& pictureSize);

// The largest side of the node's box (in its own axes) carried into the world by its world matrix; 0 for an
// empty box.
float LargestWorldExtent(const sBoundingBox& box, const glm::mat4& world);
// A decal's level of detail: finer on a large target, max(size) / (0.125 extent), held to 1-32.
float DecalLevelOfDetail(const glm::vec2& decalSize, float largestExtent);
// How far a decal floats above its surface: a fixed fraction of the camera's far plane, so that depth
// precision keeps it in front at any scene scale.
float DecalOffset(float farPlane);
