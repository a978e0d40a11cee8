#include "app/scenefile/chunks/SnapshotChunks.h"

#include "app/scenefile/chunks/PictureChunks.h"
#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/chunks/SceneSettingsChunks.h"
#include "scene/Scene.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "Exceptions.h"
#include "IBooleanParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "Loggers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <memory>

namespace {

const char* const SnapshotErrorText = "Snapshot loading error.";
const char* const PictureTooLargeText = "Snapshot picture too large, skipped";

// Files before it saved the lightmap switch without honouring it: it reads as on.
constexpr quint16 SnapshotLightmapFlagVersion = 0x0105;
// The largest state text the reader inflates; the writer refuses to write what it would refuse.
constexpr quint32 MaxStateBytes = 64u << 20;
constexpr int MaxPreviewSide = 4096;
constexpr int MaxLightmapSide = 16384;

// The bit of each switch in the flags word.
struct sSnapshotSwitch
{
    quint32 bit;
    IBooleanParameter* (SnapshotImpl::*parameter)();
};

// clang-format off
const sSnapshotSwitch SnapshotSwitches[] = {
    {SceneChunk::SnapshotVisible, &SnapshotImpl::GetVisibleParameter},
    {SceneChunk::SnapshotHasCamera, &SnapshotImpl::GetHasCameraStateParameter},
    {SceneChunk::SnapshotHasTransformations, &SnapshotImpl::GetHasTransformationsParameter},
    {SceneChunk::SnapshotHasVisibility, &SnapshotImpl::GetHasVisibilityParameter},
    {SceneChunk::SnapshotHasMaterials, &SnapshotImpl::GetHasAssignedMaterialsParameter},
    {SceneChunk::SnapshotAffectsSelection, &SnapshotImpl::GetAffectsSelectionParameter},
    {SceneChunk::SnapshotHasLightmap, &SnapshotImpl::GetHasLightmapParameter},
    {SceneChunk::SnapshotHasEnvironment, &SnapshotImpl::GetHasEnvironmentParameter},
    {SceneChunk::SnapshotHasBackground, &SnapshotImpl::GetHasBackgroundParameter},
};
// clang-format on

[[noreturn]] void ThrowSnapshotError()
{
    throw SceneLoaderException(QString::fromLatin1(SnapshotErrorText));
}

quint32 SnapshotFlags(SnapshotImpl& snapshot)
{
    quint32 flags = 0;
    for (const sSnapshotSwitch& entry : SnapshotSwitches) {
        if ((snapshot.*entry.parameter)()->GetValue())
            flags |= entry.bit;
    }
    return flags;
}

void ApplySnapshotFlags(SnapshotImpl& snapshot, quint32 flags, quint16 version)
{
    if (version < SnapshotLightmapFlagVersion)
        flags |= SceneChunk::SnapshotHasLightmap;
    for (const sSnapshotSwitch& entry : SnapshotSwitches)
        (snapshot.*entry.parameter)()->SetValueNoUndo((flags & entry.bit) != 0);
    snapshot.UpdateParameterStates();
}

void WriteState(SceneChunkWriter& out, const QVariantMap& state)
{
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(state)).toJson(QJsonDocument::Compact);
    if (quint32(json.size()) > MaxStateBytes)
        throw SceneSaverException(QStringLiteral("Scene data too large to be saved."));
    out.BeginChunk(SceneChunk::SnapshotState);
    out.WriteBytes(SceneChunkWriter::CompressStream(json.constData(), size_t(json.size()), 1, 1));
    out.EndChunkData();
    out.EndChunk();
}

// The state text: its declared length is checked against the cap before anything is sized by it, and the
// stream must inflate to exactly that length. The check pass only notes the stream and gives nothing.
QByteArray ReadStateJson(sSceneReading& reading)
{
    SceneChunkReader& in = reading.in;
    const QString errorText = QString::fromLatin1(SnapshotErrorText);
    const auto length = size_t(in.PeekStreamLength(MaxStateBytes, errorText));
    if (!reading.apply) {
        NoteStream(reading, length, 1, errorText);
        return QByteArray();
    }
    QByteArray json(int(length), Qt::Uninitialized);
    if (!in.DecompressStream(json.data(), length, 1, 1))
        ThrowSnapshotError();
    return json;
}

