/*
 * Cuts a welded geometry into flat pieces for a lightmap atlas. Triangles first become world-space
 * records flattened onto one of three axis planes, and sorted edge keys then link the records that
 * run a shared edge in opposite directions. Charts grow from unused records in record order,
 * following those links while the direction matches and the overlap grid reports no collision;
 * refused neighbours are kept as the chart's border. Each grown chart is then re-projected from
 * its world corners at the rotation with the smallest box. Links, grid entries and chart
 * membership all use record numbers, so the record list must not change once neighbours are
 * paired.
 */
#include "tools/LightmapCharts.h"

#include "tools/ChartOverlapGrid.h"

#include "geometry/SafeNormalize.h"

#include "Loggers.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t RecordCancelStride = 65536;
constexpr uint64_t GrowthCancelStride = 1024;
constexpr uint64_t ProgressStride = 8192;
constexpr float RotationStepRad = 0.09817477f; // a 32nd of a turn
constexpr float QuarterTurnRad = 1.5707964f;
// Sixteen steps of 0.09817477 rad (5.625 degrees) run from 0 to 84.375 degrees. The next would be
// 90 degrees, where the box has the same area with its sides swapped, so a quarter turn covers
// every distinct case.
constexpr int RotationSteps = 16;
constexpr size_t InsertionSortLimit = 32;

bool IsFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One edge of a record while neighbours are paired: the key, and who runs it which way.
struct sEdgeEntry
{
    uint64_t key;
    uint32_t record;
    uint32_t slotAndDirection; // slot x 2, plus 1 when the triangle runs the edge from the higher corner number
};

// Corner numbers of each edge slot in the order the triangle runs it: (2 -> 0), (0 -> 1), (1 -> 2).
constexpr int EdgeFrom[3] = {2, 0, 1};
constexpr int EdgeTo[3] = {0, 1, 2};

// Fills the edge keys and neighbours; returns the number of distinct edges. The edges are sorted by key, keeping
// record order among equal keys: counted out by their lower corner (the key's high part), then each lower
// corner's few edges put in order by insertion.
size_t PairNeighbours(std::vector<sChartTriangleRecord>& records, uint64_t vertexCount, const sBakeOptions& options)
{
    // Counts are stored one place up, at lower corner + 1, so the running sum below leaves in
    // starts[v] the place where v's edges begin. The extra element keeps the last vertex's count
    // in range.
    std::vector<uint32_t> starts(size_t(vertexCount) + 1, 0);
    for (const sChartTriangleRecord& record : records) {
        for (int slot = 0; slot < 3; ++slot)
            ++starts[std::min(record.weldedIndices[EdgeFrom[slot]], record.weldedIndices[EdgeTo[slot]]) + 1];
    }
    // With two edges whose lower corner is 0 and three whose lower corner is 1, starts goes from
    // 0, 2, 3 to 0, 2, 5.
    for (size_t vertex = 1; vertex < starts.size(); ++vertex)
        starts[vertex] += starts[vertex - 1];
    std::vector<sEdgeEntry> edges(records.size() * 3);
    for (size_t number = 0; number < records.size(); ++number) {
        sChartTriangleRecord& record = records[number];
        for (uint32_t slot = 0; slot < 3; ++slot) {
            const uint64_t from = record.weldedIndices[EdgeFrom[slot]];
            const uint64_t to = record.weldedIndices[EdgeTo[slot]];
            const uint64_t low = std::min(from, to);
            // The key is the same whichever way the edge runs, and unique because the higher
            // corner is below vertexCount. With 100 vertices, edge 7 -> 3 gets 3 * 100 + 7 = 307
            // and direction bit 1; edge 3 -> 7 gets 307 and bit 0.
            record.edgeKeys[slot] = low * vertexCount + std::max(from, to);
            // Placing an entry advances its vertex's start. Records are visited in ascending
            // order, so entries with equal keys stay in record order.
            edges[starts[low]++] = {record.edgeKeys[slot], uint32_t(number), slot * 2 + (from < to ? 0u : 1u)};
        }
    }
    // starts[v] now ends vertex v's edges. A corner many triangles share (a fan's centre) is sorted, not inserted.
    const auto byKey = [](const sEdgeEntry& a, const sEdgeEntry& b) { return a.key < b.key; };
    // begin trails the loop: after each vertex it takes that vertex's end, which is where the next
    // one's edges start. A vertex that is no edge's lower corner has an empty range and both sorts
    // pass over it.
    for (size_t vertex = 0, begin = 0; vertex < size_t(vertexCount); begin = starts[vertex++]) {
        // Insertion moves grow with the square of the range's length, so long ranges go to the
        // library sort. It has to be the stable one: which triangle holds a crowded edge depends
        // on record order among equal keys.
        if (starts[vertex] - begin > InsertionSortLimit) {
            std::stable_sort(edges.begin() + std::ptrdiff_t(begin), edges.begin() + std::ptrdiff_t(starts[vertex]),
                             byKey);
            continue;
        }
        for (size_t index = begin + 1; index < starts[vertex]; ++index) {
            const sEdgeEntry edge = edges[index];
            size_t to = index;
            // Stops at an equal key, not just at a smaller one, which keeps equal keys in record
            // order.
            for (; to > begin && edges[to - 1].key > edge.key; --to)
                edges[to] = edges[to - 1];
            edges[to] = edge;
        }
    }

    size_t edgeCount = 0;
    for (size_t begin = 0; begin < edges.size();) {
        // Leaves the remaining records without links. BuildCharts tests cancel again before it
        // uses them, so no chart grows from a half-paired list.
        if (edgeCount % RecordCancelStride == 0 && options.IsCancelled())
            return edgeCount;
        // The last record that runs the edge each way holds it.
        const sEdgeEntry* runs[2] = {nullptr, nullptr};
        size_t end = begin;
        // Later entries overwrite earlier ones with the same direction. If records 4 and 9 run an
        // edge one way and record 6 the other, 9 and 6 are linked and 4 gets no neighbour there.
        for (; end < edges.size() && edges[end].key == edges[begin].key; ++end)
            runs[edges[end].slotAndDirection & 1] = &edges[end];
        ++edgeCount;
        // Both directions must be present. An open edge, or one that its triangles all run the
        // same way, keeps -1. Links are written in pairs, so neighbours are mutual.
        if (runs[0] && runs[1]) {
            records[runs[0]->record].neighbours[runs[0]->slotAndDirection >> 1] = int32_t(runs[1]->record);
            records[runs[1]->record].neighbours[runs[1]->slotAndDirection >> 1] = int32_t(runs[0]->record);
        }
        begin = end;
    }
    return edgeCount;
}

