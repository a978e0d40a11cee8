#include "app/scenefile/chunks/SceneSettingsChunks.h"

#include "app/scenefile/chunks/ImageChunks.h"
#include "app/scenefile/LegacyVariantMap.h"
#include "app/scenefile/chunks/PictureChunks.h"
#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/chunks/TextureSlotChunks.h"
#include "geometry/FloatPreimage.h"
#include "scene/annotations/ImageNode.h"
#include "scene/Scene.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <iterator>
#include <vector>

namespace {

// Files before it kept the lightmap and the floor obstacle always on, whatever their bits said.
constexpr quint16 FloorFlagsVersion = 0x0105;
constexpr quint32 BackgroundModeReadMask = 0x7;
constexpr quint32 ViewportModeMask = 0x3;

// The start-up record: index and switches in one word, delay, fade-in and fade-out milliseconds.
constexpr quint64 StartupRecordBytes = 12;
constexpr quint32 StartupIndexMask = 0xFFFF;
constexpr quint32 StartupPlay = 1u << 16;
constexpr quint32 StartupLoop = 1u << 17;
constexpr quint32 StartupInvert = 1u << 18;
constexpr quint32 StartupStop = 1u << 19;
constexpr quint16 MaxFadeMilliseconds = 0xFFFF;

const char* const EndOfDataText = "Read data error: unexpected end of chunk data.";
const char* const MetadataErrorText = "Metadata reading error.";
const char* const LightmapTooLargeText = "Lightmap picture too large, skipped";
// As the snapshots' lightmaps.
constexpr int MaxLightmapSide = 16384;

// The scene's scalars are ScalarParameterImpl; the percent ones are stored as their internal value.
ScalarParameterImpl& ScalarImpl(IScalarParameter* parameter)
{
    return *static_cast<ScalarParameterImpl*>(parameter);
}

// The value whose internal form is the stored number.
float ValueForInternal(const ScalarParameterImpl& parameter, float stored)
{
    return FindFloatPreimage(stored, stored * 100.0f, parameter.GetPrecision(),
                             [&parameter](float value) { return parameter.ToInternalValue(value); });
}

SnapshotEnumParamImpl& StartSnapshot(Scene& scene)
{
    return *static_cast<SnapshotEnumParamImpl*>(scene.GetStartSnapshotParameter());
}

// How a value chunk of the settings holds its parameter.
enum eSettingsValueKind
{
    SettingsColorValue,
    SettingsScalarValue,
    // Stored x 0.01, read back x 100.
    SettingsPercentValue,
    SettingsSnapshotTextValue,
};

struct sSettingsValue
{
    quint32 chunkId;
    eSettingsValueKind kind;
    IColorParameter* (Scene::*color)();
    IScalarParameter* (Scene::*scalar)();
};

// The value chunks of the settings, in the order they are written.
// clang-format off
const sSettingsValue SettingsValues[] = {
    {SceneChunk::BackgroundColor, SettingsColorValue, &Scene::GetBackgroundColorParameter, nullptr},
    {SceneChunk::BackgroundColor2, SettingsColorValue, &Scene::GetBackgroundColor2Parameter, nullptr},
    {SceneChunk::BackgroundBlur, SettingsPercentValue, nullptr, &Scene::GetBackgroundBlurParameter},
    {SceneChunk::EnvironmentColor, SettingsColorValue, &Scene::GetEnvironmentColorParameter, nullptr},
    {SceneChunk::EnvironmentIntensity, SettingsPercentValue, nullptr, &Scene::GetEnvironmentIntensityParameter},
    {SceneChunk::EnvironmentSize, SettingsScalarValue, nullptr, &Scene::GetEnvironmentSizeParameter},
    {SceneChunk::EnvironmentBlur, SettingsPercentValue, nullptr, &Scene::GetEnvironmentBlurParameter},
    {SceneChunk::EnvironmentVerticalOffset, SettingsPercentValue, nullptr, &Scene::GetEnvironmentVerticalOffsetParameter},
    {SceneChunk::EnvironmentHorizontalRotation, SettingsScalarValue, nullptr, &Scene::GetEnvironmentHorizontalRotationParameter},
    {SceneChunk::EnvironmentVerticalRotation, SettingsScalarValue, nullptr, &Scene::GetEnvironmentVerticalRotationParameter},
    {SceneChunk::ShadowLevel, SettingsPercentValue, nullptr, &Scene::GetShadowLevelParameter},
    {SceneChunk::FloorTextureScale, SettingsPercentValue, nullptr, &Scene::GetBackgroundFloorScaleParameter},
    {SceneChunk::GlowLevel, SettingsPercentValue, nullptr, &Scene::GetGlowLevelParameter},
    {SceneChunk::GlowThreshold, SettingsPercentValue, nullptr, &Scene::GetGlowThresholdParameter},
    {SceneChunk::StartSnapshot, SettingsSnapshotTextValue, nullptr, nullptr},
    {SceneChunk::SnapshotDelay, SettingsScalarValue, nullptr, &Scene::GetSnapshotDelayParameter},
};
// clang-format on

const sSettingsValue* FindSettingsValue(quint32 chunkId)
{
    for (const sSettingsValue& value : SettingsValues) {
        if (value.chunkId == chunkId)
            return &value;
    }
    return nullptr;
}

void WriteSettingsValue(sSceneWriting& writing, Scene& scene, const sSettingsValue& value)
{
    SceneChunkWriter& out = writing.out;
    switch (value.kind) {
    case SettingsColorValue:
        // With a texture slot for the colours that have a texture.
        WriteTextureColorChunk(writing, value.chunkId, (scene.*value.color)());
        break;
    case SettingsScalarValue:
        out.WriteFloatChunk(value.chunkId, (scene.*value.scalar)()->GetValue());
        break;
    case SettingsPercentValue:
        out.WriteFloatChunk(value.chunkId, ScalarImpl((scene.*value.scalar)()).GetInternalValue());
        break;
    case SettingsSnapshotTextValue:
        out.WriteStringChunk(value.chunkId, StartSnapshot(scene).GetSnapshotId());
        break;
    }
}

void ReadSettingsValue(sSceneReading& reading, Scene* scene, const sSettingsValue& value)
{
    SceneChunkReader& in = reading.in;
    switch (value.kind) {
    case SettingsColorValue:
        ReadTextureColorChunk(reading, scene ? (scene->*value.color)() : nullptr);
        break;
    case SettingsScalarValue:
    case SettingsPercentValue: {
        const float stored = in.ReadFloat();
        if (!scene)
            break;
        IScalarParameter* parameter = (scene->*value.scalar)();
        parameter->SetValueNoUndo(value.kind == SettingsPercentValue ? ValueForInternal(ScalarImpl(parameter), stored)
                                                                     : stored);
        break;
    }
    case SettingsSnapshotTextValue: {
        const QString identifier = in.ReadString();
        if (scene)
            StartSnapshot(*scene).SetSnapshotId(identifier);
        break;
    }
    }
}

// Older files kept one picture over the view in the settings; it becomes an image node under the root.
ImageNode* MakeWatermark(sSceneReading& reading, Scene& scene, bool resizes)
{
    auto* watermark = qobject_cast<ImageNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("Watermark"),
                                                                               SceneElementImageNode, true));
    if (!watermark)
        return nullptr;
    // Its id is fresh; no node of the file may take it.
    TakeReadId(reading, QString(), watermark->GetId());
    watermark->GetResizeWithViewportParameter()->SetValueNoUndo(resizes);
    return watermark;
}

