/*
 * Turns placed charts into a grid of surface points, that grid into rays, and the traced values
 * into a smooth field. Rasterize stores a point, a frame and an owner under each covered texel
 * centre and leaves covered texels alone, so the order of charts and triangles settles overlaps.
 * TexelFrameRows only reads the finished grid and derives one row of ray frames at a time, from
 * which TexelRay builds single rays. FillTexelGaps and BlurTexelValues work on a plain array of
 * values in which a negative number means no value.
 */
#include "tools/LightmapTexels.h"

#include "tools/AtlasRebuild.h"

#include "geometry/BoundingBox.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float TwoPi = 6.2831855f;
constexpr float FallbackHalfSide = 10.0f;

// Coordinates outside the grid, NaN included, land on its edge.
int ClampedTexel(float coordinate, int size)
{
    // Written as a negation because comparisons with NaN are false, which sends NaN to 0. The
    // upper bound is tested before the cast, since converting a float beyond int's range is
    // undefined. size must be at least 1.
    if (!(coordinate > 0.0f))
        return 0;
    return coordinate >= float(size - 1) ? size - 1 : int(coordinate);
}

// A unit vector orthogonal to the unit vector n, for frames whose own axis runs along n.
glm::vec3 AnyOrthogonal(const glm::vec3& n)
{
    // The x axis is used only while n is clearly off it, otherwise the y axis. What remains after
    // removing the part along n is then at least about 0.43 long, so normalize never gets a vector
    // near zero.
    const glm::vec3 axis = std::abs(n.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    return glm::normalize(axis - glm::dot(n, axis) * n);
}

// Fills the texel from the triangle's corners by barycentric weights: b0 and b1 belong to corners
// 0 and 1, the rest to corner 2. Setting the owner is what marks the texel as covered.
void WriteTexel(sTexel& texel, const sChartTriangle& triangle, const sChart& chart, float b0, float b1)
{
    const float b2 = 1.0f - b0 - b1;
    const sVertex& c0 = triangle.corners[0];
    const sVertex& c1 = triangle.corners[1];
    const sVertex& c2 = triangle.corners[2];
    // The operand order fixes the side: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,-1), so
    // corners that run clockwise as seen by the viewer face the viewer.
    texel.faceNormal = glm::cross(c2.position - c0.position, c1.position - c0.position);
    texel.surfacePosition = b0 * c0.position + b1 * c1.position + b2 * c2.position;
    // Corners without a normal (zero) leave the face's.
    const glm::vec3 blended = b0 * c0.normal + b1 * c1.normal + b2 * c2.normal;
    const glm::vec3 n = glm::dot(blended, blended) > 0.0f ? glm::normalize(blended) : glm::normalize(texel.faceNormal);
    // Removes the part of uAxis along n. If uAxis runs along n nothing is left, and AnyOrthogonal
    // supplies a tangent instead.
    const glm::vec3 along = chart.uAxis - glm::dot(n, chart.uAxis) * n;
    const glm::vec3 t = glm::dot(along, along) > 0.0f ? glm::normalize(along) : AnyOrthogonal(n);
    texel.surfaceNormal = n;
    texel.surfaceTangent = t;
    // Already of unit length, since n and t are unit vectors at right angles.
    texel.surfaceBitangent = glm::cross(n, t);
    texel.owner = chart.owner;
}

} // namespace

// texels is sized from the members width and height, already clamped and declared before it; a
// negative size gives an empty grid instead of a huge allocation.
sTexelGrid::sTexelGrid(int gridWidth, int gridHeight)
    : width(std::max(0, gridWidth)), height(std::max(0, gridHeight)), texels(size_t(width) * size_t(height))
{
}

