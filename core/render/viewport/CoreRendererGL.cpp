// The renderer's GL set-up, size changes and release, and the uploads of the scene's ground pictures.

#include "render/viewport/CoreRenderer.h"

#include "render/GLProgram.h"
#include "render/MaterialProgramCache.h"
#include "render/NoiseTexture.h"
#include "render/RenderContext.h"
#include "render/TextureGl.h"
#include "render/viewport/ViewportInteraction.h"
#include "scene/Scene.h"

#include "IImage.h"
#include "Loggers.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// glGetError returns one recorded flag and clears it, so a warning here concerns calls made before
// the named place, and further flags may stay pending.
void WarnPendingError(QOpenGLFunctions* gl, const char* where)
{
    const GLenum error = gl->glGetError();
    if (error != GL_NO_ERROR)
        LogWarning() << QString::asprintf("OpenGL error before %s: 0x%X", where, error);
}

// glGetString gives null for a name the context does not accept, as a core profile does for
// GL_EXTENSIONS; that becomes an empty string instead of a read through null.
QString GlString(QOpenGLFunctions* gl, GLenum name)
{
    const GLubyte* text = gl->glGetString(name);
    return text ? QString::fromLatin1(reinterpret_cast<const char*>(text)) : QString();
}

// The single texel reads as 1 in every channel wherever it is sampled, so a texture is complete
// before the scene has supplied a picture.
GLuint CreateWhiteTexture(QOpenGLFunctions* gl)
{
    const uint8_t white[4] = {255, 255, 255, 255};
    return CreateTexture2D(gl, 1, 1, white, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_UNSIGNED_BYTE);
}

// The name is zeroed whether or not it was deleted, so a second call does nothing. A name the
// current context does not know is dropped without a GL call.
void DeleteTexture(QOpenGLFunctions* gl, GLuint& texture)
{
    if (texture && gl->glIsTexture(texture))
        gl->glDeleteTextures(1, &texture);
    texture = 0;
}

// One byte per texel into texture; a picture of another layout is refused.
bool UploadGrayPicture(QOpenGLFunctions* gl, GLuint texture, IImage& picture)
{
    if (picture.GetFormat() != IImage::Gray || picture.GetDataType() != IImage::Byte || picture.GetWidth() < 1 ||
        picture.GetHeight() < 1)
        return false;
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    // Rows of one byte per texel are packed tightly. At the default alignment of 4 a picture 5
    // texels wide would be read with a stride of 8 bytes and come out sheared.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // This specifies the storage anew, so the picture may differ in size from what the texture
    // held, such as the first white texel.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(GetTextureInternalFormat(GL_LUMINANCE8)), picture.GetWidth(),
                     picture.GetHeight(), 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, picture.GetData());
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// The texture keeps its name and only its storage is replaced, so whoever holds the name needs no
// update.
void ResetToWhite(QOpenGLFunctions* gl, GLuint texture)
{
    const uint8_t white[4] = {255, 255, 255, 255};
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(GetTextureInternalFormat(GL_RGBA8)), 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     white);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

// Binds the renderer to a context and makes everything that lives in it. The context must be
// current on the calling thread, since GL calls start at once.
void CoreRenderer::initializeGL(QOpenGLContext* context)
{
    if (!context || context == m_pGLContext)
        return;
    // The old context's objects go first: the steps below overwrite the members that name them,
    // which would then be lost.
    if (m_pGLContext)
        destroyGL();
    m_pGLContext = context;
    m_pGL = context->extraFunctions();
    // The direct connection runs destroyGL inside the signal, while the context still exists; a
    // queued call would arrive after its end. destroyGL removes the connection again.
    connect(context, &QOpenGLContext::aboutToBeDestroyed, this, &CoreRenderer::destroyGL, Qt::DirectConnection);
    QCoreApplication* application = QCoreApplication::instance();
    // Qt wants an offscreen surface created on the application's thread, so a context met on
    // another thread gets none. The surface takes the context's format so that the two can be made
    // current together.
    if (application && QThread::currentThread() == application->thread()) {
        m_pSurface = std::make_unique<QOffscreenSurface>();
        m_pSurface->setFormat(context->format());
        m_pSurface->create();
    }
    WarnPendingError(m_pGL, "initializeGL");

    m_pRenderContext.reset();
    m_pRenderContext = std::make_unique<RenderContext>(context);
    m_pRenderContext->SetMaterialProgramCache(m_pMaterialPrograms);

    GLint maxRenderbuffer = 0;
    GLint maxTexture = 0;
    m_pGL->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    m_pGL->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // The smallest limit wins: with 16384 for renderbuffers and 8192 for textures, a picture side
    // is at most 8192 or MaxPictureSide, whichever is less.
    m_offscreenRequests.SetMaxPictureSide(std::min({MaxPictureSide, int(maxRenderbuffer), int(maxTexture)}));

    LogInformation() << QStringLiteral("GL version:") << GlString(m_pGL, GL_VERSION);
    LogInformation() << QStringLiteral("GL vendor:") << GlString(m_pGL, GL_VENDOR);
    LogInformation() << QStringLiteral("GL renderer:") << GlString(m_pGL, GL_RENDERER);
    LogInformation() << QStringLiteral("GL extensions:") << GlString(m_pGL, GL_EXTENSIONS);

    // White, grey, grey, white: 32-pixel squares once drawn at a 64th of the viewport.
    const uint8_t checker[16] = {255, 255, 255, 255, 192, 192, 192, 255, 192, 192, 192, 255, 255, 255, 255, 255};
    m_checkerTexture = CreateTexture2D(m_pGL, 2, 2, checker, GL_REPEAT, GL_NEAREST, GL_UNSIGNED_BYTE);
    m_shadowTexture = CreateWhiteTexture(m_pGL);
    m_lightmapTexture = CreateWhiteTexture(m_pGL);
    m_noiseTexture = CreateNoiseTexture(m_pGL, 16, 8);
    m_pGL->glBindTexture(GL_TEXTURE_2D, 0);
    // The new textures are white: a shadow or lightmap the scene already holds (a renderer made after it, or a
    // new context) is uploaded by the next frame rather than at its next change.
    m_bShadowChanged.store(true);
    // Both flags are set only after the textures exist, as the uploads write into these names.
    m_bLightmapChanged.store(true);

    BuildPrograms();
    m_pInteraction->InitializeGL(m_pRenderContext.get(), m_fRatio);
    if (m_mode == int(eRendererMode::DocumentViewport) && !m_timer.isActive())
        m_timer.start();
}