// The position in percent of the view for an older watermark's alignment: three across the top, three across
// the bottom, anything else centred.
glm::vec2 WatermarkPosition(quint16 alignment)
{
    static const glm::vec2 Positions[] = {{0.0f, 0.0f},   {50.0f, 0.0f},   {100.0f, 0.0f},
                                          {0.0f, 100.0f}, {50.0f, 100.0f}, {100.0f, 100.0f}};
    return size_t(alignment) < std::size(Positions) ? Positions[alignment] : glm::vec2(50.0f);
}

// One of the older watermark's chunks into the node (null in the check pass); other chunks are left alone.
void ReadWatermarkValue(sSceneReading& reading, quint32 chunkId, ImageNode* watermark)
{
    SceneChunkReader& in = reading.in;
    // The node's own position and scale, not the plain node's.
    IImageNode* image = watermark;
    switch (chunkId) {
    case SceneChunk::WatermarkFile: {
        const QString stored = in.ReadString();
        if (watermark)
            SetImageNodePicture(reading, *watermark, stored);
        break;
    }
    case SceneChunk::WatermarkAlignment: {
        const quint16 alignment = in.ReadUint16();
        if (image)
            image->GetPositionParameter()->SetValueNoUndo(WatermarkPosition(alignment));
        break;
    }
    case SceneChunk::WatermarkScale: {
        const float factor = in.ReadFloat();
        if (image)
            image->GetScaleParameter()->SetValueNoUndo(factor * 100.0f);
        break;
    }
    default:
        break;
    }
}