void Rasterize(sTexelGrid& grid, const std::vector<sChartTriangle>& triangles, const sChart& chart)
{
    if (grid.width <= 0 || grid.height <= 0)
        return;
    const float width = float(grid.width);
    const float height = float(grid.height);
    for (const sChartTriangle& triangle : triangles) {
        const glm::vec2& u0 = triangle.uv[0];
        const glm::vec2& u1 = triangle.uv[1];
        const glm::vec2& u2 = triangle.uv[2];
        // Twice the signed area in uv. It may be negative for a mirrored chart: the division by
        // det below cancels the sign, so both windings are covered alike.
        const float det = (u1.y - u2.y) * (u0.x - u2.x) - (u1.x - u2.x) * (u0.y - u2.y);
        if (det == 0.0f)
            continue;
        // The box of texels to test, both ends included. With width 100 and u from 0.123 to 0.157
        // it spans columns 12 to 16; the weights below then reject column 16, whose centre at
        // 0.165 lies outside.
        const int firstColumn = ClampedTexel(std::floor(width * triangle.uvMin.x), grid.width);
        const int lastColumn = ClampedTexel(std::ceil(width * triangle.uvMax.x), grid.width);
        const int firstRow = ClampedTexel(std::floor(height * triangle.uvMin.y), grid.height);
        const int lastRow = ClampedTexel(std::ceil(height * triangle.uvMax.y), grid.height);
        for (int row = firstRow; row <= lastRow; ++row) {
            const float cv = (float(row) + 0.5f) / height;
            for (int column = firstColumn; column <= lastColumn; ++column) {
                sTexel& texel = grid.At(row, column);
                // Keeps the first triangle's texel, and skips the weights for texels already
                // taken.
                if (texel.owner != NoTexelOwner)
                    continue;
                const float cu = (float(column) + 0.5f) / width;
                const float b0 = ((u1.y - u2.y) * (cu - u2.x) - (u1.x - u2.x) * (cv - u2.y)) / det;
                // The negated form also rejects a NaN weight.
                if (!(b0 >= 0.0f && b0 <= 1.0f))
                    continue;
                const float b1 = ((u0.x - u2.x) * (cv - u2.y) - (u0.y - u2.y) * (cu - u2.x)) / det;
                // b1 needs no upper test of its own, as b0 >= 0 and b0 + b1 <= 1 bound it. The
                // limits are inclusive, so a centre on a shared edge can count for both triangles,
                // and the earlier one keeps it.
                if (b1 >= 0.0f && b0 + b1 <= 1.0f)
                    WriteTexel(texel, triangle, chart, b0, b1);
            }
        }
    }
}

bool RasterizeChart(sTexelGrid& grid, const sChart& chart, const sBakeOptions& options)
{
    if (options.IsCancelled())
        return false;
    // Triangles go before the border, so the border takes only texels the chart's own triangles
    // left free. Cancel is not tested between the two: a chart once begun is completed.
    Rasterize(grid, chart.triangles, chart);
    Rasterize(grid, chart.border, chart);
    return true;
}

bool RebuildAndRasterize(std::vector<sChart>& charts, std::vector<sGeometryData>& after,
                         const std::vector<sGeometryData>& before, float scale, sTexelGrid& grid,
                         const sBakeOptions& options)
{
    // The loop below treats neighbouring charts with the same owner as one geometry, so each
    // owner's charts must be adjacent.
    GroupChartsByOwner(charts);
    bool cancelled = false;
    const auto rasterize = [&grid, &options, &cancelled](const sChart& chart) {
        // Once true it stays true, and the short circuit keeps later charts from being rasterised.
        // The callback returns nothing, so the flag carries the refusal out to the loop.
        cancelled = cancelled || !RasterizeChart(grid, chart, options);
    };
    size_t first = 0;
    while (first < charts.size()) {
        if (options.IsCancelled())
            return false;
        const uint32_t owner = charts[first].owner;
        // Finds the end of the owner's run: owners 0, 0, 2 give the runs [0, 2) and [2, 3).
        size_t end = first + 1;
        while (end < charts.size() && charts[end].owner == owner)
            ++end;
        if (owner < after.size() && owner < before.size())
            RebuildInAtlas(after[owner], before[owner], charts.data() + first, end - first, grid.width, scale,
                           rasterize);
        if (cancelled)
            return false;
        first = end;
    }
    return true;
}

sRayReach RayReachOf(const sBoundingBox& visibleBox)
{
    sBoundingBox box = visibleBox;
    if (IsEmpty(box)) {
        box.min = glm::vec3(-FallbackHalfSide);
        box.max = glm::vec3(FallbackHalfSide);
    }
    const float dx = box.max.x - box.min.x;
    const float dy = box.max.y - box.min.y;
    sRayReach reach;
    reach.length = std::max(1.0f, 0.2f * std::sqrt(dx * dx + dy * dy));
    reach.offset = 0.001f * reach.length;
    return reach;
}

