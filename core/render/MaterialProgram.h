#pragma once

#include "render/MaterialProgramMask.h"
#include "render/TextureGl.h"

#include <qopengl.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>

class GlDeletionQueue;
class JointMatrixWarnings;
class QOpenGLExtraFunctions;
class RenderContext;
struct sDrawChunk;
struct sRenderState;

// What a program binds for one texture slot. The render folder knows no texture class, so the owner of the texture
// fills this; a slot that cannot be drawn (disabled, no picture, not uploaded yet) has sampling.texture 0.
struct sMaterialTexture
{
    sTextureSampling sampling;
    // The texture-coordinate matrix: (u, v) maps to (m00 u + m01 v + m02, m10 u + m11 v + m12), rows in order.
    float transform[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
};

// What one material layer hands a program for a draw, filled by the layer so that the render folder reads no
// layer. Values are as the uniforms take them.
struct sLayerProgramInputs
{
    // The layer's textures in binding order.
    enum eLayerTexture
    {
        TextureMask,
        TextureEmissive,
        TextureDiffuse,
        TextureReflection,
        TextureTransmission,
        TextureRoughness,
        TextureBump,
        TextureAnisotropy,
        TextureAnisotropyAngle,
        LayerTextureCount
    };

    // The scene's environment: both cube maps 0 while it holds no picture.
    GLuint irradianceCubeMap = 0;
    GLuint environmentCubeMap = 0;
    glm::vec3 environmentColor{0.0f}; // uEnC: colour x intensity
    sMaterialTexture textures[LayerTextureCount];
    GLuint reflectanceTexture = 0;
    sMaterialTexture thickness;          // bound only after the reflectance texture
    glm::vec3 emissiveColor{0.0f};       // uEC
    glm::vec4 diffuseColor{0.0f};        // uDC
    glm::vec4 reflectionColor{0.0f};     // uRC
    glm::vec4 transmissionColor{0.0f};   // uTC: colour and its luminance
    float roughness = 0.0f;              // uRoL
    float anisotropy = 0.0f;             // uAL
    float anisotropyAngleRadians = 0.0f; // uAA
    float bumpAmount = 0.0f;             // uBL
    glm::vec2 refraction{1.0f, 0.0f};    // uEta: 1 / n and the refraction level
};

// One compiled variant of the material shader. Its attributes are aP, aN, aT, aB, aTC0, aTC1, aTC3, aJI and
// aJW, its uniforms those of eUniform; a name the variant does not use is skipped. Outside the call that gives it
// a render context it keeps only weak handles of the context's deletion queue and joint warnings, so it may
// outlive the context; it takes the current context's GL functions at a begin and keeps them until End.
class MaterialProgram
{
public:
    // Over an already linked program, which it owns from now on; looks up the attribute and uniform locations.
    MaterialProgram(RenderContext* context, GLuint program);
    // Compiles the variant of the mask under the context (current, GL thread) and logs the outcome. A variant
    // that failed keeps program 0, and Begin refuses it.
    static std::unique_ptr<MaterialProgram> Build(RenderContext* context, uint64_t mask);
    // Queues the program for deletion while its render context lives; afterwards the name went with the context.
    ~MaterialProgram();
    MaterialProgram(const MaterialProgram&) = delete;
    MaterialProgram& operator=(const MaterialProgram&) = delete;