quint32 SettingsFlags(Scene& scene)
{
    quint32 flags = quint32(scene.GetBackgroundModeParameter()->GetValue()) & SceneChunk::SettingsBackgroundModeMask;
    if (scene.GetFloorEnabledParameter()->GetValue())
        flags |= SceneChunk::SettingsFloor;
    if (scene.GetGlowEnabledParameter()->GetValue())
        flags |= SceneChunk::SettingsGlow;
    if (scene.GetBackgroundFloorEnabledParameter()->GetValue())
        flags |= SceneChunk::SettingsFloorUsesEnvironment;
    if (scene.GetLightmapEnabledParameter()->GetValue())
        flags |= SceneChunk::SettingsLightmap;
    if (scene.GetFloorObstacleParameter()->GetValue())
        flags |= SceneChunk::SettingsFloorStopsCamera;
    flags |= (quint32(scene.GetViewportModeParameter()->GetValue()) & ViewportModeMask)
             << SceneChunk::SettingsViewportModeShift;
    return flags;
}

void ApplySettingsFlags(Scene& scene, quint32 flags, quint16 version)
{
    const bool olderFile = version < FloorFlagsVersion;
    scene.GetBackgroundModeParameter()->SetValueNoUndo(int(flags & BackgroundModeReadMask));
    scene.GetFloorEnabledParameter()->SetValueNoUndo((flags & SceneChunk::SettingsFloor) != 0);
    scene.GetGlowEnabledParameter()->SetValueNoUndo((flags & SceneChunk::SettingsGlow) != 0);
    scene.GetBackgroundFloorEnabledParameter()->SetValueNoUndo((flags & SceneChunk::SettingsFloorUsesEnvironment) != 0);
    scene.GetLightmapEnabledParameter()->SetValueNoUndo(olderFile || (flags & SceneChunk::SettingsLightmap) != 0);
    scene.GetFloorObstacleParameter()->SetValueNoUndo(olderFile || (flags & SceneChunk::SettingsFloorStopsCamera) != 0);
    scene.GetViewportModeParameter()->SetValueNoUndo(int((flags >> SceneChunk::SettingsViewportModeShift) &
                                                         ViewportModeMask));
}

// The scene's lightmap as the PNG of 0xFF000130; nothing without one or without an image manager.
void WriteLightmap(SceneChunkWriter& out, Scene& scene)
{
    std::shared_ptr<IImage> lightmap = scene.GetBakedLightmap();
    IImageManager* images = RunningImageManager();
    if (lightmap && images)
        out.WriteBytesChunk(SceneChunk::Lightmap, EncodePngPicture(*images, std::move(lightmap)));
}

