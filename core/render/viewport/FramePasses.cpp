// The passes of one frame around the scene: render state, background, accumulation and composite, letterbox, and
// the off-screen picture. The scene pass itself is in SceneDrawing.cpp.

#include "render/viewport/CoreRenderer.h"

#include "materials/textures/TextureColorParameterImpl.h"
#include "render/DrawCalls.h"
#include "render/GLMesh.h"
#include "render/GLProgram.h"
#include "render/RenderContext.h"
#include "render/TextureGl.h"
#include "render/viewport/FrameJitter.h"
#include "render/viewport/ViewportInteraction.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/Scene.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "ISceneProperties.h"

#include <QOpenGLExtraFunctions>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>

namespace {

// One frame for each of the 16 positions of FrameJitterOffset; a smaller count would leave the
// average off the pixel's centre, a larger one would repeat positions.
constexpr uint32_t AccumulationFrames = 16;
// With the blending DrawLetterbox sets, this adds nothing and keeps half of what lies below, so
// the bars darken the picture rather than hide it.
const glm::vec4 LetterboxColour(0.0f, 0.0f, 0.0f, 0.5f);

// Bit n becomes the line "#define Dn" of the background program, so a value here is tied to the
// shader source. A cube map with the dome is 1 + 32 = 33 and defines D0 and D5.
enum eBackgroundDefine : int
{
    BackgroundCubeMap = 1 << 0,
    BackgroundPicture = 1 << 1,
    BackgroundRadial = 1 << 2,
    BackgroundVertical = 1 << 3,
    BackgroundHorizontal = 1 << 4,
    BackgroundDome = 1 << 5,
};

// The cast is unchecked: the parameter has to be a ScalarParameterImpl.
float InternalValue(IScalarParameter* parameter)
{
    return static_cast<ScalarParameterImpl*>(parameter)->GetInternalValue();
}

// Null for a colour parameter that cannot carry a texture; the two tests below accept that null.
TextureImpl* TextureOf(IColorParameter* parameter)
{
    auto* textured = dynamic_cast<TextureColorParameterImpl*>(parameter);
    return textured ? &textured->GetTextureImpl() : nullptr;
}

// A texture that is inactive, out of date or without a GL name is not sampled; the background then
// falls back to its plain colour.
bool IsCubeUsable(const TextureImpl* texture)
{
    return texture && texture->IsActive() && texture->IsCubeTextureUpToDate() && texture->GetGLCubeTexture() != 0;
}

bool IsPictureUsable(const TextureImpl* texture)
{
    return texture && texture->IsActive() && texture->IsGLTextureUpToDate() && texture->GetGLTexture() != 0;
}

// The index is the name's position in the list the program was constructed with.
int Location(const GLProgram& program, size_t uniform)
{
    return program.GetUniformLocations()[uniform];
}

} // namespace

// Starts from a default state, so nothing carries over from an earlier frame, and adds what the
// passes read: matrices, textures and the frame's number.
void CoreRenderer::FillRenderState(sRenderState& state, const sCameraBlock& camera, uint32_t frame)
{
    state = sRenderState();
    state.gl = m_pGL;
    state.scene = m_pScene;
    state.viewMatrix = camera.view;
    state.projectionMatrix = camera.projection;
    state.viewProjection = camera.viewProjection;
    const RenderTarget& sceneTarget = GetRenderTarget(eRenderTarget::Scene);
    // The jitter is measured in pixels of the scene target, which has device size. Without that
    // target nothing is averaged, so the camera's own projection stays.
    if (sceneTarget.Exists()) {
        state.projectionMatrix =
            JitterProjection(camera.projection, frame, sceneTarget.GetWidth(), sceneTarget.GetHeight());
        // The product is formed again because the camera's stored one lacks the jitter; otherwise
        // the two matrices in the state would disagree.
        state.viewProjection = state.projectionMatrix * camera.view;
    }
    state.cameraPosition = camera.eye;
    state.viewportSize = glm::vec2(float(m_viewportSize.width()), float(m_viewportSize.height()));
    state.noiseTexture = m_noiseTexture;
    state.floorReflectionTexture = GetRenderTarget(eRenderTarget::Glow1First).GetTexture();
    state.groundShadowTexture = m_shadowTexture;
    std::memcpy(state.groundShadowArea, m_shadowBox, sizeof m_shadowBox);
    state.lightmapTexture = m_pScene->GetLightmapEnabledParameter()->GetValue() ? m_lightmapTexture : 0;
    // The plane lies at z = 0 for an eye at or above it. For an eye below, the offset moves it
    // down to z = -nearDistance.
    state.clipPlane = glm::vec4(0.0f, 0.0f, 1.0f, camera.eye.z < 0.0f ? camera.nearDistance : 0.0f);
    state.frameIndex = frame;
    state.frameWeight = 1.0f;
    state.mirrored = false;
}

