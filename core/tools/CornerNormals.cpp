#include "tools/CornerNormals.h"

#include "geometry/OptimizeMesh.h"
#include "geometry/OrderedFloat.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <utility>

namespace {

bool IsFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The plain normalisation: a zero or non-finite vector gives a non-number.
glm::vec3 Normalise(const glm::vec3& v)
{
    return glm::normalize(v);
}

struct sPositionKey
{
    uint32_t x, y, z;

    explicit sPositionKey(const glm::vec3& p)
        : x(OrderedFloatWord(p.x)), y(OrderedFloatWord(p.y)), z(OrderedFloatWord(p.z))
    {
    }
    uint32_t Hash() const
    {
        uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(y) + (h >> 29)) * 0xC2B2AE3D27D4EB4Full;
        h ^= (uint64_t(z) + (h >> 31)) * 0x165667B19E3779F9ull;
        return uint32_t(h ^ (h >> 32));
    }
};

// Numbers the distinct positions of the vertices (equal under the ordered words: -0.0 is +0.0, NaNs are one
// value) and lists, by group, the corners whose vertex lies there, in ascending corner order.
uint32_t GroupCornersByPosition(const sGeometryData& before, size_t cornerCount, sCornerScratch& scratch)
{
    const std::vector<sVertex>& vertices = before.vertices;
    size_t tableSize = 16;
    while (tableSize < 2 * vertices.size())
        tableSize *= 2;
    const size_t mask = tableSize - 1;
    // The key's words sit in the slot beside the group, so that a probe reads one place.
    scratch.table.assign(tableSize, sPositionSlot());
    scratch.groupOfVertex.resize(vertices.size());
    uint32_t groupCount = 0;
    // Positions hash all over the table: asking for a slot some vertices ahead hides most of the wait for it.
    constexpr uint32_t Ahead = 16;
    for (uint32_t vertex = 0; vertex < vertices.size(); ++vertex) {
        if (vertex + Ahead < vertices.size())
            __builtin_prefetch(&scratch.table[sPositionKey(vertices[vertex + Ahead].position).Hash() & mask]);
        const sPositionKey key(vertices[vertex].position);
        for (size_t slot = key.Hash() & mask;; slot = (slot + 1) & mask) {
            sPositionSlot& held = scratch.table[slot];
            if (held.group == UINT32_MAX) {
                held = {key.x, key.y, key.z, groupCount};
                scratch.groupOfVertex[vertex] = groupCount++;
                break;
            }
            if (held.x == key.x && held.y == key.y && held.z == key.z) {
                scratch.groupOfVertex[vertex] = held.group;
                break;
            }
        }
    }
    scratch.groupStart.assign(size_t(groupCount) + 1, 0);
    for (size_t corner = 0; corner < cornerCount; ++corner)
        ++scratch.groupStart[scratch.groupOfVertex[before.indices[corner]] + 1];
    for (uint32_t group = 0; group < groupCount; ++group)
        scratch.groupStart[group + 1] += scratch.groupStart[group];
    // Filled through a moving cursor per group, which groupStart itself serves as, shifted back afterwards.
    scratch.groupCorners.resize(cornerCount);
    for (size_t corner = 0; corner < cornerCount; ++corner)
        scratch.groupCorners[scratch.groupStart[scratch.groupOfVertex[before.indices[corner]]]++] = uint32_t(corner);
    for (uint32_t group = groupCount; group > 0; --group)
        scratch.groupStart[group] = scratch.groupStart[group - 1];
    scratch.groupStart[0] = 0;
    return groupCount;
}

// The set's normalised sum of finite face normals (a non-number when none is finite), on every corner of it; the
// corners hold their face normals until then.
void ShareNormal(const std::vector<uint32_t>& set, std::vector<sVertex>& corners)
{
    glm::vec3 sum(0.0f);
    bool anyFinite = false;
    for (uint32_t corner : set) {
        const glm::vec3& face = corners[corner].normal;
        if (IsFinite(face)) {
            sum += face;
            anyFinite = true;
        }
    }
    const glm::vec3 normal = anyFinite ? Normalise(sum) : glm::vec3(std::numeric_limits<float>::quiet_NaN());
    for (uint32_t corner : set)
        corners[corner].normal = normal;
}

} // namespace

