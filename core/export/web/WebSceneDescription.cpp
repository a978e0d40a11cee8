/*
 * Writes the scene-wide keys of the description: environment, background, shadow, camera, glow and
 * start settings, and the animation list. WriteWebSceneKeys drives most of it and passes one
 * session through, whose texture and data stores take the pictures and blocks while the maps hold
 * just their keys and offsets. The environment must be written before the background, because a
 * background that shows the environment looks up the cube map made there. Settings that are off or
 * have no picture mostly leave their key out.
 */
#include "export/web/WebSceneDescription.h"

#include "export/web/WebExportSession.h"
#include "export/web/WebMaterials.h"
#include "geometry/BoundingBox.h"
#include "materials/MaterialImpl.h"
#include "materials/MaterialManager.h"
#include "materials/textures/TextureImpl.h"
#include "render/EnvironmentMap.h"
#include "render/MeshBuilders.h"
#include "render/NoiseTexture.h"
#include "render/PowerOfTwo.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/camera/Camera.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IScalarParameter.h"
#include "ISettings.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "StartupAnimation.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Bits of the background's "defs". The gradient modes add a bit of their own, computed from the
// mode in ExportWebBackground, so a new constant must not collide with those.
enum eBackgroundDefs
{
    DefsCube = 1,
    DefsFlatPicture = 2,
    DefsDome = 32,
};

// 16 cells of 8 pixels make a noise picture 128 pixels wide and high, or 65536 bytes as RGBA.
constexpr int NoiseCount = 16;
constexpr int NoiseCellSize = 8;
constexpr int IrradianceWidth = 32;
constexpr int IrradianceHeight = 16;
constexpr int IrradianceFace = 32;
constexpr int IrradianceSamples = 4096;

// Reads count floats in a row from values, which must hold that many. The vector helpers below
// rely on glm storing its components one after another.
QVariantList Numbers(const float* values, int count)
{
    QVariantList list;
    for (int index = 0; index < count; ++index)
        list.append(values[index]);
    return list;
}

QVariantList Vec3(const glm::vec3& value)
{
    return Numbers(&value.x, 3);
}

QVariantList Vec4(const glm::vec4& value)
{
    return Numbers(&value.x, 4);
}

// Percent to fraction: 50 gives 0.5. Nothing is clamped, so 150 gives 1.5.
float Fraction(IScalarParameter* parameter)
{
    return parameter->GetValue() * 0.01f;
}

// The cast is unchecked and relies on the scene's textures being TextureImpl objects. A null
// texture stays null, which PictureOf tests.
TextureImpl* TextureOf(IColorParameter* parameter)
{
    return static_cast<TextureImpl*>(parameter->GetTexture());
}

// The picture that takes effect in the parameter's texture slot; null when none does.
std::shared_ptr<IImage> PictureOf(IColorParameter* parameter)
{
    const TextureImpl* texture = TextureOf(parameter);
    return texture && texture->IsActive() ? texture->GetWorkingImage() : nullptr;
}

// How a cube map is made from an equirectangular picture: the environment's rule or the spherical background's.
struct sCubeRule
{
    // Both rules use four times the face plus 3, the widest picture whose quarter still rounds
    // down to that face: 1027 / 4 = 256, while 1028 / 4 would be 257.
    int wideLimit; // wider pictures take the face of wideFace
    int wideFace;
    float blur;           // fraction
    bool blurSource;      // the blurred picture becomes the cube map's source
    bool processedSource; // the resized and blurred picture is the source in any case
};

