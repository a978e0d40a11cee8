/*
 * Keeps a node's geometries in one ordered, owning list and mirrors them into Embree: they go into
 * the node's own scene, and one instance of that scene is attached to the top-level scene held by
 * Scene. m_rayScene and m_instance are made and released together, while m_instanceId separately
 * records whether the instance is attached, so a hidden node can keep its built data. Tree walks
 * such as CollectStates and SetRenderContext handle the geometries here and leave the child nodes
 * to the Node version. World matrices must be current before UpdateInstanceTransforms and
 * UpdateBoundingBox run, since the instance and skinned boxes are placed with them.
 */
#include "scene/MeshNode.h"

#include "geometry/BoundingBox.h"
#include "materials/MaterialRenderState.h"
#include "scene/Geometry.h"
#include "scene/Scene.h"

#include "IBooleanParameter.h"
#include "ParameterIds.h"

#include <algorithm>
#include <climits>

MeshNode::MeshNode(const QString& name, Scene* scene)
    : Node(name, scene), m_renderingPriority(0, INT_MIN, INT_MAX, ParameterIds::MeshNodeRenderingPriority, this),
      m_usesLightmap(true, ParameterIds::MeshNodeUsesLightmap, this),
      m_castsShadows(true, ParameterIds::MeshNodeCastsShadows, this)
{
}

MeshNode::~MeshNode()
{
    // Must come before the deletions: it walks m_geometries to take each one out of the node's
    // Embree scene.
    DetachRayTracingInstance();
    while (!m_geometries.empty()) {
        delete m_geometries.back();
        m_geometries.pop_back();
    }
}

eSceneElementType MeshNode::GetType()
{
    return SceneElementMeshNode;
}

size_t MeshNode::GetChildCount(eSceneElementType mask) const
{
    return ((mask & SceneElementGeometry) ? m_geometries.size() : 0) + Node::GetChildCount(mask);
}

ISceneElement* MeshNode::GetChild(size_t index, eSceneElementType mask) const
{
    // Geometry indices come first, so the rest is shifted down for the child nodes. With 3
    // geometries, 2 children and both mask bits, index 4 becomes 1, the second child, and index 5
    // becomes 2, which gives null. Without the geometry bit the index is used unshifted.
    if (mask & SceneElementGeometry) {
        if (index < m_geometries.size())
            return m_geometries[index];
        index -= m_geometries.size();
    }
    return index < Node::GetChildCount(mask) ? Node::GetChild(index, mask) : nullptr;
}

IGeometry* MeshNode::AddGeometryFromVertices(IMaterial* material, const std::vector<sImportVertex>& vertices,
                                             const std::vector<uint32_t>& indices)
{
    // The cast relies on AddGeometry handing back a Geometry, so an override has to keep to that.
    auto* geometry = static_cast<Geometry*>(AddGeometry(material));
    geometry->SetVerticesFromRecords(vertices);
    geometry->SetIndices(indices);
    return geometry;
}

// Appends only: unlike InsertGeometry it makes no call here to refresh boxes, build ray casting or
// notify NodeChangedChildren, so the caller has to see to these. A null material is replaced by
// the default one from the scene's material manager.
IGeometry* MeshNode::AddGeometry(IMaterial* material)
{
    auto* geometry = new Geometry(this, GetScene()->CreateUniqueId());
    geometry->SetMaterial(material ? material : GetDefaultMaterial(GetScene()->GetMaterialManager()));
    m_geometries.push_back(geometry);
    return geometry;
}

size_t MeshNode::GetGeometryCount()
{
    return m_geometries.size();
}

IGeometry* MeshNode::GetGeometry(size_t index)
{
    // Unchecked: the index must lie below the count, unlike in GetChild, which answers null.
    return m_geometries[index];
}

size_t MeshNode::GetGeometryImplCount() const
{
    return m_geometries.size();
}

const sBoundingBox& MeshNode::GetGeometryBoundingBox() const
{
    return m_geometryBox;
}

Geometry* MeshNode::GetGeometryImpl(size_t index) const
{
    return m_geometries[index];
}

int MeshNode::GetGeometryIndex(IGeometry* geometry)
{
    const auto found = std::find(m_geometries.begin(), m_geometries.end(), geometry);
    return found == m_geometries.end() ? -1 : int(found - m_geometries.begin());
}

IIntegerParameter* MeshNode::GetRenderingPriorityParameter()
{
    return &m_renderingPriority;
}

IBooleanParameter* MeshNode::GetUsesLightmapParameter()
{
    return &m_usesLightmap;
}

