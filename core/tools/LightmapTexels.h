#pragma once

#include "tools/BakeOptions.h"
#include "tools/LightmapCharts.h"

#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <limits>
#include <vector>

// The lightmap's texel grid: what rasterising the placed charts finds under each texel of the atlas, and the ray
// frames the occlusion render derives from it. Plain buffers; nothing here touches a scene.

constexpr uint32_t NoTexelOwner = std::numeric_limits<uint32_t>::max();

// One texel of the grid, in world space at the time the geometries were copied. Ray frames and footprints are not
// kept: a render derives them from the texel's row and the two beside it, which keeps a 2048 x 2048 grid at 256 MiB.
struct sTexel
{
    glm::vec3 surfacePosition{0.0f};
    glm::vec3 surfaceNormal{0.0f}; // unit
    glm::vec3 surfaceTangent{0.0f};
    glm::vec3 surfaceBitangent{0.0f};
    glm::vec3 faceNormal{0.0f};    // not normalised
    uint32_t owner = NoTexelOwner; // the chart's owner (the caller's geometry number); NoTexelOwner: uncovered
};
static_assert(sizeof(sTexel) == 64, "a texel of the grid takes 64 bytes");

// Row i covers atlas v from i / height to (i + 1) / height, column j covers u from j / width to (j + 1) / width.
struct sTexelGrid
{
    int width = 0;
    int height = 0;
    std::vector<sTexel> texels; // row by row

    sTexelGrid() = default;
    sTexelGrid(int gridWidth, int gridHeight);

    sTexel& At(int row, int column) { return texels[size_t(row) * size_t(width) + size_t(column)]; }
    const sTexel& At(int row, int column) const { return texels[size_t(row) * size_t(width) + size_t(column)]; }
    bool IsCovered(int row, int column) const { return At(row, column).owner != NoTexelOwner; }
};

// Writes every texel whose centre lies in one of the triangles (by their atlas uv, inside their uv boxes) and that
// no earlier triangle covered: the first triangle to cover a texel keeps it. A triangle whose uv determinant is
// exactly 0 writes nothing. Each texel gets the interpolated world point and unit normal, the chart's uAxis made
// orthogonal to that normal as tangent, normal x tangent as bitangent, (p2 - p0) x (p1 - p0) as face normal and the
// chart's owner.
void Rasterize(sTexelGrid& grid, const std::vector<sChartTriangle>& triangles, const sChart& chart);

// Rasterises the chart's triangles, then its border. False, writing nothing, when options' cancel is raised.
bool RasterizeChart(sTexelGrid& grid, const sChart& chart, const sBakeOptions& options = {});

// The atlas's last step for all geometries: groups the charts by owner, rebuilds after[owner] from before[owner] and
// that owner's charts in an atlas of the grid's width (see RebuildInAtlas), and rasterises each chart as it is
// placed. Charts of an owner without buffers are left out. False when options' cancel is raised (tested between
// geometries and per chart); what was done so far stays.
bool RebuildAndRasterize(std::vector<sChart>& charts, std::vector<sGeometryData>& after,
                         const std::vector<sGeometryData>& before, float scale, sTexelGrid& grid,
                         const sBakeOptions& options = {});

// How far the occlusion rays reach from a box of the scene's visible content: a fifth of the box's diagonal in x and
// y (z does not count), at least 1; the box from -10 to 10 on each axis stands in for an empty one. Rays start
// offset off the surface, 0.001 of their length.
struct sRayReach
{
    float length = 1.0f;
    float offset = 0.001f;
};
sRayReach RayReachOf(const sBoundingBox& visibleBox);

// Carries a texel from the copied world into the scene state being rendered: positions by relocation, directions by
// its inverse transpose.
struct sTexelRelocation
{
    glm::mat4 relocation{1.0f};
    glm::mat4 relocationNormal{1.0f};

    sTexelRelocation() = default;
    explicit sTexelRelocation(const glm::mat4& matrix);
};

// What a ray of one texel starts from: the relocated point and unit frame, and the footprint towards each
// neighbour (zero beside an uncovered texel or the grid's edge).
struct sTexelFrame
{
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec3 tangent{0.0f};
    glm::vec3 bitangent{0.0f};
    glm::vec3 dUMinus{0.0f};
    glm::vec3 dUPlus{0.0f};
    glm::vec3 dVMinus{0.0f};
    glm::vec3 dVPlus{0.0f};
};

// Derives ray frames from the grid, one row at a time, for any number of rows in any order: each texel's frame
// depends only on the grid, the offset and the relocations, so every worker gets the same values.
class TexelFrameRows
{
public:
    // relocations by owner; an owner without one stays where it was copied.
    TexelFrameRows(const sTexelGrid& grid, float offset, const std::vector<sTexelRelocation>& relocations);

    // Frames of the row's texels (width entries; those of uncovered texels are left as they were).
    const std::vector<sTexelFrame>& Row(int row);

private:
    glm::vec3 Position(const sTexel& texel) const;
    const sTexelRelocation& RelocationOf(uint32_t owner) const;

    const sTexelGrid& m_grid;
    float m_fOffset;
    const std::vector<sTexelRelocation>& m_relocations;
    sTexelRelocation m_identity;
    std::vector<glm::vec3> m_positions; // rows above, at and below the one asked for
    std::vector<sTexelFrame> m_frames;
};

// The ray of sample (a, b) from a texel: a cosine-distributed direction about the normal from a, and an origin
// jittered by b over half the footprint to each side.
void TexelRay(const sTexelFrame& frame, const glm::vec2& a, const glm::vec2& b, glm::vec3& origin,
              glm::vec3& direction);

// With the floor shown, a downward ray that would pass below z = 0 within length ends in the floor.
inline bool EndsInFloor(const glm::vec3& origin, const glm::vec3& direction, float length)
{
    return direction.z < 0.0f && origin.z + direction.z * length < 0.0f;
}

// Values below 0 mark texels without a value. Both work row by row from a copy and return false, leaving values
// partly done, when options' cancel is raised before a row.

// Four passes, each giving every texel without a value the mean of its valued left, right, upper and lower
// neighbours: charts gain up to four texels of margin.
bool FillTexelGaps(std::vector<float>& values, int width, int height, const sBakeOptions& options = {});
// The 3 x 3 blur (1/16 at the corners, 1/8 at the edges, 1/4 in the centre) over the valued neighbours only, edge
// texels standing in for missing ones; a texel without a valued neighbour keeps its value.
bool BlurTexelValues(std::vector<float>& values, int width, int height, const sBakeOptions& options = {});