// Adds the cube map of the picture and returns its key; picture becomes the resized and blurred picture the
// faces were taken from.
QString AddEquirectangularCube(WebExportSession& session, std::shared_ptr<IImage>& picture, const sCubeRule& rule)
{
    const int width = picture->GetWidth();
    // A face covers a quarter of the picture's width. With the environment's rule a 2048 x 1024
    // picture takes face 256 and is reduced to 1024 x 512; one of 900 x 450 has 900 / 4 = 225,
    // which rounds to 256, and since 1024 and 512 are not below its size it is not resized. The
    // step below therefore never enlarges a picture.
    int face = NearestPowerOfTwo(width > rule.wideLimit ? rule.wideFace : width / 4);
    std::shared_ptr<IImage> source = picture;
    if (4 * face < width || 2 * face < picture->GetHeight())
        picture = session.images.ResizeImage(picture, 4 * face, 2 * face, IImage::RGB, picture->GetDataType(),
                                             IImageManager::Triangle);
    if (rule.blur > 0.0f) {
        std::shared_ptr<IImage> blurred;
        // The blur chooses the face size anew, so the faces must be created after it.
        face = BlurEnvironmentImage(blurred, picture.get(), rule.blur, &session.images);
        picture = blurred;
        if (rule.blurSource)
            source = picture;
    }
    // The source is the original picture unless a rule says otherwise. With processedSource it is
    // the picture as resized, even when the blur is 0.
    if (rule.processedSource)
        source = picture;
    const glm::mat4 orientation = session.scene.GetEnvironmentMatrix();
    sWebCubeMap cube;
    cube.source = source;
    for (int index = 0; index < 6; ++index) {
        // The faces keep the picture's data type, so a picture of floats is not cut to bytes.
        cube.faces[index] = session.images.CreateImage(face, face, IImage::RGB, picture->GetDataType());
        EquirectangularToCubeFace(cube.faces[index].get(), picture.get(), index, orientation);
    }
    return session.textures.AddCubeMap(cube);
}

// Convolves the picture into a small equirectangular one and takes the faces from that. The small
// picture, not the input, is the cube's source, which keeps this cube apart from the one made from
// the environment picture.
QString AddIrradianceCube(WebExportSession& session, const std::shared_ptr<IImage>& picture)
{
    sWebCubeMap cube;
    cube.source = session.images.CreateImage(IrradianceWidth, IrradianceHeight, IImage::RGB, IImage::Byte);
    ConvolveEnvironmentImage(cube.source.get(), picture.get(), 1.0f, IrradianceSamples);
    const glm::mat4 orientation = session.scene.GetEnvironmentMatrix();
    for (int index = 0; index < 6; ++index) {
        cube.faces[index] = session.images.CreateImage(IrradianceFace, IrradianceFace, IImage::RGB, IImage::Byte);
        EquirectangularToCubeFace(cube.faces[index].get(), cube.source.get(), index, orientation);
    }
    return session.textures.AddCubeMap(cube);
}

// Intensity is a percentage that scales all three channels: colour 0.5 at 200 gives 1.0.
glm::vec3 EnvironmentColor(ISceneProperties& properties)
{
    return glm::vec3(properties.GetEnvironmentColorParameter()->GetValue()) *
           Fraction(properties.GetEnvironmentIntensityParameter());
}

// The dome's blocks, little-endian as the player reads them; never shared with other geometry.
QVariantMap DomeData(WebExportSession& session)
{
    std::vector<glm::vec3> positions;
    std::vector<uint16_t> indices;
    BuildDomeMesh(positions, indices);
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "blocks are written in the machine's order");
    // The QByteArray constructor copies the bytes, so the blocks do not depend on the local
    // vectors. A vertex takes 12 bytes, an index 2.
    const QByteArray vertexBytes(reinterpret_cast<const char*>(positions.data()),
                                 int(positions.size() * sizeof(glm::vec3)));
    const QByteArray indexBytes(reinterpret_cast<const char*>(indices.data()), int(indices.size() * sizeof(uint16_t)));
    // Braced initializers run from left to right, so the vertex block is added before the index
    // block. The map holds their offsets, not the data.
    return {{QStringLiteral("vertices"), session.blob.AddDataBlock(vertexBytes).offset},
            {QStringLiteral("indices"), session.blob.AddDataBlock(indexBytes).offset}};
}