glm::vec3 RotateAbout(const glm::vec3& axis, const glm::vec3& v, float angleRad)
{
    const float cosine = std::cos(angleRad);
    const float sine = std::sin(angleRad);
    // Rodrigues' rotation formula; axis must have unit length, or the result is scaled as well as
    // turned.
    return v * cosine + glm::cross(axis, v) * sine + axis * (glm::dot(axis, v) * (1.0f - cosine));
}

// The chart's flattening axes at angleRad: the plane's axes turned by -angleRad about its normal.
void RotatedAxes(const sAxisPlane& plane, float angleRad, glm::vec3& uAxis, glm::vec3& vAxis)
{
    // Turning the axes by -angleRad turns the flattened picture by +angleRad: a point at (1, 0) on
    // the plane's axes reads (cos, sin) on the turned ones.
    uAxis = RotateAbout(plane.normal, plane.u, -angleRad);
    vAxis = RotateAbout(plane.normal, plane.v, -angleRad);
}

// The size of the box of the chart's corner positions flattened onto the axes, as ProjectChart measures it.
glm::vec2 ProjectedSize(const std::vector<glm::vec3>& positions, const glm::vec3& uAxis, const glm::vec3& vAxis)
{
    // Without this the untouched limits would give a huge negative size.
    if (positions.empty())
        return glm::vec2(0.0f);
    glm::vec2 low(std::numeric_limits<float>::max());
    glm::vec2 high(-std::numeric_limits<float>::max());
    for (const glm::vec3& position : positions) {
        const glm::vec2 uv(glm::dot(position, uAxis), glm::dot(position, vAxis));
        low = glm::min(low, uv);
        high = glm::max(high, uv);
    }
    return high - low;
}