void SplitIntoFlatCorners(const sGeometryData& before, sGeometryData& corners)
{
    const size_t cornerCount = before.indices.size() - before.indices.size() % 3;
    const size_t vertexCount = before.vertices.size();
    const uint32_t* indices = before.indices.data();
    corners.indices.resize(cornerCount);
    corners.vertices.resize(cornerCount);
    for (size_t first = 0; first < cornerCount; first += 3) {
        const glm::vec3& p0 = before.vertices[indices[first]].position;
        const glm::vec3& p1 = before.vertices[indices[first + 1]].position;
        const glm::vec3& p2 = before.vertices[indices[first + 2]].position;
        const glm::vec3 normal = Normalise(glm::cross(p2 - p0, p1 - p0));
        corners.vertices[first] = {p0, normal};
        corners.vertices[first + 1] = {p1, normal};
        corners.vertices[first + 2] = {p2, normal};
        corners.indices[first] = uint32_t(first);
        corners.indices[first + 1] = uint32_t(first + 1);
        corners.indices[first + 2] = uint32_t(first + 2);
    }
    for (size_t set = 0; set < before.uvSets.size(); ++set) {
        const std::vector<glm::vec2>& uvs = before.uvSets[set];
        std::vector<glm::vec2>& out = corners.uvSets[set];
        if (uvs.empty() || uvs.size() != vertexCount) {
            out.clear();
            continue;
        }
        out.resize(cornerCount);
        for (size_t corner = 0; corner < cornerCount; ++corner)
            out[corner] = uvs[indices[corner]];
    }
    if (!before.skin.empty() && before.skin.size() == vertexCount) {
        corners.skin.resize(cornerCount);
        for (size_t corner = 0; corner < cornerCount; ++corner)
            corners.skin[corner] = before.skin[indices[corner]];
    } else {
        corners.skin.clear();
    }
    corners.bindMatrix = before.bindMatrix;
    corners.skeleton = before.skeleton;
}

void SmoothCornerNormals(const sGeometryData& before, sGeometryData& corners, int makeEdges, float maxSoftAngle,
                         sCornerScratch& scratch)
{
    if ((makeEdges != MakeEdgesSoft && makeEdges != MakeEdgesAuto) || !(maxSoftAngle > 0.0f))
        return;
    const float threshold = std::cos(maxSoftAngle * 0.017453292f);
    const size_t cornerCount = corners.vertices.size();
    const uint32_t groupCount = GroupCornersByPosition(before, cornerCount, scratch);
    // A corner's normal is its face normal until its set is complete, and each corner is in one set: every
    // comparison and sum below reads face normals, never a normal already shared.
    std::vector<sVertex>& vertices = corners.vertices;
    std::vector<uint32_t>& group = scratch.group;
    std::vector<uint32_t>& set = scratch.set;
    for (uint32_t index = 0; index < groupCount; ++index) {
        const uint32_t* first = scratch.groupCorners.data() + scratch.groupStart[index];
        const uint32_t* last = scratch.groupCorners.data() + scratch.groupStart[index + 1];
        if (last - first < 2)
            continue;
        if (makeEdges == MakeEdgesSoft) {
            set.assign(first, last);
            ShareNormal(set, vertices);
            continue;
        }
        group.assign(first, last);
        while (group.size() >= 2) {
            set.assign(1, group.back());
            group.pop_back();
            for (size_t member = 0; member < set.size(); ++member) {
                const glm::vec3 normal = vertices[set[member]].normal;
                size_t kept = 0;
                for (uint32_t corner : group) {
                    if (glm::dot(vertices[corner].normal, normal) >= threshold)
                        set.push_back(corner);
                    else
                        group[kept++] = corner;
                }
                group.resize(kept);
            }
            ShareNormal(set, vertices);
        }
    }
}

void ComputeEditedNormals(const sGeometryData& before, sGeometryData& after, const sNormalsOptions& options,
                          sCornerScratch& scratch)
{
    if (!before.IndicesInRange()) {
        after = before;
        return;
    }
    if (options.calculate) {
        SplitIntoFlatCorners(before, after);
        SmoothCornerNormals(before, after, options.makeEdges, options.maxSoftAngle, scratch);
        OptimizeMesh(after, false);
    } else {
        after = before;
    }
    if (options.flipFacing) {
        for (size_t first = 0; first + 2 < after.indices.size(); first += 3)
            std::swap(after.indices[first + 1], after.indices[first + 2]);
    }
    if (options.flipNormals) {
        for (sVertex& vertex : after.vertices)
            vertex.normal = -vertex.normal;
    }
}
