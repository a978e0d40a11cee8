#include "scene/Scene.h"

#include "materials/MaterialRenderState.h"
#include "materials/textures/TextureImpl.h"
#include "scene/commands/SceneStateCommand.h"
#include "scene/SceneToolLink.h"

#include "IApplicationContext.h"
#include "ICoreRenderer.h"
#include "IImage.h"
#include "IImageManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float DegreesToRadians = 0.017453292f;
constexpr int PreviewHeight = 150;
constexpr int PreviewMaxWidth = 200;
constexpr int PreviewOversampling = 4;

// A pixel count from a float that may be anything: at least 1.
int PixelCount(float value)
{
    return std::isfinite(value) && value >= 1.0f ? int(std::min(value, float(PreviewMaxWidth * 1000))) : 1;
}

constexpr int WrapClamp = 1;
const char* const DefaultEnvironmentPicture = "mivo:///Library/Environments/Basic/Environment 02.exr";

// Every setting at its default (normal map off), with the given picture.
void SetDefaultTextureValues(TextureImpl& texture, const QString& fileName)
{
    texture.SetValues(true, fileName, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, glm::vec2(1.0f), glm::vec2(0.0f),
                      0.0f, false, 0.0f, 0.0f, 1.0f, false, 1, 0);
}

} // namespace

void Scene::RegisterTool(SceneToolLink* tool)
{
    std::lock_guard<std::mutex> lock(m_toolsMutex);
    m_tools.push_back(tool);
}

void Scene::UnregisterTool(SceneToolLink* tool)
{
    std::lock_guard<std::mutex> lock(m_toolsMutex);
    m_tools.erase(std::remove(m_tools.begin(), m_tools.end(), tool), m_tools.end());
}

void Scene::DetachTools()
{
    // Under the list's mutex throughout: a tool being destroyed on the document's thread meanwhile waits in
    // UnregisterTool until its link has been detached, and only then goes.
    std::lock_guard<std::mutex> lock(m_toolsMutex);
    for (SceneToolLink* tool : m_tools)
        tool->DetachFromScene();
    m_tools.clear();
}

void Scene::Clear()
{
    // Before the shadow's cancel and the hold: a tool's task may wait for a hold, and no tool may write into the
    // tree once it goes.
    DetachTools();
    // What a detached tool showed goes with it: it no longer reaches this scene to take it back.
    SetShowWireframe(false);
    // A running shadow computation lets go at once; no reader may see the tree while it goes.
    m_groundShadow.Cancel();
    std::lock_guard<SceneMutex> hold(m_mutex);

    // The selection and the undo history point into the tree: empty them before it goes.
    m_selection.clear();
    NotifySelectionChanged();
    m_undoStack.clear();

    m_root.ReleaseRayTracingScene();
    while (!m_root.GetChildren().empty()) {
        Node* child = m_root.GetChildren().back();
        m_root.RemoveChild(child, false);
        delete child;
    }
    m_root.UpdateBoundingBoxes();
    // The animations go below; a load that brings their ids back would give the camera each track twice.
    m_camera.GetNodeImpl().ClearAnimationTracks();
    m_camera.Reset();
    ClearMaterials(m_pMaterialManager.get());
    m_animationManager.Clear();
    m_startupAnimations.SetAnimations({});
    m_snapshotManager.Clear();
    // After the tree, whose callouts and notes read the styles; a load would otherwise keep the old styles
    // beside the file's, and their ids would win the look-ups.
    const bool hadStyles = m_calloutStyleManager.GetStyleCount() != 0;
    m_calloutStyleManager.Clear();
    if (hadStyles)
        m_calloutStyleManager.NotifyListChanged(nullptr);
    // A file without a lightmap must not show, nor save again, the previous document's.
    if (DropLightmap())
        emit lightmapChanged();
    // Likewise the metadata: a file without any would otherwise save the previous document's again.
    m_metadata.clear();
    m_root.AssignMetadata({});

    if (m_rayDevice) {
        rtcReleaseScene(m_rayScene);
        m_rayScene = rtcNewScene(m_rayDevice);
        // Committed while empty, so that a query before the next modification finds a valid scene.
        rtcCommitScene(m_rayScene);
    }
    SetDefaults();
}

void Scene::FinishLoading(bool adjust, bool keepCamera)
{
    if (adjust) {
        if (!keepCamera)
            m_camera.Reset();
        m_environmentSize.SetValueNoUndo(std::max(100.0f, 5.0f * GetSizeValue()));
    }
    m_root.BuildRayTracingScene();
}

