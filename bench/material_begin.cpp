// BeginLayerProgram (the layer filling its program inputs included) and MaterialProgram::End of one layer whose
// nine textures, reflectance table and thickness map are all uploaded, in a scene whose environment has both cube
// maps, on the context's cached variant of the layer's mask, with real noise, floor, shadow, lightmap and
// refraction textures in the render state. The baseline replays the GL calls of the same begin and end from a list
// recorded once, with nothing else around them. The figure is the time one drawn layer spends outside the driver.
//
// The list is read back from GL after one real Begin, not written from the program's code: the program in use; per
// bound unit, in unit order, the active unit, its sampler uniform's glUniform1i, the bind, and for a picture texture
// (a sampler with a transform uniform "<sampler>M", which Begin applies sampling to at every bind) its two wraps and
// two filters; every other active uniform with its values and array length, through the call of its type; then
// End's calls: each active attribute disabled, glUseProgram(0), and each unit unbound, last first. So the list is
// Begin's call set by construction, whichever units and uniforms the variant has.
//
// Both sides take a few microseconds, so a busy machine moves the ratio more than the code does: for a steady
// figure run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
//
// Needs a display (Xvfb in the test run): without an OpenGL context the program says so and exits 0.

#include "BenchApplication.h"
#include "RampPicture.h"
#include "RatioReporter.h"
#include "TestDocument.h"

#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialRenderState.h"
#include "materials/textures/TextureImpl.h"
#include "render/MaterialProgram.h"
#include "render/MaterialProgramCache.h"
#include "render/RenderContext.h"
#include "render/RenderState.h"
#include "render/TextureGl.h"
#include "scene/Scene.h"

#include "RecordingOwner.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IImageManager.h"
#include "IScalarParameter.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int PictureSide = 64;

// One call of the replayed list; values index the list's floats.
struct sCall
{
    enum eKind
    {
        UseProgram,
        ActiveTexture,
        BindTexture,
        TexParameter,
        Uniform1i,
        Uniform1f,
        Uniform2fv,
        Uniform3fv,
        Uniform4fv,
        UniformMatrix3fv,
        UniformMatrix4fv,
        DisableAttribute,
    };
    eKind kind;
    GLenum target = 0;  // texture target, parameter name, unit or program
    GLint location = 0; // uniform or attribute location, parameter value, bound name
    GLsizei count = 1;
    size_t values = 0;
};

struct sCallList
{
    std::vector<sCall> calls;
    std::vector<float> values;
    int units = 0;
};

void Replay(QOpenGLExtraFunctions* gl, const sCallList& list)
{
    const float* values = list.values.data();
    for (const sCall& call : list.calls) {
        switch (call.kind) {
        case sCall::UseProgram:
            gl->glUseProgram(call.target);
            break;
        case sCall::ActiveTexture:
            gl->glActiveTexture(call.target);
            break;
        case sCall::BindTexture:
            gl->glBindTexture(call.target, GLuint(call.location));
            break;
        case sCall::TexParameter:
            gl->glTexParameteri(GL_TEXTURE_2D, call.target, call.location);
            break;
        case sCall::Uniform1i:
            gl->glUniform1i(call.location, call.count);
            break;
        case sCall::Uniform1f:
            gl->glUniform1f(call.location, values[call.values]);
            break;
        case sCall::Uniform2fv:
            gl->glUniform2fv(call.location, call.count, values + call.values);
            break;
        case sCall::Uniform3fv:
            gl->glUniform3fv(call.location, call.count, values + call.values);
            break;
        case sCall::Uniform4fv:
            gl->glUniform4fv(call.location, call.count, values + call.values);
            break;
        case sCall::UniformMatrix3fv:
            gl->glUniformMatrix3fv(call.location, call.count, GL_FALSE, values + call.values);
            break;
        case sCall::UniformMatrix4fv:
            gl->glUniformMatrix4fv(call.location, call.count, GL_FALSE, values + call.values);
            break;
        case sCall::DisableAttribute:
            gl->glDisableVertexAttribArray(GLuint(call.location));
            break;
        }
    }
}

// The call and float count per element of a uniform of a float type; false for any other type.
bool FloatUniformCall(GLenum type, sCall::eKind& kind, int& floats)
{
    switch (type) {
    case GL_FLOAT:
        kind = sCall::Uniform1f;
        floats = 1;
        return true;
    case GL_FLOAT_VEC2:
        kind = sCall::Uniform2fv;
        floats = 2;
        return true;
    case GL_FLOAT_VEC3:
        kind = sCall::Uniform3fv;
        floats = 3;
        return true;
    case GL_FLOAT_VEC4:
        kind = sCall::Uniform4fv;
        floats = 4;
        return true;
    case GL_FLOAT_MAT3:
        kind = sCall::UniformMatrix3fv;
        floats = 9;
        return true;
    case GL_FLOAT_MAT4:
        kind = sCall::UniformMatrix4fv;
        floats = 16;
        return true;
    default:
        return false;
    }
}

