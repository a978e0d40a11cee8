#include "scene/camera/FitToView.h"

#include "geometry/BoundingBox.h"
#include "scene/parameters/Finite.h"
#include "scene/parameters/SceneLockGuard.h"
#include "scene/Scene.h"

#include "IEnumParameter.h"
#include "IGeometry.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"
#include "PoolTasks.h"

#include <QUndoCommand>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <set>

namespace {

// Passes of distance fit and centring before the final distance fit; bisection and centring steps per pass.
constexpr int FitPasses = 4;
constexpr int FitSteps = 10;
// Each centring step moves the target a fifth of the way that would centre the extent.
constexpr float CentringFactor = 0.1f;
// Enough to reach the distance parameter's bound from any distance that is not tiny; ends the loop when
// a point can never come into view.
constexpr int MaxDoublings = 64;

// One unit of parallel work: a run of points, the matrix to clip space, the flag every block may clear and
// the block's own extent.
struct sBlockOfVertices
{
    const glm::vec3* begin;
    const glm::vec3* end;
    const glm::mat4* clipMatrix;
    std::atomic<bool>* allInView;
    sScreenExtents extents;
};

std::vector<sBlockOfVertices> MakeBlocks(const std::vector<glm::vec3>& points, const glm::mat4& clipMatrix,
                                         std::atomic<bool>* allInView)
{
    std::vector<sBlockOfVertices> blocks;
    blocks.reserve((points.size() + FitToView::BlockSize - 1) / FitToView::BlockSize);
    const glm::vec3* data = points.data();
    for (size_t first = 0; first < points.size(); first += FitToView::BlockSize) {
        const size_t last = std::min(points.size(), first + FitToView::BlockSize);
        blocks.push_back({data + first, data + last, &clipMatrix, allInView, sScreenExtents()});
    }
    return blocks;
}

template <typename TWork>
void RunBlocks(std::vector<sBlockOfVertices>& blocks, bool parallel, TWork work)
{
    if (parallel && blocks.size() > 1) {
        BlockingPoolMap(blocks, work);
        return;
    }
    for (sBlockOfVertices& block : blocks)
        work(block);
}

void TestBlockInView(sBlockOfVertices& block)
{
    // Another block already found a point outside: nothing left to learn here.
    if (!block.allInView->load(std::memory_order_relaxed))
        return;
    const glm::mat4& matrix = *block.clipMatrix;
    for (const glm::vec3* point = block.begin; point != block.end; ++point) {
        const glm::vec4 clip = matrix * glm::vec4(*point, 1.0f);
        const float x = clip.x / clip.w;
        const float y = clip.y / clip.w;
        // Written so that NaN fails.
        if (!(x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f)) {
            block.allInView->store(false, std::memory_order_relaxed);
            return;
        }
    }
}

void MeasureBlock(sBlockOfVertices& block)
{
    const glm::mat4& matrix = *block.clipMatrix;
    sScreenExtents extents;
    for (const glm::vec3* point = block.begin; point != block.end; ++point) {
        const glm::vec4 clip = matrix * glm::vec4(*point, 1.0f);
        const float x = clip.x / clip.w;
        const float y = clip.y / clip.w;
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        extents.minX = std::min(extents.minX, x);
        extents.minY = std::min(extents.minY, y);
        extents.maxX = std::max(extents.maxX, x);
        extents.maxY = std::max(extents.maxY, y);
    }
    block.extents = extents;
}

bool IsEmpty(const sScreenExtents& extents)
{
    return extents.minX > extents.maxX || extents.minY > extents.maxY;
}

// The geometries an element contributes: a geometry itself, a visible node those of its children (a mesh
// node's geometries first), in order.
void CollectGeometries(ISceneElement* element, std::vector<IGeometry*>& geometries)
{
    if (element->GetType() == SceneElementGeometry) {
        if (auto* geometry = qobject_cast<IGeometry*>(element))
            geometries.push_back(geometry);
        return;
    }
    auto* node = qobject_cast<INode*>(element);
    if (!node || !node->GetVisibilityParameter()->GetValue())
        return;
    const size_t count = element->GetChildCount(SceneElementAll);
    for (size_t index = 0; index < count; ++index) {
        if (ISceneElement* child = element->GetChild(index, SceneElementAll))
            CollectGeometries(child, geometries);
    }
}

// The vertex positions carried by the mesh node's world matrix; a position that is not finite would spoil
// every box and projection, so it is left out.
void AppendPoints(IGeometry* geometry, std::vector<glm::vec3>& points)
{
    INode* node = geometry->GetParent(SceneElementAll);
    if (!node)
        return;
    const glm::mat4 world = node->GetWorldMatrix();
    const std::vector<sVertex>& vertices = geometry->GetVertices();
    points.reserve(points.size() + vertices.size());
    for (const sVertex& vertex : vertices) {
        const glm::vec3 point(world * glm::vec4(vertex.position, 1.0f));
        if (IsFinite(point))
            points.push_back(point);
    }
}

} // namespace

