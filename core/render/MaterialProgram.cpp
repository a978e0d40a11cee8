/*
 * Drives one compiled variant of the material shader. Build compiles it for a feature mask and the
 * constructor looks up the locations of the names in the two tables; -1 marks a name the variant
 * lacks, and the steps for it are skipped. A draw runs Begin or BeginSimple, then the matching
 * attribute setter, the draw call and End. Use sets m_gl and End clears it, so it marks the time
 * in between. Texture units are handed out from 0 upwards, and End unbinds them.
 */
#include "render/MaterialProgram.h"

#include "render/CompileShaderProgram.h"
#include "render/DrawCalls.h"
#include "render/DrawChunk.h"
#include "render/GlDeletionQueue.h"
#include "render/JointMatrices.h"
#include "render/RenderContext.h"
#include "render/RenderState.h"

#include "Loggers.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <glm/gtc/type_ptr.hpp>

#include <cstdint>

namespace {

// In eAttribute order.
const char* const AttributeNames[MaterialProgram::AttributeCount] = {"aP",   "aN",   "aT",  "aB", "aTC0",
                                                                     "aTC1", "aTC3", "aJI", "aJW"};

// In eUniform order.
const char* const UniformNames[MaterialProgram::UniformCount] = {
    "uMVPM", "uMM",  "uNM",  "uCP",   "uFN",  "uISS", "uEnC",  "uEnT",  "uDEnT", "uNoT",  "uMT",  "uMTM", "uEC",
    "uET",   "uETM", "uDC",  "uDT",   "uDTM", "uRC",  "uRT",   "uRTM",  "uTC",   "uTT",   "uTTM", "uRoL", "uRoT",
    "uRoTM", "uBL",  "uNmT", "uNmTM", "uAL",  "uAA",  "uAT",   "uATM",  "uAAT",  "uAATM", "uRfT", "uThT", "uThTM",
    "uClP",  "uFRT", "uFRM", "uFST",  "uFSM", "uEta", "uRfrT", "uRfrM", "uLMT",  "uGBT",  "uSM"};

// M's row as a 3-vector over its first three columns.
glm::vec3 RowOf(const glm::mat4& m, int row)
{
    // glm indexes the column first, so a row has to be gathered across the columns.
    return glm::vec3(m[0][row], m[1][row], m[2][row]);
}

// Three rows that take a world direction to [0, 1] screen coordinates: with M = projection x the view's rotation
// (translation column zeroed, last element kept), rows ½(M0 + M3), ½(M1 + M3) and M3 over M's first three
// columns; each fourth component is the translation entry of M's row (r = 0, 1, 2), which the shader ignores.
void ScreenMappingRows(const sRenderState& state, glm::vec4 rows[3])
{
    glm::mat4 rotation = state.viewMatrix;
    // Without the camera's translation the result depends on the direction alone.
    rotation[3] = glm::vec4(0.0f, 0.0f, 0.0f, rotation[3][3]);
    const glm::mat4 m = state.projectionMatrix * rotation;
    // For a direction with clip coordinates x and w, row 0 gives (x + w) / 2 and row 2 gives w.
    // Their quotient is 0 at x = -w, 0.5 at x = 0 and 1 at x = w.
    rows[0] = glm::vec4(0.5f * (RowOf(m, 0) + RowOf(m, 3)), m[3][0]);
    rows[1] = glm::vec4(0.5f * (RowOf(m, 1) + RowOf(m, 3)), m[3][1]);
    rows[2] = glm::vec4(RowOf(m, 3), m[3][2]);
}

// (-1/w, -1/h, (camera x - min x)/w, (camera y - min y)/h) over the ground-shadow area; zero for an area
// without extent (inverted, flat or NaN), which reads the shadow's corner texel instead of dividing by 0.
glm::vec4 GroundShadowMapping(const sRenderState& state)
{
    const float* area = state.groundShadowArea; // min x, y, z, max x, y, z
    const float width = area[3] - area[0];
    const float height = area[4] - area[1];
    // Written as a negated condition because comparisons with NaN are false and so end up here
    // too. The z range may be flat, since nothing is divided by it.
    if (!(width > 0.0f && height > 0.0f && area[2] <= area[5]))
        return glm::vec4(0.0f);
    // Applied to the vector from a point to the camera, the first pair scales and the second
    // shifts it to the point's place in the area. With x from -2 to 6, the camera at 0 and a point
    // at 4, that is -4 x -1/8 + 2/8 = 0.75, the same as (4 + 2) / 8.
    return glm::vec4(-1.0f / width, -1.0f / height, (state.cameraPosition.x - area[0]) / width,
                     (state.cameraPosition.y - area[1]) / height);
}

// A size of 0, a negative one and NaN give 0 instead of an infinite or meaningless factor; 800
// gives 0.00125.
float InverseOrZero(float value)
{
    return value > 0.0f ? 1.0f / value : 0.0f;
}

} // namespace

