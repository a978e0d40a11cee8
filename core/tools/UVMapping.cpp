/*
 * Writes texture coordinates by projecting the corners of geometries from a fitted box. An edited
 * option reaches OnParameterChanged, which calls Compute; that reads the options and, within
 * WriteGeometryResults, fits the box with FitUVBox and passes each geometry's data to ProjectUVs.
 * There the mesh is split into separate corners, mapped by MapBoxCorner or MapCorner, mended at
 * seams and poles, and handed to OptimizeMesh. The records taken in the constructor serve each
 * later pass, Accept and the destructor's restore.
 */
#include "tools/UVMapping.h"

#include "geometry/BoundingBox.h"
#include "geometry/OptimizeMesh.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "tools/ToolSelection.h"

#include "Loggers.h"
#include "ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace {

// An entry's position is the parameter's value, which Compute uses directly as an eUVMapping, an
// eUVFitTo or a UV set number, so the order must follow those enums.
const char* const MappingOptions[] = {"Box",           "Planar X",      "Planar Y",      "Planar Z",
                                      "Cylindrical X", "Cylindrical Y", "Cylindrical Z", "Spherical X",
                                      "Spherical Y",   "Spherical Z",   nullptr};
const char* const FitToOptions[] = {"Node", "Geometry", "Scene", "Selection", nullptr};
const char* const UVSetOptions[] = {"UV0", "UV1", nullptr};

// OnParameterChanged ignores ids outside the block, so an option whose id lay outside it could be
// edited without a new mapping.
static_assert(ParameterIds::UVMapping.Contains(ParameterIds::UVMappingMapping) &&
                  ParameterIds::UVMapping.Contains(ParameterIds::UVMappingRepeat),
              "the tool's ids lie in its block");

constexpr float HalfTurn = 0.15915494f; // 1 / (2 pi): radians to turns
constexpr float Turn = 0.31830987f;     // 1 / pi

bool IsSeamMapping(int mapping)
{
    // Relies on the enum's order: the cylindrical and spherical mappings run without a gap from 4
    // to 9.
    return mapping >= UVMappingCylindricalX && mapping <= UVMappingSphericalZ;
}

// A per-vertex list carried per corner, or left empty when the source does not hold one entry per vertex.
template <typename T>
void Unweld(const std::vector<T>& source, size_t vertexCount, const std::vector<uint32_t>& indices,
            std::vector<T>& corners)
{
    corners.clear();
    // An unused UV set or a missing skin thus stays empty. The indices are not tested here; the
    // caller must have checked them against vertexCount.
    if (source.empty() || source.size() != vertexCount)
        return;
    corners.reserve(indices.size());
    for (uint32_t index : indices)
        corners.push_back(source[index]);
}

} // namespace

sBoundingBox FitUVBox(const sBoundingBox& box, const glm::vec3& factors, bool normalize, const glm::vec3& scale)
{
    const glm::vec3 centre = IsEmpty(box) ? glm::vec3(0.0f) : (box.min + box.max) / 2.0f;
    glm::vec3 half = IsEmpty(box) ? glm::vec3(0.0f) : (box.max - box.min) / 2.0f;
    // Finds the largest half size after the factors apply, then divides it back out per axis: half
    // (1, 2, 3) with factors (2, 1, 1) scales to (2, 2, 3), so half becomes (1.5, 3, 3), which the
    // factors turn into 3 on each axis.
    if (normalize) {
        const glm::vec3 scaled = factors * half;
        const float largest = std::max({scaled.x, scaled.y, scaled.z});
        half = glm::vec3(largest) / factors;
    }
    // ProjectUVs divides by the box's size, so a flat axis needs some thickness: a plane at z = 0
    // gets z from -1e-6 to 1e-6 and maps to 0.5. A zero or negative scale ends at the same floor.
    // Scale 2 doubles the box, so the mesh fills only 0.25 to 0.75.
    half = glm::max(half * scale, glm::vec3(1e-6f));
    return {centre - half, centre + half};
}