// The inverse transpose keeps normals perpendicular under uneven scaling. With x doubled, the
// direction (1,-1,0) in a surface becomes (2,-1,0) and its normal (1,1,0) becomes (0.5,1,0): still
// a dot product of 0. The matrix must be invertible.
sTexelRelocation::sTexelRelocation(const glm::mat4& matrix)
    : relocation(matrix), relocationNormal(glm::transpose(glm::inverse(matrix)))
{
}

// Keeps references to the grid and the relocations, so both must outlive this object.
TexelFrameRows::TexelFrameRows(const sTexelGrid& grid, float offset, const std::vector<sTexelRelocation>& relocations)
    : m_grid(grid), m_fOffset(offset), m_relocations(relocations), m_positions(size_t(grid.width) * 3),
      m_frames(size_t(grid.width))
{
}

const sTexelRelocation& TexelFrameRows::RelocationOf(uint32_t owner) const
{
    return owner < m_relocations.size() ? m_relocations[owner] : m_identity;
}

glm::vec3 TexelFrameRows::Position(const sTexel& texel) const
{
    const sTexelRelocation& carry = RelocationOf(texel.owner);
    const glm::vec3 faceNormal = glm::mat3(carry.relocationNormal) * texel.faceNormal;
    // The offset follows the triangle's own normal, not the blended one, which may lean away from
    // the flat surface. It is added after the relocation, so its length is not scaled by the
    // matrix.
    return glm::vec3(carry.relocation * glm::vec4(texel.surfacePosition, 1.0f)) +
           m_fOffset * glm::normalize(faceNormal);
}

// Recomputes all three rows of positions on each call, which is why rows may come in any order.
// The returned reference is to a buffer that the next call overwrites.
const std::vector<sTexelFrame>& TexelFrameRows::Row(int row)
{
    const int width = m_grid.width;
    // Slot 0 holds the row above, 1 the row, 2 the row below.
    for (int slot = 0; slot < 3; ++slot) {
        const int source = row - 1 + slot;
        // A slot outside the grid keeps old content; the edge tests below keep it from being read.
        if (source < 0 || source >= m_grid.height)
            continue;
        for (int column = 0; column < width; ++column) {
            const sTexel& texel = m_grid.At(source, column);
            if (texel.owner != NoTexelOwner)
                m_positions[size_t(slot) * size_t(width) + size_t(column)] = Position(texel);
        }
    }
    const auto position = [&](int slot, int column) {
        return m_positions[size_t(slot) * size_t(width) + size_t(column)];
    };
    for (int column = 0; column < width; ++column) {
        const sTexel& texel = m_grid.At(row, column);
        if (texel.owner == NoTexelOwner)
            continue;
        const glm::mat3 normalMatrix(RelocationOf(texel.owner).relocationNormal);
        sTexelFrame& frame = m_frames[size_t(column)];
        const glm::vec3 here = position(1, column);
        frame.position = here;
        frame.normal = glm::normalize(normalMatrix * texel.surfaceNormal);
        frame.tangent = glm::normalize(normalMatrix * texel.surfaceTangent);
        frame.bitangent = glm::normalize(normalMatrix * texel.surfaceBitangent);
        const glm::vec3 zero(0.0f);
        // All four differences point towards growing column or row. The edge test must stand
        // before IsCovered, which would otherwise index a wrong texel, and IsCovered must stand
        // before the position, whose slot may be left over from an earlier row.
        frame.dUMinus = column >= 1 && m_grid.IsCovered(row, column - 1) ? here - position(1, column - 1) : zero;
        frame.dUPlus = column < width - 1 && m_grid.IsCovered(row, column + 1) ? position(1, column + 1) - here : zero;
        frame.dVMinus = row >= 1 && m_grid.IsCovered(row - 1, column) ? here - position(0, column) : zero;
        frame.dVPlus = row < m_grid.height - 1 && m_grid.IsCovered(row + 1, column) ? position(2, column) - here : zero;
    }
    return m_frames;
}

