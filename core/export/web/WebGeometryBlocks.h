#pragma once

#include "SceneTypes.h"

#include <QByteArray>
#include <QVariantList>

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>

// The payloads of the web export's geometry blocks, as free functions over a draw chunk's buffers. Every payload
// is little-endian and uncompressed; the data blob compresses each block on its own.

// A unit normal as two 16-bit angles: theta = atan2(y, x) and phi = atan2(z, |xy|), each a fraction of a full
// turn in 65536 steps. The player rebuilds (cos theta cos phi, sin theta cos phi, sin phi).
struct sWebNormalAngles
{
    uint16_t theta = 0;
    uint16_t phi = 0;
};

// A normal holding a non-finite value gives (0, 0), which decodes to (1, 0, 0).
sWebNormalAngles EncodeWebNormal(const glm::vec3& normal);

// vertexCount x (x, y, z) as 32-bit floats: 12 bytes a vertex, bit for bit.
QByteArray PackWebPositions(const sVertex* vertices, size_t vertexCount);
// vertexCount x (theta, phi) as unsigned 16-bit values: 4 bytes a vertex.
QByteArray PackWebNormals(const sVertex* vertices, size_t vertexCount);

// Whether a UV set is written quantised: more than 8 coordinates, every value finite, and both extents below 16
// units, so 16 bits between the bounds lose less than the extent / 65535 a coordinate.
bool IsWebUvSetQuantised(const glm::vec2* coordinates, size_t coordinateCount);
// Quantised: a 16-byte header (min u, min v, max u, max v as floats), then coordinateCount x (qu, qv) as unsigned
// 16-bit values, where q = (value - min) x 65535 / extent truncated (0 on an axis of no extent). Otherwise
// coordinateCount x (u, v) as floats.
QByteArray PackWebUvSet(const glm::vec2* coordinates, size_t coordinateCount, bool quantised);

// indexCount x the low 16 bits of each index. Draw chunks keep their indices below 65536.
QByteArray PackWebIndices(const uint32_t* indices, size_t indexCount);

// Whether every joint index of the records fits the one byte a joint-index block gives it (0 to 255).
bool WebSkinFitsJointBytes(const sVertexSkinning* records, size_t recordCount);
// recordCount x 4 bytes: the low byte of each of the four joint indices.
QByteArray PackWebJointIndices(const sVertexSkinning* records, size_t recordCount);
// recordCount x 4 weights as 32-bit floats.
QByteArray PackWebJointWeights(const sVertexSkinning* records, size_t recordCount);

// The 16 values of a matrix in stored (column-major) order, as the description's number arrays hold them.
QVariantList WebMatrixValues(const glm::mat4& matrix);
// min x, y, z, max x, y, z.
QVariantList WebBoxValues(const sBoundingBox& box);