glm::vec2 MapCorner(int mapping, const glm::vec3& xyz)
{
    // Box coordinates recentred to -1 to 1 inside the box, so that atan2 measures angles about the
    // box's middle; the signs choose where a turn starts and which way it runs.
    const float a = 1.0f - 2.0f * xyz.x;
    const float b = 2.0f * xyz.y - 1.0f;
    const float c = 1.0f - 2.0f * xyz.z;
    const float d = 1.0f - 2.0f * xyz.y;
    switch (mapping) {
    case UVMappingPlanarX:
        return {1.0f - xyz.y, xyz.z};
    case UVMappingPlanarY:
        return {xyz.x, xyz.z};
    case UVMappingCylindricalX:
        return {std::atan2(b, c) * HalfTurn, xyz.x};
    case UVMappingCylindricalY:
        return {std::atan2(a, c) * HalfTurn, xyz.y};
    // At x = 0, y = 0.5 this is atan2(1, 0), a quarter turn, so u = 0.25; at x = 1 it is -0.25,
    // which ProjectUVs lifts to 0.75.
    case UVMappingCylindricalZ:
        return {std::atan2(a, b) * HalfTurn, xyz.z};
    case UVMappingSphericalX:
        return {std::atan2(b, c) * HalfTurn, std::atan2(std::sqrt(c * c + b * b), a) * Turn};
    case UVMappingSphericalY:
        return {std::atan2(a, c) * HalfTurn, std::atan2(std::sqrt(a * a + c * c), d) * Turn};
    // The second angle runs from 0 to pi because the square root is never negative: on the axis, z
    // = 0 gives v = 0 and z = 1 gives v = 1, the values MendSeamAndPole looks for.
    case UVMappingSphericalZ:
        return {std::atan2(a, b) * HalfTurn, std::atan2(std::sqrt(a * a + b * b), c) * Turn};
    default:
        return {xyz.x, xyz.y};
    }
}

glm::vec2 MapBoxCorner(const glm::vec3& normal, const glm::vec3& xyz)
{
    // Only the dominant axis counts, not its sign, so opposite faces share a projection. On ties y
    // wins over x and z over both: (1, 1, 0) projects along y, while (1, 1, 1) and a zero normal
    // project along z.
    const glm::vec3 size = glm::abs(normal);
    if (size.x > size.y && size.x > size.z)
        return {1.0f - xyz.y, xyz.z};
    if (size.y >= size.x && size.y > size.z)
        return {xyz.x, xyz.z};
    return {xyz.x, xyz.y};
}

void MendSeamAndPole(glm::vec2 (&corners)[3])
{
    // A jump of more than half a turn means the triangle crosses the point where u wraps: u of
    // 0.9, 0.95 and 0.05 become -0.1, -0.05 and 0.05, instead of smearing nearly the whole texture
    // backwards across it.
    if (std::abs(corners[2].x - corners[0].x) > 0.5f || std::abs(corners[2].x - corners[1].x) > 0.5f) {
        for (glm::vec2& corner : corners) {
            if (corner.x > 0.5f)
                corner.x -= 1.0f;
        }
    }
    // At a pole the angle, and so u, is meaningless. This comes after the seam step because the
    // mean needs shifted values: neighbours at 0.9 and 0.1, moved to -0.1 and 0.1, average to 0
    // rather than 0.5. Two corners at the same v are left alone.
    for (int pole = 0; pole < 3; ++pole) {
        const float v = corners[pole].y;
        if (v != 0.0f && v != 1.0f)
            continue;
        const glm::vec2& first = corners[(pole + 1) % 3];
        const glm::vec2& second = corners[(pole + 2) % 3];
        if (first.y != v && second.y != v)
            corners[pole].x = (first.x + second.x) / 2.0f;
        break;
    }
}