    // The uniforms in location order. A texture's transform always follows its sampler. Types: uMVPM, uMM, uGBT
    // mat4; uNM mat3; uFRM, uRfrM vec4[3]; uSM mat4[128]; transforms vec3[2]; uEC, uCP, uEnC vec3; uISS, uEta vec2;
    // uFN, uRoL, uBL, uAL, uAA float; the other colours, uClP and uFSM vec4.
    enum eUniform
    {
        UniformModelViewProjection,      // uMVPM
        UniformModelMatrix,              // uMM
        UniformNormalMatrix,             // uNM
        UniformCameraPosition,           // uCP
        UniformFrameIndex,               // uFN
        UniformInverseScreenSize,        // uISS
        UniformEnvironmentColor,         // uEnC
        UniformEnvironmentTexture,       // uEnT
        UniformIrradianceTexture,        // uDEnT
        UniformNoiseTexture,             // uNoT
        UniformMaskTexture,              // uMT
        UniformMaskTransform,            // uMTM
        UniformEmissiveColor,            // uEC
        UniformEmissiveTexture,          // uET
        UniformEmissiveTransform,        // uETM
        UniformDiffuseColor,             // uDC
        UniformDiffuseTexture,           // uDT
        UniformDiffuseTransform,         // uDTM
        UniformReflectionColor,          // uRC
        UniformReflectionTexture,        // uRT
        UniformReflectionTransform,      // uRTM
        UniformTransmissionColor,        // uTC
        UniformTransmissionTexture,      // uTT
        UniformTransmissionTransform,    // uTTM
        UniformRoughness,                // uRoL
        UniformRoughnessTexture,         // uRoT
        UniformRoughnessTransform,       // uRoTM
        UniformBumpAmount,               // uBL
        UniformBumpTexture,              // uNmT
        UniformBumpTransform,            // uNmTM
        UniformAnisotropy,               // uAL
        UniformAnisotropyAngle,          // uAA
        UniformAnisotropyTexture,        // uAT
        UniformAnisotropyTransform,      // uATM
        UniformAnisotropyAngleTexture,   // uAAT
        UniformAnisotropyAngleTransform, // uAATM
        UniformReflectanceTexture,       // uRfT
        UniformThicknessTexture,         // uThT
        UniformThicknessTransform,       // uThTM
        UniformClipPlane,                // uClP
        UniformFloorReflectionTexture,   // uFRT
        UniformFloorReflectionMapping,   // uFRM
        UniformGroundShadowTexture,      // uFST
        UniformGroundShadowMapping,      // uFSM
        UniformRefractionRatio,          // uEta
        UniformRefractionTexture,        // uRfrT
        UniformRefractionMapping,        // uRfrM
        UniformLightmapTexture,          // uLMT
        UniformBindTransform,            // uGBT
        UniformJointMatrices,            // uSM
        UniformCount
    };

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

    GLuint GetProgram() const;
    uint64_t GetMask() const { return m_mask; }
    // False, doing nothing else, without a current context or when the name is no longer a program; else makes it
    // current, binds the environment, layer and render-state textures to units in that order and sets every
    // uniform the variant has. Allocates nothing.
    bool Begin(const sRenderState& state, const sLayerProgramInputs& inputs);
    // As Begin, for the simple variants: false without a context or program; else makes it current, binds the
    // texture as the diffuse map (BindMaterialTexture), sets uMVPM and uDC and returns true.
    bool BeginSimple(const glm::mat4& modelViewProjection, const sMaterialTexture& texture, const glm::vec4& color);
    // Binds the texture to the next free unit for the sampler uniform and sets the transform uniform after it (two
    // vec3 rows; the second gives 1 - v' so that a picture's first row lies at v = 1). Nothing, returning false,
    // when the variant lacks the sampler, the texture is 0 or every unit is taken. Between a begin and End.
    bool BindMaterialTexture(eUniform sampler, const sMaterialTexture& texture);
    // Points the attributes into the chunk's bound vertex buffer (see sDrawChunk for the layout). The arrays
    // of UV and skin attributes whose stream the chunk lacks stay disabled. Between a begin and End.
    void SetGeometryAttributes(const sDrawChunk& chunk);
    // aP (three floats at byte 0) and aTC0 (two floats at byte 12) from the bound vertex buffer, interleaved with
    // the given stride in bytes. Between a begin and End.
    void SetSimpleAttributes(int stride);
    // Disables the attributes, releases the program, then unbinds the bound texture units, last first, leaving
    // unit 0 active. Nothing without a begin.
    void End();

    // The most units one variant binds at once.
    static constexpr int MaxTextureUnits = 17;

private:
    // Binds id to target at the next unit for the sampler; nothing, returning false, when the variant lacks the
    // sampler, id is 0 or every unit is taken.
    bool BindTextureUnit(GLenum target, eUniform sampler, GLuint id);
    // Makes the next unit active for a texture of target and points the sampler location at it; the caller
    // binds. The caller checked that a unit is free.
    void TakeUnit(GLenum target, GLint sampler);
    void BindTextures(const sRenderState& state, const sLayerProgramInputs& inputs);
    void SetLayerUniforms(const sRenderState& state, const sLayerProgramInputs& inputs);
    // Takes the current context's functions for the calls up to End; false without a context or program.
    bool Use();

    std::weak_ptr<GlDeletionQueue> m_deletionQueue;
    std::weak_ptr<JointMatrixWarnings> m_jointMatrixWarnings;
    QOpenGLExtraFunctions* m_gl = nullptr; // from a begin to End
    GLuint m_program;
    uint64_t m_mask = 0;
    GLint m_attributes[AttributeCount];
    GLint m_uniforms[UniformCount];
    int m_iTextureUnitCount = 0;
    GLenum m_unitTargets[MaxTextureUnits] = {};
};
