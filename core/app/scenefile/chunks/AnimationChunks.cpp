/*
 * Stores and restores the scene's animations and the tracks that tie nodes to them. The animations
 * form one list chunk with an id each, and a node's tracks are grouped in one chunk per animation
 * that names this id. The list therefore has to be handled before the nodes in both directions:
 * WriteAnimations fills writing.listedAnimations for WriteNodeTracks, and ReadAnimations fills
 * reading.animations for ReadNodeTracks. In the check pass the same readers run with null nodes
 * and animations, so fields are validated and nothing is inserted.
 */
#include "app/scenefile/chunks/AnimationChunks.h"

#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/animation/AnimationImpl.h"
#include "scene/animation/AnimationManager.h"
#include "scene/animation/AnimationTrack.h"

#include "IAnimation.h"
#include "IAnimationTrack.h"

#include <QtEndian>

#include <vector>

namespace {

// The low byte of a track's type word is the type; TrackInverted is a flag in the same word and
// must stay outside this byte.
constexpr quint32 TrackTypeMask = 0xFF;

void WriteFloats(SceneChunkWriter& out, const std::vector<float>& values)
{
    if (values.empty())
        return;
    // The file holds little-endian floats and the input is const, so the conversion goes through a
    // copy.
    std::vector<float> littleEndian(values.size());
    qToLittleEndian<float>(values.data(), qsizetype(values.size()), littleEndian.data());
    out.WriteBytes(littleEndian.data(), qint64(littleEndian.size() * sizeof(float)));
}

// The caller has checked that the values fit in the chunk's data.
void ReadFloats(SceneChunkReader& in, std::vector<float>& values)
{
    if (values.empty())
        return;
    in.ReadData(values.data(), qint64(values.size() * sizeof(float)));
    // Converts within the same buffer; on a little-endian machine the values stay as they are.
    qFromLittleEndian<float>(values.data(), qsizetype(values.size()), values.data());
}

// Writes one chunk for one animation: the id stands once in its own fields, and each track follows
// as a subchunk.
void WriteTracks(SceneChunkWriter& out, const QString& animationId, const std::vector<IAnimationTrack*>& tracks)
{
    out.BeginChunk(SceneChunk::AnimationTracks);
    out.WriteUint32(quint32(tracks.size()));
    out.WriteString(animationId);
    out.EndChunkData();
    for (IAnimationTrack* track : tracks) {
        const std::vector<float>& times = track->GetTimeSamples();
        quint32 type = quint32(track->GetType()) & TrackTypeMask;
        if (track->IsInverted())
            type |= SceneChunk::TrackInverted;
        out.BeginChunk(SceneChunk::AnimationTrack);
        out.WriteUint32(type);
        // The number of values is not stored. ReadTrack derives it from the type, so GetValues
        // must hold this count times the type's components.
        out.WriteUint32(quint32(times.size()));
        WriteFloats(out, times);
        WriteFloats(out, track->GetValues());
        out.EndChunkData();
        out.EndChunk();
    }
    out.EndChunk();
}

// One 0xFF001201; the track goes to the node when both node and animation are given.
void ReadTrack(SceneChunkReader& in, Node* node, IAnimation* animation)
{
    const quint32 typeWord = in.ReadUint32();
    const auto type = static_cast<eAnimationTrackType>(typeWord & TrackTypeMask);
    // The cast accepts any byte from the file, so a component count of 0 is what marks a value
    // that is no track type.
    const int componentCount = AnimationTrackComponentCount(type);
    if (componentCount == 0)
        throw SceneLoaderException(QStringLiteral("Invalid animation type."));
    const quint32 keyCount = in.ReadUint32();
    // Comes before the vectors are sized, so that a damaged count fails here instead of asking for
    // a huge allocation. 10 keys with 3 components need 10 * (1 + 3) * 4 = 160 bytes. The 64-bit
    // factor keeps the size arithmetic from wrapping.
    in.CheckCount(keyCount, quint64(1 + componentCount) * sizeof(float),
                  QStringLiteral("Read data error: unexpected end of chunk data."));
    std::vector<float> times(keyCount);
    std::vector<float> values(size_t(keyCount) * size_t(componentCount));
    // All times come first and then all values, in the order WriteTracks puts them; they are not
    // interleaved per key.
    ReadFloats(in, times);
    ReadFloats(in, values);
    // A key list the node refuses (descending times, non-finite numbers) is dropped with its warning.
    if (node && animation)
        node->InsertAnimationTrack(animation, type, (typeWord & SceneChunk::TrackInverted) != 0, times, values);
}

void ReadAnimation(sSceneReading& reading)
{
    SceneChunkReader& in = reading.in;
    const quint32 flags = in.ReadUint32();
    const float startFrame = in.ReadFloat();
    const float endFrame = in.ReadFloat();
    const float fps = in.ReadFloat();
    const QString name = in.ReadString();
    const QString readId = in.ReadString();

    IAnimation* animation = nullptr;
    // All fields have been read by now, so both passes consume the same bytes whether or not an
    // animation is made.
    if (Scene* scene = SceneToApply(reading)) {
        auto* created =
            static_cast<AnimationImpl*>(scene->GetAnimationManagerImpl().CreateAnimation(startFrame, endFrame));
        created->GetFpsParameter()->SetValueNoUndo(fps);
        created->GetNameParameter()->SetValueNoUndo(name);
        // When the id is refused, the animation keeps the one it was created with.
        if (TakeReadId(reading, readId, created->GetId()))
            created->SetId(readId);
        created->GetControlsCameraParameter()->SetValueNoUndo((flags & SceneChunk::AnimationControlsCamera) != 0);
        animation = created;
    }
    // Track chunks name the animation by the id in the file, whatever id it ends up with; when the file repeats
    // an id, its tracks go to the first animation, which also keeps the id.
    if (!readId.isEmpty() && !reading.animations.contains(readId))
        reading.animations.insert(readId, animation);
}

} // namespace