// Draws the background into the bound target, adds one jittered scene picture to the average while
// fewer than 16 are in it, and composites the average over the background. Overlays come last, so
// they are never accumulated.
bool CoreRenderer::DrawFrame()
{
    // The refusal comes before any GL call or count, and it is what ends the loop in
    // RenderOffscreen while the scene is locked.
    if (m_pScene->GetLockCount() != 0)
        return false;
    QOpenGLExtraFunctions* gl = m_pGL;
    const sCameraBlock camera = GetCameraBlock();
    // The context gets the camera's projection without jitter; the shifted one travels only in the
    // state.
    m_pRenderContext->SetMatrices(camera.view, camera.projection, camera.nearDistance);
    const uint32_t frame = m_accumulatedFrames.load();
    sRenderState state;
    FillRenderState(state, camera, frame);

    // This background goes to the output framebuffer, under the composite. The one drawn further
    // down belongs to the scene target and is averaged with the scene.
    BackgroundPass(state, camera);
    // Counting happens before the scene is drawn, so a reset that arrives meanwhile stays at 0 and
    // restarts the average; counting at the end would turn it into 1. The local copy keeps this
    // frame's own number.
    m_accumulatedFrames.fetch_add(1);
    m_pScene->SetRenderContext(m_pRenderContext.get(), true);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    RenderTarget& sceneTarget = Target(eRenderTarget::Scene);
    if (sceneTarget.Exists()) {
        const float glow =
            m_pScene->GetGlowEnabledParameter()->GetValue() ? InternalValue(m_pScene->GetGlowLevelParameter()) : 0.0f;
        // Once 16 frames are averaged the scene is left alone, and a further frame only composites
        // the stored picture and draws the overlays.
        if (frame < AccumulationFrames) {
            m_pCurrentTarget = &sceneTarget;
            gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            // The reflection is drawn into the scene target itself and copied away, so it has to
            // come before the clear that prepares the target for the scene.
            if (IsFloorReflected(camera))
                ReflectionPass(state, camera);
            sceneTarget.Bind();
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            BackgroundPass(state, camera);
            ScenePass(state, camera);
            gl->glDisable(GL_DEPTH_TEST);
            // The glow is taken from the first frame alone and reused by the later composites,
            // which saves the blur passes on the other 15.
            if (frame == 0 && glow > 0.0f) {
                gl->glDisable(GL_BLEND);
                GlowChain();
            }
            const RenderTarget& accumulation = GetRenderTarget(eRenderTarget::Accumulation);
            accumulation.Bind();
            gl->glEnable(GL_BLEND);
            // Weighting the new picture by 1 / (frame + 1) keeps a running mean: frame 0 replaces
            // the old content entirely, frame 1 counts one half, and frame 3 adds a quarter to
            // three quarters of the mean so far.
            gl->glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
            gl->glBlendColor(1.0f, 1.0f, 1.0f, 1.0f / float(frame + 1));
            DrawTextureWith(*Program(eRendererProgram::Clip), sceneTarget.GetTexture(), glm::vec4(1.0f));
            m_pCurrentTarget = nullptr;
            // The composite belongs in the output framebuffer, which may be the view's or the
            // off-screen target, so the stored binding is used rather than 0.
            gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_targetFramebuffer));
            gl->glViewport(m_targetViewport[0], m_targetViewport[1], m_targetViewport[2], m_targetViewport[3]);
        }
        Composite(glow);
        gl->glEnable(GL_DEPTH_TEST);
    } else {
        // Without a scene target there is nothing to average: the scene is drawn straight to the
        // output, and the full count marks it finished, which also ends RenderOffscreen's loop
        // after one frame.
        m_accumulatedFrames.store(AccumulationFrames);
        m_pCurrentTarget = nullptr;
        ScenePass(state, camera);
    }

    // Off-screen pictures and material previews show the scene without outline, gizmos or bars.
    if (m_mode == int(eRendererMode::DocumentViewport) && !m_bOffscreen.load()) {
        DrawSelectionOutline(camera);
        m_pInteraction->DrawGizmos();
        DrawLetterbox(camera);
    }
    return true;
}

