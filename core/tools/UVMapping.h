#pragma once

#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/Vec2ParameterImpl.h"
#include "scene/parameters/Vec3ParameterImpl.h"
#include "tools/GeometryUpdate.h"
#include "tools/SceneTool.h"

#include "IUVMapping.h"

#include <QSet>
#include <QString>

#include <glm/glm.hpp>

#include <vector>

class Geometry;
class Scene;

// The projections of the UV mapping tool, as free functions over buffers.
enum eUVMapping
{
    UVMappingBox = 0,
    UVMappingPlanarX,
    UVMappingPlanarY,
    UVMappingPlanarZ,
    UVMappingCylindricalX,
    UVMappingCylindricalY,
    UVMappingCylindricalZ,
    UVMappingSphericalX,
    UVMappingSphericalY,
    UVMappingSphericalZ,
};

enum eUVFitTo
{
    UVFitNode = 0,
    UVFitGeometry,
    UVFitScene,
    UVFitSelection,
};

struct sUVProjection
{
    int mapping = UVMappingBox;
    int target = 0; // the UV set written, 0 or 1
    bool flipU = false;
    bool flipV = false;
    glm::vec2 repeat{1.0f};
};

// The box a projection is fitted to: half sizes (0 for an empty box) times factors made equal by normalize (so the
// box is a cube once the factors apply), times scale, at least 1e-6, about the box's centre.
sBoundingBox FitUVBox(const sBoundingBox& box, const glm::vec3& factors, bool normalize, const glm::vec3& scale);
// (u, v) of a corner at box coordinates xyz (0 to 1 inside the fitted box) for mappings 1 to 9, before any wrap.
glm::vec2 MapCorner(int mapping, const glm::vec3& xyz);
// (u, v) of a box-mapped corner on a face with the (unnormalised) normal.
glm::vec2 MapBoxCorner(const glm::vec3& normal, const glm::vec3& xyz);
// One triangle of a cylindrical or spherical mapping: corners across the seam move to its low side, and a corner on
// a pole takes the mean u of the other two.
void MendSeamAndPole(glm::vec2 (&corners)[3]);
// Unwelds before into after (every set, the skin and the bind data carried per corner), writes the projection of
// each corner into the target set and welds again. world, when given, carries positions and face normals into the
// space of the fitted box. A geometry whose indices reach past its vertices comes out unchanged: false then.
bool ProjectUVs(const sGeometryData& before, sGeometryData& after, const sUVProjection& projection,
                const sBoundingBox& fitted, const glm::mat4* world);

// The UV mapping tool (see IUVMapping.h): each edit maps every geometry again from its copy under the geometry lock.
class UVMapping final : public IUVMapping, public SceneTool
{
public:
    // The geometries must be the scene's mesh geometries, each once (ListedToolGeometries); maps them at once.
    UVMapping(Scene* scene, const std::vector<Geometry*>& geometries);
    ~UVMapping() override;

    IEnumParameter* GetMappingParameter() override;
    IEnumParameter* GetFitToParameter() override;
    IEnumParameter* GetUVSetParameter() override;
    IBooleanParameter* GetFlipUParameter() override;
    IBooleanParameter* GetFlipVParameter() override;
    IBooleanParameter* GetNormalizeParameter() override;
    IVec3Parameter* GetScaleParameter() override;
    IVec2Parameter* GetRepeatParameter() override;
    // One UpdateGeometriesCommand of the geometries in the scene; nothing once detached.
    void Accept() override;

    void OnParameterChanged(int id) override;

protected:
    void ForgetRecords() override;

private:
    void Compute();

    std::vector<sGeometryUpdate> m_records;
    EnumParameterImpl m_mapping;
    EnumParameterImpl m_fitTo;
    EnumParameterImpl m_uvSet;
    BooleanParameterImpl m_flipU;
    BooleanParameterImpl m_flipV;
    BooleanParameterImpl m_normalize;
    Vec3ParameterImpl m_scale;
    Vec2ParameterImpl m_repeat;
    // Geometries already warned about for indices past their vertices: one warning each.
    QSet<QString> m_warnedIds;
    bool m_bAccepted = false;
};