// Turns the chart to the smallest-area angle of 16 steps over a quarter turn, then a quarter turn further when
// it would be wider than tall. positions: the chart's distinct corner positions (corners sharing a welded vertex
// share a position, so the box is the same as over every corner).
void ChooseRotation(sChart& chart, const std::vector<glm::vec3>& positions)
{
    const sAxisPlane& plane = AxisPlaneOf(chart.axis);
    float bestArea = std::numeric_limits<float>::max();
    float bestAngle = 0.0f;
    for (int step = 0; step < RotationSteps; ++step) {
        const float angle = float(step) * RotationStepRad;
        glm::vec3 uAxis, vAxis;
        RotatedAxes(plane, angle, uAxis, vAxis);
        const glm::vec2 size = ProjectedSize(positions, uAxis, vAxis);
        // The strict comparison keeps the first of several equal areas. If no area compares below
        // the maximum, as with overflowing sizes, the angle stays 0.
        if (size.x * size.y < bestArea) {
            bestArea = size.x * size.y;
            // A 4 x 2 box takes the extra quarter turn and ends 2 x 4. A square box takes it too,
            // which leaves its size unchanged.
            bestAngle = size.y > size.x ? angle : angle + QuarterTurnRad;
        }
    }
    ProjectChart(chart, plane, bestAngle);
}

// Works from the world positions, not from the earlier uv, so a triangle can be projected again at
// another angle without building up rounding error.
void ProjectTriangle(sChartTriangle& triangle, const glm::vec3& uAxis, const glm::vec3& vAxis)
{
    for (int k = 0; k < 3; ++k)
        triangle.uv[k] =
            glm::vec2(glm::dot(triangle.corners[k].position, uAxis), glm::dot(triangle.corners[k].position, vAxis));
    triangle.uvMin = glm::min(glm::min(triangle.uv[0], triangle.uv[1]), triangle.uv[2]);
    triangle.uvMax = glm::max(glm::max(triangle.uv[0], triangle.uv[1]), triangle.uv[2]);
}

// A shift moves the box as it moves the corners, so the bounds need no new minimum and maximum.
void ShiftTriangle(sChartTriangle& triangle, const glm::vec2& offset)
{
    for (glm::vec2& uv : triangle.uv)
        uv -= offset;
    triangle.uvMin -= offset;
    triangle.uvMax -= offset;
}

// The grid's cell side: the median extent of the records' boxes, so a typical box touches a few cells whatever
// a few huge triangles measure.
float MedianBoxExtent(const std::vector<sChartTriangleRecord>& records)
{
    std::vector<float> extents;
    extents.reserve(records.size());
    for (const sChartTriangleRecord& record : records) {
        const glm::vec2 extent = record.uvMax - record.uvMin;
        extents.push_back(std::max(extent.x, extent.y));
    }
    if (extents.empty())
        return 1.0f;
    const auto middle = extents.begin() + std::ptrdiff_t(extents.size() / 2);
    // Partial ordering is enough to find the middle value. For an even count it is the upper of
    // the two: extents 1, 2, 3 and 400 give 3, untouched by the huge one.
    std::nth_element(extents.begin(), middle, extents.end());
    // A cell side must be positive and finite, so any other median falls back to 1.
    return *middle > 0.0f && std::isfinite(*middle) ? *middle : 1.0f;
}

} // namespace

// In each row u x v equals the normal, so the three planes have the same handedness. Both signs of
// a direction share a plane: codes 4 and 5 give row 2, and larger codes are clamped to it.
const sAxisPlane& AxisPlaneOf(uint8_t axis)
{
    static const sAxisPlane planes[3] = {
        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    };
    return planes[std::min(axis / 2, 2)];
}

uint8_t DominantAxis(const glm::vec3& unitNormal)
{
    // z is tested first and wins from 0.55 on, even when another component is larger: (0.8, 0,
    // 0.6) gets code 5, not 1. Only steeper normals are decided between x and y, with ties going
    // to x.
    if (std::fabs(unitNormal.z) >= 0.55f)
        return unitNormal.z > 0.0f ? 5 : 4;
    if (std::fabs(unitNormal.x) >= std::fabs(unitNormal.y))
        return unitNormal.x > 0.0f ? 1 : 0;
    return unitNormal.y > 0.0f ? 3 : 2;
}

