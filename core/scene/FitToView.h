#pragma once

#include "scene/Camera.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"

#include "IFitToView.h"
#include "IParameterOwner.h"

#include <QPointer>

#include <glm/glm.hpp>

#include <vector>

class Scene;

// The framing tool of the camera (see IFitToView.h): frames the selection or the whole scene at once and again
// after each option edit, keeping the viewing direction. Option edits and the framing take no undo; Accept
// makes the whole change one undo step, and destruction without Accept puts the camera back. Runs on the
// scene's thread; the per-block point tests run on the global thread pool. It may outlive its document: then
// it does nothing more.
class FitToView final : public IFitToView, public IParameterOwner
{
public:
    explicit FitToView(Scene* scene);
    ~FitToView() override;

    FitToView(const FitToView&) = delete;
    FitToView& operator=(const FitToView&) = delete;

    // IFitToView
    IBooleanParameter* GetJustSelectedObjectsParameter() override;
    IBooleanParameter* GetIncludingChildrenObjectsParameter() override;
    IBooleanParameter* GetKeepAspectParameter() override;
    IScalarParameter* GetPaddingParameter() override;
    void Accept() override;

    // IParameterOwner: option edits run at once, without undo, and refit (the padding only rescales).
    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    void OnParameterChanged(int id) override;
};
