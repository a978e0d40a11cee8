#include "scene/MeshNode.h"

#include "scene/Geometry.h"
#include "scene/Scene.h"

#include <algorithm>
#include <climits>

MeshNode::MeshNode(const QString& name, Scene* scene)
    : Node(name, scene), m_renderingPriority(0, INT_MIN, INT_MAX, 91, this), m_usesLightmap(true, 92, this),
      m_castsShadows(true, 93, this)
{
}

MeshNode::~MeshNode()
{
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
    auto* geometry = static_cast<Geometry*>(AddGeometry(material));
    geometry->SetVerticesFromRecords(vertices);
    geometry->SetIndices(indices);
    return geometry;
}

IGeometry* MeshNode::AddGeometry(IMaterial* material)
{
    auto* geometry = new Geometry(this, GetScene()->CreateUniqueId());
    geometry->SetMaterial(material ? material : GetScene()->GetMaterialManagerImpl().GetDefaultMaterial());
    m_geometries.push_back(geometry);
    return geometry;
}

size_t MeshNode::GetGeometryCount()
{
    return m_geometries.size();
}

IGeometry* MeshNode::GetGeometry(size_t index)
{
    return m_geometries[index];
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

// TODO: geometry list changes, ray casting, boxes, states and the remaining overrides are being written.
void MeshNode::PropagateVisibility(bool ancestorsVisible)
{
    Node::PropagateVisibility(ancestorsVisible);
}

void MeshNode::UpdateBoundingBox()
{
    Node::UpdateBoundingBox();
}

void MeshNode::CollectStates(QVariantMap& nodeStates, QVariantMap& geometryStates, bool flag)
{
    Node::CollectStates(nodeStates, geometryStates, flag);
}

void MeshNode::ApplyStates(const QVariantMap& nodeStates, const QVariantMap& geometryStates, int flags,
                           const std::set<ISceneElement*>* only)
{
    Node::ApplyStates(nodeStates, geometryStates, flags, only);
}

void MeshNode::UpdateInstanceTransforms()
{
    Node::UpdateInstanceTransforms();
}

void MeshNode::ExpandWorldBoundingBox(sBoundingBox& box, bool visibleOnly)
{
    Node::ExpandWorldBoundingBox(box, visibleOnly);
}

void MeshNode::CollectGeometries(std::set<IGeometry*>& geometries)
{
    Node::CollectGeometries(geometries);
}

void MeshNode::BuildRayTracingScene()
{
    Node::BuildRayTracingScene();
}

void MeshNode::ReleaseRayTracingScene()
{
    Node::ReleaseRayTracingScene();
}

void MeshNode::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    const bool usesLightmap = m_usesLightmap.GetValue();
    for (Geometry* geometry : m_geometries)
        geometry->SetRenderContext(context, lightmapMode && usesLightmap);
    Node::SetRenderContext(context, lightmapMode);
}

bool MeshNode::UsesMaterial(IMaterial* material)
{
    return Node::UsesMaterial(material);
}

void MeshNode::CollectGeometriesWithMaterial(std::vector<IGeometry*>& geometries, IMaterial* material)
{
    Node::CollectGeometriesWithMaterial(geometries, material);
}

void MeshNode::CollectElementsById(std::set<ISceneElement*>& elements, const QVariantList& ids)
{
    Node::CollectElementsById(elements, ids);
}

void MeshNode::UpdateSkinnedGeometry(float time)
{
    Node::UpdateSkinnedGeometry(time);
}

void MeshNode::InsertGeometry(Geometry*, Geometry*) {}

Geometry* MeshNode::RemoveGeometry(Geometry*, bool)
{
    return nullptr;
}

void MeshNode::AttachRayTracingInstance() {}

void MeshNode::DetachRayTracingInstance() {}

void MeshNode::RebuildRayTracingInstance() {}

void MeshNode::SetInstanceTransform() {}