// Without a context or a program every location becomes -1. The queue and the warning record are
// held weakly, so a variant does not keep them alive after the render context.
MaterialProgram::MaterialProgram(RenderContext* context, GLuint program) : m_program(program)
{
    if (context) {
        m_deletionQueue = context->GetDeletionQueue();
        m_jointMatrixWarnings = context->GetJointMatrixWarnings();
    }
    QOpenGLExtraFunctions* gl = context && program ? context->GetFunctions() : nullptr;
    // A name the variant does not use is -1 without an error; only a GL error is worth a line.
    for (int uniform = 0; uniform < UniformCount; ++uniform) {
        // The name tables are indexed by the enum values: a new entry must go to the same position
        // in both, or values reach the wrong uniform.
        m_uniforms[uniform] = gl ? gl->glGetUniformLocation(program, UniformNames[uniform]) : -1;
        if (gl && gl->glGetError() != GL_NO_ERROR)
            LogError() << QStringLiteral("Could not get uniform location for %1").arg(UniformNames[uniform]);
    }
    for (int attribute = 0; attribute < AttributeCount; ++attribute) {
        m_attributes[attribute] = gl ? gl->glGetAttribLocation(program, AttributeNames[attribute]) : -1;
        if (gl && gl->glGetError() != GL_NO_ERROR)
            LogError() << QStringLiteral("Could not get attribute location for %1").arg(AttributeNames[attribute]);
    }
}

// Returns an object even when compilation fails. Its program is then 0, Use refuses it and Begin
// returns false, so the caller can keep the variant and has to check that result before drawing.
std::unique_ptr<MaterialProgram> MaterialProgram::Build(RenderContext* context, uint64_t mask)
{
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    const QOpenGLContext* current = QOpenGLContext::currentContext();
    // Without a current context the defines are made for desktop GL.
    const QString defines = MakeMaterialDefines(mask, current && current->isOpenGLES());
    GLuint program = CompileShaderProgram(gl, QStringLiteral("material"), defines);
    if (program && !gl->glIsProgram(program))
        program = 0;
    const QString names = GetProgramFeatureNames(mask);
    if (program)
        LogInformation() << QStringLiteral("Compile shader program[%1] %2 successfully done").arg(program).arg(names);
    else
        LogError() << QStringLiteral("Failed to compile shader program %1").arg(names);
    std::unique_ptr<MaterialProgram> variant(new MaterialProgram(context, program));
    variant->m_mask = mask;
    return variant;
}

// Queues the program instead of deleting it, so a variant may be destroyed on another thread; the
// GL call follows in DeletePending.
MaterialProgram::~MaterialProgram()
{
    // Once the queue is gone its GL context is too, and the name with it.
    if (const std::shared_ptr<GlDeletionQueue> queue = m_deletionQueue.lock())
        queue->DeleteProgramLater(m_program);
}

GLuint MaterialProgram::GetProgram() const
{
    return m_program;
}

// Takes the functions of the context that is current now, not those used at construction. A
// program of 0, or one that no longer exists there, returns false and leaves m_gl and the current
// program as they were.
bool MaterialProgram::Use()
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    QOpenGLExtraFunctions* gl = current ? current->extraFunctions() : nullptr;
    if (!gl || !gl->glIsProgram(m_program))
        return false;
    m_gl = gl;
    m_gl->glUseProgram(m_program);
    // The previous use must have been closed with End: resetting the count forgets which units
    // still hold textures.
    m_iTextureUnitCount = 0;
    return true;
}

// Use comes first because glUniform calls go to the current program. After false nothing has been
// bound or set.
bool MaterialProgram::Begin(const sRenderState& state, const sLayerProgramInputs& inputs)
{
    if (!Use())
        return false;
    BindTextures(state, inputs);
    SetLayerUniforms(state, inputs);
    return true;
}