std::string ActiveName(QOpenGLExtraFunctions* gl, GLuint program, GLuint index, bool attribute, GLint& size,
                       GLenum& type)
{
    char name[256] = {};
    GLsizei length = 0;
    if (attribute)
        gl->glGetActiveAttrib(program, index, sizeof name, &length, &size, &type, name);
    else
        gl->glGetActiveUniform(program, index, sizeof name, &length, &size, &type, name);
    std::string text(name, size_t(length));
    // Arrays are listed as their first element.
    if (text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0)
        text.resize(text.size() - 3);
    return text;
}

// The calls of the program's begin and end as GL holds them after a Begin, with the program still current. An
// empty string when done, else what did not fit.
std::string RecordCalls(QOpenGLExtraFunctions* gl, GLuint program, sCallList& list)
{
    struct sSampler
    {
        GLint location = -1;
        bool pictureTexture = false;
    };
    std::vector<sSampler> samplers(MaterialProgram::MaxTextureUnits);
    std::vector<sCall> uniforms;
    std::vector<std::string> uniformNames;
    GLint count = 0;
    gl->glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint index = 0; index < count; ++index) {
        GLint size = 0;
        GLenum type = 0;
        uniformNames.push_back(ActiveName(gl, program, GLuint(index), false, size, type));
    }
    for (GLint index = 0; index < count; ++index) {
        GLint size = 0;
        GLenum type = 0;
        const std::string name = ActiveName(gl, program, GLuint(index), false, size, type);
        const GLint location = gl->glGetUniformLocation(program, name.c_str());
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE) {
            GLint unit = -1;
            gl->glGetUniformiv(program, location, &unit);
            if (unit < 0 || unit >= MaterialProgram::MaxTextureUnits)
                return "sampler " + name + " on unit " + std::to_string(unit);
            samplers[size_t(unit)].location = location;
            for (const std::string& other : uniformNames)
                samplers[size_t(unit)].pictureTexture |= other == name + "M";
            continue;
        }
        sCall call{sCall::Uniform1f};
        int floats = 0;
        if (!FloatUniformCall(type, call.kind, floats))
            return "uniform " + name + " of type " + std::to_string(type);
        call.location = location;
        call.count = size;
        call.values = list.values.size();
        for (GLint element = 0; element < size; ++element) {
            const std::string elementName = size > 1 ? name + "[" + std::to_string(element) + "]" : name;
            float value[16] = {};
            gl->glGetUniformfv(program, gl->glGetUniformLocation(program, elementName.c_str()), value);
            list.values.insert(list.values.end(), value, value + floats);
        }
        uniforms.push_back(call);
    }

    // Units are taken in order from 0.
    std::vector<GLenum> unitTargets;
    list.calls.push_back({sCall::UseProgram, program});
    for (int unit = 0; unit < MaterialProgram::MaxTextureUnits; ++unit) {
        gl->glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        GLint texture2d = 0;
        GLint cube = 0;
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2d);
        gl->glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &cube);
        if (texture2d == 0 && cube == 0)
            break;
        const sSampler& sampler = samplers[size_t(unit)];
        if (sampler.location < 0)
            return "no sampler on unit " + std::to_string(unit);
        const GLenum target = texture2d ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
        unitTargets.push_back(target);
        list.calls.push_back({sCall::ActiveTexture, GL_TEXTURE0 + GLenum(unit)});
        list.calls.push_back({sCall::Uniform1i, 0, sampler.location, unit});
        list.calls.push_back({sCall::BindTexture, target, texture2d ? texture2d : cube});
        if (!texture2d || !sampler.pictureTexture)
            continue;
        for (const GLenum parameter :
             {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
            GLint value = 0;
            gl->glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
            list.calls.push_back({sCall::TexParameter, parameter, value});
        }
    }
    list.units = int(unitTargets.size());
    list.calls.insert(list.calls.end(), uniforms.begin(), uniforms.end());

    gl->glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint index = 0; index < count; ++index) {
        GLint size = 0;
        GLenum type = 0;
        const std::string name = ActiveName(gl, program, GLuint(index), true, size, type);
        const GLint location = gl->glGetAttribLocation(program, name.c_str());
        if (location >= 0)
            list.calls.push_back({sCall::DisableAttribute, 0, location});
    }
    list.calls.push_back({sCall::UseProgram, 0});
    for (int unit = list.units - 1; unit >= 0; --unit) {
        list.calls.push_back({sCall::ActiveTexture, GL_TEXTURE0 + GLenum(unit)});
        list.calls.push_back({sCall::BindTexture, unitTargets[size_t(unit)], 0});
    }
    return std::string();
}

