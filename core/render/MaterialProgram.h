#pragma once

#include <qopengl.h>

class MaterialLayerImpl;
class RenderContext;
struct sDrawChunk;
struct sRenderState;

// One compiled variant of the material shader. Its attributes are aP, aN, aT, aB, aTC0, aTC1, aTC3, aJI and
// aJW; one the variant does not use is skipped.
class MaterialProgram
{
public:
    // Over an already linked program, which it owns from now on; looks up the attribute locations.
    MaterialProgram(RenderContext* context, GLuint program);
    // Queues the program for deletion with the render context.
    ~MaterialProgram();
    MaterialProgram(const MaterialProgram&) = delete;
    MaterialProgram& operator=(const MaterialProgram&) = delete;

    GLuint GetProgram() const;
    // False, doing nothing else, without a context or when the name is no longer a program; else makes it
    // current.
    bool Begin(const sRenderState& state, const MaterialLayerImpl* layer);
    // Points the attributes into the chunk's bound vertex buffer (see sDrawChunk for the layout). The arrays
    // of UV and skin attributes whose stream the chunk lacks stay disabled.
    void SetGeometryAttributes(const sDrawChunk& chunk);
    // Disables the attributes, then releases the program.
    void End();

    enum eAttribute
    {
        AttributePosition,
        AttributeNormal,
        AttributeTangent,
        AttributeBitangent,
        AttributeTexCoord0,
        AttributeTexCoord1,
        AttributeTexCoord3,
        AttributeJoints,
        AttributeWeights,
        AttributeCount
    };

private:
    RenderContext* m_pContext;
    GLuint m_program;
    GLint m_attributes[AttributeCount];
};