QString NoiseTextureKey(WebExportSession& session)
{
    const int side = NoiseCount * NoiseCellSize;
    std::vector<uint8_t> pixels(size_t(side * side * 4));
    FillNoiseTexture(pixels.data(), NoiseCount, NoiseCellSize);
    return session.textures.AddImage(session.images.CreateImageFromData(side, side, pixels.data(), IImage::RGBA,
                                                                        IImage::Byte),
                                     WebTextures::RawOnly);
}

QVariantMap CameraObject(Scene& scene)
{
    Camera& camera = scene.GetCameraImpl();
    QVariantMap map = camera.GetStateMap(false);
    const QVariantMap tracks = camera.GetNodeImpl().AnimationTracksToVariantMap(scene.GetAnimationManager(), true);
    if (!tracks.isEmpty())
        map.insert(QStringLiteral("anims"), tracks);
    return map;
}

// Without an application context or settings the answer is false, and the caller then leaves the
// key out.
bool InvertsWheel(Scene& scene)
{
    IApplicationContext* context = scene.GetApplicationContext();
    ISettings* settings = context ? context->GetSettings() : nullptr;
    return settings && settings->GetValue(QStringLiteral("invertMouseWheel"), false).toBool();
}

} // namespace

// The colour is written in any case, the two textures only when a picture takes effect.
QVariantMap ExportWebEnvironment(WebExportSession& session)
{
    ISceneProperties& properties = session.scene;
    QVariantMap environment{{QStringLiteral("color"), Vec3(EnvironmentColor(properties))}};
    std::shared_ptr<IImage> picture = PictureOf(properties.GetEnvironmentColorParameter());
    if (!picture)
        return environment;
    const bool backgroundShowsIt = properties.GetBackgroundModeParameter()->GetValue() == BackgroundEnvironment;
    // When the background shows the environment, the unblurred original stays the cube's source
    // even with blur on, since ExportWebBackground asks for the cube by that original. Otherwise
    // the blurred picture becomes the source.
    const sCubeRule rule{1027, 256, Fraction(properties.GetEnvironmentBlurParameter()), !backgroundShowsIt, false};
    environment.insert(QStringLiteral("texture"), AddEquirectangularCube(session, picture, rule));
    // Must follow the line above, which has replaced picture by its resized and blurred form; the
    // irradiance is computed from that.
    environment.insert(QStringLiteral("diffuseTexture"), AddIrradianceCube(session, picture));
    return environment;
}

// The switch settles colour, picture and defs for the mode, and the keys are written after it. A
// mode that no case handles keeps white, no picture and defs 0.
QVariantMap ExportWebBackground(WebExportSession& session)
{
    ISceneProperties& properties = session.scene;
    const int mode = properties.GetBackgroundModeParameter()->GetValue();
    IColorParameter* backgroundParameter = properties.GetBackgroundColorParameter();
    const glm::vec3 backgroundColor(backgroundParameter->GetValue());
    QVariantMap background{{QStringLiteral("mode"), mode}};

    glm::vec3 color(1.0f);
    std::shared_ptr<IImage> picture;
    int defs = 0;
    switch (mode) {
    case BackgroundEnvironment:
        color = EnvironmentColor(properties);
        picture = PictureOf(properties.GetEnvironmentColorParameter());
        defs = picture ? DefsCube : 0;
        break;
    case BackgroundPlain:
        color = backgroundColor;
        picture = PictureOf(backgroundParameter);
        defs = picture ? DefsFlatPicture : 0;
        break;
    case BackgroundSpherical:
        color = backgroundColor;
        picture = PictureOf(backgroundParameter);
        defs = picture ? DefsCube : 0;
        break;
    default:
        if (mode >= BackgroundRadialGradient && mode <= BackgroundHorizontalGradient) {
            background.insert(QStringLiteral("color2"),
                              Vec3(glm::vec3(properties.GetBackgroundColor2Parameter()->GetValue())));
            color = backgroundColor;
            picture = PictureOf(backgroundParameter);
            // Mode m sets bit m - 2, so a gradient of mode 5 gives 1 << 3 = 8, and 8 | 2 = 10 with
            // a picture on it.
            defs = (1 << (mode - 2)) | (picture ? DefsFlatPicture : 0);
        }
        break;
    }
    IBooleanParameter* floor = properties.GetBackgroundFloorEnabledParameter();
    // The dome needs a cube map to show, so the floor choice has no effect on plain and gradient
    // backgrounds. The parameter must be enabled as well as on.
    if ((defs & DefsCube) && floor->IsEnabled() && floor->GetValue())
        defs |= DefsDome;
    background.insert(QStringLiteral("defs"), defs);
    background.insert(QStringLiteral("color"), Vec4(glm::vec4(color, 1.0f)));

    if (picture) {
        if (mode == BackgroundEnvironment) {
            // No new cube is made: this relies on ExportWebEnvironment having run for the same
            // session.
            background.insert(QStringLiteral("texture"), session.textures.GetCubeMapKey(picture.get()));
        } else if (mode == BackgroundSpherical) {
            const sCubeRule rule{4099, 1024, Fraction(properties.GetBackgroundBlurParameter()), true, true};
            background.insert(QStringLiteral("texture"), AddEquirectangularCube(session, picture, rule));
        } else {
            // The texture cannot be null here, since PictureOf returned a picture from it.
            ITexture& texture = *TextureOf(backgroundParameter);
            background.insert(QStringLiteral("textureWM"), WebWrapModes(texture));
            background.insert(QStringLiteral("textureF"), texture.GetFilteringParameter()->GetValue());
            background.insert(QStringLiteral("texture"), session.textures.AddBackgroundImage(picture));
        }
    }
    if (defs & DefsDome) {
        background.insert(QStringLiteral("data"), DomeData(session));
        background.insert(QStringLiteral("scale"), Fraction(properties.GetBackgroundFloorScaleParameter()));
    }
    return background;
}