// The table follows the order of eRendererProgram, because its index is the slot in m_programs: a
// row inserted in one place only would shift all later programs. The Background slot has no row;
// BackgroundPass builds it when it knows which variant it needs.
void CoreRenderer::BuildPrograms()
{
    struct sProgramSource
    {
        const char* source;
        const char* defines;
        std::vector<const char*> attributes;
        // Callers address a uniform by its position in this list, so reordering names breaks them.
        // DrawTextureWith, for one, takes entry 0 as the sampler and entry 1 as the colour.
        std::vector<const char*> uniforms;
    };
    const sProgramSource sources[] = {
        {"blend", "#define SUB\n", {"aP"}, {"uT1", "uT2", "uColor"}},
        {"blend", "#define CLIP\n", {"aP"}, {"uT", "uColor"}},
        {"blend", "", {"aP"}, {"uT"}},
        {"blend", "#define AREA\n", {"aP"}, {"uM", "uTM", "uT"}},
        {"blend", "#define BLUR\n#define LEVEL\n", {"aP"}, {"uT", "uOffset", "uLevel"}},
        {"blend", "#define BLUR\n#define THRESHOLD\n", {"aP"}, {"uT", "uOffset", "uThreshold"}},
        {"blend", "#define GLOW\n", {"aP"}, {"uT1", "uT2", "uT3", "uT4", "uLevel"}},
        {"color", "", {"aP"}, {"uMVPM", "uC"}},
        {"color", "#define SKINNING\n", {"aP", "aJI", "aJW"}, {"uMVPM", "uC", "uGBT", "uSM"}},
    };
    for (size_t index = 0; index < std::size(sources); ++index) {
        const sProgramSource& program = sources[index];
        m_programs[index] =
            std::make_unique<GLProgram>(m_pGL, QString::fromLatin1(program.source),
                                        QString::fromLatin1(program.defines), program.attributes, program.uniforms);
    }
}