void BuildChartTriangles(std::vector<sChartTriangleRecord>& records, const sGeometryData& welded,
                         const std::vector<uint32_t>& sourceIndices, const glm::mat4& world,
                         const sBakeOptions& options, sBakeCounters* counters)
{
    // Q_ASSERT is compiled out when QT_NO_DEBUG is defined, so a caller has to ensure both
    // conditions itself, as BuildCharts does before calling.
    Q_ASSERT(sourceIndices.size() == welded.indices.size());
    Q_ASSERT(welded.IndicesInRange());
    const Clock::time_point start = Clock::now();
    const size_t triangleCount = welded.indices.size() / 3;
    records.clear();
    records.reserve(triangleCount);
    // Each welded vertex is carried into world space once; corners sharing it share its values exactly.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling, but
    // it changes their length, hence the normalising below.
    std::vector<sVertex> worldVertices(welded.vertices.size());
    std::vector<uint8_t> finiteVertices(welded.vertices.size());
    for (size_t index = 0; index < welded.vertices.size(); ++index) {
        const sVertex& vertex = welded.vertices[index];
        const glm::vec3 position = glm::vec3(world * glm::vec4(vertex.position, 1.0f));
        const glm::vec3 normal = normalMatrix * vertex.normal;
        worldVertices[index] = {position, SafeNormalize(normal)};
        // Tests the normal before it is normalised. One bad vertex drops every triangle that uses
        // it.
        finiteVertices[index] = IsFinite(position) && IsFinite(normal);
    }
    for (size_t triangle = 0; triangle < triangleCount; ++triangle) {
        if (triangle % RecordCancelStride == 0 && options.IsCancelled())
            return;
        const size_t first = triangle * 3;
        // The record is filled in place and popped again if the triangle turns out unusable.
        // Record numbers can therefore differ from triangle numbers: if triangle 0 is dropped,
        // triangle 1 becomes record 0 with firstIndex 3.
        sChartTriangleRecord& record = records.emplace_back();
        bool finite = true;
        for (int k = 0; k < 3; ++k) {
            record.weldedIndices[k] = welded.indices[first + k];
            record.sourceIndices[k] = sourceIndices[first + k];
            record.corners[k] = worldVertices[record.weldedIndices[k]];
            finite = finite && finiteVertices[record.weldedIndices[k]];
        }
        const glm::vec3& p0 = record.corners[0].position;
        const glm::vec3& p1 = record.corners[1].position;
        const glm::vec3& p2 = record.corners[2].position;
        const glm::vec3 faceNormal = glm::cross(p0 - p1, p2 - p1);
        const float length = glm::length(faceNormal);
        // The cross product's length is twice the triangle's area. Zero means no direction to
        // divide out, and an overflow to infinity would spoil the unit normal.
        if (!finite || length == 0.0f || !std::isfinite(length)) {
            records.pop_back();
            continue;
        }
        record.faceNormal = faceNormal / length;
        record.axis = DominantAxis(record.faceNormal);
        record.firstIndex = uint32_t(first);
        record.worldMin = glm::min(glm::min(p0, p1), p2);
        record.worldMax = glm::max(glm::max(p0, p1), p2);
        const sAxisPlane& plane = AxisPlaneOf(record.axis);
        // These uv lie on the unrotated plane. Records of one direction share those axes, so they
        // can be compared for overlap while a chart grows, before its rotation is known.
        ProjectTriangle(record, plane.u, plane.v);
    }
    const Clock::time_point edgesStart = Clock::now();
    // Pairing has to wait until the list is complete, because neighbours are stored as positions
    // in it.
    const size_t edgeCount = PairNeighbours(records, welded.vertices.size(), options);
    const double edgesMs = MillisecondsSince(edgesStart);
    LogInformation() << QString::asprintf("%lu edges detected: %.1f ms", static_cast<unsigned long>(edgeCount),
                                          edgesMs);
    // Times are added, not set, so one counters object can total several geometries.
    if (counters) {
        counters->recordsMs += std::chrono::duration<double, std::milli>(edgesStart - start).count();
        counters->edgesMs += edgesMs;
    }
}

