#pragma once

#include "scene/MeshNode.h"
#include "scene/parameters/ScalarParameterImpl.h"

#include "IDecalNode.h"

#include <glm/glm.hpp>

class IImage;
struct sGeometryData;

// The part of a decal node that answers IDecalNode's scale getter (see IDecalNode.h for why it stands apart).
class DecalNodeScale : public virtual IDecalNode
{
public:
    IScalarParameter* GetScaleParameter() override;

protected:
    explicit DecalNodeScale(ScalarParameterImpl* scale) : m_pScale(scale) {}
    ~DecalNodeScale() = default;

private:
    ScalarParameterImpl* m_pScale;
};

// A picture laid onto the surface of its parent mesh node (type 34): geometry 0 is the decal surface, lifted
// off the parent's, geometry 1 the same surface facing the other way, counted only while double-sided. It keeps
// its anchor point and the surface normal there in the parent's coordinates (its own transform stays the
// identity) and re-projects both surfaces from the parent's mesh of the moment when its scale, angle, offset or
// level of detail changes.
class DecalNode : public MeshNode, public virtual IDecalNode, public DecalNodeScale
{
    Q_OBJECT
    Q_INTERFACES(IDecalNode)

public:
    DecalNode(const QString& name, Scene* scene);
    ~DecalNode() override;

    eSceneElementType GetType() override;
    // The counted geometries only: a single-sided decal's back surface is no child.
    size_t GetChildCount(eSceneElementType mask) const override;
    ISceneElement* GetChild(size_t index, eSceneElementType mask) const override;
    // One, or two while double-sided, at most the number the node holds.
    size_t GetGeometryCount() override;

    IScalarParameter* GetAngleParameter() override;
    IScalarParameter* GetOffsetParameter() override;
    IScalarParameter* GetLevelOfDetailParameter() override;
    IBooleanParameter* GetDoubleSidedParameter() override;

    void OnParameterChanged(int id) override;

    // Implementation only API.
    // The anchor and the surface normal in the parent's coordinates, as stored (the scene file).
    const glm::vec3& GetPosition() const;
    const glm::vec3& GetDirection() const;
    void SetPosition(const glm::vec3& position);
    void SetDirection(const glm::vec3& direction);
    // Through the parent's matrices (the identity without a parent).
    glm::vec3 GetWorldPosition();
    glm::vec3 GetWorldDirection();
    void SetWorldPosition(const glm::vec3& position);
    void SetWorldDirection(const glm::vec3& direction);
    // The picture's size times the scale: the picture of the first layer's diffuse texture of the first geometry's
    // material.
    glm::vec2 GetProjectedSize();

    // Projects a decal of the size, turned by the angle, onto the target's meshes where the segment p0 to p1
    // (world coordinates) first meets them: out[0] the front and out[1] the back surface in the target's
    // coordinates (appended to), and the world hit point and normal. False, touching nothing, when the segment
    // misses, the target is null, the level of detail is not finite and positive, or the projection fails. Reads
    // the target as MergeInWorld does.
    static bool BuildDecalMesh(sGeometryData out[2], glm::vec3& hitPoint, glm::vec3& hitNormal, MeshNode* target,
                               const glm::vec3& p0, const glm::vec3& p1, float offset, const glm::vec2& size,
                               float angle, float levelOfDetail);
    // The triangles of every geometry in the target's list in world coordinates, without UV sets or skin, read
    // under the read-only lock, or under the caller's shared hold when it has one; triangles with a corner that is not
    // finite are left out. What BuildDecalMesh welds and projects onto.
    static sGeometryData MergeInWorld(MeshNode& target);
    // BuildDecalMesh keeps the target it prepared last (merged, welded, subdivided, with its topology) for edits
    // that project onto the same target again; this frees it. Callable from any thread.
    static void ForgetPreparedTarget();

private:
    // Null unless the parent is a mesh node.
    MeshNode* ParentMeshNode() const;
    size_t CountedGeometries() const;
    glm::mat4 ParentWorldMatrix() const;
    glm::mat4 ParentInverseWorldMatrix() const;
    // Both surfaces anew at the stored place, from the parent's mesh; kept as they were when that fails.
    void Reproject();

    ScalarParameterImpl m_decalScale;    // 94
    ScalarParameterImpl m_angle;         // 95
    ScalarParameterImpl m_offset;        // 96
    ScalarParameterImpl m_levelOfDetail; // 97
    BooleanParameterImpl m_doubleSided;  // 98
    glm::vec3 m_position{0.0f};
    glm::vec3 m_direction{0.0f};
};

// The size of a decal of scale 1 for the picture: the longer side 10 scene units, (10, 10) without a picture.
glm::vec2 DecalPictureSize(const IImage* image);
