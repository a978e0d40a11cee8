#pragma once

#include "tools/BakeOptions.h"

#include "geometry/GeometryData.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <vector>

// Lightmap charts: connected groups of a geometry's triangles that face the same of six axis directions and do
// not overlap once flattened, each flattened at the rotation that gives it the smallest bounding rectangle.
// Everything runs on the calling thread over buffers the caller owns; the output depends on the arguments alone.

// What a chart keeps of one triangle: world corners, flattened coordinates and where the triangle came from.
struct sChartTriangle
{
    std::array<sVertex, 3> corners; // world positions; unit world normals (zero when the vertex normal was)
    std::array<glm::vec2, 3> uv;    // axis-plane projection, then the chart's, finally the atlas's
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
    // The triangle across the edges (corner 0, corner 2), (corner 0, corner 1) and (corner 1, corner 2), in this
    // order, as record numbers of the geometry; -1 when none.
    std::array<int32_t, 3> neighbours{-1, -1, -1};
    std::array<uint32_t, 3> weldedIndices{0, 0, 0}; // corners in the welded buffers
    std::array<uint32_t, 3> sourceIndices{0, 0, 0}; // corners in the unwelded buffers
    uint32_t firstIndex = 0;                        // position of the first corner in the index list
};

// One triangle while charts are built.
struct sChartTriangleRecord : sChartTriangle
{
    uint8_t axis = 0; // dominant direction: 0/1 -x/+x, 2/3 -y/+y, 4/5 -z/+z
    glm::vec3 faceNormal{0.0f};
    std::array<uint64_t, 3> edgeKeys{0, 0, 0}; // in the order of neighbours
    glm::vec3 worldMin{0.0f};
    glm::vec3 worldMax{0.0f};
};

// The plane a direction code flattens onto: its normal and two in-plane axes.
struct sAxisPlane
{
    glm::vec3 normal;
    glm::vec3 u;
    glm::vec3 v;
};

// The plane of axis code / 2.
const sAxisPlane& AxisPlaneOf(uint8_t axis);

struct sChart
{
    uint32_t owner = 0; // the caller's number of the geometry the chart belongs to
    int x = 0;          // placement of the chart's cell in the atlas, in texels
    int y = 0;
    glm::vec2 size{0.0f}; // width and height of the flattened chart, in world units
    float area = 0.0f;
    uint8_t axis = 0;
    glm::vec3 uAxis{0.0f}; // the flattening axes: the axis plane's, rotated
    glm::vec3 vAxis{0.0f};
    std::vector<sChartTriangle> triangles;
    // Neighbours that were refused (other direction, taken, or overlapping), kept to fill the chart's cell
    // beyond its edges.
    std::vector<sChartTriangle> border;
};

// The direction code of a unit normal: 4 + (n.z > 0) when |n.z| >= 0.55, whatever the other components;
// else 0 + (n.x > 0) when |n.x| >= |n.y|; else 2 + (n.y > 0).
uint8_t DominantAxis(const glm::vec3& unitNormal);

// One record per triangle of the welded buffers whose world face normal (p0 - p1) x (p2 - p1) has a non-zero,
// finite length and whose corners are finite, with its edge keys and its neighbours: triangles that run a shared
// edge in opposite directions. Of several triangles running an edge the same way the last one holds it.
// sourceIndices is the unwelded index list, as long as welded.indices; world carries the corners into world space
// (normals by its inverse transpose). The welded indices must lie below the vertex count (BuildCharts checks).
// Stops early, with what it has, when options' cancel is raised (tested every 65,536 triangles).
void BuildChartTriangles(std::vector<sChartTriangleRecord>& records, const sGeometryData& welded,
                         const std::vector<uint32_t>& sourceIndices, const glm::mat4& world,
                         const sBakeOptions& options = {}, sBakeCounters* counters = nullptr);

// Appends the charts of one welded geometry, numbered owner, to charts; each ends taller than wide (or square).
// Returns false, with one warning and no chart, when the geometry cannot be baked: an index not below the welded
// vertex count, or an unwelded index list of another length. On cancel (tested before each seed and every 1,024
// neighbours a chart examines) it returns true at once, keeping the charts finished so far. Counts the visited
// triangles in counters, calls options.progress after every 8,192nd and logs the stage lines.
bool BuildCharts(std::vector<sChart>& charts, const sGeometryData& welded, const std::vector<uint32_t>& sourceIndices,
                 const glm::mat4& world, uint32_t owner, const sBakeOptions& options, sBakeCounters& counters);

// Flattens the chart onto the plane with its axes turned by angleRad about the plane's normal: sets the axes,
// size and area, and moves the triangles' and border's uv so the chart's box starts at 0.
void ProjectChart(sChart& chart, const sAxisPlane& plane, float angleRad);

// Whether candidate, record number candidateNumber, would overlap member once both are flattened: their uv boxes
// overlap (touching is apart), they are not neighbours, share no welded corner, and two of their edges cross.
// A triangle wholly inside the other does not count.
bool ChartTrianglesOverlap(const sChartTriangle& member, const sChartTriangle& candidate, int32_t candidateNumber);

// Whether segment a-b crosses segment c-d, each endpoint on its own side of the other segment's line (a point on
// the line counts as the left side).
bool SegmentsIntersect(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d);