// Draws the averaged picture over the background in the output, then adds the glow on top. It
// returns with the depth test off; DrawFrame turns it on again.
void CoreRenderer::Composite(float glowLevel)
{
    QOpenGLExtraFunctions* gl = m_pGL;
    gl->glDisable(GL_DEPTH_TEST);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float threshold = InternalValue(m_pScene->GetGlowThresholdParameter());
    // The factor slides from 1 to the threshold as the glow rises: threshold 0.8 gives 1 at level
    // 0, 0.9 at 0.5 and 0.8 from level 1 on. The clamp keeps stronger glow from going below the
    // threshold.
    const float k = (threshold - 1.0f) * std::min(1.0f, glowLevel) + 1.0f;
    DrawTextureWith(*Program(eRendererProgram::Clip), GetRenderTarget(eRenderTarget::Accumulation).GetTexture(),
                    glm::vec4(k, k, k, 1.0f));
    if (glowLevel > 0.0f)
        AddGlow(glowLevel);
}

// The caller binds the program and sets its uniforms first. Attribute 0 stays enabled afterwards.
void CoreRenderer::DrawUnitQuad()
{
    QOpenGLExtraFunctions* gl = m_pGL;
    GLint current = 0;
    gl->glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const GLMesh& quad = m_pRenderContext->GetMesh(eOverlayMesh::Quad);
    gl->glBindBuffer(GL_ARRAY_BUFFER, quad.GetVertexBuffer());
    gl->glEnableVertexAttribArray(0);
    // Vertices are 24 bytes apart, of which only the first three floats are read as the position.
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    DrawTriangleFan(gl, 4);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Needs a program whose first uniform is the sampler and whose second, if there is one, is a vec4.
// The Copy program lists just the sampler, so the colour is ignored there. Program and texture are
// unbound on return.
void CoreRenderer::DrawTextureWith(const GLProgram& program, GLuint texture, const glm::vec4& colour)
{
    QOpenGLExtraFunctions* gl = m_pGL;
    gl->glUseProgram(program.GetProgram());
    m_pRenderContext->BindTexture(GL_TEXTURE0, GL_TEXTURE_2D, texture, GL_NEAREST);
    gl->glUniform1i(Location(program, 0), 0);
    if (program.GetUniformLocations().size() > 1)
        gl->glUniform4fv(Location(program, 1), 1, glm::value_ptr(colour));
    DrawUnitQuad();
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glUseProgram(0);
}

void CoreRenderer::DrawCheckerboard()
{
    QOpenGLExtraFunctions* gl = m_pGL;
    gl->glDisable(GL_BLEND);
    // Two texels a 64th of the viewport wide: 32-pixel squares.
    const glm::vec2 extent(float(m_viewportSize.width()) / 64.0f, float(m_viewportSize.height()) / 64.0f);
    m_pRenderContext->DrawTexturedQuad(glm::mat4(1.0f), m_checkerTexture, glm::vec4(1.0f), extent, 0);
    // Blending is left on although BackgroundPass had turned it off: a picture with alpha drawn
    // next has to let the squares show through.
    gl->glEnable(GL_BLEND);
}

// Turns the scene's background settings into a key of define bits, gets the program for that key
// and draws one quad, or the dome for an environment with a floor. Each way out calls restore, as
// later passes expect depth test and culling to be on.
void CoreRenderer::BackgroundPass(sRenderState& state, const sCameraBlock& camera)
{
    QOpenGLExtraFunctions* gl = m_pGL;
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    auto restore = [gl] {
        gl->glEnable(GL_DEPTH_TEST);
        gl->glEnable(GL_CULL_FACE);
    };

    glm::vec3 colour(1.0f);
    int key = 0;
    TextureImpl* texture = nullptr;
    const int mode = m_pScene->GetBackgroundModeParameter()->GetValue();
    // While the scene is locked the key stays 0 and the colour white, so no background texture is
    // looked up.
    if (!m_bSceneLocked.load()) {
        TextureImpl* background = TextureOf(m_pScene->GetBackgroundColorParameter());
        const glm::vec3 backgroundColour(m_pScene->GetBackgroundColorParameter()->GetValue());
        switch (mode) {
        case BackgroundEnvironment:
            texture = TextureOf(m_pScene->GetEnvironmentColorParameter());
            colour = glm::vec3(m_pScene->GetEnvironmentColorParameter()->GetValue()) *
                     InternalValue(m_pScene->GetEnvironmentIntensityParameter());
            // Until the cube map is up to date, the environment's colour times its intensity fills
            // the view.
            key = IsCubeUsable(texture) ? BackgroundCubeMap : 0;
            break;
        case BackgroundTransparent:
            // The squares are the whole background here, so this way out skips the program.
            DrawCheckerboard();
            restore();
            return;
        case BackgroundSpherical:
            texture = background;
            colour = backgroundColour;
            key = IsCubeUsable(texture) ? BackgroundCubeMap : 0;
            break;
        case BackgroundPlain:
        case BackgroundRadialGradient:
        case BackgroundVerticalGradient:
        case BackgroundHorizontalGradient:
            texture = background;
            colour = backgroundColour;
            // Picture and gradient bits may be combined: a radial gradient over a usable picture
            // gives 2 + 4 = 6.
            key = IsPictureUsable(texture) ? BackgroundPicture : 0;
            if (mode == BackgroundRadialGradient)
                key |= BackgroundRadial;
            else if (mode == BackgroundVerticalGradient)
                key |= BackgroundVertical;
            else if (mode == BackgroundHorizontalGradient)
                key |= BackgroundHorizontal;
            if ((key & BackgroundPicture) && texture->HasAlpha())
                DrawCheckerboard();
            break;
        default:
            break;
        }
        IBooleanParameter* floor = m_pScene->GetBackgroundFloorEnabledParameter();
        // The dome needs a cube map, so only the environment and spherical modes can reach it.
        if ((key & BackgroundCubeMap) && floor->IsEnabled() && floor->GetValue())
            key |= BackgroundDome;
    }

    GLProgram* program = m_programs[size_t(eRendererProgram::Background)].get();
    // The program is compiled again only when the key changes or ReleaseGL has dropped it, so the
    // two passes of one frame normally share one build.
    if (key != m_backgroundKey || !program) {
        m_backgroundKey = key;
        QString defines;
        for (int bit = 0; bit < 6; ++bit) {
            if (key & (1 << bit))
                defines += QStringLiteral("#define D%1\n").arg(bit);
        }
        m_programs[size_t(eRendererProgram::Background)] = std::make_unique<GLProgram>(
            m_pGL, QStringLiteral("background"), defines, std::vector<const char*>{"aP"},
            std::vector<const char*>{"uColor", "uT", "uIVPM", "uTT", "uColor2", "uMVPM", "uEO"});
        program = m_programs[size_t(eRendererProgram::Background)].get();
    }
    // A failed build leaves the background undrawn. Its key is kept, so the same failing source is
    // not compiled again every frame.
    if (!program->GetProgram() || !gl->glIsProgram(program->GetProgram())) {
        restore();
        return;
    }

    gl->glUseProgram(program->GetProgram());
    gl->glUniform4f(Location(*program, 0), colour.r, colour.g, colour.b, 1.0f);
    if (key & BackgroundCubeMap) {
        m_pRenderContext->BindTexture(GL_TEXTURE0, GL_TEXTURE_CUBE_MAP, texture->GetGLCubeTexture(), GL_LINEAR);
        gl->glUniform1i(Location(*program, 1), 0);
    } else if (key & BackgroundPicture) {
        gl->glActiveTexture(GL_TEXTURE0);
        ApplyTextureSampling(gl, texture->GetSampling());
        gl->glUniform1i(Location(*program, 1), 0);
    }
    const glm::mat4 inverseViewProjection = glm::inverse(state.viewProjection);
    gl->glUniformMatrix4fv(Location(*program, 2), 1, GL_FALSE, glm::value_ptr(inverseViewProjection));
    if (key & BackgroundPicture) {
        const float a = camera.cameraAspect;
        const float width = float(m_viewportSize.width());
        const float height = float(m_viewportSize.height());
        // The viewport measured in camera frames: 1600x800 with an aspect of 1 gives (2, 1), two
        // frames wide and one high.
        glm::vec2 scale =
            height * a <= width ? glm::vec2(width / (height * a), 1.0f) : glm::vec2(1.0f, height * a / width);
        if (const std::shared_ptr<IImage> picture = texture->GetWorkingImage()) {
            const float pictureWidth = float(std::max(picture->GetWidth(), 1));
            const float b = float(picture->GetHeight()) * a;
            // The picture covers the camera frame and keeps its proportions. Continuing with a
            // 1000x500 picture, b is 500, so x becomes 2 * 500 / 1000 = 1, and a viewport shaped
            // like the picture shows exactly all of it.
            if (b <= pictureWidth)
                scale.x *= b / pictureWidth;
            else
                scale.y *= pictureWidth / b;
        }
        // Scale in the first two components, offset in the last two: clip x from -1 to 1 becomes 0
        // to 1 at scale 1. The negative y turns the picture over, so the top edge reads 0.
        gl->glUniform4f(Location(*program, 3), scale.x / 2.0f, -scale.y / 2.0f, 0.5f, 0.5f);
    }
    const glm::vec4 colour2 = m_pScene->GetBackgroundColor2Parameter()->GetValue();
    gl->glUniform3f(Location(*program, 4), colour2.r, colour2.g, colour2.b);
    if (key & BackgroundDome) {
        // Half the far distance ties the dome's size to the camera's depth range. The matrix stays
        // in the caller's state after the pass.
        state.modelMatrix = glm::scale(glm::mat4(1.0f), glm::vec3(camera.farDistance / 2.0f));
        const glm::mat4 mvp = state.viewProjection * state.modelMatrix;
        gl->glUniformMatrix4fv(Location(*program, 5), 1, GL_FALSE, glm::value_ptr(mvp));
        gl->glUniform1f(Location(*program, 6), InternalValue(m_pScene->GetBackgroundFloorScaleParameter()));
        const GLMesh& dome = m_pRenderContext->GetMesh(eOverlayMesh::Dome);
        gl->glBindBuffer(GL_ARRAY_BUFFER, dome.GetVertexBuffer());
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dome.GetIndexBuffer());
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        gl->glDrawElements(GL_TRIANGLES, dome.GetIndexCount(), GL_UNSIGNED_SHORT, nullptr);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        DrawUnitQuad();
    }
    gl->glUseProgram(0);
    gl->glBindTexture((key & BackgroundCubeMap) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 0);
    restore();
}