void WriteAnimations(sSceneWriting& writing, Scene& scene)
{
    AnimationManager& manager = scene.GetAnimationManagerImpl();
    const size_t count = manager.GetAnimationCount();
    // Without animations there is no chunk at all, so ReadAnimations does not run for such a file
    // and a pending start-up list is not applied.
    if (count == 0)
        return;
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(SceneChunk::Animations);
    out.WriteUint32(quint32(count));
    out.EndChunkData();
    for (size_t i = 0; i < count; ++i) {
        IAnimation* animation = manager.GetAnimation(i);
        out.BeginChunk(SceneChunk::Animation);
        out.WriteUint32(animation->GetControlsCameraParameter()->GetValue() ? SceneChunk::AnimationControlsCamera : 0);
        out.WriteFloat(animation->GetStartFrameParameter()->GetValue());
        out.WriteFloat(animation->GetEndFrameParameter()->GetValue());
        out.WriteFloat(animation->GetFpsParameter()->GetValue());
        out.WriteString(animation->GetNameParameter()->GetValue());
        out.WriteString(animation->GetId());
        out.EndChunkData();
        out.EndChunk();
        writing.listedAnimations.insert(animation->GetId());
    }
    out.EndChunk();
}

void ReadAnimations(sSceneReading& reading)
{
    SceneChunkReader& in = reading.in;
    // Used just to decide on the notification below. How many animations are made depends on the
    // subchunks found.
    const quint32 count = in.ReadUint32();
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        if (in.OpenChunk() == SceneChunk::Animation)
            ReadAnimation(reading);
        in.CloseChunk();
    }

    Scene* scene = SceneToApply(reading);
    if (!scene)
        return;
    // One notification for the whole list, sent once all its animations are in place.
    if (count > 0)
        emit scene->GetAnimationManagerImpl().listChanged(nullptr);
    // Its indices refer to the list just read.
    if (reading.hasPendingStartup)
        scene->GetStartupAnimationsImpl().SetAnimations(reading.pendingStartup);
}

void WriteNodeTracks(sSceneWriting& writing, Node& node)
{
    // A file save asks the node for its tracks by the listed ids. The clipboard form goes through
    // the document's animations instead, since nothing is listed for it.
    if (writing.fileSave) {
        for (const Node::sSavedAnimationTracks& saved : node.GetSavedAnimationTracks(writing.listedAnimations)) {
            std::vector<IAnimationTrack*> tracks;
            tracks.reserve(saved.tracks.size());
            // The interface's getters are not const, though they change nothing.
            for (const AnimationTrack* track : saved.tracks)
                tracks.push_back(const_cast<AnimationTrack*>(track));
            WriteTracks(writing.out, saved.animationId, tracks);
        }
        return;
    }
    Scene* scene = node.GetScene();
    // Without a scene there is no animation manager to go through, so no tracks are written.
    if (!scene)
        return;
    AnimationManager& manager = scene->GetAnimationManagerImpl();
    for (size_t i = 0; i < manager.GetAnimationCount(); ++i) {
        IAnimation* animation = manager.GetAnimation(i);
        const std::vector<IAnimationTrack*> tracks = node.GetAnimationTracks(animation);
        // An animation that has no track on this node gets no chunk.
        if (!tracks.empty())
            WriteTracks(writing.out, animation->GetId(), tracks);
    }
}

void ReadNodeTracks(sSceneReading& reading, Node* node)
{
    SceneChunkReader& in = reading.in;
    // The subchunks are walked instead of trusting the count.
    in.ReadUint32();
    const QString animationId = in.ReadString();
    // Looks for the key and not for a non-null value, because the check pass stores its ids with
    // null animations and their tracks still have to be validated.
    const auto found = reading.animations.constFind(animationId);
    // The caller's CloseChunk skips the tracks of an animation the file does not define.
    if (found == reading.animations.constEnd())
        return;
    // With null here, ReadTrack reads and checks the key lists but inserts nothing.
    IAnimation* animation = reading.apply ? found.value() : nullptr;
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        if (in.OpenChunk() == SceneChunk::AnimationTrack)
            ReadTrack(in, node, animation);
        in.CloseChunk();
    }
}
