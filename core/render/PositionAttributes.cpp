/*
 * Maps a chunk's two interleaved streams to a program's attribute locations, three floats of
 * position first and then the skin.
 */
#include "render/PositionAttributes.h"

#include "render/DrawCalls.h"
#include "render/DrawChunk.h"

#include <QOpenGLFunctions>

PositionAttributes::PositionAttributes(QOpenGLFunctions* gl, int position, int joints, int weights)
    : m_pGL(gl), m_locations{position, joints, weights}
{
}

void PositionAttributes::Point(const sDrawChunk& chunk)
{
    const bool skinned = chunk.HasSkinStream();
    Set(0, 3, 24, 0, true);
    // A skin vertex takes 32 bytes: joints in the first 16, weights in the next 16.
    Set(1, 4, 32, chunk.skinOffset, skinned);
    Set(2, 4, 32, chunk.skinOffset + 16, skinned);
}

void PositionAttributes::Disable()
{
    for (int location : m_locations) {
        // Cast to GLuint, -1 would become a huge, invalid index.
        if (location >= 0)
            m_pGL->glDisableVertexAttribArray(static_cast<GLuint>(location));
    }
}

void PositionAttributes::Set(int which, int size, int stride, uint64_t offset, bool present)
{
    PointVertexAttribute(m_pGL, m_locations[which], size, stride, offset, present);
}