// The box and the picture are read after calcShadow so that they belong to the current scene.
// Either key may be missing: "m" when the box is empty, "texture" when there is no shadow picture.
QVariantMap ExportWebShadow(WebExportSession& session)
{
    Scene& scene = session.scene;
    scene.calcShadow();
    QVariantMap shadow;
    const sBoundingBox box = scene.GetShadowBox();
    if (box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z) {
        const float sx = box.max.x - box.min.x;
        const float sy = box.max.y - box.min.y;
        // Scales for x and y, then their offsets: a box from -2 to 2 in x has sx = 4 and gives -1
        // / 4 = -0.25 and 2 / 4 = 0.5.
        const float m[] = {-1.0f / sx, -1.0f / sy, -box.min.x / sx, -box.min.y / sy};
        shadow.insert(QStringLiteral("m"), Numbers(m, 4));
    }
    // A copy: the scene remakes its own picture when the shadow changes.
    const std::shared_ptr<IImage> picture = scene.GetDisplayedShadowImage();
    if (picture) {
        std::shared_ptr<IImage> copy =
            session.images.CreateImageFromData(picture->GetWidth(), picture->GetHeight(), picture->GetData(),
                                               picture->GetFormat(), picture->GetDataType());
        shadow.insert(QStringLiteral("texture"), session.textures.AddImage(copy, WebTextures::Pictures));
    }
    return shadow;
}

