#pragma once

#include <glm/glm.hpp>

// Where an image node's picture lands in the view: pure arithmetic over the viewport, the camera frame's aspect,
// the picture's size and the node's placement, so that the renderer, picking and the tests agree without GL.
//
// Screen units are half pixels: a quad from -w to w is w pixels wide, and dividing by the viewport's width in
// pixels takes such a unit to clip space.

// What the node's parameters say about the placement.
struct sImagePlacement
{
    glm::vec2 positionPercent{50.0f}; // within the camera frame: x from the left, y from the top
    float scale = 1.0f;               // factor, 1 for 100 %
    float angleDeg = 0.0f;            // about the view axis
    bool resizeWithViewport = false;  // fit the picture inside the frame before scaling
};

struct sImageScreenRect
{
    glm::mat4 matrix{1.0f}; // the unit quad (-1 to 1 in x and y) to clip space
    glm::vec2 centre{0.0f}; // the position point in clip space
};

// The largest rectangle of the aspect (width / height) inside the viewport, in pixels.
glm::vec2 CameraFrameSize(const glm::vec2& viewportSize, float aspect);

// The picture's drawn size in pixels: fitted inside the frame keeping its aspect when asked, then scaled.
// (0, 0) for a picture without pixels.
glm::vec2 ImageDrawnSize(const glm::vec2& pictureSize, const glm::vec2& frameSize, const sImagePlacement& placement);

// The picture's matrix and centre. The box around the turned picture touches the frame's edge from inside at
// 0 % and 100 % and is centred at 50 %; its left and bottom edges lie on whole pixels. False, with rect
// untouched, for a viewport, frame or picture with a side that is not positive.
bool PlaceImage(const glm::vec2& viewportSize, float aspect, const glm::vec2& pictureSize,
                const sImagePlacement& placement, sImageScreenRect& rect);