bool ProjectUVs(const sGeometryData& before, sGeometryData& after, const sUVProjection& projection,
                const sBoundingBox& fitted, const glm::mat4* world)
{
    if (!before.IndicesInRange()) {
        after = before;
        return false;
    }
    const std::vector<uint32_t>& indices = before.indices;
    const size_t cornerCount = indices.size();
    const size_t vertexCount = before.vertices.size();
    // Whatever is not carried over below is lost, so a new field of sGeometryData needs its own
    // line here. The reset also means that before and after must be different objects.
    after = sGeometryData();
    after.indices.resize(cornerCount);
    // Corner i becomes vertex i, so neighbouring faces can give a formerly shared vertex different
    // coordinates: indices {0, 1, 2, 0, 2, 3} over 4 vertices make 6 vertices.
    std::iota(after.indices.begin(), after.indices.end(), 0u);
    Unweld(before.vertices, vertexCount, indices, after.vertices);
    for (int set = 0; set < 4; ++set) {
        if (set != projection.target)
            Unweld(before.uvSets[size_t(set)], vertexCount, indices, after.uvSets[size_t(set)]);
    }
    Unweld(before.skin, vertexCount, indices, after.skin);
    after.bindMatrix = before.bindMatrix;
    after.skeleton = before.skeleton;

    const glm::vec3 size = fitted.max - fitted.min;
    const auto place = [&](const glm::vec3& position) {
        const glm::vec3 point = world ? glm::vec3(*world * glm::vec4(position, 1.0f)) : position;
        return (point - fitted.min) / size;
    };
    std::vector<glm::vec2>& uvs = after.uvSets[size_t(projection.target)];
    uvs.resize(cornerCount);
    if (projection.mapping == UVMappingBox) {
        const glm::mat3 turn = world ? glm::mat3(*world) : glm::mat3(1.0f);
        for (size_t first = 0; first < cornerCount; first += 3) {
            glm::vec3 normal(0.0f);
            // With fewer than three corners left at the end there is no face; the normal stays
            // zero and MapBoxCorner projects them along z.
            if (first + 2 < cornerCount) {
                const glm::vec3& p0 = after.vertices[first].position;
                normal =
                    turn * glm::cross(after.vertices[first + 2].position - p0, after.vertices[first + 1].position - p0);
            }
            for (size_t corner = first; corner < std::min(first + 3, cornerCount); ++corner)
                uvs[corner] = MapBoxCorner(normal, place(after.vertices[corner].position));
        }
    } else {
        for (size_t corner = 0; corner < cornerCount; ++corner) {
            uvs[corner] = MapCorner(projection.mapping, place(after.vertices[corner].position));
            // atan2 yields -0.5 to 0.5 turns; this moves the negative half up so that u runs from
            // 0 to 1.
            if (uvs[corner].x < 0.0f)
                uvs[corner].x += 1.0f;
        }
    }
    for (glm::vec2& uv : uvs) {
        if (projection.flipU)
            uv.x = 1.0f - uv.x;
        if (projection.flipV)
            uv.y = 1.0f - uv.y;
    }
    if (IsSeamMapping(projection.mapping)) {
        // Runs after the flips, which keep 0 and 1 as the pole values, merely swapped. Changing
        // one triangle cannot disturb its neighbours, since no corner is shared yet.
        for (size_t first = 0; first + 2 < cornerCount; first += 3) {
            glm::vec2 corners[3] = {uvs[first], uvs[first + 1], uvs[first + 2]};
            MendSeamAndPole(corners);
            std::copy(std::begin(corners), std::end(corners), uvs.begin() + std::ptrdiff_t(first));
        }
    }
    // Has to follow the mending, whose half-turn and pole tests expect one turn to span 1: with a
    // repeat of 4, ordinary triangles would look like seam crossings.
    for (glm::vec2& uv : uvs)
        uv *= projection.repeat;
    OptimizeMesh(after, false);
    return true;
}

std::unique_ptr<IUVMapping> CreateUVMappingTool(Scene* scene, const std::vector<IGeometry*>& geometries)
{
    // The filter supplies what the constructor requires: geometries of the scene, each once.
    return std::make_unique<UVMapping>(scene, ListedToolGeometries(*scene, geometries));
}

UVMapping::UVMapping(Scene* scene, const std::vector<Geometry*>& geometries)
    : SceneTool(scene, SceneModificationGeometry),
      m_records(MakeGeometryUpdates({geometries.begin(), geometries.end()})),
      m_mapping(UVMappingBox, MappingOptions, ParameterIds::UVMappingMapping, this),
      m_fitTo(UVFitNode, FitToOptions, ParameterIds::UVMappingFitTo, this),
      m_uvSet(0, UVSetOptions, ParameterIds::UVMappingUVSet, this), m_flipU(false, ParameterIds::UVMappingFlipU, this),
      m_flipV(false, ParameterIds::UVMappingFlipV, this), m_normalize(false, ParameterIds::UVMappingNormalize, this),
      m_scale(glm::vec3(1.0f), 3, ParameterIds::UVMappingScale, this),
      m_repeat(glm::vec2(1.0f), 3, ParameterIds::UVMappingRepeat, this)
{
    // Comes last because it reads the records and the parameters, which must all be built by then.
    Compute();
}