IBooleanParameter* MeshNode::GetCastsShadowsParameter()
{
    return &m_castsShadows;
}

bool MeshNode::IsMeshNode()
{
    return true;
}

size_t MeshNode::GetTriangleCount()
{
    size_t count = 0;
    // Divided per geometry, so leftover indices never add up across geometries: 7 indices count as
    // 2 triangles, and two geometries with 2 indices each count as 0.
    for (Geometry* geometry : m_geometries)
        count += geometry->GetIndexCount() / 3;
    return count;
}

RTCDevice MeshNode::GetRayTracingDevice() const
{
    return GetScene()->GetRayDevice();
}

RTCScene MeshNode::GetRayTracingScene() const
{
    return m_rayScene;
}

RTCGeometry MeshNode::GetRayTracingInstance() const
{
    return m_instance;
}

unsigned MeshNode::GetInstanceId() const
{
    return m_instanceId;
}

// Showing has two paths. An instance that was built but is detached is only attached again;
// otherwise AttachRayTracingInstance builds one, or returns at once when the node's scene already
// exists, which covers a node that is attached already. Hiding detaches the instance and leaves
// m_rayScene and m_instance in place.
void MeshNode::PropagateVisibility(bool ancestorsVisible)
{
    Node::PropagateVisibility(ancestorsVisible);
    RTCScene topLevel = GetScene()->GetRayScene();
    if (ancestorsVisible && GetVisibilityParameter()->GetValue()) {
        // A hidden node keeps its instance: showing it again costs no rebuild.
        if (m_instance && m_instanceId == RTC_INVALID_GEOMETRY_ID && topLevel)
            m_instanceId = rtcAttachGeometry(topLevel, m_instance);
        else
            AttachRayTracingInstance();
    } else if (m_instanceId != RTC_INVALID_GEOMETRY_ID) {
        if (topLevel)
            rtcDetachGeometry(topLevel, m_instanceId);
        // Reset even when the top-level scene is gone, because the old id means nothing in a later
        // one. The test is against the constant since 0 is a valid Embree id.
        m_instanceId = RTC_INVALID_GEOMETRY_ID;
    }
}

void MeshNode::UpdateBoundingBox()
{
    // The base version starts the box afresh from the child nodes, so it has to run before the
    // geometries are added below.
    Node::UpdateBoundingBox();
    // Kept apart from the node's full box so that GetGeometryBoundingBox can leave out the
    // children. It restarts empty, otherwise it could only grow and would not shrink after a
    // removal.
    m_geometryBox = sBoundingBox();
    for (Geometry* geometry : m_geometries) {
        if (geometry->IsSkinned()) {
            // Skinned positions lie in the skeleton node's coordinates.
            const glm::mat4 toNode = GetInverseWorldMatrix() * geometry->GetWorldMatrix();
            Include(m_geometryBox, Carry(geometry->GetSkinnedBoundingBox(), toNode));
        } else {
            Include(m_geometryBox, geometry->GetBoundingBox());
        }
    }
    sBoundingBox box = GetBoundingBox();
    Include(box, m_geometryBox);
    SetBoundingBox(box);
}

void MeshNode::CollectStates(QVariantMap& nodeStates, QVariantMap& geometryStates, bool flag)
{
    Node::CollectStates(nodeStates, geometryStates, flag);
    // Geometry states go into one flat map for the whole tree, so restoring finds them by id and
    // not by their place in the list.
    for (Geometry* geometry : m_geometries)
        geometryStates.insert(geometry->GetId(), QVariant(geometry->GetState()));
}

void MeshNode::ApplyStates(const QVariantMap& nodeStates, const QVariantMap& geometryStates, int flags,
                           const std::set<ISceneElement*>* only)
{
    Node::ApplyStates(nodeStates, geometryStates, flags, only);
    if (!(flags & NodeStateApplyGeometries))
        return;
    for (Geometry* geometry : m_geometries) {
        // The set is asked for each geometry by itself: listing the mesh node alone does not
        // restore its geometries. A geometry without a stored entry keeps its present state.
        if (only && !only->count(geometry))
            continue;
        const auto state = geometryStates.constFind(geometry->GetId());
        if (state != geometryStates.constEnd())
            geometry->SetState(state->toMap());
    }
}

void MeshNode::UpdateInstanceTransforms()
{
    Node::UpdateInstanceTransforms();
    if (m_instance)
        SetInstanceTransform();
}

