#pragma once

#include "scene/parameters/EnumParameterImpl.h"
#include "tools/SceneTool.h"
#include "tools/UpdateTrianglesCommand.h"

#include "IOrderTriangles.h"
#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class Geometry;
class Scene;

// The triangles of indices, whole and each with its corners in order, sorted by the signed distance of their plane
// from centre along their face normal, normalise(cross(p2 - p0, p1 - p0)), ascending: inward-facing and inner
// triangles first. A zero-area triangle has no normal; it counts as infinitely far and goes last. Every index must
// lie below the vertex count; a trailing partial triangle is dropped.
std::vector<uint32_t> OrderTrianglesInsideFirst(const std::vector<uint32_t>& indices,
                                                const std::vector<sVertex>& vertices, const glm::vec3& centre);

// Reorders the triangles of its geometries so that a transparent mesh drawn in index order draws its inner
// surfaces before its outer ones. Only index buffers change. Made, driven and destroyed on the document's thread;
// writes under the geometry lock; it has no task.
class OrderTriangles final : public IOrderTriangles, public SceneTool
{
public:
    // The geometries must be the scene's mesh geometries, each once (ListedToolGeometries). Computes and shows the
    // first result before returning.
    OrderTriangles(Scene* scene, const std::vector<Geometry*>& geometries);
    ~OrderTriangles() override;

    IEnumParameter* GetOrderParameter() override;
    void Accept() override;

    void OnParameterChanged(int id) override;

protected:
    void ForgetRecords() override;

private:
    void Compute();
    // Closing without Accept: before back into each geometry that still holds what the tool wrote.
    void Restore();
    std::vector<Geometry*> FindRecordGeometries();

    std::vector<sIndicesUpdate> m_records;
    EnumParameterImpl m_order;
    bool m_bAccepted = false;
};