// One grey byte per pixel. Colour bytes give their red unchanged: the manager's conversion weighs the channels
// to 0.9999 and truncates, which would darken the lightmap by a step at every save and load.
std::shared_ptr<IImage> GreyLightmap(IImageManager& images, const std::shared_ptr<IImage>& picture)
{
    if (picture->GetDataType() != IImage::Byte)
        return images.ConvertImage(picture, IImage::Gray, IImage::Byte);
    if (picture->GetFormat() == IImage::Gray)
        return picture;
    const size_t channels = picture->GetFormat() == IImage::RGB ? 3 : 4;
    std::shared_ptr<IImage> grey =
        images.CreateImage(picture->GetWidth(), picture->GetHeight(), IImage::Gray, IImage::Byte);
    const auto* in = static_cast<const uchar*>(picture->GetData());
    auto* out = static_cast<uchar*>(grey->GetData());
    const size_t count = size_t(grey->GetWidth()) * size_t(grey->GetHeight());
    for (size_t index = 0; index < count; ++index)
        out[index] = in[index * channels];
    return grey;
}

// Inside 0xFF000130: the picture becomes the scene's lightmap. The check pass decodes nothing; the caller's
// CloseChunk skips the bytes.
void ReadLightmap(sSceneReading& reading, Scene* scene)
{
    IImageManager* images = RunningImageManager();
    if (!scene || !images)
        return;
    const std::shared_ptr<IImage> picture =
        DecodePngPicture(*images, reading.in.ReadBytes(), MaxLightmapSide, false, LightmapTooLargeText);
    if (picture)
        scene->SetLightmap(GreyLightmap(*images, picture));
}

// Whole milliseconds, truncated; a fade longer than 16 bits hold is stored as the longest one rather than
// wrapping to a short one.
quint16 FadeMilliseconds(float seconds)
{
    const float milliseconds = seconds * 1000.0f;
    if (!(milliseconds > 0.0f))
        return 0;
    if (milliseconds >= float(MaxFadeMilliseconds))
        return MaxFadeMilliseconds;
    return quint16(milliseconds);
}

// u32 n, then the n bytes the caller decodes; n past the own data is refused before anything is sized by it.
QByteArray ReadMetadataBytes(SceneChunkReader& in)
{
    const quint32 byteCount = in.ReadUint32();
    in.CheckCount(byteCount, 1, QString::fromLatin1(MetadataErrorText));
    QByteArray bytes(int(byteCount), Qt::Uninitialized);
    in.ReadData(bytes.data(), bytes.size());
    return bytes;
}

} // namespace

void WriteSceneName(sSceneWriting& writing, Scene& scene)
{
    writing.out.WriteStringChunk(SceneChunk::SceneName, scene.GetNameParameter()->GetValue());
}

void ReadSceneName(sSceneReading& reading)
{
    const QString name = reading.in.ReadString();
    if (Scene* scene = SceneToApply(reading))
        scene->GetNameParameter()->SetValueNoUndo(name);
}

void WriteSettings(sSceneWriting& writing, Scene& scene)
{
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(SceneChunk::Settings);
    out.WriteUint32(SettingsFlags(scene));
    out.EndChunkData();
    for (const sSettingsValue& value : SettingsValues)
        WriteSettingsValue(writing, scene, value);
    WriteStartupListChunk(out, SceneChunk::StartupAnimations, scene.GetStartupAnimationsImpl().GetAnimations());
    WriteLightmap(out, scene);
    out.EndChunk();
}