void TexelRay(const sTexelFrame& frame, const glm::vec2& a, const glm::vec2& b, glm::vec3& origin, glm::vec3& direction)
{
    const float angle = TwoPi * a.x;
    // The squares of radius and sqrt(a.y) add up to 1, so the direction has unit length in a unit
    // frame; a.y must lie in 0 to 1. For a = (0, 0.25) it is 0.866 along the tangent and 0.5 along
    // the normal.
    const float radius = std::sqrt(1.0f - a.y);
    direction = std::cos(angle) * radius * frame.tangent + std::sin(angle) * radius * frame.bitangent +
                std::sqrt(a.y) * frame.normal;
    // The factors run from -0.5 to 0.5, halfway to the neighbour on each side. b.x = 0.25 gives
    // -0.25 * dUMinus, a quarter of the way to the left neighbour; 0.5 adds nothing.
    origin = frame.position + (b.x - 0.5f) * (b.x < 0.5f ? frame.dUMinus : frame.dUPlus) +
             (b.y - 0.5f) * (b.y < 0.5f ? frame.dVMinus : frame.dVPlus);
}

bool FillTexelGaps(std::vector<float>& values, int width, int height, const sBakeOptions& options)
{
    constexpr int Passes = 4;
    std::vector<float> copy;
    for (int pass = 0; pass < Passes; ++pass) {
        // Reading from a fresh copy limits growth to one texel per pass, whatever the scan order.
        // A single row 0.8, -1, -1 becomes 0.8, 0.8, -1 in the first pass, and the last texel is
        // filled in the second.
        copy = values;
        for (int row = 0; row < height; ++row) {
            if (options.IsCancelled())
                return false;
            for (int column = 0; column < width; ++column) {
                const size_t at = size_t(row) * size_t(width) + size_t(column);
                // Traced values are never changed, and 0 counts as a value.
                if (copy[at] >= 0.0f)
                    continue;
                float sum = 0.0f;
                int count = 0;
                const auto take = [&](int r, int c) {
                    const float value = copy[size_t(r) * size_t(width) + size_t(c)];
                    if (value >= 0.0f) {
                        sum += value;
                        ++count;
                    }
                };
                if (column > 0)
                    take(row, column - 1);
                if (column < width - 1)
                    take(row, column + 1);
                if (row > 0)
                    take(row - 1, column);
                if (row < height - 1)
                    take(row + 1, column);
                if (count > 0)
                    values[at] = sum / float(count);
            }
        }
    }
    return true;
}

bool BlurTexelValues(std::vector<float>& values, int width, int height, const sBakeOptions& options)
{
    static const float Weights[3][3] = {
        {0.0625f, 0.125f, 0.0625f}, {0.125f, 0.25f, 0.125f}, {0.0625f, 0.125f, 0.0625f}};
    const std::vector<float> copy = values;
    for (int row = 0; row < height; ++row) {
        if (options.IsCancelled())
            return false;
        for (int column = 0; column < width; ++column) {
            float sum = 0.0f;
            float weight = 0.0f;
            for (int dy = -1; dy <= 1; ++dy) {
                // At the grid's edge the nearest texel stands in for the missing one: in a corner,
                // the corner texel itself takes 9/16 of the weight.
                const int r = std::clamp(row + dy, 0, height - 1);
                for (int dx = -1; dx <= 1; ++dx) {
                    const int c = std::clamp(column + dx, 0, width - 1);
                    const float value = copy[size_t(r) * size_t(width) + size_t(c)];
                    if (value >= 0.0f) {
                        sum += Weights[dy + 1][dx + 1] * value;
                        weight += Weights[dy + 1][dx + 1];
                    }
                }
            }
            // Dividing by the weight actually used keeps missing neighbours from darkening the
            // result. If only the centre, 1.0, and one side neighbour, 0.4, have values, the
            // result is (0.25 + 0.05) / 0.375 = 0.8. A texel without a value next to valued ones
            // gets one here too.
            if (weight > 0.0f)
                values[size_t(row) * size_t(width) + size_t(column)] = sum / weight;
        }
    }
    return true;
}
