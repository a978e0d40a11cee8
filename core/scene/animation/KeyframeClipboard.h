#pragma once

#include "scene/camera/Camera.h"

#include <QString>

#include <glm/glm.hpp>

#include <vector>

// One node's transform as CopyAnimationKeyframe found it. The node is kept by id, so that a node deleted since
// never hands its entry to a new node made at its address.
struct sKeyframeClipboardEntry
{
    QString nodeId;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 scale{1.0f};
};

// The document's keyframe clipboard: the copied nodes' transforms and, when the animation drove the camera,
// the camera's pose.
struct sKeyframeClipboard
{
    bool valid = false;
    std::vector<sKeyframeClipboardEntry> entries;
    bool camera = false;
    // Pasting takes its target, distance, yaw, pitch, roll and field of view.
    sCameraState cameraState;
};