void MeshNode::ExpandWorldBoundingBox(sBoundingBox& box, bool visibleOnly)
{
    // Returning before the base call leaves out the whole subtree of a hidden node, not just its
    // own geometries.
    if (visibleOnly && !GetVisibilityParameter()->GetValue())
        return;
    Node::ExpandWorldBoundingBox(box, visibleOnly);
    for (Geometry* geometry : m_geometries)
        geometry->ExtendBounds(box);
}

void MeshNode::CollectGeometries(std::set<IGeometry*>& geometries)
{
    geometries.insert(m_geometries.begin(), m_geometries.end());
    Node::CollectGeometries(geometries);
}

void MeshNode::BuildRayTracingScene()
{
    // Also skips the children, which cannot be visible below a hidden node. PropagateVisibility
    // builds what is lacking once the node is shown.
    if (!GetVisibilityParameter()->GetValue())
        return;
    Node::BuildRayTracingScene();
    AttachRayTracingInstance();
}

void MeshNode::ReleaseRayTracingScene()
{
    Node::ReleaseRayTracingScene();
    DetachRayTracingInstance();
}

void MeshNode::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    const bool usesLightmap = m_usesLightmap.GetValue();
    // The node's own switch can only turn lightmapping off for its geometries. The children
    // receive the unchanged mode, so opting out here does not reach them.
    for (Geometry* geometry : m_geometries)
        geometry->SetRenderContext(context, lightmapMode && usesLightmap);
    Node::SetRenderContext(context, lightmapMode);
}

bool MeshNode::UsesMaterial(IMaterial* material)
{
    const bool own = std::any_of(m_geometries.begin(), m_geometries.end(),
                                 [material](Geometry* geometry) { return geometry->GetMaterial() == material; });
    return own || Node::UsesMaterial(material);
}

void MeshNode::CollectGeometriesWithMaterial(std::vector<IGeometry*>& geometries, IMaterial* material)
{
    Node::CollectGeometriesWithMaterial(geometries, material);
    for (Geometry* geometry : m_geometries) {
        if (geometry->GetMaterial() == material)
            geometries.push_back(geometry);
    }
}

void MeshNode::CollectElementsById(std::set<ISceneElement*>& elements, const QSet<QString>& ids)
{
    Node::CollectElementsById(elements, ids);
    for (Geometry* geometry : m_geometries) {
        if (ids.contains(geometry->GetId()))
            elements.insert(geometry);
    }
}

void MeshNode::UpdateSkinnedGeometry(float time)
{
    bool moved = false;
    // The update call stands on the left of || so that it runs for every geometry. The other way
    // round, the first moved geometry would short-circuit the rest and leave them in their old
    // pose.
    for (Geometry* geometry : m_geometries)
        moved = geometry->UpdateSkinnedRayTracingGeometry() || moved;
    // The inner scene is committed before the instance over it, so that the instance picks up the
    // new bounds. The same order holds wherever geometries change.
    if (moved && m_rayScene) {
        rtcCommitScene(m_rayScene);
        rtcCommitGeometry(m_instance);
    }
    Node::UpdateSkinnedGeometry(time);
}

void MeshNode::InsertGeometry(Geometry* geometry, Geometry* before)
{
    // Refuses null, a geometry owned by another node and one already listed, which would otherwise
    // be deleted twice. A geometry that RemoveGeometry handed back has no owner and passes.
    if (!geometry || (geometry->GetOwner() && geometry->GetOwner() != this) || GetGeometryIndex(geometry) >= 0)
        return;
    geometry->SetOwner(this);
    // std::find yields the end for a null or unlisted `before`, which makes the insertion an
    // append. With [a, b] and `before` = b the list becomes [a, geometry, b].
    m_geometries.insert(std::find(m_geometries.begin(), m_geometries.end(), before), geometry);
    if (m_rayScene) {
        // A geometry without a whole triangle stays out of the Embree scene, and then nothing
        // needs a commit.
        if (geometry->GetIndexCount() >= 3) {
            geometry->AttachRayTracingGeometry();
            rtcCommitScene(m_rayScene);
            rtcCommitGeometry(m_instance);
        }
    } else if (IsVisibleInTree()) {
        // A node without triangles had no ray casting yet; the scene's unlock commits the new instance.
        AttachRayTracingInstance();
    }
    // Inside a lock the unlock recounts every box of the tree once.
    if (GetScene()->GetLockCount() == 0)
        UpdateAncestorBoundingBoxes();
    // Comes last, so that listeners find the list and the ray casting already in step.
    GetScene()->NotifyNodeChanged(this, NodeChangedChildren);
}