FitToView::FitToView(Scene* scene)
    : m_pScene(scene), m_justSelectedObjects(true, ParameterIds::FitToViewJustSelectedObjects, this),
      m_includingChildrenObjects(true, ParameterIds::FitToViewIncludingChildrenObjects, this),
      m_keepAspect(true, ParameterIds::FitToViewKeepAspect, this),
      m_padding(10.0f, 0.0f, 100.0f, 1, ParameterIds::FitToViewPadding, this, 0.01f)
{
    Camera* camera = GetCamera();
    if (!camera)
        return;
    m_initialState = camera->GetState();
    m_fSavedAspect = camera->GetAspectParameter()->GetValue();
    const bool hasSelection = !m_pScene->GetSelection().empty();
    m_justSelectedObjects.SetValueNoUndo(hasSelection);
    m_justSelectedObjects.SetEnabled(hasSelection);
    m_includingChildrenObjects.SetEnabled(hasSelection);
    Fit(*camera);
}

FitToView::~FitToView()
{
    Camera* camera = GetCamera();
    if (camera && !m_bAccepted)
        camera->SetState(m_initialState);
}

IBooleanParameter* FitToView::GetJustSelectedObjectsParameter()
{
    return &m_justSelectedObjects;
}

IBooleanParameter* FitToView::GetIncludingChildrenObjectsParameter()
{
    return &m_includingChildrenObjects;
}

IBooleanParameter* FitToView::GetKeepAspectParameter()
{
    return &m_keepAspect;
}

IScalarParameter* FitToView::GetPaddingParameter()
{
    return &m_padding;
}

void FitToView::Accept()
{
    m_bAccepted = true;
    if (Camera* camera = GetCamera())
        camera->PushStateCommand(m_initialState, camera->GetState());
}

ICoreInstance* FitToView::GetCoreInstance()
{
    Camera* camera = GetCamera();
    return camera ? camera->GetCoreInstance() : nullptr;
}

void FitToView::PushCommand(QUndoCommand* command)
{
    const std::unique_ptr<QUndoCommand> owned(command);
    owned->redo();
}

void FitToView::OnParameterChanged(int id)
{
    Camera* camera = GetCamera();
    switch (id) {
    case ParameterIds::FitToViewJustSelectedObjects:
    case ParameterIds::FitToViewIncludingChildrenObjects:
    case ParameterIds::FitToViewKeepAspect:
        m_includingChildrenObjects.SetEnabled(m_justSelectedObjects.GetValue());
        if (camera)
            Fit(*camera);
        break;
    case ParameterIds::FitToViewPadding:
        // Before any framing there is no fitted distance to pad.
        if (!camera || !m_bFramed)
            break;
        {
            SceneLockGuard lock(m_pScene.data(), SceneModificationCamera);
            camera->GetDistanceParameter()->SetValueNoUndo((1.0f + m_padding.GetInternalValue()) * m_fSavedDistance);
            camera->UpdateTransform(true);
            camera->UpdateProjection();
            camera->UpdateMatrices();
        }
        break;
    default:
        break;
    }
}

bool FitToView::AllPointsInView(const std::vector<glm::vec3>& points, const glm::mat4& clipMatrix, bool parallel)
{
    std::atomic<bool> allInView(true);
    std::vector<sBlockOfVertices> blocks = MakeBlocks(points, clipMatrix, &allInView);
    RunBlocks(blocks, parallel, TestBlockInView);
    return allInView.load();
}

