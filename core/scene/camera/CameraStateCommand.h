#pragma once

#include "scene/camera/Camera.h"

#include <QUndoCommand>

// One undo step between two camera states: redo sets the later one, undo the earlier one, each inside the
// scene's camera lock. It has no text and never merges. The camera lives as long as the scene, whose undo
// stack goes first.
class CameraStateCommand final : public QUndoCommand
{
public:
    CameraStateCommand(Camera* camera, const sCameraState& before, const sCameraState& after);

    void undo() override;
    void redo() override;

private:
    Camera* m_pCamera;
    sCameraState m_before;
    sCameraState m_after;
};