void ReadSettings(sSceneReading& reading)
{
    SceneChunkReader& in = reading.in;
    Scene* scene = SceneToApply(reading);
    const quint32 flags = in.ReadUint32();
    const bool hasWatermark = (flags & SceneChunk::SettingsWatermark) != 0;
    ImageNode* watermark = nullptr;
    if (scene) {
        ApplySettingsFlags(*scene, flags, reading.version);
        // What a file without the environment size chunk means.
        scene->GetEnvironmentSizeParameter()->SetValueNoUndo(0.0f);
        if (hasWatermark)
            watermark = MakeWatermark(reading, *scene, (flags & SceneChunk::SettingsWatermarkResizes) != 0);
    }
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        const quint32 chunkId = in.OpenChunk();
        if (chunkId == SceneChunk::StartupAnimations) {
            // Its indices refer to the animations list, which comes later.
            reading.pendingStartup = ReadStartupList(in);
            reading.hasPendingStartup = true;
        } else if (const sSettingsValue* value = FindSettingsValue(chunkId)) {
            ReadSettingsValue(reading, scene, *value);
        } else if (chunkId == SceneChunk::Lightmap) {
            ReadLightmap(reading, scene);
        } else if (hasWatermark) {
            ReadWatermarkValue(reading, chunkId, watermark);
        }
        in.CloseChunk();
    }
}

void WriteStartupListChunk(SceneChunkWriter& out, quint32 chunkId, const std::vector<sStartupAnimation>& animations)
{
    if (animations.empty())
        return;
    out.BeginChunk(chunkId);
    out.WriteUint32(quint32(animations.size()));
    for (const sStartupAnimation& entry : animations) {
        // The index shares its word with the switches.
        if (quint32(entry.animation) > StartupIndexMask)
            throw SceneSaverException(QStringLiteral("Too many animations to be saved."));
        quint32 word = quint32(entry.animation);
        if (entry.play)
            word |= StartupPlay;
        if (entry.loop)
            word |= StartupLoop;
        if (entry.invert)
            word |= StartupInvert;
        if (entry.stop)
            word |= StartupStop;
        out.WriteUint32(word);
        out.WriteFloat(entry.delay);
        out.WriteUint16(FadeMilliseconds(entry.fadeInTime));
        out.WriteUint16(FadeMilliseconds(entry.fadeOutTime));
    }
    out.EndChunkData();
    out.EndChunk();
}

std::vector<sStartupAnimation> ReadStartupList(SceneChunkReader& in)
{
    const quint32 count = in.ReadUint32();
    in.CheckCount(count, StartupRecordBytes, QString::fromLatin1(EndOfDataText));
    std::vector<sStartupAnimation> animations(count);
    for (sStartupAnimation& entry : animations) {
        const quint32 word = in.ReadUint32();
        entry.animation = int(word & StartupIndexMask);
        entry.play = (word & StartupPlay) != 0;
        entry.loop = (word & StartupLoop) != 0;
        entry.invert = (word & StartupInvert) != 0;
        entry.stop = (word & StartupStop) != 0;
        entry.delay = in.ReadFloat();
        entry.fadeInTime = float(in.ReadUint16()) / 1000.0f;
        entry.fadeOutTime = float(in.ReadUint16()) / 1000.0f;
    }
    return animations;
}

void WriteMetadata(sSceneWriting& writing, const QVariantMap& metadata)
{
    if (metadata.isEmpty())
        return;
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(metadata)).toJson(QJsonDocument::Compact);
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(SceneChunk::Metadata);
    out.WriteUint32(quint32(json.size()));
    out.WriteBytes(json);
    out.EndChunkData();
    out.EndChunk();
}

QVariantMap ReadMetadata(sSceneReading& reading)
{
    const QByteArray json = ReadMetadataBytes(reading.in);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    return document.toVariant().toMap();
}

QVariantMap ReadLegacyMetadata(sSceneReading& reading)
{
    // A stream it cannot read leaves the map empty.
    QVariantMap metadata;
    ReadLegacyVariantMap(ReadMetadataBytes(reading.in), metadata);
    return metadata;
}
