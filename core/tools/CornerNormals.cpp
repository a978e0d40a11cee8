#include "tools/CornerNormals.h"

#include "geometry/OptimizeMesh.h"
#include "geometry/OrderedFloat.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr uint32_t EmptySlot = std::numeric_limits<uint32_t>::max();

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
    bool operator==(const sPositionKey& other) const { return x == other.x && y == other.y && z == other.z; }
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
    scratch.table.assign(tableSize, EmptySlot);
    scratch.groupOfVertex.resize(vertices.size());
    // The group of a table slot is that of the vertex it holds.
    uint32_t groupCount = 0;
    for (uint32_t vertex = 0; vertex < vertices.size(); ++vertex) {
        const sPositionKey key(vertices[vertex].position);
        for (size_t slot = key.Hash() & mask;; slot = (slot + 1) & mask) {
            const uint32_t held = scratch.table[slot];
            if (held == EmptySlot) {
                scratch.table[slot] = vertex;
                scratch.groupOfVertex[vertex] = groupCount++;
                break;
            }
            if (sPositionKey(vertices[held].position) == key) {
                scratch.groupOfVertex[vertex] = scratch.groupOfVertex[held];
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

// The set's normalised sum of finite face normals (a non-number when none is finite), on every corner of it.
void ShareNormal(const std::vector<uint32_t>& set, const std::vector<glm::vec3>& faces, std::vector<sVertex>& corners)
{
    glm::vec3 sum(0.0f);
    bool anyFinite = false;
    for (uint32_t corner : set) {
        const glm::vec3& face = faces[corner / 3];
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

void SplitIntoCorners(const sGeometryData& before, sGeometryData& corners)
{
    const size_t cornerCount = before.indices.size() - before.indices.size() % 3;
    const size_t vertexCount = before.vertices.size();
    corners.indices.resize(cornerCount);
    corners.vertices.resize(cornerCount);
    for (size_t corner = 0; corner < cornerCount; ++corner) {
        corners.indices[corner] = uint32_t(corner);
        corners.vertices[corner] = before.vertices[before.indices[corner]];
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
            out[corner] = uvs[before.indices[corner]];
    }
    if (!before.skin.empty() && before.skin.size() == vertexCount) {
        corners.skin.resize(cornerCount);
        for (size_t corner = 0; corner < cornerCount; ++corner)
            corners.skin[corner] = before.skin[before.indices[corner]];
    } else {
        corners.skin.clear();
    }
    corners.bindMatrix = before.bindMatrix;
    corners.skeleton = before.skeleton;
}

void SetFlatNormals(sGeometryData& corners)
{
    std::vector<sVertex>& vertices = corners.vertices;
    for (size_t first = 0; first + 2 < vertices.size(); first += 3) {
        const glm::vec3& p0 = vertices[first].position;
        const glm::vec3 normal =
            Normalise(glm::cross(vertices[first + 2].position - p0, vertices[first + 1].position - p0));
        vertices[first].normal = normal;
        vertices[first + 1].normal = normal;
        vertices[first + 2].normal = normal;
    }
}

void SmoothCornerNormals(const sGeometryData& before, sGeometryData& corners, int makeEdges, float maxSoftAngle,
                         sCornerScratch& scratch)
{
    if ((makeEdges != MakeEdgesSoft && makeEdges != MakeEdgesAuto) || !(maxSoftAngle > 0.0f))
        return;
    const float threshold = std::cos(maxSoftAngle * 0.017453292f);
    const size_t cornerCount = corners.vertices.size();
    const uint32_t groupCount = GroupCornersByPosition(before, cornerCount, scratch);
    // Every comparison and sum reads the face normals, never a normal already shared.
    std::vector<glm::vec3>& faces = scratch.faceNormals;
    faces.resize(cornerCount / 3);
    for (size_t triangle = 0; triangle < faces.size(); ++triangle)
        faces[triangle] = corners.vertices[3 * triangle].normal;

    std::vector<uint32_t>& group = scratch.group;
    std::vector<uint32_t>& set = scratch.set;
    for (uint32_t index = 0; index < groupCount; ++index) {
        const uint32_t* first = scratch.groupCorners.data() + scratch.groupStart[index];
        const uint32_t* last = scratch.groupCorners.data() + scratch.groupStart[index + 1];
        if (last - first < 2)
            continue;
        if (makeEdges == MakeEdgesSoft) {
            set.assign(first, last);
            ShareNormal(set, faces, corners.vertices);
            continue;
        }
        group.assign(first, last);
        while (group.size() >= 2) {
            set.assign(1, group.back());
            group.pop_back();
            for (size_t member = 0; member < set.size(); ++member) {
                const glm::vec3 normal = faces[set[member] / 3];
                size_t kept = 0;
                for (uint32_t corner : group) {
                    if (glm::dot(faces[corner / 3], normal) >= threshold)
                        set.push_back(corner);
                    else
                        group[kept++] = corner;
                }
                group.resize(kept);
            }
            ShareNormal(set, faces, corners.vertices);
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
        SplitIntoCorners(before, after);
        SetFlatNormals(after);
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
