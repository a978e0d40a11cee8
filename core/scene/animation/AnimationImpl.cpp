/*
 * Holds one animation's parameters and routes their edits to the scene. OnParameterChanged first
 * brings dependent ranges up to date, then tells the scene, and last notifies the manager, so
 * listeners of stateChanged meet settled ranges. Undo commands of the parameters are passed on to
 * the scene through PushCommand.
 */
#include "scene/animation/AnimationImpl.h"

#include "scene/animation/AnimationManager.h"
#include "scene/Scene.h"

#include "ParameterIds.h"

#include <algorithm>
#include <cfloat>

// The scene is dereferenced here to issue the id, so it must not be null.
AnimationImpl::AnimationImpl(Scene* scene, const QString& name)
    : m_pScene(scene), m_sId(scene->CreateUniqueId()), m_name(name, ParameterIds::AnimationName, this, nullptr),
      m_frame(0.0f, 0.0f, 240.0f, 0, ParameterIds::AnimationFrame, this),
      m_startFrame(0.0f, -FLT_MAX, 239.0f, 0, ParameterIds::AnimationStartFrame, this),
      m_endFrame(240.0f, 1.0f, FLT_MAX, 0, ParameterIds::AnimationEndFrame, this),
      m_fps(24.0f, 0.01f, 120.0f, 0, ParameterIds::AnimationFps, this),
      m_controlsCamera(false, ParameterIds::AnimationControlsCamera, this)
{
}

AnimationImpl::~AnimationImpl() = default;

const QString& AnimationImpl::GetId()
{
    return m_sId;
}

IStringParameter* AnimationImpl::GetNameParameter()
{
    return &m_name;
}

IScalarParameter* AnimationImpl::GetFrameParameter()
{
    return &m_frame;
}

IScalarParameter* AnimationImpl::GetStartFrameParameter()
{
    return &m_startFrame;
}

IScalarParameter* AnimationImpl::GetEndFrameParameter()
{
    return &m_endFrame;
}

IScalarParameter* AnimationImpl::GetFpsParameter()
{
    return &m_fps;
}

IBooleanParameter* AnimationImpl::GetControlsCameraParameter()
{
    return &m_controlsCamera;
}

ICoreInstance* AnimationImpl::GetCoreInstance()
{
    return m_pScene->GetCoreInstance();
}

void AnimationImpl::PushCommand(QUndoCommand* command)
{
    m_pScene->PushCommand(command);
}

void AnimationImpl::OnParameterChanged(int id)
{
    switch (id) {
    case ParameterIds::AnimationStartFrame:
    case ParameterIds::AnimationEndFrame:
        UpdateFrameRanges();
        m_pScene->OnAnimationFrameChanged(this);
        break;
    case ParameterIds::AnimationFrame:
        m_pScene->OnAnimationFrameChanged(this);
        break;
    case ParameterIds::AnimationControlsCamera:
        m_pScene->OnAnimationCameraControlChanged(this);
        break;
    default:
        break;
    }
    m_pScene->GetAnimationManagerImpl().NotifyStateChanged(this, id);
}

// Keeps start at least one frame below end. Moving start to 10 with end 240 and frame 0 gives
// start the range [0, 239], end a minimum of 11 and frame the range [10, 240], and the frame moves
// to 10.
void AnimationImpl::UpdateFrameRanges()
{
    const float start = m_startFrame.GetValue();
    const float end = m_endFrame.GetValue();
    m_startFrame.SetRange(0.0f, end - 1.0f);
    m_endFrame.SetRange(start + 1.0f, FLT_MAX);
    m_frame.SetRange(start, end);
    const float frame = m_frame.GetValue();
    // The clamp follows from the edit of start or end, so it adds no undo step of its own.
    m_frame.SetValueNoUndo(start >= frame ? start : std::min(end, frame));
    emit m_frame.changed();
}

void AnimationImpl::SetId(const QString& id)
{
    m_sId = id;
    m_pScene->RegisterElementId(id);
}
