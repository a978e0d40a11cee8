/*
 * Sums each triangle's tangent and bitangent at its corners, then takes the part along the vertex
 * normal out of every sum and normalises what is left. The output arrays double as the
 * accumulators, so they are cleared first and hold meaningful directions only after the last loop.
 */
#include "geometry/TangentFrames.h"

#include "geometry/SafeNormalize.h"

#include <cassert>
#include <initializer_list>

void ComputeTangentFrames(const sVertex* vertices, size_t vertexCount, const uint32_t* indices, size_t indexCount,
                          const glm::vec2* uvs, glm::vec3* tangents, glm::vec3* bitangents)
{
    assert((vertices && tangents && bitangents) || vertexCount == 0);
    assert(indices || indexCount == 0);
    for (size_t vertex = 0; vertex < vertexCount; ++vertex) {
        tangents[vertex] = glm::vec3(0.0f);
        bitangents[vertex] = glm::vec3(0.0f);
    }

    for (size_t first = 0; first + 2 < indexCount; first += 3) {
        const uint32_t i0 = indices[first], i1 = indices[first + 1], i2 = indices[first + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        float du1 = 1.0f, dv1 = 0.0f, du2 = 0.0f, dv2 = 1.0f;
        if (uvs) {
            const glm::vec2 d1 = uvs[i1] - uvs[i0];
            const glm::vec2 d2 = uvs[i2] - uvs[i0];
            du1 = d1.x, dv1 = d1.y, du2 = d2.x, dv2 = d2.y;
        }
        // Twice the signed area in texture space. Edges (1, 0) and (0, 2) give r = 2, hence t = 2
        // * e1 / 2 = e1 and b = e2 / 2.
        float r = du1 * dv2 - du2 * dv1;
        // A zero r cannot be divided by; the substitute edges make t = e1 and b = e2.
        if (r == 0.0f) {
            du1 = 1.0f, dv1 = 0.0f, du2 = 0.0f, dv2 = 1.0f;
            r = 1.0f;
        }
        const glm::vec3 e1 = vertices[i1].position - vertices[i0].position;
        const glm::vec3 e2 = vertices[i2].position - vertices[i0].position;
        const glm::vec3 t = (dv2 * e1 - dv1 * e2) / r;
        const glm::vec3 b = (du1 * e2 - du2 * e1) / r;
        for (uint32_t corner : {i0, i1, i2}) {
            tangents[corner] += t;
            bitangents[corner] += b;
        }
    }

    for (size_t vertex = 0; vertex < vertexCount; ++vertex) {
        const glm::vec3 n = SafeNormalize(vertices[vertex].normal);
        const glm::vec3 t = tangents[vertex];
        const glm::vec3 b = bitangents[vertex];
        // Both are projected against n separately, so they need not end up perpendicular to each
        // other.
        tangents[vertex] = SafeNormalize(t - n * glm::dot(n, t));
        bitangents[vertex] = SafeNormalize(b - n * glm::dot(n, b));
    }
}