bool BuildCharts(std::vector<sChart>& charts, const sGeometryData& welded, const std::vector<uint32_t>& sourceIndices,
                 const glm::mat4& world, uint32_t owner, const sBakeOptions& options, sBakeCounters& counters)
{
    // The range check comes first and the first failure found gives the reason. These tests
    // establish what BuildChartTriangles asserts.
    const char* refusal = !welded.IndicesInRange()                        ? "has indices past its vertices"
                          : sourceIndices.size() != welded.indices.size() ? "has index lists of different lengths"
                          : welded.indices.size() / 3 > MaxBakedTriangles ? "has too many triangles"
                                                                          : nullptr;
    if (refusal) {
        LogWarning() << QStringLiteral("Lightmap: geometry %1 %2 and is not baked").arg(owner).arg(refusal);
        return false;
    }
    std::vector<sChartTriangleRecord> records;
    BuildChartTriangles(records, welded, sourceIndices, world, options, &counters);
    // True here means not refused: a caller tells a cancelled bake from an unbakeable geometry by
    // testing cancel itself.
    if (options.IsCancelled())
        return true;

    const Clock::time_point start = Clock::now();
    double rotationsMs = 0.0;
    std::vector<uint8_t> visited(records.size(), 0);
    // Holds the seed of the last chart that looked at each record. Comparing with the current seed
    // replaces clearing the array for each chart; -1 matches no seed. positionSeed works the same
    // way for welded vertices.
    std::vector<int32_t> lastSeed(records.size(), -1);
    ChartOverlapGrid grid(records, MedianBoxExtent(records));
    std::vector<int32_t> members;
    std::vector<int32_t> border;
    std::vector<glm::vec3> positions;
    std::vector<int32_t> positionSeed(welded.vertices.size(), -1);
    uint64_t examined = 0;
    for (size_t seed = 0; seed < records.size(); ++seed) {
        if (options.IsCancelled())
            break;
        // Counts every record the loop passes, including those already in a chart, so progress
        // advances evenly whatever the chart sizes. Triangles that got no record are not counted.
        ++counters.processed;
        if (counters.processed % ProgressStride == 0) {
            if (options.progress)
                options.progress(counters.processed, counters.total);
            const double percent =
                counters.total > 0 ? double(counters.processed) * 100.0 / double(counters.total) : 100.0;
            LogInformation() << QString::asprintf("%.0f%%: %.1f secs", percent, MillisecondsSince(start) / 1000.0);
        }
        if (visited[seed])
            continue;
        const int32_t d = int32_t(seed);
        visited[seed] = 1;
        lastSeed[seed] = d;
        members.assign(1, d);
        border.clear();
        // The grid serves one chart at a time: it is emptied here and then holds exactly the
        // current members, starting with the seed.
        grid.Reset();
        grid.Insert(d);
        const uint8_t axis = records[seed].axis;
        bool cancelled = false;
        // members doubles as the work queue: accepted neighbours are appended while it is read, so
        // the chart spreads breadth first from its seed. Indexing stays valid when the vector
        // reallocates.
        for (size_t entry = 0; entry < members.size() && !cancelled; ++entry) {
            for (const int32_t c : records[size_t(members[entry])].neighbours) {
                if (c < 0 || lastSeed[size_t(c)] == d)
                    continue;
                // examined runs on across charts, so a geometry of many tiny charts still reaches
                // this test. The seed loop tests cancel as well.
                if (++examined % GrowthCancelStride == 0 && options.IsCancelled()) {
                    cancelled = true;
                    break;
                }
                // Marked before the decision, so a neighbour reached over a second edge is neither
                // tried again nor entered twice in the border.
                lastSeed[size_t(c)] = d;
                // visited here means taken by an earlier chart, since this chart's own members
                // were skipped above. A record refused for direction or overlap stays unvisited
                // and can join or seed a later chart. The cheap tests come before the grid lookup.
                if (records[size_t(c)].axis != axis || visited[size_t(c)] || grid.Overlaps(c)) {
                    border.push_back(c);
                } else {
                    visited[size_t(c)] = 1;
                    members.push_back(c);
                    grid.Insert(c);
                }
            }
        }
        // The half-grown chart is dropped, while the finished ones stay in charts.
        if (cancelled)
            break;

        const Clock::time_point rotationStart = Clock::now();
        sChart chart;
        chart.owner = owner;
        chart.axis = axis;
        chart.triangles.reserve(members.size());
        positions.clear();
        for (const int32_t member : members) {
            const sChartTriangleRecord& record = records[size_t(member)];
            // Copies just the sChartTriangle part; direction, face normal, edge keys and world box
            // stay behind with the record.
            chart.triangles.push_back(record);
            for (int k = 0; k < 3; ++k) {
                // Takes each welded vertex once per chart. Two triangles sharing an edge give 4
                // positions instead of 6, which matters because ChooseRotation projects each of
                // them 16 times.
                if (positionSeed[record.weldedIndices[k]] != d) {
                    positionSeed[record.weldedIndices[k]] = d;
                    positions.push_back(record.corners[k].position);
                }
            }
        }
        chart.border.reserve(border.size());
        for (const int32_t refused : border)
            chart.border.push_back(records[size_t(refused)]);
        // The border must be filled by now: the final projection moves it together with the
        // triangles.
        ChooseRotation(chart, positions);
        charts.push_back(std::move(chart));
        rotationsMs += MillisecondsSince(rotationStart);
    }
    const double elapsedMs = MillisecondsSince(start);
    // Rotation time, which includes copying the triangles out, was measured inside the same span,
    // so it is taken off to leave growth alone.
    counters.growthMs += elapsedMs - rotationsMs;
    counters.rotationsMs += rotationsMs;
    LogInformation() << QString::asprintf("%lu triangles - %.1f secs", static_cast<unsigned long>(records.size()),
                                          elapsedMs / 1000.0);
    return true;
}