// Darkens what lies outside the camera's frame: bars left and right when the viewport is wider
// than the camera, above and below when it is narrower. It leaves blending on and the depth test
// off.
void CoreRenderer::DrawLetterbox(const sCameraBlock& camera)
{
    QOpenGLExtraFunctions* gl = m_pGL;
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl->glDisable(GL_DEPTH_TEST);
    const float a = camera.cameraAspect;
    const float r = float(m_viewportSize.width()) / float(m_viewportSize.height());
    glm::vec4 rects[2]; // x0, y0, x1, y1
    // In clip units a viewport twice as wide as high with a camera aspect of 1 leaves -0.5 to 0.5
    // clear and puts bars on both sides. Aspect 2 in a square viewport does the same in y.
    if (a <= r) {
        rects[0] = glm::vec4(-1.0f, -1.0f, -a / r, 1.0f);
        rects[1] = glm::vec4(a / r, -1.0f, 1.0f, 1.0f);
    } else {
        rects[0] = glm::vec4(-1.0f, r / a, 1.0f, 1.0f);
        rects[1] = glm::vec4(-1.0f, -1.0f, 1.0f, -r / a);
    }
    for (const glm::vec4& rect : rects) {
        // Equal aspects make both bars zero wide, and nothing is drawn.
        if (rect.z > rect.x && rect.w > rect.y)
            m_pRenderContext->DrawRect2D(glm::vec2(rect.x, rect.y), glm::vec2(rect.z, rect.w), LetterboxColour);
    }
}

