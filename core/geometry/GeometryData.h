#pragma once

#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class ISkeleton;

// A detached copy of one geometry's buffers: what the mesh tools, the welder, the decal builder and the draw
// chunks work on. A non-empty UV set or skin list belongs to the data only when it holds one entry per vertex;
// consumers treat a list of another length as absent.
struct sGeometryData
{
    std::vector<uint32_t> indices; // three per triangle
    std::vector<sVertex> vertices;
    std::array<std::vector<glm::vec2>, 4> uvSets; // set 3 holds the lightmap coordinates
    std::vector<sVertexSkinning> skin;
    glm::mat4 bindMatrix{1.0f};
    // Expires when the skeleton's node replaces or deletes it; lock it for each use.
    std::weak_ptr<ISkeleton> skeleton;

    // Every index lies below the vertex count.
    bool IndicesInRange() const;
    // Empties the UV sets and the skin list whose length differs from the vertex count, and the index list
    // when it reaches past the vertices: what the welder and the chunks may trust afterwards.
    void DropMismatchedLists();
};
