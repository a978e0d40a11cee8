#pragma once

#include "scene/camera/Camera.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"

#include "IFitToView.h"
#include "IParameterOwner.h"

#include <QPointer>

#include <glm/glm.hpp>

#include <cfloat>
#include <cstddef>
#include <vector>

class Scene;

// The box of projected points in normalised device coordinates; empty (min above max) when no point
// projected to finite coordinates.
struct sScreenExtents
{
    float minX = FLT_MAX;
    float minY = FLT_MAX;
    float maxX = -FLT_MAX;
    float maxY = -FLT_MAX;
};

// The framing tool of the camera (see IFitToView.h): frames the selection or the whole scene at once and again
// after each option edit, keeping the viewing direction. Option edits and the framing take no undo; Accept
// makes the whole change one undo step, and destruction without Accept puts the camera back. Runs on the
// scene's thread; the per-block point tests run on the global thread pool. It may outlive its document: then
// it does nothing more.
class FitToView final : public IFitToView, public IParameterOwner
{
public:
    // Points are tested in blocks of this many; a single block runs on the calling thread.
    static constexpr size_t BlockSize = 50000;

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

    // Implementation only API.
    // The point tests of the fitting, over blocks of BlockSize points. clipMatrix maps a world point to clip
    // space; a point's screen position is (c.x / c.w, c.y / c.w), without any test of depth. With parallel,
    // two or more blocks are mapped over the global thread pool; without, the same blocks run one after
    // another on the calling thread.
    // True when every screen position lies within [-1, 1] on both axes; a NaN position counts as outside.
    static bool AllPointsInView(const std::vector<glm::vec3>& points, const glm::mat4& clipMatrix,
                                bool parallel = true);
    // The extent of the finite screen positions.
    static sScreenExtents ScreenExtents(const std::vector<glm::vec3>& points, const glm::mat4& clipMatrix,
                                        bool parallel = true);

private:
    // The scene's camera; null once the scene is gone.
    Camera* GetCamera() const;
    void Fit(Camera& camera);
    static void FitDistance(Camera& camera, const std::vector<glm::vec3>& points, int steps);
    static void CenterTarget(Camera& camera, const std::vector<glm::vec3>& points, int steps);
    // Projection x inverse of the camera's current world matrix.
    static glm::mat4 ClipMatrix(Camera& camera, const glm::mat4& projection);
    // The world positions of the vertices to frame, by the options and the selection.
    std::vector<glm::vec3> CollectPoints();

    QPointer<Scene> m_pScene;
    sCameraState m_initialState;
    BooleanParameterImpl m_justSelectedObjects;      // 224
    BooleanParameterImpl m_includingChildrenObjects; // 225
    BooleanParameterImpl m_keepAspect;               // 226
    ScalarParameterImpl m_padding;                   // 227, percent; the internal value is the factor
    bool m_bAccepted = false;
    // A fit framed the points: only then does the padding rescale the distance.
    bool m_bFramed = false;
    float m_fSavedDistance = 0.0f;
    float m_fSavedAspect = 1.0f;
};
