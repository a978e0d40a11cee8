/*
 * Gives each charted triangle three corners of its own and writes their atlas coordinates to UV
 * set 3. RebuildInAtlas moves the welded vertices aside, marks the whole index list as unwritten,
 * then walks the charts, scaling each triangle into the atlas and appending its corners to
 * parallel lists. Triangles still marked at the end belong to no chart and are compacted away
 * before the final weld. It expects one owner's charts in a single run, which GroupChartsByOwner
 * arranges, and it consumes them: their triangle and border lists are empty afterwards.
 */
#include "tools/AtlasRebuild.h"

#include "geometry/OptimizeMesh.h"

#include "Loggers.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t NoCorner = 0xFFFFFFFFu;
constexpr int ChartMargin = 1;

void ToAtlas(sChartTriangle& triangle, float texelScale, const glm::vec2& offset)
{
    // The boxes are taken again from the scaled corners, since the old ones are still in chart
    // units.
    for (glm::vec2& uv : triangle.uv)
        uv = texelScale * uv + offset;
    triangle.uvMin = glm::min(glm::min(triangle.uv[0], triangle.uv[1]), triangle.uv[2]);
    triangle.uvMax = glm::max(glm::max(triangle.uv[0], triangle.uv[1]), triangle.uv[2]);
}

// Drops every triangle whose corners were not rewritten, keeping the order of the others.
void DropUnchartedTriangles(std::vector<uint32_t>& indices)
{
    size_t kept = 0;
    for (size_t first = 0; first + 2 < indices.size(); first += 3) {
        // Testing the first corner is enough, because the rebuild writes a triangle's three
        // indices together.
        if (indices[first] == NoCorner)
            continue;
        std::copy(indices.begin() + std::ptrdiff_t(first), indices.begin() + std::ptrdiff_t(first + 3),
                  indices.begin() + std::ptrdiff_t(kept));
        kept += 3;
    }
    indices.resize(kept);
}

} // namespace

void GroupChartsByOwner(std::vector<sChart>& charts)
{
    std::stable_sort(charts.begin(), charts.end(), [](const sChart& a, const sChart& b) { return a.owner < b.owner; });
}

void RebuildInAtlas(sGeometryData& after, const sGeometryData& before, sChart* charts, size_t chartCount, int side,
                    float scale, const std::function<void(const sChart&)>& placed)
{
    size_t triangleCount = 0;
    for (size_t index = 0; index < chartCount; ++index)
        triangleCount += charts[index].triangles.size();

    const size_t sourceCount = before.vertices.size();
    const bool sourceInRange = before.IndicesInRange();
    if (!sourceInRange)
        LogWarning() << QStringLiteral("Lightmap: a geometry's indices reach past its vertices; its UV sets and "
                                       "skin are not carried over");
    // A list is carried only with exactly one entry per source vertex. When an index is out of
    // range nothing is carried, so before's lists are not read at a bad position.
    const auto carried = [&](size_t length) { return sourceInRange && length == sourceCount && length > 0; };

    // Moved out because the loop appends new corners to after.vertices while weldedIndices still
    // refer to the old list.
    const std::vector<sVertex> welded = std::move(after.vertices);
    after.vertices.clear();
    after.vertices.reserve(3 * triangleCount);
    std::fill(after.indices.begin(), after.indices.end(), NoCorner);
    for (int set = 0; set < 4; ++set) {
        after.uvSets[size_t(set)].clear();
        if (set == 3 || carried(before.uvSets[size_t(set)].size()))
            after.uvSets[size_t(set)].reserve(3 * triangleCount);
    }
    const bool skinned = carried(before.skin.size());
    after.skin.clear();
    if (skinned) {
        after.skin.reserve(3 * triangleCount);
        after.bindMatrix = before.bindMatrix;
        after.skeleton = before.skeleton;
    }

    const float texelScale = scale / float(side);
    for (size_t index = 0; index < chartCount; ++index) {
        sChart& chart = charts[index];
        const glm::vec2 cell = scale * chart.size;
        // Centres the chart in its whole-texel cell. A width of 10.4 texels rounds up to 11,
        // leaving 0.3 on each side, so a chart at x = 5 starts at texel 5 + 1 + 0.3 = 6.3 before
        // the division by side.
        const glm::vec2 offset =
            ((glm::ceil(cell) - cell) / 2.0f + glm::vec2(chart.x, chart.y) + float(ChartMargin)) / float(side);
        glm::vec2 chartMin(std::numeric_limits<float>::max());
        glm::vec2 chartMax(-std::numeric_limits<float>::max());
        for (sChartTriangle& triangle : chart.triangles) {
            ToAtlas(triangle, texelScale, offset);
            chartMin = glm::min(chartMin, triangle.uvMin);
            chartMax = glm::max(chartMax, triangle.uvMax);
            Q_ASSERT(triangle.firstIndex + 2 < after.indices.size());
            for (size_t k = 0; k < 3; ++k) {
                // Read before the push, so the size is the position the new corner is about to
                // take.
                after.indices[triangle.firstIndex + k] = uint32_t(after.vertices.size());
                after.vertices.push_back(welded[triangle.weldedIndices[k]]);
                const uint32_t source = triangle.sourceIndices[k];
                Q_ASSERT(!sourceInRange || source < sourceCount);
                for (size_t set = 0; set < 3; ++set) {
                    if (carried(before.uvSets[set].size()))
                        after.uvSets[set].push_back(before.uvSets[set][source]);
                }
                if (skinned)
                    after.skin.push_back(before.skin[source]);
                after.uvSets[3].push_back(triangle.uv[k]);
            }
        }
        for (sChartTriangle& triangle : chart.border) {
            ToAtlas(triangle, texelScale, offset);
            // A border triangle lying wholly outside the chart's box ends with a minimum above its
            // maximum.
            triangle.uvMin = glm::max(triangle.uvMin, chartMin);
            triangle.uvMax = glm::min(triangle.uvMax, chartMax);
        }
        if (placed)
            placed(chart);
        chart.triangles = {};
        chart.border = {};
    }
    DropUnchartedTriangles(after.indices);
    // The weld has to follow the drop: a leftover NoCorner would index far past the vertices.
    OptimizeMesh(after, false);
}