void ProjectChart(sChart& chart, const sAxisPlane& plane, float angleRad)
{
    RotatedAxes(plane, angleRad, chart.uAxis, chart.vAxis);
    glm::vec2 low(std::numeric_limits<float>::max());
    glm::vec2 high(-std::numeric_limits<float>::max());
    // The box is measured over the chart's own triangles. Border triangles do not widen it, so
    // their uv may be negative or exceed size.
    for (sChartTriangle& triangle : chart.triangles) {
        ProjectTriangle(triangle, chart.uAxis, chart.vAxis);
        low = glm::min(low, triangle.uvMin);
        high = glm::max(high, triangle.uvMax);
    }
    if (chart.triangles.empty())
        low = high = glm::vec2(0.0f);
    chart.size = high - low;
    chart.area = chart.size.x * chart.size.y;
    // A second pass is needed because the box's lower corner is known only after every triangle
    // has been projected.
    for (sChartTriangle& triangle : chart.triangles)
        ShiftTriangle(triangle, low);
    // The border uses the same axes and offset, so it stays attached to the edges where it meets
    // the chart.
    for (sChartTriangle& triangle : chart.border) {
        ProjectTriangle(triangle, chart.uAxis, chart.vAxis);
        ShiftTriangle(triangle, low);
    }
}

bool ChartTrianglesOverlap(const sChartTriangle& member, const sChartTriangle& candidate, int32_t candidateNumber)
{
    for (int axis = 0; axis < 2; ++axis) {
        // One separated axis is enough to rule out an overlap, and this spares most distant pairs
        // the edge tests.
        if (member.uvMin[axis] >= candidate.uvMax[axis] || candidate.uvMin[axis] >= member.uvMax[axis])
            return false;
    }
    // Triangles that meet at a corner have edges ending in the same point, which the edge test
    // could take for a crossing. Such pairs count as apart, however they are folded.
    for (int k = 0; k < 3; ++k) {
        if (member.neighbours[k] == candidateNumber)
            return false;
        for (int j = 0; j < 3; ++j) {
            if (member.weldedIndices[k] == candidate.weldedIndices[j])
                return false;
        }
    }
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) {
            if (SegmentsIntersect(member.uv[k], member.uv[(k + 1) % 3], candidate.uv[j], candidate.uv[(j + 1) % 3]))
                return true;
        }
    }
    return false;
}

bool SegmentsIntersect(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d)
{
    const auto cross = [](const glm::vec2& p, const glm::vec2& q) { return p.x * q.y - p.y * q.x; };
    // For a (0,0), b (2,2), c (0,2), d (2,0) the first pair of products is 4 and -4 and the second
    // -4 and 4, so the segments cross. Collinear segments give zeros throughout, both ends count
    // as the same side, and the answer is false even when they overlap.
    return (cross(b - a, c - a) >= 0.0f) != (cross(b - a, d - a) >= 0.0f) &&
           (cross(d - c, a - c) >= 0.0f) != (cross(d - c, b - c) >= 0.0f);
}