QVariantMap ParseState(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    return document.object().toVariantMap();
}

// Empty when the picture could not be encoded; the reason is logged.
QByteArray EncodePreview(IImageManager& images, const QImage& preview)
{
    try {
        return EncodePngPicture(images, images.CreateImageFromQImage(preview, IImage::RGBA, IImage::Byte));
    } catch (const Exception& exception) {
        LogWarning() << QStringLiteral("Error while saving snapshot preview: ") + exception.GetErrorText();
        return QByteArray();
    }
}

// One byte per pixel: the luminance, rounded. The manager's conversion truncates it with weights that add up to
// 0.9999, so a gray lightmap (which the PNG decoder gives back as colour) would lose a step at every save and load.
std::shared_ptr<IImage> GrayLightmap(IImageManager& images, const std::shared_ptr<IImage>& picture)
{
    if (picture->GetFormat() == IImage::Gray && picture->GetDataType() == IImage::Byte)
        return picture;
    const std::shared_ptr<IImage> colour = images.ConvertImage(picture, IImage::RGB, IImage::Byte);
    std::shared_ptr<IImage> gray =
        images.CreateImage(colour->GetWidth(), colour->GetHeight(), IImage::Gray, IImage::Byte);
    const auto* in = static_cast<const uchar*>(colour->GetData());
    auto* out = static_cast<uchar*>(gray->GetData());
    const size_t count = size_t(gray->GetWidth()) * size_t(gray->GetHeight());
    for (size_t index = 0; index < count; ++index, in += 3)
        out[index] = uchar(std::lround(0.2989f * float(in[0]) + 0.587f * float(in[1]) + 0.114f * float(in[2])));
    return gray;
}

// The picture of a picture chunk, as DecodePngPicture gives it; null without an image manager (and so in the
// check pass, where any bytes will do: the caller's CloseChunk skips them).
std::shared_ptr<IImage> ReadPicture(SceneChunkReader& in, IImageManager* images, int maxSide, bool placeholder)
{
    return images ? DecodePngPicture(*images, in.ReadBytes(), maxSide, placeholder, PictureTooLargeText) : nullptr;
}

void WriteSnapshot(sSceneWriting& writing, SnapshotImpl& snapshot, IImageManager* images)
{
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(SceneChunk::Snapshot);
    out.WriteUint32(SnapshotFlags(snapshot));
    out.WriteString(snapshot.GetNameParameter()->GetValue());
    out.WriteString(snapshot.GetId());
    out.EndChunkData();
    WriteState(out, snapshot.GetState());
    WriteMetadata(writing, snapshot.GetMetadata());
    const QImage preview = snapshot.GetPreview();
    if (images && !preview.isNull()) {
        const QByteArray png = EncodePreview(*images, preview);
        if (!png.isEmpty())
            out.WriteBytesChunk(SceneChunk::SnapshotPreview, png);
    }
    out.WriteFloatChunk(SceneChunk::SnapshotCrossfadeDuration, snapshot.GetCrossfadeDurationParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::SnapshotDuration, snapshot.GetDurationParameter()->GetValue());
    const QString next = snapshot.GetNextSnapshotImpl().GetSnapshotId();
    if (!next.isEmpty())
        out.WriteStringChunk(SceneChunk::SnapshotNext, next);
    if (std::shared_ptr<IImage> lightmap = snapshot.GetLightmap(); lightmap && images)
        out.WriteBytesChunk(SceneChunk::SnapshotLightmap, EncodePngPicture(*images, std::move(lightmap)));
    WriteStartupListChunk(out, SceneChunk::SnapshotStartupAnimations,
                          snapshot.GetStartupAnimationsImpl().GetAnimations());
    out.EndChunk();
}