// Takes logical pixels and recreates the size-dependent targets. It also works before a context is
// bound: the size is then kept and only the targets are left out. RenderOffscreen calls it twice,
// for the picture's size and to return to the view's.
void CoreRenderer::resizeGL(int width, int height)
{
    LogInformation() << QStringLiteral("Preview size: %1x%2").arg(width).arg(height);
    if (m_pGL)
        WarnPendingError(m_pGL, "resizeGL");
    // A viewport below one pixel would give infinite inverse sizes.
    width = std::max(width, 1);
    height = std::max(height, 1);
    m_viewportSize = QSize(width, height);
    m_inverseSize = glm::vec2(1.0f / float(width), 1.0f / float(height));
    if (m_pRenderContext)
        m_pRenderContext->SetViewportSize(width, height);

    if (m_pGL) {
        // Mask, scene and accumulation have device pixels, while the blur and glow targets stay at
        // logical size. A ratio of 1.5 and a width of 801 give 1201.5, rounded to 1202.
        const int deviceWidth = int(std::lround(double(m_fRatio) * width));
        const int deviceHeight = int(std::lround(double(m_fRatio) * height));
        Target(eRenderTarget::SelectionMask).Create(m_pGL, deviceWidth, deviceHeight, GL_UNSIGNED_BYTE, false);
        Target(eRenderTarget::SelectionBlurA).Create(m_pGL, width, height, GL_UNSIGNED_BYTE, false);
        Target(eRenderTarget::SelectionBlurB).Create(m_pGL, width, height, GL_UNSIGNED_BYTE, false);
        Target(eRenderTarget::Scene).Create(m_pGL, deviceWidth, deviceHeight, GL_FLOAT, true);
        Target(eRenderTarget::Accumulation).Create(m_pGL, deviceWidth, deviceHeight, GL_UNSIGNED_BYTE, false);
        int levelWidth = width;
        int levelHeight = height;
        // Each level halves the one before: 800x600, 400x300, 200x150, 100x75. A width of 5 runs
        // 5, 2, 1, 0, and the clamp makes the last one 1. The enumerators alternate first and
        // second, hence the step of 2.
        for (int level = 0; level < 4; ++level) {
            const auto first = eRenderTarget(int(eRenderTarget::Glow1First) + 2 * level);
            const auto second = eRenderTarget(int(eRenderTarget::Glow1Second) + 2 * level);
            Target(first).Create(m_pGL, std::max(levelWidth, 1), std::max(levelHeight, 1),
                                 level == 0 ? GL_FLOAT : GL_UNSIGNED_BYTE, false);
            Target(second).Create(m_pGL, std::max(levelWidth, 1), std::max(levelHeight, 1), GL_UNSIGNED_BYTE, false);
            levelWidth /= 2;
            levelHeight /= 2;
        }
    }
    // The new accumulation target holds no earlier picture, so counting restarts at frame 0, which
    // DrawFrame blends at full weight.
    m_accumulatedFrames.store(0);
    UpdateCamera();
    m_accumulatedFrames.store(0);
    m_bSelectionDirty.store(true);
}

// Runs as the slot of the context's end as well as on a direct call; once the context is gone from
// the member, a repeated call returns early.
void CoreRenderer::destroyGL()
{
    // RenderImage reads the context from other threads under this mutex.
    std::lock_guard<std::recursive_mutex> use(m_sceneUseMutex);
    if (!m_pGLContext)
        return;
    // The context may outlive this release. Left in place, the connection would be doubled when
    // initializeGL binds the same context again.
    disconnect(m_pGLContext.data(), &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
    LogInformation() << QString::asprintf("%d destroyGL %p", m_mode,
                                          static_cast<void*>(QOpenGLContext::currentContext()));
    if (m_pGL)
        WarnPendingError(m_pGL, "destroyGL");
    ReleaseGL();
}

void CoreRenderer::ReleaseGL()
{
    if (m_pMaterialPrograms)
        m_pMaterialPrograms->Clear();
    if (m_pGL) {
        for (RenderTarget& target : m_targets)
            target.Release();
        m_offscreenTarget.Release();
        for (GLuint* texture : {&m_checkerTexture, &m_noiseTexture, &m_shadowTexture, &m_lightmapTexture})
            DeleteTexture(m_pGL, *texture);
    }
    m_pInteraction->ReleaseGL();
    // BackgroundPass computes keys from 0 upwards, so -1 matches none of them and the background
    // program is built anew.
    m_backgroundKey = -1;
    for (std::unique_ptr<GLProgram>& program : m_programs)
        program.reset();
    m_pRenderContext.reset();
    m_pCurrentTarget = nullptr;
    // The function pointer is cleared after the programs, which were constructed with it. Clearing
    // the context as well lets initializeGL accept the same one again.
    m_pGL = nullptr;
    m_pGLContext = nullptr;
    m_pSurface.reset();
}

void CoreRenderer::UpdateShadowTexture()
{
    // The flag is cleared before the scene is read: a change signalled during the upload sets it
    // again and is taken up later, where clearing it last would lose that change.
    m_bShadowChanged.store(false);
    m_accumulatedFrames.store(0);
    const sBoundingBox box = m_pScene->GetShadowBox();
    // An empty box, with a minimum above its maximum, leaves the previous area in place. The array
    // holds the three minima, then the three maxima, and FillRenderState copies it as one block.
    if (box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z) {
        m_shadowBox[0] = box.min.x;
        m_shadowBox[1] = box.min.y;
        m_shadowBox[2] = box.min.z;
        m_shadowBox[3] = box.max.x;
        m_shadowBox[4] = box.max.y;
        m_shadowBox[5] = box.max.z;
    }
    if (const std::shared_ptr<IImage> shadow = m_pScene->GetDisplayedShadowImage())
        UploadGrayPicture(m_pGL, m_shadowTexture, *shadow);
}

// A lightmap in any layout but one grey byte per texel counts as none and gives white.
void CoreRenderer::UpdateLightmapTexture()
{
    m_bLightmapChanged.store(false);
    m_accumulatedFrames.store(0);
    const std::shared_ptr<IImage> lightmap = m_pScene->GetDisplayedLightmap();
    // Without one (a cleared document) the previous document's must not stay drawn.
    if (!lightmap || !UploadGrayPicture(m_pGL, m_lightmapTexture, *lightmap))
        ResetToWhite(m_pGL, m_lightmapTexture);
}
