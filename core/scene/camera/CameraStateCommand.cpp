#include "scene/camera/CameraStateCommand.h"

CameraStateCommand::CameraStateCommand(Camera* camera, const sCameraState& before, const sCameraState& after)
    : m_pCamera(camera), m_before(before), m_after(after)
{
}

void CameraStateCommand::undo()
{
    m_pCamera->SetState(m_before);
}

void CameraStateCommand::redo()
{
    m_pCamera->SetState(m_after);
}
