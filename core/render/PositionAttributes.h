#pragma once

#include <cstdint>

class QOpenGLFunctions;
struct sDrawChunk;

// The vertex attributes the renderer's own programs read from a chunk: positions and, from chunks with skin,
// joints and weights, at the programs' locations (-1 where a program has none). GL thread, buffers bound.
class PositionAttributes
{
public:
    PositionAttributes(QOpenGLFunctions* gl, int position, int joints, int weights);

    // Points the locations into the bound vertex buffer; a chunk without skin disables joints and weights.
    void Point(const sDrawChunk& chunk);
    void Disable();

private:
    void Set(int which, int size, int stride, uint64_t offset, bool present);

    QOpenGLFunctions* m_pGL;
    int m_locations[3];
};