Geometry* MeshNode::RemoveGeometry(Geometry* geometry, bool destroy)
{
    const auto found = std::find(m_geometries.begin(), m_geometries.end(), geometry);
    if (!geometry || found == m_geometries.end())
        return nullptr;
    // Taken before the erase invalidates the iterator. Removing b from [a, b, c] gives 1, where c
    // then lies; removing c gives 2, which is no longer below the size, so the result is null.
    const size_t index = size_t(found - m_geometries.begin());
    // Erased before the boxes are recounted, so that they no longer include this geometry.
    m_geometries.erase(found);
    if (GetScene()->GetLockCount() == 0)
        UpdateAncestorBoundingBoxes();
    // The geometry has left the list, so a later DetachRayTracingInstance would not reach it. It
    // has to leave the Embree scene here, before it is deleted or given away.
    if (m_rayScene) {
        geometry->DetachRayTracingGeometry();
        rtcCommitScene(m_rayScene);
        rtcCommitGeometry(m_instance);
    }
    if (destroy)
        delete geometry;
    else
        geometry->SetOwner(nullptr);
    GetScene()->NotifyNodeChanged(this, NodeChangedChildren);
    return index < m_geometries.size() ? m_geometries[index] : nullptr;
}

void MeshNode::AttachRayTracingInstance()
{
    // An existing m_rayScene means the work is done, which makes repeated calls harmless. It also
    // means this method does not re-attach a detached instance; PropagateVisibility does that.
    if (m_rayScene || !BuildRayTracingInstance())
        return;
    m_instanceId = rtcAttachGeometry(GetScene()->GetRayScene(), m_instance);
}

// Takes things down from the outside in: the instance leaves the top-level scene, then the
// instance is released, then the geometries leave the node's scene and that is released. Each part
// is checked by itself and reset, so a second call does nothing and AttachRayTracingInstance can
// build anew.
void MeshNode::DetachRayTracingInstance()
{
    if (m_instanceId != RTC_INVALID_GEOMETRY_ID) {
        if (RTCScene topLevel = GetScene()->GetRayScene())
            rtcDetachGeometry(topLevel, m_instanceId);
        m_instanceId = RTC_INVALID_GEOMETRY_ID;
    }
    if (m_instance) {
        rtcReleaseGeometry(m_instance);
        m_instance = nullptr;
    }
    if (m_rayScene) {
        for (Geometry* geometry : m_geometries)
            geometry->DetachRayTracingGeometry();
        rtcReleaseScene(m_rayScene);
        m_rayScene = nullptr;
    }
}

void MeshNode::RebuildRayTracingInstance()
{
    DetachRayTracingInstance();
    // A hidden node stays out of picking; showing it attaches the instance built here.
    if (BuildRayTracingInstance() && IsVisibleInTree())
        m_instanceId = rtcAttachGeometry(GetScene()->GetRayScene(), m_instance);
}

// RemoveGeometry can empty the list while the instance lives on, hence the fallback to the node's
// own matrix: front() needs an element. glm stores its 16 floats column by column, as the format
// tells Embree. The new transform takes effect in ray casting only once the top-level scene is
// committed as well.
void MeshNode::SetInstanceTransform()
{
    if (!m_instance)
        return;
    // A skinned first geometry lies in its skeleton node's coordinates, and the node's other geometries
    // follow it there.
    const glm::mat4& matrix = m_geometries.empty() ? GetWorldMatrix() : m_geometries.front()->GetWorldMatrix();
    rtcSetGeometryTransform(m_instance, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, &matrix[0][0]);
    rtcCommitGeometry(m_instance);
}

bool MeshNode::BuildRayTracingInstance()
{
    RTCDevice device = GetRayTracingDevice();
    // Every condition is tested before anything is created, so a false result leaves no half-built
    // state to release.
    if (!device || !GetScene()->GetRayScene() || GetTriangleCount() == 0)
        return false;
    m_rayScene = rtcNewScene(device);
    rtcSetSceneBuildQuality(m_rayScene, RTC_BUILD_QUALITY_HIGH);
    // Through the virtual count: a decal node attaches only the geometries it reports.
    for (size_t index = 0, count = GetGeometryCount(); index < count; ++index)
        m_geometries[index]->AttachRayTracingGeometry();
    // The geometries have to be attached and committed before the instance refers to this scene.
    rtcCommitScene(m_rayScene);
    m_instance = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
    // The scene reads the user data back as a MeshNode*; `this` is one here, also for derived kinds.
    rtcSetGeometryUserData(m_instance, static_cast<MeshNode*>(this));
    rtcSetGeometryInstancedScene(m_instance, m_rayScene);
    rtcSetGeometryTimeStepCount(m_instance, 1);
    SetInstanceTransform();
    return true;
}
