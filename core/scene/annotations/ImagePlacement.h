#pragma once

#include <glm/glm.hpp>

// Where an image node's picture and a note land in the view: pure arithmetic over the viewport, the camera frame's
// aspect, the content's size and the node's placement, so that the renderer, picking and the tests agree without
// GL. Both put their left and bottom edges on whole pixels, so that their texels meet the screen's one to one.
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

// A position in percent of the frame (x from the left, y from the top) as a view coordinate (-1 to 1, y up).
glm::vec2 PercentToView(const glm::vec2& percent);
// Back from a view coordinate: for each axis the value with the decimals, or else the nearest float, that
// PercentToView maps exactly to it, when there is one; files and states store the view form, and a load and a
// save then write the same bytes.
glm::vec2 ViewToPercent(const glm::vec2& view, int decimals);

// The picture's drawn size in pixels: fitted inside the frame keeping its aspect when asked, then scaled.
// (0, 0) for a picture without pixels.
glm::vec2 ImageDrawnSize(const glm::vec2& pictureSize, const glm::vec2& frameSize, const sImagePlacement& placement);

// The picture's matrix and centre. The box around the turned picture touches the frame's edge from inside at
// 0 % and 100 % and is centred at 50 %; its left and bottom edges lie on whole pixels. False, with rect
// untouched, for a viewport, frame or picture with a side that is not positive.
bool PlaceImage(const glm::vec2& viewportSize, float aspect, const glm::vec2& pictureSize,
                const sImagePlacement& placement, sImageScreenRect& rect);

// The point (clip space) lies strictly inside the unit quad (-1 to 1) that the matrix places: a point on the edge
// is outside. False for a matrix without inverse.
bool IsInsidePlacedQuad(const glm::mat4& matrix, const glm::vec2& point);

// A note's matrix (the unit quad to clip space) for its painted size in pixels at the position in percent of the
// frame: at 0 % and 100 % the note touches the frame's edge from inside, at 50 % it is centred, and beyond that
// range it moves on with the position keeping the edge's offset. False, with matrix untouched, for a viewport or
// frame with a side that is not positive. Float throughout: a huge position lands far off screen.
bool PlaceNote(const glm::vec2& viewportSize, float aspect, const glm::vec2& positionPercent,
               const glm::vec2& contentSize, glm::mat4& matrix);
