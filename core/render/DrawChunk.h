#pragma once

#include "geometry/GeometryData.h"

#include <qopengl.h>

#include <cstdint>
#include <vector>

class QOpenGLFunctions;

// A welded piece of a geometry small enough for 16-bit indices (at most 65536 vertices), with its GL buffers.
// The renderer draws chunks and the exporters write them out as mesh primitives.
//
// Vertex buffer layout for N vertices: position and normal interleaved (24 N), tangents at 24 N, bitangents at
// 36 N, then each present stream after the previous one: UV set 0 (at 48 N when present), UV set 1, UV set 3,
// and the skin (joints as four floats, then the four weights; 32 N at skinOffset). UV set 2 is never uploaded.
struct sDrawChunk : sGeometryData
{
    static constexpr size_t MaxVertices = 65536;

    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLuint edgeBuffer = 0; // the wireframe's line indices, made by the first wireframe draw
    uint64_t skinOffset = 0;

    // Whether UV set `set` is uploaded: sets 0, 1 and 3 when they hold one entry per vertex.
    bool HasUvStream(int set) const;
    // Byte offset of the UV stream of set 0, 1 or 3 (where it would start when absent).
    uint64_t GetUvStreamOffset(int set) const;
    // Whether the skin is uploaded: one record per vertex.
    bool HasSkinStream() const;
    // Byte offset of the skin stream, after the present UV streams (where it would start when absent).
    uint64_t GetSkinStreamOffset() const;
    // Byte size of the whole vertex buffer.
    uint64_t GetVertexBufferSize() const;

    // Creates the buffer names it lacks and fills the vertex and index buffers; the tangent ranges stay
    // unwritten until UpdateTangentFrames. Needs the GL context current.
    void Upload(QOpenGLFunctions* gl);
    // Per-vertex tangent frames from UV set `uvSet` (falling back to set 0, then to a fixed frame).
    void ComputeTangentFrames(std::vector<glm::vec3>& tangents, std::vector<glm::vec3>& bitangents, int uvSet) const;
    // Computes the frames and, with GL, writes them into the vertex buffer.
    void UpdateTangentFrames(QOpenGLFunctions* gl, int uvSet);

    // GL thread. Binds the vertex and index buffers for DrawTriangles; false, binding nothing, when either name
    // no longer names a buffer.
    bool BindTriangles(QOpenGLFunctions* gl) const;
    void DrawTriangles(QOpenGLFunctions* gl) const;
    // GL thread. Makes the edge buffer (each triangle's three edges) when there is none, then binds the vertex and
    // edge buffers for DrawEdges; false, binding nothing more, when either name no longer names a buffer.
    bool BindEdges(QOpenGLFunctions* gl);
    void DrawEdges(QOpenGLFunctions* gl) const;
};

// GL thread: unbinds the vertex and index buffers after drawing chunks.
void UnbindDrawChunkBuffers(QOpenGLFunctions* gl);

// Cuts welded data (every non-empty UV set and skin list holding one entry per vertex, every index in range)
// into chunks of at most maxVertices vertices, which must be 3 or more. Data that fits (empty data too) gives
// one chunk holding all of it. Otherwise triangles are taken in order, each into the current chunk while its
// new corners fit; when one does not, every later triangle whose corners all lie in the full chunk joins it,
// in order, and the triangle starts a new chunk. Every chunk carries the bind matrix and the skeleton, and a
// split leaves no chunk without vertices.
std::vector<sDrawChunk> SplitIntoDrawChunks(sGeometryData welded, size_t maxVertices);
