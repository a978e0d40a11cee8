/*
 * Measures the index, UV and skin lists against the vertex count and empties those that do not
 * fit.
 */
#include "geometry/GeometryData.h"

#include <algorithm>

bool sGeometryData::IndicesInRange() const
{
    const size_t count = vertices.size();
    return std::all_of(indices.begin(), indices.end(), [count](uint32_t index) { return index < count; });
}

void sGeometryData::DropMismatchedLists()
{
    const size_t count = vertices.size();
    for (std::vector<glm::vec2>& set : uvSets) {
        if (set.size() != count)
            set.clear();
    }
    if (skin.size() != count)
        skin.clear();
    // One index out of range costs the whole list.
    if (!IndicesInRange())
        indices.clear();
}