// One subchunk of a snapshot into it (null in the check pass); true for the state.
bool ReadSnapshotValue(sSceneReading& reading, quint32 chunkId, SnapshotImpl* snapshot, IImageManager* images)
{
    SceneChunkReader& in = reading.in;
    switch (chunkId) {
    case SceneChunk::SnapshotState: {
        const QByteArray json = ReadStateJson(reading);
        if (snapshot)
            snapshot->SetState(ParseState(json));
        return true;
    }
    case SceneChunk::Metadata: {
        const QVariantMap metadata = ReadMetadata(reading);
        if (snapshot)
            snapshot->AssignMetadata(metadata);
        break;
    }
    case SceneChunk::SnapshotPreview:
        if (std::shared_ptr<IImage> picture = ReadPicture(in, snapshot ? images : nullptr, MaxPreviewSide, true))
            snapshot->SetPreview(images->ConvertToQImage(picture));
        break;
    case SceneChunk::SnapshotCrossfadeDuration: {
        const float seconds = in.ReadFloat();
        if (snapshot)
            snapshot->GetCrossfadeDurationParameter()->SetValueNoUndo(seconds);
        break;
    }
    case SceneChunk::SnapshotDuration: {
        const float seconds = in.ReadFloat();
        if (snapshot)
            snapshot->GetDurationParameter()->SetValueNoUndo(seconds);
        break;
    }
    case SceneChunk::SnapshotNext: {
        const QString identifier = in.ReadString();
        if (snapshot)
            snapshot->GetNextSnapshotImpl().SetSnapshotId(identifier);
        break;
    }
    case SceneChunk::SnapshotLightmap:
        if (std::shared_ptr<IImage> picture = ReadPicture(in, snapshot ? images : nullptr, MaxLightmapSide, false))
            snapshot->SetLightmap(GrayLightmap(*images, picture));
        break;
    case SceneChunk::SnapshotStartupAnimations: {
        // The animations list comes before the snapshots, so the indices can be taken at once.
        const std::vector<sStartupAnimation> animations = ReadStartupList(in);
        if (snapshot)
            snapshot->GetStartupAnimationsImpl().SetAnimations(animations);
        break;
    }
    default:
        break;
    }
    return false;
}

void ReadSnapshot(sSceneReading& reading, IImageManager* images)
{
    SceneChunkReader& in = reading.in;
    const quint32 flags = in.ReadUint32();
    const QString name = in.ReadString();
    // Older files end the own fields after the name.
    const bool hasKey = in.GetDataBytesLeft() > 0;
    const QString key = hasKey ? in.ReadString() : QString();

    Scene* scene = SceneToApply(reading);
    std::unique_ptr<SnapshotImpl> snapshot;
    if (scene) {
        snapshot = std::make_unique<SnapshotImpl>(scene, name);
        ApplySnapshotFlags(*snapshot, flags, reading.version);
        // An empty key, or one the list has already, leaves the fresh id.
        if (hasKey)
            snapshot->SetId(key);
    }
    bool hasState = false;
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        const quint32 chunkId = in.OpenChunk();
        if (ReadSnapshotValue(reading, chunkId, snapshot.get(), images))
            hasState = true;
        in.CloseChunk();
    }
    if (!hasState)
        ThrowSnapshotError();
    if (scene) {
        SnapshotManager& manager = scene->GetSnapshotManagerImpl();
        manager.InsertSnapshot(snapshot.release(), manager.GetSnapshotCount());
    }
}

} // namespace

void WriteSnapshots(sSceneWriting& writing, SnapshotManager& snapshots, IImageManager* images)
{
    SceneChunkWriter& out = writing.out;
    const std::vector<SnapshotImpl*>& list = snapshots.GetSnapshots();
    out.BeginChunk(SceneChunk::Snapshots);
    out.WriteUint32(quint32(list.size()));
    out.EndChunkData();
    for (SnapshotImpl* snapshot : list)
        WriteSnapshot(writing, *snapshot, images);
    out.EndChunk();
}

void ReadSnapshots(sSceneReading& reading, IImageManager* images)
{
    SceneChunkReader& in = reading.in;
    const quint32 count = in.ReadUint32();
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        if (in.OpenChunk() == SceneChunk::Snapshot)
            ReadSnapshot(reading, images);
        in.CloseChunk();
    }
    if (Scene* scene = SceneToApply(reading); scene && count != 0)
        scene->GetSnapshotManagerImpl().NotifyListChanged(nullptr);
}