std::shared_ptr<IImage> Picture(IImageManager* images, IImage::eFormat format, IImage::eDataType type, int width,
                                int height)
{
    std::shared_ptr<IImage> picture = images->CreateImage(width, height, format, type);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture->SetPixel(x, y,
                              glm::vec4(RampValue(x, y, 0, width), RampValue(x, y, 1, height),
                                        RampValue(x, y, 2, width), 1.0f));
    }
    return picture;
}

TextureImpl& TextureOf(IColorParameter* parameter)
{
    return *static_cast<TextureImpl*>(parameter->GetTexture());
}

TextureImpl& TextureOf(IScalarParameter* parameter)
{
    return *static_cast<TextureImpl*>(parameter->GetTexture());
}

// The GL context, the scene and the layer; made in main after the application object, so that they go first.
class LayerBench
{
public:
    explicit LayerBench(Application* application) : m_pApplication(application) {}

    ~LayerBench()
    {
        if (!m_context)
            return;
        m_glContext.makeCurrent(&m_surface);
        m_layer.reset();
        m_document.reset();
        m_context->GetFunctions()->glDeleteTextures(int(std::size(m_stateTextures)), m_stateTextures);
        m_cache->Clear();
        m_context.reset();
        m_glContext.doneCurrent();
    }

    // False without an OpenGL context.
    bool MakeContext()
    {
        m_surface.create();
        if (!m_glContext.create() || !m_glContext.makeCurrent(&m_surface))
            return false;
        m_context = std::make_unique<RenderContext>(&m_glContext);
        m_cache = std::make_shared<MaterialProgramCache>();
        m_context->SetMaterialProgramCache(m_cache);
        return true;
    }

    // Empty when the layer and its list are ready, else why not.
    std::string Prepare()
    {
        IImageManager* images = m_pApplication->GetImageManager();
        QOpenGLExtraFunctions* gl = m_context->GetFunctions();
        m_document = std::make_unique<TestDocument>(m_pApplication);
        Scene& scene = m_document->GetSceneImpl();
        TextureImpl& environment = TextureOf(scene.GetEnvironmentColorParameter());
        environment.SetImage(Picture(images, IImage::RGB, IImage::Float, 64, 32));
        environment.UpdateIrradianceCubeMap(glm::mat4(1.0f), m_context.get());
        environment.UpdateEnvironmentCubeMap(0.0f, glm::mat4(1.0f), m_context.get());

        m_layer = std::make_unique<MaterialLayerImpl>(&m_owner);
        MaterialLayerImpl& layer = *m_layer;
        layer.GetMaskParameter()->SetValue(80.0f);
        layer.GetEmissiveEnabledParameter()->SetValue(true);
        layer.GetEmissiveLevelParameter()->SetValue(50.0f);
        layer.GetRoughnessParameter()->SetValue(40.0f);
        layer.GetAnisotropyParameter()->SetValue(30.0f);
        layer.GetAnisotropyAngleParameter()->SetValue(45.0f);
        layer.GetBumpParameter()->SetValue(1.0f);
        layer.GetThinFilmEnabledParameter()->SetValue(true);
        for (IColorParameter* colour : {layer.GetDiffuseColorParameter(), layer.GetEmissiveColorParameter(),
                                        layer.GetReflectionParameter(), layer.GetTransmissionParameter()})
            TextureOf(colour).SetImage(Picture(images, IImage::RGB, IImage::Byte, PictureSide, PictureSide));
        for (IScalarParameter* scalar : {layer.GetMaskParameter(), layer.GetRoughnessParameter(),
                                         layer.GetBumpParameter(), layer.GetAnisotropyParameter(),
                                         layer.GetAnisotropyAngleParameter(), layer.GetThinFilmThicknessParameter()})
            TextureOf(scalar).SetImage(Picture(images, IImage::Gray, IImage::Byte, PictureSide, PictureSide));
        layer.PrepareRenderData(m_context.get(), &scene);
        // The transmission map is usable, but only a layer without diffuse reads it.
        const uint64_t textures = ProgramFeatureMask | ProgramFeatureBump | ProgramFeatureDiffuseTexture |
                                  ProgramFeatureEmissiveTexture | ProgramFeatureReflectionTexture |
                                  ProgramFeatureRoughnessTexture | ProgramFeatureAnisotropyTexture |
                                  ProgramFeatureAnisotropyAngleTexture | ProgramFeatureThicknessTexture;
        if ((layer.GetPreparedProgramMask() & textures) != textures)
            return "the layer's variant lacks some of its textures";

        const uint8_t texel[4] = {128, 128, 128, 255};
        for (GLuint& texture : m_stateTextures)
            texture = CreateTexture2D(gl, 1, 1, texel, GL_REPEAT, GL_NEAREST, GL_UNSIGNED_BYTE);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        m_state.gl = gl;
        m_state.scene = &scene;
        m_state.modelMatrix =
            glm::rotate(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 1.0f, 0.5f)), 0.7f, glm::vec3(0.0f, 0.0f, 1.0f));
        m_state.cameraPosition = glm::vec3(4.0f, -6.0f, 3.0f);
        m_state.viewMatrix = glm::lookAt(m_state.cameraPosition, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        m_state.projectionMatrix = glm::perspective(0.8f, 1.5f, 0.1f, 100.0f);
        m_state.viewProjection = m_state.projectionMatrix * m_state.viewMatrix;
        m_state.modelViewProjection = m_state.viewProjection * m_state.modelMatrix;
        m_state.viewportSize = glm::vec2(1200.0f, 800.0f);
        m_state.refractionCopySize = m_state.viewportSize;
        m_state.noiseTexture = m_stateTextures[0];
        m_state.floorReflectionTexture = m_stateTextures[1];
        m_state.groundShadowTexture = m_stateTextures[2];
        m_state.lightmapTexture = m_stateTextures[3];
        m_state.refractionCopyTexture = m_stateTextures[4];
        const float area[6] = {-5.0f, -5.0f, 0.0f, 5.0f, 5.0f, 2.0f};
        std::copy(area, area + 6, m_state.groundShadowArea);
        m_state.clipPlane = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
        m_state.frameIndex = 3;

        m_pProgram = GetLayerProgram(&layer, m_context.get());
        if (!m_pProgram || !m_pProgram->GetProgram())
            return "the layer's variant did not build";
        if (!BeginLayerProgram(m_pProgram, m_state, &layer))
            return "the layer's variant did not begin";
        std::string recorded = RecordCalls(gl, m_pProgram->GetProgram(), m_calls);
        m_pProgram->End();
        if (recorded.empty() && gl->glGetError() != GL_NO_ERROR)
            recorded = "a GL error while recording";
        return recorded;
    }

    // One layer's begin and end; false when it did not begin.
    bool BeginAndEnd()
    {
        if (!BeginLayerProgram(m_pProgram, m_state, m_layer.get()))
            return false;
        m_pProgram->End();
        return true;
    }

    void ReplayCalls() { Replay(m_context->GetFunctions(), m_calls); }
    const sCallList& Calls() const { return m_calls; }
    bool HasGlError() const { return m_context->GetFunctions()->glGetError() != GL_NO_ERROR; }