// Borrows the view's own targets and frame loop: it redirects the output, resizes to the picture,
// runs the accumulation to its end, then puts the caller's framebuffer, viewport and the view's
// size back before it returns.
std::shared_ptr<IImage> CoreRenderer::RenderOffscreen(int width, int height)
{
    IApplicationContext* context = m_pScene ? m_pScene->GetApplicationContext() : nullptr;
    IImageManager* images = context ? context->GetImageManager() : nullptr;
    if (!m_pScene || !images || !m_pRenderContext)
        return nullptr;
    QOpenGLExtraFunctions* gl = m_pGL;
    GLint framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    const GLint savedTarget = m_targetFramebuffer;
    GLint savedTargetViewport[4];
    std::memcpy(savedTargetViewport, m_targetViewport, sizeof savedTargetViewport);
    // Uploads reset the frame count, so they are done before the loop starts counting.
    UploadPendingPictures();

    // The target is kept between calls, so pictures of the same size in a row reuse it.
    if (m_offscreenTarget.GetWidth() != width || m_offscreenTarget.GetHeight() != height)
        m_offscreenTarget.Create(gl, width, height, GL_UNSIGNED_BYTE, true);
    if (m_offscreenTarget.Exists()) {
        m_targetFramebuffer = GLint(m_offscreenTarget.GetFramebuffer());
        m_targetViewport[0] = m_targetViewport[1] = 0;
        m_targetViewport[2] = width;
        m_targetViewport[3] = height;
    } else {
        // Without an off-screen target the picture is drawn in the caller's framebuffer, limited
        // to its viewport. A request for 2000x1000 in an 800x600 viewport is read at 800x600 and
        // enlarged at the end.
        m_targetFramebuffer = framebuffer;
        m_targetViewport[0] = viewport[0];
        m_targetViewport[1] = viewport[1];
        m_targetViewport[2] = std::min(width, int(viewport[2]));
        m_targetViewport[3] = std::min(height, int(viewport[3]));
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_targetFramebuffer));
    gl->glViewport(m_targetViewport[0], m_targetViewport[1], m_targetViewport[2], m_targetViewport[3]);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl->glEnable(GL_CULL_FACE);
    gl->glFrontFace(GL_CW);
    gl->glDepthFunc(GL_LEQUAL);

    const QSize saved = m_viewportSize;
    // Set before the frames are drawn, as DrawFrame checks it to leave out the overlays.
    m_bOffscreen.store(true);
    // Besides the sizes this sets the count to 0, without which a finished view would skip the
    // loop. With a pixel ratio of 2 the scene target is twice the picture's size and is reduced in
    // the composite.
    resizeGL(width, height);
    bool drawn = false;
    // Runs until 16 frames are averaged or the scene is found locked. The flag tells a refusal at
    // the very first frame from a picture.
    while (m_accumulatedFrames.load() < AccumulationFrames && DrawFrame())
        drawn = true;
    m_bOffscreen.store(false);
    // The view's targets are recreated at their own size and its accumulation starts over, because
    // the picture's frames have replaced its content.
    resizeGL(saved.width(), saved.height());

    const int readWidth = m_targetViewport[2];
    const int readHeight = m_targetViewport[3];
    std::vector<uint8_t> pixels(size_t(readWidth) * size_t(readHeight) * 4);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_targetFramebuffer));
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glReadPixels(m_targetViewport[0], m_targetViewport[1], readWidth, readHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    m_pCurrentTarget = nullptr;
    m_targetFramebuffer = savedTarget;
    std::memcpy(m_targetViewport, savedTargetViewport, sizeof savedTargetViewport);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    gl->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_DEPTH_TEST);
    // Checked only here, so that a refused picture also leaves the caller's GL state and the
    // view's size restored.
    if (!drawn || readWidth < 1 || readHeight < 1)
        return nullptr;

    // GL delivers the bottom row first, so rows are exchanged from the outside in. With 5 rows, 0
    // and 4 then 1 and 3 change places, and the middle one stays.
    const size_t row = size_t(readWidth) * 4;
    for (int y = 0; y < readHeight / 2; ++y)
        std::swap_ranges(pixels.begin() + ptrdiff_t(y * row), pixels.begin() + ptrdiff_t((y + 1) * row),
                         pixels.begin() + ptrdiff_t((readHeight - 1 - y) * row));
    const std::shared_ptr<IImage> read =
        images->CreateImageFromData(readWidth, readHeight, pixels.data(), IImage::RGBA, IImage::Byte);
    if (readWidth == width && readHeight == height)
        return read;
    // Reached only when the caller's viewport was smaller than the picture asked for.
    return images->ResizeImage(read, width, height, IImage::RGBA, IImage::Byte, IImageManager::Triangle);
}
