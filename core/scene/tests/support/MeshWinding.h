#pragma once

#include "SceneTypes.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Whether every triangle turns its front away from `centre`: its face normal, normalise(cross(p2 - p0, p1 - p0)) for
// the renderer's clockwise front faces, points from the centre towards the triangle. A closed mesh passes its own
// centre, an open surface a point behind it. Degenerate triangles have no front and are passed over.
inline ::testing::AssertionResult FacesPointAwayFrom(const std::vector<sVertex>& vertices,
                                                     const std::vector<uint32_t>& indices, const glm::vec3& centre)
{
    size_t faces = 0;
    for (size_t first = 0; first + 2 < indices.size(); first += 3) {
        const glm::vec3& p0 = vertices.at(indices[first]).position;
        const glm::vec3& p1 = vertices.at(indices[first + 1]).position;
        const glm::vec3& p2 = vertices.at(indices[first + 2]).position;
        const glm::vec3 normal = glm::cross(p2 - p0, p1 - p0);
        if (normal == glm::vec3(0.0f))
            continue;
        if (glm::dot(normal, (p0 + p1 + p2) / 3.0f - centre) <= 0.0f)
            return ::testing::AssertionFailure() << "triangle " << first / 3 << " faces the centre";
        ++faces;
    }
    if (faces == 0)
        return ::testing::AssertionFailure() << "no triangle has a front";
    return ::testing::AssertionSuccess();
}