private:
    Application* m_pApplication;
    QOffscreenSurface m_surface;
    QOpenGLContext m_glContext;
    std::unique_ptr<RenderContext> m_context;
    std::shared_ptr<MaterialProgramCache> m_cache;
    std::unique_ptr<TestDocument> m_document;
    RecordingOwner m_owner;
    std::unique_ptr<MaterialLayerImpl> m_layer;
    GLuint m_stateTextures[5] = {};
    sRenderState m_state;
    MaterialProgram* m_pProgram = nullptr;
    sCallList m_calls;
};

LayerBench* g_pBench = nullptr;

void BeginLayerAndEnd(benchmark::State& state)
{
    for (auto _ : state) {
        if (!g_pBench->BeginAndEnd()) {
            state.SkipWithError("the layer's program did not begin");
            return;
        }
    }
    if (g_pBench->HasGlError())
        state.SkipWithError("a GL error in Begin or End");
}
BENCHMARK(BeginLayerAndEnd)->Unit(benchmark::kNanosecond)->UseRealTime()->Apply(MinSeconds<1>);

void ReplayRecordedCalls(benchmark::State& state)
{
    for (auto _ : state)
        g_pBench->ReplayCalls();
    if (g_pBench->HasGlError())
        state.SkipWithError("a GL error in the replay");
    state.counters["units"] = g_pBench->Calls().units;
    state.counters["calls"] = double(g_pBench->Calls().calls.size());
}
BENCHMARK(ReplayRecordedCalls)->Unit(benchmark::kNanosecond)->UseRealTime()->Apply(MinSeconds<1>);

} // namespace

int main(int argc, char** argv)
{
    // As the GL tests: through the display when there is one, else offscreen, where no context is made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    BenchApplication application(argc, argv);
    LayerBench bench(&application);
    if (!bench.MakeContext()) {
        std::printf("No OpenGL context (no display?): material_begin skipped\n");
        return 0;
    }
    const std::string error = bench.Prepare();
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    g_pBench = &bench;
    const int result = RunBenchmarksWithRatios(
        argc, argv, "BeginLayerAndEnd", {{"BeginLayerAndEnd", "ReplayRecordedCalls", 1.3}},
        [](const RatioReporter& reporter) {
            std::printf("One layer's begin and end: %.0f ns\n", reporter.GetBestTime("BeginLayerAndEnd"));
        });
    g_pBench = nullptr;
    return result;
}