// Sets three inputs only. Uniform values are stored in the program, so the others keep what an
// earlier use of this variant gave them.
bool MaterialProgram::BeginSimple(const glm::mat4& modelViewProjection, const sMaterialTexture& texture,
                                  const glm::vec4& color)
{
    if (!Use())
        return false;
    BindMaterialTexture(UniformDiffuseTexture, texture);
    if (m_uniforms[UniformModelViewProjection] >= 0)
        m_gl->glUniformMatrix4fv(m_uniforms[UniformModelViewProjection], 1, GL_FALSE,
                                 glm::value_ptr(modelViewProjection));
    if (m_uniforms[UniformDiffuseColor] >= 0)
        m_gl->glUniform4fv(m_uniforms[UniformDiffuseColor], 1, glm::value_ptr(color));
    return true;
}

bool MaterialProgram::BindTextureUnit(GLenum target, eUniform sampler, GLuint id)
{
    const GLint location = m_uniforms[sampler];
    // No unit is spent on a sampler the variant lacks or on a missing texture, nor once the units
    // run out. The sampler then keeps its earlier unit number.
    if (!m_gl || location < 0 || id == 0 || m_iTextureUnitCount >= MaxTextureUnits)
        return false;
    // glBindTexture acts on the active unit, so the unit has to be taken before the binding.
    TakeUnit(target, location);
    m_gl->glBindTexture(target, id);
    return true;
}

// Callers have checked the unit limit, which also bounds m_unitTargets. The target is recorded
// because End has to unbind the same one. The third texture of a draw gets unit 2.
void MaterialProgram::TakeUnit(GLenum target, GLint sampler)
{
    const int unit = m_iTextureUnitCount++;
    m_gl->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    m_unitTargets[unit] = target;
    m_gl->glUniform1i(sampler, unit);
}

void MaterialProgram::BindTextures(const sRenderState& state, const sLayerProgramInputs& inputs)
{
    // The order of the bindings is the order of priority: if the units run out, the textures at
    // the end of this method are the ones left out. Unit numbers depend on the variant; one that
    // uses just the diffuse and noise textures gives them 0 and 1.
    BindTextureUnit(GL_TEXTURE_CUBE_MAP, UniformIrradianceTexture, inputs.irradianceCubeMap);
    BindTextureUnit(GL_TEXTURE_CUBE_MAP, UniformEnvironmentTexture, inputs.environmentCubeMap);
    // In sLayerProgramInputs::eLayerTexture order.
    static const eUniform LayerSamplers[sLayerProgramInputs::LayerTextureCount] = {
        UniformMaskTexture,       UniformEmissiveTexture,     UniformDiffuseTexture,
        UniformReflectionTexture, UniformTransmissionTexture, UniformRoughnessTexture,
        UniformBumpTexture,       UniformAnisotropyTexture,   UniformAnisotropyAngleTexture};
    for (int texture = 0; texture < sLayerProgramInputs::LayerTextureCount; ++texture)
        BindMaterialTexture(LayerSamplers[texture], inputs.textures[texture]);
    // The thickness goes with the reflectance texture: never without it.
    if (BindTextureUnit(GL_TEXTURE_2D, UniformReflectanceTexture, inputs.reflectanceTexture))
        BindMaterialTexture(UniformThicknessTexture, inputs.thickness);
    BindTextureUnit(GL_TEXTURE_2D, UniformNoiseTexture, state.noiseTexture);
    BindTextureUnit(GL_TEXTURE_2D, UniformFloorReflectionTexture, state.floorReflectionTexture);
    BindTextureUnit(GL_TEXTURE_2D, UniformGroundShadowTexture, state.groundShadowTexture);
    BindTextureUnit(GL_TEXTURE_2D, UniformLightmapTexture, state.lightmapTexture);
    BindTextureUnit(GL_TEXTURE_2D, UniformRefractionTexture, state.refractionCopyTexture);
}