sScreenExtents FitToView::ScreenExtents(const std::vector<glm::vec3>& points, const glm::mat4& clipMatrix,
                                        bool parallel)
{
    std::vector<sBlockOfVertices> blocks = MakeBlocks(points, clipMatrix, nullptr);
    RunBlocks(blocks, parallel, MeasureBlock);
    sScreenExtents extents;
    for (const sBlockOfVertices& block : blocks) {
        extents.minX = std::min(extents.minX, block.extents.minX);
        extents.minY = std::min(extents.minY, block.extents.minY);
        extents.maxX = std::max(extents.maxX, block.extents.maxX);
        extents.maxY = std::max(extents.maxY, block.extents.maxY);
    }
    return extents;
}

Camera* FitToView::GetCamera() const
{
    return m_pScene ? &m_pScene->GetCameraImpl() : nullptr;
}

void FitToView::Fit(Camera& camera)
{
    const std::vector<glm::vec3> points = CollectPoints();
    if (points.empty())
        return;
    sBoundingBox box;
    for (const glm::vec3& point : points)
        Grow(box, point);

    SceneLockGuard lock(m_pScene.data(), SceneModificationCamera);
    IVec3Parameter* target = camera.GetTargetParameter();
    IScalarParameter* distance = camera.GetDistanceParameter();
    IScalarParameter* aspect = camera.GetAspectParameter();
    const bool keepAspect = m_keepAspect.GetValue();
    const float padding = 1.0f + m_padding.GetInternalValue();

    target->SetValueNoUndo((box.min + box.max) * 0.5f);
    distance->SetValueNoUndo(glm::length(box.max - box.min));
    camera.UpdateTransform(true);
    aspect->SetValueNoUndo(keepAspect ? m_fSavedAspect : 1.0f);
    camera.UpdateProjection();

    if (camera.GetProjectionParameter()->GetValue() == CameraProjectionOrthographic) {
        const glm::mat4 projection = camera.GetProjectionMatrix();
        const sScreenExtents extents = ScreenExtents(points, ClipMatrix(camera, projection));
        float halfHeight = 0.0f;
        if (!IsEmpty(extents)) {
            const glm::mat4& world = camera.GetWorldMatrix();
            const float centreX = (extents.maxX + extents.minX) * 0.5f / projection[0][0];
            const float centreY = (extents.maxY + extents.minY) * 0.5f / projection[1][1];
            target->SetValueNoUndo(target->GetValue() + centreX * glm::vec3(world[0]) + centreY * glm::vec3(world[1]));
            const float halfX = (extents.maxX - extents.minX) * 0.5f;
            const float halfY = (extents.maxY - extents.minY) * 0.5f;
            halfHeight = std::max(halfX, halfY);
            // A flat extent has no aspect of its own: the width alone decides.
            if (!keepAspect && halfX > 0.0f && halfY > 0.0f) {
                aspect->SetValueNoUndo(halfX * aspect->GetValue() / halfY);
                halfHeight = halfY;
            }
        }
        m_fSavedDistance = halfHeight * distance->GetValue();
        distance->SetValueNoUndo(padding * m_fSavedDistance);
        camera.UpdateTransform(true);
        camera.UpdateProjection();
    } else {
        for (int pass = 0; pass < FitPasses; ++pass) {
            FitDistance(camera, points, FitSteps);
            CenterTarget(camera, points, FitSteps);
            if (!keepAspect) {
                const sScreenExtents extents = ScreenExtents(points, ClipMatrix(camera, camera.GetProjectionMatrix()));
                const float width = extents.maxX - extents.minX;
                const float height = extents.maxY - extents.minY;
                if (width > 0.0f && height > 0.0f)
                    aspect->SetValueNoUndo(width * aspect->GetValue() / height);
                camera.UpdateProjection();
            }
        }
        FitDistance(camera, points, FitSteps);
        m_fSavedDistance = distance->GetValue();
        if (m_padding.GetValue() > 0.0f) {
            distance->SetValueNoUndo(padding * m_fSavedDistance);
            camera.UpdateTransform(true);
        }
    }

    // A large scene must not be cut off by the far plane; the near plane follows to keep depth precision.
    const float farEnough = 5.0f * m_fSavedDistance;
    IScalarParameter* farZ = camera.GetFarZParameter();
    if (farEnough > farZ->GetValue()) {
        farZ->SetValueNoUndo(farEnough);
        IScalarParameter* nearZ = camera.GetNearZParameter();
        if (farEnough * 0.00001f > nearZ->GetValue())
            nearZ->SetValueNoUndo(farEnough * 0.00001f);
        camera.UpdateProjection();
    }
    camera.UpdateMatrices();
    m_bFramed = true;
}

