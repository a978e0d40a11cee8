#pragma once

#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/IntegerParameterImpl.h"
#include "scene/Node.h"

#include "IMeshNode.h"

#include <embree3/rtcore.h>

#include <vector>

class Geometry;

// A node that holds geometries (type 2), placed in the scene's ray casting as one instance of its own Embree
// scene. See IMeshNode.h. Parameters: rendering priority, "Uses lightmap", "Casts shadows" (ParameterIds::MeshNode...).
//
// Ray-casting data exists once the node has been shown with at least one triangle; hiding detaches the
// instance but keeps it, so showing it again costs no rebuild.
class MeshNode : public Node, public IMeshNode
{
    Q_OBJECT
    Q_INTERFACES(IMeshNode)

public:
    MeshNode(const QString& name, Scene* scene);
    // Leaves ray casting, then deletes the geometries, last first.
    ~MeshNode() override;

    eSceneElementType GetType() override;
    // Geometries (mask bit 64) come before the child nodes.
    size_t GetChildCount(eSceneElementType mask) const override;
    ISceneElement* GetChild(size_t index, eSceneElementType mask) const override;

    IGeometry* AddGeometryFromVertices(IMaterial* material, const std::vector<sImportVertex>& vertices,
                                       const std::vector<uint32_t>& indices) override;
    IGeometry* AddGeometry(IMaterial* material) override;
    size_t GetGeometryCount() override;
    IGeometry* GetGeometry(size_t index) override;
    int GetGeometryIndex(IGeometry* geometry) override;
    IIntegerParameter* GetRenderingPriorityParameter() override;
    IBooleanParameter* GetUsesLightmapParameter() override;
    IBooleanParameter* GetCastsShadowsParameter() override;

    void PropagateVisibility(bool ancestorsVisible) override;
    void UpdateBoundingBox() override;
    bool IsMeshNode() override;
    void CollectStates(QVariantMap& nodeStates, QVariantMap& geometryStates, bool flag) override;
    void ApplyStates(const QVariantMap& nodeStates, const QVariantMap& geometryStates, int flags,
                     const std::set<ISceneElement*>* only) override;
    void UpdateInstanceTransforms() override;
    void ExpandWorldBoundingBox(sBoundingBox& box, bool visibleOnly) override;
    void CollectGeometries(std::set<IGeometry*>& geometries) override;
    void BuildRayTracingScene() override;
    void ReleaseRayTracingScene() override;
    void SetRenderContext(RenderContext* context, bool lightmapMode) override;
    bool UsesMaterial(IMaterial* material) override;
    void CollectGeometriesWithMaterial(std::vector<IGeometry*>& geometries, IMaterial* material) override;
    void CollectElementsById(std::set<ISceneElement*>& elements, const QSet<QString>& ids) override;
    void UpdateSkinnedGeometry(float time) override;

    // Implementation only API.
    Geometry* GetGeometryImpl(size_t index) const;
    // Every geometry the node holds; GetGeometryCount may count fewer (a single-sided decal).
    size_t GetGeometryImplCount() const;
    // The box of the node's own geometries, as UpdateBoundingBox last made it.
    const sBoundingBox& GetGeometryBoundingBox() const;
    // Before `before` (at the end when null or not listed). A geometry of another node is refused.
    void InsertGeometry(Geometry* geometry, Geometry* before);
    // The geometry must be one of this node's. Deleted with destroy, else detached (owner null) for the
    // caller. Returns the geometry now at the removed position, null when it was the last.
    Geometry* RemoveGeometry(Geometry* geometry, bool destroy);
    size_t GetTriangleCount();

    void AttachRayTracingInstance();
    void DetachRayTracingInstance();
    // Rebuilds the node's scene and instance; the instance joins the scene's ray casting only while the node
    // is visible in the tree.
    void RebuildRayTracingInstance();
    void SetInstanceTransform();
    RTCDevice GetRayTracingDevice() const;
    RTCScene GetRayTracingScene() const;
    RTCGeometry GetRayTracingInstance() const;
    // RTC_INVALID_GEOMETRY_ID while the instance is not attached.
    unsigned GetInstanceId() const;

private:
    // Makes the node's scene with its geometries and the instance over it, placed but not yet in the scene's
    // ray casting; false, with nothing made, without triangles or without the scene's device.
    bool BuildRayTracingInstance();

    IntegerParameterImpl m_renderingPriority;
    BooleanParameterImpl m_usesLightmap;
    BooleanParameterImpl m_castsShadows;
    std::vector<Geometry*> m_geometries;
    RTCScene m_rayScene = nullptr;
    RTCGeometry m_instance = nullptr;
    unsigned m_instanceId = RTC_INVALID_GEOMETRY_ID;
    sBoundingBox m_geometryBox;
};