// Does not test m_gl, so Use must have succeeded before. The small helpers below skip uniforms the
// variant lacks.
void MaterialProgram::SetLayerUniforms(const sRenderState& state, const sLayerProgramInputs& inputs)
{
    QOpenGLExtraFunctions* gl = m_gl;
    const GLint* at = m_uniforms;
    const auto has = [at](eUniform uniform) { return at[uniform] >= 0; };
    const auto matrix4 = [gl, at](eUniform uniform, const glm::mat4& value) {
        if (at[uniform] >= 0)
            gl->glUniformMatrix4fv(at[uniform], 1, GL_FALSE, glm::value_ptr(value));
    };
    const auto vector4 = [gl, at](eUniform uniform, const glm::vec4& value) {
        if (at[uniform] >= 0)
            gl->glUniform4fv(at[uniform], 1, glm::value_ptr(value));
    };
    const auto vector3 = [gl, at](eUniform uniform, const glm::vec3& value) {
        if (at[uniform] >= 0)
            gl->glUniform3fv(at[uniform], 1, glm::value_ptr(value));
    };
    const auto vector2 = [gl, at](eUniform uniform, const glm::vec2& value) {
        if (at[uniform] >= 0)
            gl->glUniform2fv(at[uniform], 1, glm::value_ptr(value));
    };
    const auto scalar = [gl, at](eUniform uniform, float value) {
        if (at[uniform] >= 0)
            gl->glUniform1f(at[uniform], value);
    };

    vector3(UniformCameraPosition, state.cameraPosition);
    scalar(UniformFrameIndex, float(state.frameIndex));
    matrix4(UniformModelMatrix, state.modelMatrix);
    matrix4(UniformModelViewProjection, state.modelViewProjection);
    // Untransposed: the shader multiplies the normal as a row vector, which applies the transpose.
    if (has(UniformNormalMatrix)) {
        // Normals need the inverse transpose to stay perpendicular under uneven scaling: a model
        // scaled by (2, 1, 1) gives the diagonal (0.5, 1, 1). It is computed inside the test to
        // spare variants without normals the inversion.
        const glm::mat3 normalMatrix = glm::inverse(glm::mat3(state.modelMatrix));
        gl->glUniformMatrix3fv(at[UniformNormalMatrix], 1, GL_FALSE, glm::value_ptr(normalMatrix));
    }
    if (has(UniformRefractionMapping) || has(UniformFloorReflectionMapping)) {
        glm::vec4 rows[3];
        ScreenMappingRows(state, rows);
        // Count 3 reads twelve floats from the contiguous rows. This upload must come before the
        // loop below, which changes the rows in place.
        if (has(UniformRefractionMapping))
            gl->glUniform4fv(at[UniformRefractionMapping], 3, glm::value_ptr(rows[0]));
        // The floor reflection sees directions mirrored in the plane z = 0.
        for (glm::vec4& row : rows)
            row.z = -row.z;
        // With z negated, the direction (0, 0, 1) gives the coordinates that the refraction rows
        // gave for (0, 0, -1).
        if (has(UniformFloorReflectionMapping))
            gl->glUniform4fv(at[UniformFloorReflectionMapping], 3, glm::value_ptr(rows[0]));
    }
    vector4(UniformGroundShadowMapping, GroundShadowMapping(state));
    vector3(UniformEnvironmentColor, inputs.environmentColor);
    vector3(UniformEmissiveColor, inputs.emissiveColor);
    vector4(UniformReflectionColor, inputs.reflectionColor);
    vector4(UniformDiffuseColor, inputs.diffuseColor);
    vector4(UniformTransmissionColor, inputs.transmissionColor);
    scalar(UniformRoughness, inputs.roughness);
    scalar(UniformAnisotropy, inputs.anisotropy);
    scalar(UniformAnisotropyAngle, inputs.anisotropyAngleRadians);
    scalar(UniformBumpAmount, inputs.bumpAmount);
    vector4(UniformClipPlane, state.clipPlane);
    vector2(UniformRefractionRatio, inputs.refraction);
    // Without a refraction copy the size may be 0, which sends 0 rather than infinity.
    vector2(UniformInverseScreenSize,
            glm::vec2(InverseOrZero(state.refractionCopySize.x), InverseOrZero(state.refractionCopySize.y)));
    matrix4(UniformBindTransform, state.bindMatrix);
    // Without a skeleton the joint matrices stay as last uploaded to this program.
    if (state.skeleton)
        UploadJointMatrices(gl, at[UniformJointMatrices], state.skeleton, m_jointMatrixWarnings);
}

