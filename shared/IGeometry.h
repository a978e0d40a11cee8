#pragma once

#include "ISceneElement.h"
#include "SceneTypes.h"
#include "SharedGlobal.h"

#include <QMetaType>

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

class IMaterial;
class ISkeleton;

// One mesh of a mesh node. It answers "com.mivo3.ISceneElement" but has no id of its own: cast to it with
// qobject_cast through its meta-object. Its mesh node owns it. The setters make no undo command and no
// notification: the tools and commands that call them do that, inside the scene's modification lock.
class SHARED_EXPORT IGeometry : public ISceneElement
{
    Q_OBJECT
    Q_INTERFACES(ISceneElement)

public:
    IGeometry();

protected:
    ~IGeometry() override;

public:
    // The assigned material; changes are reported by IScene::geometryChanged with GeometryChangedMaterial.
    virtual IMaterial* GetMaterial() = 0;
    virtual size_t GetVertexCount() = 0;
    // Three per triangle.
    virtual size_t GetIndexCount() = 0;
    virtual const std::vector<sVertex>& GetVertices() = 0;
    virtual const std::vector<uint32_t>& GetIndices() = 0;
    // Texture-coordinate set 0 to 3 (the set must lie in that range); empty when the set is not filled.
    virtual const std::vector<glm::vec2>& GetUVSet(int set) = 0;
    // One record per vertex when the geometry is skinned; empty otherwise.
    virtual const std::vector<sVertexSkinning>& GetSkinWeights() = 0;
    virtual const glm::mat4& GetSkinBindMatrix() = 0;
    // The skeleton the geometry is bound to, or null.
    virtual ISkeleton* GetSkeleton() = 0;
    // The box of the positions widened by 1e-6 on every side; the empty box when there are no vertices.
    virtual const sBoundingBox& GetBoundingBox() = 0;

    // Replaces the vertices, repairing non-finite and non-unit normals, and recomputes the box.
    virtual void SetVertices(const std::vector<sVertex>& vertices) = 0;
    // Replaces the indices. A count that is not a multiple of three is cut down to the next lower multiple,
    // with a warning in the log.
    virtual void SetIndices(const std::vector<uint32_t>& indices) = 0;
    // Replaces texture-coordinate set 0 to 3; a NaN or infinite component is stored as 0.
    virtual void SetUVSet(int set, const std::vector<glm::vec2>& uvs) = 0;
    // Sets the skinning records, the bind matrix and the skeleton (null for none) together.
    virtual void SetSkin(const std::vector<sVertexSkinning>& skin, const glm::mat4& bindMatrix,
                         ISkeleton* skeleton) = 0;
};

// IScene::geometryChanged carries it; Shared registers it at start-up so queued connections can copy it.
Q_DECLARE_METATYPE(const IGeometry*)
