#pragma once

#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"

#include "IAnimation.h"
#include "IParameterOwner.h"

class Scene;

// One animation of the document: name 61, frame 65, start frame 63, end frame 64, frames per second 66 and
// controls camera 67, all owned here with the animation as their owner. See IAnimation.h.
class AnimationImpl : public IAnimation, public IParameterOwner
{
public:
    // A new id from the scene; frame 0 in [0, 240], start 0, end 240, 24 frames per second.
    AnimationImpl(Scene* scene, const QString& name);
    ~AnimationImpl() override;

    AnimationImpl(const AnimationImpl&) = delete;
    AnimationImpl& operator=(const AnimationImpl&) = delete;

    const QString& GetId() override;
    IStringParameter* GetNameParameter() override;
    IScalarParameter* GetFrameParameter() override;
    IScalarParameter* GetStartFrameParameter() override;
    IScalarParameter* GetEndFrameParameter() override;
    IScalarParameter* GetFpsParameter() override;
    IBooleanParameter* GetControlsCameraParameter() override;

    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    // 63 and 64 update the frame ranges, then with 65 the scene handles a frame change; 67 is a camera
    // control change; every id ends with the manager's stateChanged(this, id).
    void OnParameterChanged(int id) override;

    // Implementation only API.
    // Start in [0, end - 1], end in [start + 1, FLT_MAX], frame clamped into [start, end]; the frame then
    // emits changed() once more so views refresh even when it kept its value.
    void UpdateFrameRanges();
    // The scene reader assigns the stored id on a full load; the scene will not issue it again.
    void SetId(const QString& id);

private:
    Scene* m_pScene;
    QString m_sId;
    StringParameterImpl m_name;
    ScalarParameterImpl m_frame;
    ScalarParameterImpl m_startFrame;
    ScalarParameterImpl m_endFrame;
    ScalarParameterImpl m_fps;
    BooleanParameterImpl m_controlsCamera;
};
