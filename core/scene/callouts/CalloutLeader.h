#pragma once

#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <vector>

// The leader of a callout label, in half-pixel units around the label centre (a quad from -w to w is w pixels
// wide). The tip, where the anchor projects, lies at -2 x offset. The band, (line width + 2) x scale wide on
// either side, runs from the tip to an elbow halfway across the gap between tip and label, then straight along the
// main axis to 2 x scale inside the label's edge. Appends six vertices as a triangle fan (u 0.5; v 0 along one side
// of the band, 1 along the other) with the normal (0, 0, 1), or nothing when the tip lies inside the label or on
// its edge. contentSize holds the label's half extents; scale is the callout's.
void BuildCalloutLeader(const glm::vec2& contentSize, const glm::vec2& offset, float lineWidth, float scale,
                        std::vector<sVertex>& positions, std::vector<glm::vec2>& texCoords);