UVMapping::~UVMapping()
{
    // Done here rather than in SceneTool's destructor, since the records are members of this class
    // and are gone by the time that one runs.
    if (!m_bAccepted)
        RestoreGeometries(*this, m_records);
}

IEnumParameter* UVMapping::GetMappingParameter()
{
    return &m_mapping;
}

IEnumParameter* UVMapping::GetFitToParameter()
{
    return &m_fitTo;
}

IEnumParameter* UVMapping::GetUVSetParameter()
{
    return &m_uvSet;
}

IBooleanParameter* UVMapping::GetFlipUParameter()
{
    return &m_flipU;
}

IBooleanParameter* UVMapping::GetFlipVParameter()
{
    return &m_flipV;
}

IBooleanParameter* UVMapping::GetNormalizeParameter()
{
    return &m_normalize;
}

IVec3Parameter* UVMapping::GetScaleParameter()
{
    return &m_scale;
}

IVec2Parameter* UVMapping::GetRepeatParameter()
{
    return &m_repeat;
}

void UVMapping::Accept()
{
    // The flag takes the push's result: after a failed push the destructor still restores and
    // Accept may be called again, while after a successful one further calls do nothing.
    if (!m_bAccepted)
        m_bAccepted = PushGeometryUpdates(*this, m_records);
}

void UVMapping::OnParameterChanged(int id)
{
    if (ParameterIds::UVMapping.Contains(id))
        Compute();
}

void UVMapping::ForgetRecords()
{
    m_records.clear();
}

void UVMapping::Compute()
{
    const int fitTo = m_fitTo.GetValue();
    const bool inWorld = fitTo == UVFitScene || fitTo == UVFitSelection;
    const bool normalize = m_normalize.GetValue();
    const glm::vec3 scale = m_scale.GetValue();
    sUVProjection projection;
    projection.mapping = m_mapping.GetValue();
    projection.target = m_uvSet.GetValue() == 1 ? 1 : 0;
    projection.flipU = m_flipU.GetValue();
    projection.flipV = m_flipV.GetValue();
    projection.repeat = m_repeat.GetValue();
    // Filled by the first callback and read by the second, so the box is settled before any
    // geometry is mapped. Only the Scene and Selection fits use it; they work in world space so
    // that several nodes share one projection.
    sBoundingBox sceneBox;
    WriteGeometryResults(
        *this, m_records,
        [&](const std::vector<Geometry*>& geometries) {
            sBoundingBox box;
            if (fitTo == UVFitScene) {
                box = GetScene()->GetRoot().GetBoundingBox();
            } else if (fitTo == UVFitSelection) {
                for (const Geometry* geometry : geometries) {
                    // Entries can be null and are skipped.
                    if (geometry)
                        geometry->ExtendBounds(box);
                }
            }
            sceneBox = FitUVBox(box, glm::vec3(1.0f), normalize, scale);
        },
        [&](Geometry& geometry, const sGeometryData& before, sGeometryData& after) {
            MeshNode* node = geometry.GetOwner();
            sBoundingBox fitted = sceneBox;
            if (!inWorld) {
                // The box is in the node's own space, so the node's scale goes in as factors:
                // normalize then gives a box that is a cube as the scaled node appears, not in its
                // raw coordinates.
                const glm::vec3 nodeScale = node->GetScaleParameter()->GetValue();
                fitted = FitUVBox(fitTo == UVFitNode ? node->GetBoundingBox() : geometry.GetBoundingBox(), nodeScale,
                                  normalize, scale);
            }
            const glm::mat4 world = node->GetWorldMatrix();
            if (!ProjectUVs(before, after, projection, fitted, inWorld ? &world : nullptr) &&
                !m_warnedIds.contains(geometry.GetId())) {
                // Each option edit comes through here again, so without the set one bad geometry
                // would log at every change.
                m_warnedIds.insert(geometry.GetId());
                LogWarning() << QStringLiteral("Tool: geometry %1 has indices past its vertices and keeps its "
                                               "coordinates")
                                    .arg(geometry.GetId());
            }
        });
}