void Scene::SetDefaults()
{
    m_backgroundMode.SetValueNoUndo(BackgroundRadialGradient);
    UpdateBackgroundParameterStates();
    m_backgroundColor.SetValueNoUndo(glm::vec4(1.0f));
    m_backgroundColor2.SetValueNoUndo(glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    TextureImpl& background = m_backgroundColor.GetTextureImpl();
    SetDefaultTextureValues(background, QString());
    background.GetWrapXParameter()->SetValueNoUndo(WrapClamp);
    background.GetWrapYParameter()->SetValueNoUndo(WrapClamp);
    m_backgroundBlur.SetValueNoUndo(0.0f);
    m_environmentColor.SetValueNoUndo(glm::vec4(1.0f));
    TextureImpl& environment = m_environmentColor.GetTextureImpl();
    SetDefaultTextureValues(environment, QString::fromLatin1(DefaultEnvironmentPicture));
    environment.HideMappingParameters(false);
    m_environmentVerticalOffset.SetValueNoUndo(0.0f);
    m_environmentHorizontalRotation.SetValueNoUndo(0.0f);
    m_environmentVerticalRotation.SetValueNoUndo(0.0f);
    m_environmentBlur.SetValueNoUndo(0.0f);
    m_glowEnabled.SetValueNoUndo(true);
    m_glowLevel.SetValueNoUndo(100.0f);
    m_glowLevel.SetEnabled(true);
    m_glowThreshold.SetValueNoUndo(100.0f);
    m_glowThreshold.SetEnabled(true);
    m_floorEnabled.SetValueNoUndo(true);
    m_shadowLevel.SetValueNoUndo(100.0f);
    m_backgroundFloorEnabled.SetValueNoUndo(false);
    m_backgroundFloorScale.SetValueNoUndo(10.0f);
    m_shadowLevel.SetEnabled(true);
    UpdateFloorParameterStates();
    ClearShadow();
}

void Scene::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    UpdateMaterialRenderStates(m_pMaterialManager.get(), this, context);
    if (context) {
        const glm::mat4 orientation = GetEnvironmentMatrix();
        TextureImpl& environment = m_environmentColor.GetTextureImpl();
        environment.UpdateIrradianceCubeMap(orientation, context);
        environment.UpdateEnvironmentCubeMap(m_environmentBlur.GetInternalValue(), orientation, context);
        TextureImpl& background = m_backgroundColor.GetTextureImpl();
        if (m_backgroundMode.GetValue() == BackgroundSpherical)
            background.UpdateEnvironmentCubeMap(m_backgroundBlur.GetInternalValue(), orientation, context);
        else
            background.UpdateGLTexture(context);
    }
    m_root.SetRenderContext(context, lightmapMode);
}

glm::mat4 Scene::GetEnvironmentMatrix()
{
    const float h = m_environmentHorizontalRotation.GetValue() * DegreesToRadians;
    const float v = m_environmentVerticalRotation.GetValue() * DegreesToRadians;
    const float offset = m_environmentVerticalOffset.GetInternalValue();
    const float ch = std::cos(h), sh = std::sin(h), cv = std::cos(v), sv = std::sin(v);
    return glm::mat4(glm::vec4(cv * ch, cv * sh, sv, 0.0f), glm::vec4(-sh, ch, 0.0f, 0.0f),
                     glm::vec4(-sv * ch, -sv * sh, cv, 0.0f), glm::vec4(0.0f, 0.0f, -offset, 1.0f));
}

QImage Scene::RenderPreviewImage()
{
    // Asking the core instance would make a renderer: only the one it handed over serves.
    return RenderPreviewImage(m_pRenderer.load(), PreviewImageSize(m_camera.GetAspectParameter()->GetValue()));
}

void Scene::SetRenderer(ICoreRenderer* renderer)
{
    m_pRenderer.store(renderer);
}

QSize Scene::PreviewImageSize(float aspect)
{
    if (PreviewHeight * aspect < PreviewMaxWidth)
        return QSize(PixelCount(PreviewHeight * aspect), PreviewHeight);
    return QSize(PreviewMaxWidth, PixelCount(PreviewMaxWidth / aspect));
}

QImage Scene::RenderPreviewImage(ICoreRenderer* renderer, const QSize& size)
{
    IImageManager* images = m_pApplicationContext ? m_pApplicationContext->GetImageManager() : nullptr;
    if (!renderer || !images)
        return QImage();
    const std::shared_ptr<IImage> picture =
        renderer->RenderImage(PreviewOversampling * size.width(), PreviewOversampling * size.height());
    if (!picture)
        return QImage();
    const std::shared_ptr<IImage> preview = images->ResizeImage(
        picture, size.width(), size.height(), picture->GetFormat(), picture->GetDataType(), IImageManager::Triangle);
    return images->ConvertToQImage(preview);
}

void Scene::PushSceneState(const QVariantMap& state, unsigned flags, std::shared_ptr<IImage> lightmap)
{
    PushCommand(new SceneStateCommand(this, GetSceneState(1), state, flags, std::move(lightmap)));
}