// Adds to root and leaves its other keys alone. The environment call must stay ahead of the
// background call.
void WriteWebSceneKeys(WebExportSession& session, QVariantMap& root)
{
    Scene& scene = session.scene;
    ISceneProperties& properties = scene;
    root.insert(QStringLiteral("environment"), ExportWebEnvironment(session));
    root.insert(QStringLiteral("background"), ExportWebBackground(session));
    root.insert(QStringLiteral("viewportMode"), properties.GetViewportModeParameter()->GetValue());
    root.insert(QStringLiteral("noiseTexture"), NoiseTextureKey(session));
    // Needs the export's choice and a displayed lightmap. The same choice decides in the node tree
    // whether geometries are written with lightmap data.
    if (session.exportLightmap) {
        if (std::shared_ptr<IImage> lightmap = scene.GetDisplayedLightmap()) {
            root.insert(
                QStringLiteral("lightmap"),
                QVariantMap{{QStringLiteral("texture"), session.textures.AddImage(lightmap, WebTextures::Pictures)}});
        }
    }
    root.insert(QStringLiteral("camera"), CameraObject(scene));
    if (InvertsWheel(scene))
        root.insert(QStringLiteral("invertWheel"), true);
    // Shadow and floor belong together: with the floor off, neither is written and the shadow is
    // not calculated here.
    if (properties.GetFloorEnabledParameter()->GetValue()) {
        root.insert(QStringLiteral("shadow"), ExportWebShadow(session));
        auto* materials = static_cast<MaterialManager*>(scene.GetMaterialManager());
        MaterialImpl* floorMaterial = materials ? materials->GetFloorMaterial() : nullptr;
        root.insert(
            QStringLiteral("floor"),
            QVariantMap{{QStringLiteral("material"), floorMaterial ? GetMaterialKey(*floorMaterial) : QString()},
                        {QStringLiteral("obstacle"), properties.GetFloorObstacleParameter()->GetValue() ? 1 : 0}});
    }
    // A level of 0 counts as off even when glow is enabled.
    const float glowLevel = Fraction(properties.GetGlowLevelParameter());
    if (properties.GetGlowEnabledParameter()->GetValue() && glowLevel > 0.0f) {
        root.insert(QStringLiteral("glow"),
                    QVariantMap{{QStringLiteral("level"), glowLevel},
                                {QStringLiteral("threshold"), Fraction(properties.GetGlowThresholdParameter())}});
    }
    const int startSnapshot = properties.GetStartSnapshotParameter()->GetValue();
    // The parameter counts from 1 with 0 for none: 1 is written as 0. The delay is written only
    // along with a start snapshot.
    if (startSnapshot > 0) {
        root.insert(QStringLiteral("startSnapshot"), startSnapshot - 1);
        root.insert(QStringLiteral("snapshotDelay"), properties.GetSnapshotDelayParameter()->GetValue());
    }
    const QVariantList startAnimations = WebStartupAnimations(scene.GetStartupAnimations(), false);
    if (!startAnimations.isEmpty())
        root.insert(QStringLiteral("startAnimations"), startAnimations);
}

// Keeps the order of the entries. snapshotKeys adds play, stop and fadeOutTime, which the scene's
// own start list leaves out.
QVariantList WebStartupAnimations(const std::vector<sStartupAnimation>& entries, bool snapshotKeys)
{
    QVariantList list;
    for (const sStartupAnimation& entry : entries) {
        QVariantMap object{{QStringLiteral("index"), entry.animation},
                           {QStringLiteral("delay"), entry.delay},
                           {QStringLiteral("fadeInTime"), entry.fadeInTime},
                           {QStringLiteral("loop"), entry.loop},
                           {QStringLiteral("invert"), entry.invert}};
        if (snapshotKeys) {
            object.insert(QStringLiteral("play"), entry.play);
            object.insert(QStringLiteral("stop"), entry.stop);
            object.insert(QStringLiteral("fadeOutTime"), entry.fadeOutTime);
        }
        list.append(object);
    }
    return list;
}

// The list keeps the manager's order, so a position in it equals the animation's index there.
QVariantList ExportWebAnimations(Scene& scene)
{
    QVariantList list;
    IAnimationManager* manager = scene.GetAnimationManager();
    const size_t count = manager->GetAnimationCount();
    for (size_t index = 0; index < count; ++index) {
        IAnimation* animation = manager->GetAnimation(index);
        // Names are escaped for HTML: "A<B" is written as "A&lt;B".
        list.append(
            QVariantMap{{QStringLiteral("name"), animation->GetNameParameter()->GetValue().toHtmlEscaped()},
                        {QStringLiteral("start"), animation->GetStartFrameParameter()->GetValue()},
                        {QStringLiteral("end"), animation->GetEndFrameParameter()->GetValue()},
                        {QStringLiteral("fps"), animation->GetFpsParameter()->GetValue()},
                        {QStringLiteral("controlsCamera"), animation->GetControlsCameraParameter()->GetValue()}});
    }
    return list;
}