void FitToView::FitDistance(Camera& camera, const std::vector<glm::vec3>& points, int steps)
{
    const glm::mat4 projection = camera.GetProjectionMatrix();
    IScalarParameter* distance = camera.GetDistanceParameter();
    for (int doubling = 0; doubling < MaxDoublings && !AllPointsInView(points, ClipMatrix(camera, projection));
         ++doubling) {
        // Doubling zero never grows: start from just beyond the near plane.
        const float current = distance->GetValue();
        const float wanted = current > 0.0f ? 2.0f * current : 2.0f * camera.GetNearZParameter()->GetValue();
        distance->SetValueNoUndo(wanted);
        camera.UpdateTransform(true);
        // The parameter's upper bound stopped it.
        if (distance->GetValue() < wanted)
            break;
    }
    float low = 0.0f;
    float high = distance->GetValue();
    for (int step = 0; step < steps; ++step) {
        const float middle = (low + high) * 0.5f;
        distance->SetValueNoUndo(middle);
        camera.UpdateTransform(true);
        if (AllPointsInView(points, ClipMatrix(camera, projection)))
            high = middle;
        else
            low = middle;
    }
}

void FitToView::CenterTarget(Camera& camera, const std::vector<glm::vec3>& points, int steps)
{
    const float depth = camera.GetDistanceParameter()->GetValue();
    const glm::mat4 world = camera.GetWorldMatrix();
    const glm::mat4 projection = camera.GetProjectionMatrix();
    const glm::vec3 right(world[0]);
    const glm::vec3 up(world[1]);
    IVec3Parameter* target = camera.GetTargetParameter();
    for (int step = 0; step < steps; ++step) {
        const sScreenExtents extents = ScreenExtents(points, ClipMatrix(camera, projection));
        if (IsEmpty(extents))
            return;
        const glm::vec3 offset = (extents.maxX + extents.minX) * depth * CentringFactor / projection[0][0] * right +
                                 (extents.maxY + extents.minY) * depth * CentringFactor / projection[1][1] * up;
        if (!IsFinite(offset))
            return;
        target->SetValueNoUndo(target->GetValue() + offset);
        camera.UpdateTransform(true);
    }
}

glm::mat4 FitToView::ClipMatrix(Camera& camera, const glm::mat4& projection)
{
    return projection * glm::inverse(camera.GetWorldMatrix());
}

std::vector<glm::vec3> FitToView::CollectPoints()
{
    std::vector<IGeometry*> geometries;
    const std::set<ISceneElement*>& selection = m_pScene->GetSelection();
    if (m_justSelectedObjects.GetValue() && m_includingChildrenObjects.GetValue()) {
        for (ISceneElement* element : selection)
            CollectGeometries(element, geometries);
        // A geometry reached through several selected elements counts once.
        const std::set<IGeometry*> reached(geometries.begin(), geometries.end());
        geometries.assign(reached.begin(), reached.end());
    } else if (m_justSelectedObjects.GetValue()) {
        for (ISceneElement* element : selection) {
            if (element->GetType() == SceneElementGeometry) {
                if (auto* geometry = qobject_cast<IGeometry*>(element))
                    geometries.push_back(geometry);
            }
        }
    } else if (INode* root = m_pScene->GetRootNode()) {
        CollectGeometries(root, geometries);
    }
    std::vector<glm::vec3> points;
    for (IGeometry* geometry : geometries)
        AppendPoints(geometry, points);
    return points;
}