bool MaterialProgram::BindMaterialTexture(eUniform sampler, const sMaterialTexture& texture)
{
    const GLint location = m_uniforms[sampler];
    if (!m_gl || location < 0 || texture.sampling.texture == 0 || m_iTextureUnitCount >= MaxTextureUnits)
        return false;
    QOpenGLExtraFunctions* gl = m_gl;
    // Relies on the enum's order: the transform of a material texture directly follows its
    // sampler, as uDTM follows uDT. Inserting a uniform between the two would send the transform
    // to the wrong place.
    const int transformUniform = sampler + 1;
    if (transformUniform < UniformCount && m_uniforms[transformUniform] >= 0) {
        const float* m = texture.transform;
        // The shader takes dot(uv, row.xy) + row.z; the second row flips v, since pictures are uploaded first row
        // first and so lie upside down in GL's texture space.
        const float rows[6] = {m[0], m[1], m[2], -m[3], -m[4], 1.0f - m[5]};
        gl->glUniform3fv(m_uniforms[transformUniform], 2, rows);
    }
    // Texture bindings and parameters go to the active unit, so the unit is taken before the
    // sampling is applied.
    TakeUnit(GL_TEXTURE_2D, location);
    ApplyTextureSampling(gl, texture.sampling);
    return true;
}

// Call between Begin and End with the chunk's vertex buffer bound to GL_ARRAY_BUFFER, since the
// offsets count from its start. The buffer holds one stream after another, not one record per
// vertex, so most offsets depend on the vertex count.
void MaterialProgram::SetGeometryAttributes(const sDrawChunk& chunk)
{
    QOpenGLExtraFunctions* gl = m_gl;
    if (!gl)
        return;
    const uint64_t count = chunk.vertices.size();
    // A stream the chunk lacks is not read: its attribute keeps a constant value instead of reading whatever
    // lies at its offset, possibly past the end of the buffer.
    const auto point = [gl, this](eAttribute attribute, int size, int stride, uint64_t offset, bool present) {
        PointVertexAttribute(gl, m_attributes[attribute], size, stride, offset, present);
    };
    const uint64_t skinOffset = chunk.GetSkinStreamOffset();
    const bool skinned = chunk.HasSkinStream();
    // Position and normal share 24-byte records; tangents and bitangents follow as 12-byte
    // streams. For 100 vertices the tangents start at byte 2400, the bitangents at 3600, and they
    // end at 4800.
    point(AttributePosition, 3, 24, 0, true);
    point(AttributeNormal, 3, 24, 12, true);
    point(AttributeTangent, 3, 12, 24 * count, true);
    point(AttributeBitangent, 3, 12, 36 * count, true);
    point(AttributeTexCoord0, 2, 8, chunk.GetUvStreamOffset(0), chunk.HasUvStream(0));
    point(AttributeTexCoord1, 2, 8, chunk.GetUvStreamOffset(1), chunk.HasUvStream(1));
    // UV channel 2 has no attribute in this program, so the channels go from 1 to 3.
    point(AttributeTexCoord3, 2, 8, chunk.GetUvStreamOffset(3), chunk.HasUvStream(3));
    // A skin record is 32 bytes: four joint indices, then four weights from byte 16.
    point(AttributeJoints, 4, 32, skinOffset, skinned);
    point(AttributeWeights, 4, 32, skinOffset + 16, skinned);
}

// For interleaved vertices that start with a position and a texture coordinate. These take 20
// bytes, so the stride must be at least that; whatever follows them is skipped. The vertex buffer
// must be bound to GL_ARRAY_BUFFER.
void MaterialProgram::SetSimpleAttributes(int stride)
{
    QOpenGLExtraFunctions* gl = m_gl;
    if (!gl)
        return;
    const auto point = [gl, stride, this](eAttribute attribute, int size, uint64_t offset) {
        PointVertexAttribute(gl, m_attributes[attribute], size, stride, offset, true);
    };
    point(AttributePosition, 3, 0);
    point(AttributeTexCoord0, 2, 12);
}

// Does nothing when no use is open, so it may also be called after a failed Begin or twice in a
// row.
void MaterialProgram::End()
{
    QOpenGLExtraFunctions* gl = m_gl;
    if (!gl)
        return;
    // From here on the binding and attribute methods refuse to work until the next successful Use.
    m_gl = nullptr;
    for (GLint location : m_attributes) {
        // Enabled arrays are not part of the program: left on, they would still be read by a later
        // draw whose program uses the same locations. A location of -1 would turn into a huge
        // index and a GL error.
        if (location >= 0)
            gl->glDisableVertexAttribArray(static_cast<GLuint>(location));
    }
    gl->glUseProgram(0);
    // Counting down ends at unit 0, which stays active for code that binds textures without
    // choosing a unit. If no unit was taken, the active one is left unchanged.
    while (m_iTextureUnitCount > 0) {
        const int unit = --m_iTextureUnitCount;
        gl->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        gl->glBindTexture(m_unitTargets[unit], 0);
    }
}
