/*
 * Checks that animations, the start-up list and animation tracks survive being written to chunks
 * and read back, and that damaged chunks fail with a fixed error. The bytes come from the writer
 * run on a source document or are put together by hand with the helpers below. They are read in a
 * check pass, which has no scene, and in an apply pass, which fills the target. Reading keeps a
 * table from animation id to animation, so an animations chunk must come before the tracks that
 * name its animations.
 */
#include "SceneChunkPass.h"
#include "SceneFileTestBytes.h"

#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/animation/AnimationManager.h"
#include "scene/animation/StartupAnimationsImpl.h"

#include "LogCapture.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "IAnimation.h"
#include "IBooleanParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Shared by the animations chunk and the hand-made track chunks. The two must agree, or the tracks
// would be skipped and damage inside them would go unnoticed.
const QString ReadAnimationId = QStringLiteral("anim0001");

// Puts the floats one after another with no count in front; a caller that needs a count writes it
// itself.
QByteArray FloatsBytes(const std::vector<float>& values)
{
    QByteArray bytes;
    for (float value : values)
        bytes += FloatBytes(value);
    return bytes;
}

// The numbers are all key times first, then all values: {2, 30} with one key is the value 30 at
// time 2. keyCount is written as given and not taken from the numbers, so that a test can claim
// more keys than the chunk holds.
QByteArray TrackChunk(quint32 type, quint32 keyCount, const std::vector<float>& numbers)
{
    return Chunk(SceneChunk::AnimationTrack, Uint32Bytes(type) + Uint32Bytes(keyCount) + FloatsBytes(numbers));
}

// The count field is fixed at 1, whatever tracks holds. The tracks follow the chunk's own fields
// as chunks nested in it.
QByteArray TracksChunk(const QString& animationId, const QByteArray& tracks)
{
    return Chunk(SceneChunk::AnimationTracks, Uint32Bytes(1) + StringBytes(animationId), tracks);
}

// An animations list with one animation of id ReadAnimationId.
QByteArray AnimationsChunk()
{
    const QByteArray animation =
        Chunk(SceneChunk::Animation, Uint32Bytes(0) + FloatsBytes({0.0f, 100.0f, 24.0f}) +
                                         StringBytes(QStringLiteral("Walk")) + StringBytes(ReadAnimationId));
    return Chunk(SceneChunk::Animations, Uint32Bytes(1), animation);
}

// The animation id and track count of each top-level track chunk.
std::vector<std::pair<QString, quint32>> TrackChunksOf(const QByteArray& bytes)
{
    std::vector<std::pair<QString, quint32>> chunks;
    SceneChunkReader reader(bytes);
    while (reader.IsInsideChunk()) {
        // Chunks of another kind are closed without being read, and so are the tracks inside a
        // matching one; CloseChunk moves on to the next chunk at the top level either way.
        if (reader.OpenChunk() == SceneChunk::AnimationTracks) {
            // Read in a statement of its own because the count comes before the id in the chunk,
            // and the order in which call arguments are evaluated is not fixed.
            const quint32 count = reader.ReadUint32();
            chunks.emplace_back(reader.ReadString(), count);
        }
        reader.CloseChunk();
    }
    return chunks;
}

// Compares type, inversion, times and values of each pair, in order. The floats are compared
// exactly, since a stored float must come back unchanged. When the sizes differ the helper returns
// before it indexes either list, but the calling test goes on.
void ExpectSameTracks(const std::vector<IAnimationTrack*>& actual, const std::vector<IAnimationTrack*>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i]->GetType(), expected[i]->GetType());
        EXPECT_EQ(actual[i]->IsInverted(), expected[i]->IsInverted());
        EXPECT_EQ(actual[i]->GetTimeSamples(), expected[i]->GetTimeSamples());
        EXPECT_EQ(actual[i]->GetValues(), expected[i]->GetValues());
    }
}

// Two separate documents, so that what is found in the target can only have come from the bytes.
// Both nodes have the same name and start without tracks.
class AnimationChunks : public ::testing::Test
{
protected:
    AnimationChunks()
        : m_source(m_sourceDocument.GetSceneImpl()), m_target(m_targetDocument.GetSceneImpl()),
          m_sourceNode(QStringLiteral("Box"), &m_source), m_targetNode(QStringLiteral("Box"), &m_target)
    {
    }

    // The documents must be declared before the references and nodes: members are made in this
    // order, and the nodes are destroyed before the scenes they were given.
    TestDocument m_sourceDocument;
    TestDocument m_targetDocument;
    Scene& m_source;
    Scene& m_target;
    // Detached nodes: the tracks under test are the node's, not the tree's.
    Node m_sourceNode;
    Node m_targetNode;
};

} // namespace

// Writes two animations, one with every field set and one mostly at its defaults, then reads them
// in both passes.
TEST_F(AnimationChunks, AnimationsRoundTripWithTheirIds)
{
    AnimationManager& written = m_source.GetAnimationManagerImpl();
    IAnimation* walk = written.CreateAnimation(10.0f, 100.0f);
    walk->GetFpsParameter()->SetValueNoUndo(30.0f);
    walk->GetNameParameter()->SetValueNoUndo(QStringLiteral("Walk"));
    walk->GetControlsCameraParameter()->SetValueNoUndo(true);
    IAnimation* idle = written.CreateAnimation(0.0f, 48.5f);
    std::set<QString> listed;
    const QByteArray bytes = WriteChunks([&](sSceneWriting& writing) {
        WriteAnimations(writing, m_source);
        // Copied out here because the writing state is handed only to the callback.
        // WriteAnimations fills this set, and the track writer goes by it when a file is saved.
        listed = writing.listedAnimations;
    });
    EXPECT_EQ(listed, (std::set<QString>{walk->GetId(), idle->GetId()}));

    AnimationManager& read = m_target.GetAnimationManagerImpl();
    // Without a scene the pass has nowhere to create animations, but it must still learn their
    // ids, so that tracks further on are checked and not skipped.
    SceneChunkPass check(bytes, nullptr);
    ASSERT_EQ(check.Run(), "");
    EXPECT_EQ(read.GetAnimationCount(), 0u);
    EXPECT_EQ(check.Reading().animations.size(), 2);
    // The default is a pointer that is not null, so the test tells an id listed with null from an
    // id not listed at all, which would return walk.
    EXPECT_EQ(check.Reading().animations.value(walk->GetId(), walk), nullptr);

    // Connected before the apply pass, so that it sees the signals sent while the list is filled.
    QSignalSpy listChanged(&read, &IAnimationManager::listChanged);
    SceneChunkPass reading(bytes, &m_target);
    ASSERT_EQ(reading.Run(), "");
    ASSERT_EQ(read.GetAnimationCount(), 2u);
    IAnimation* readWalk = read.GetAnimation(0);
    EXPECT_EQ(readWalk->GetId(), walk->GetId());
    EXPECT_EQ(readWalk->GetNameParameter()->GetValue(), QStringLiteral("Walk"));
    EXPECT_EQ(readWalk->GetStartFrameParameter()->GetValue(), 10.0f);
    EXPECT_EQ(readWalk->GetEndFrameParameter()->GetValue(), 100.0f);
    EXPECT_EQ(readWalk->GetFpsParameter()->GetValue(), 30.0f);
    EXPECT_TRUE(readWalk->GetControlsCameraParameter()->GetValue());
    IAnimation* readIdle = read.GetAnimation(1);
    EXPECT_EQ(readIdle->GetId(), idle->GetId());
    EXPECT_EQ(readIdle->GetNameParameter()->GetValue(), idle->GetNameParameter()->GetValue());
    EXPECT_EQ(readIdle->GetEndFrameParameter()->GetValue(), 48.5f);
    EXPECT_FALSE(readIdle->GetControlsCameraParameter()->GetValue());
    // The apply pass must map the id to the animation made in the target, as the tracks are
    // attached through this table.
    EXPECT_EQ(reading.Reading().animations.value(walk->GetId()), readWalk);
    ASSERT_FALSE(listChanged.isEmpty());
    // The last signal must carry no animation. Earlier signals are not checked.
    EXPECT_EQ(listChanged.last().at(0).value<IAnimation*>(), nullptr);
    // Reading a file is not an edit, so it must leave nothing to undo.
    EXPECT_EQ(m_target.GetUndoStack()->count(), 0);
}

// Start-up entries refer to animations by number, so they have a meaning only together with the
// list they were saved with.
TEST_F(AnimationChunks, StartupListIsAppliedAfterTheAnimationsListOnly)
{
    for (int i = 0; i < 2; ++i)
        m_source.GetAnimationManagerImpl().CreateAnimation(0.0f, 100.0f);
    sStartupAnimation entry;
    entry.animation = 1;
    entry.play = true;
    entry.delay = 0.5f;
    // More than can be stored: it comes back as 65.535 below, which is 65535 thousandths, the
    // largest 16-bit number.
    entry.fadeInTime = 70.0f;
    m_source.GetStartupAnimationsImpl().SetAnimations({entry});
    // Written separately, so that the settings can be read once alone and once followed by the
    // animations.
    const QByteArray settings = WriteChunks([&](sSceneWriting& writing) { WriteSettings(writing, m_source); });
    const QByteArray animations = WriteChunks([&](sSceneWriting& writing) { WriteAnimations(writing, m_source); });

    // Without an animations list the document keeps its own start-up list.
    m_target.GetAnimationManagerImpl().CreateAnimation(0.0f, 10.0f);
    sStartupAnimation own;
    // This entry loops and the written one does not, so the loop flag shows which list the target
    // holds after the read.
    own.animation = 0;
    own.loop = true;
    m_target.GetStartupAnimationsImpl().SetAnimations({own});
    ASSERT_EQ(SceneChunkPass(settings, &m_target).Run(), "");
    ASSERT_EQ(m_target.GetStartupAnimationsImpl().GetAnimations().size(), 1u);
    EXPECT_TRUE(m_target.GetStartupAnimationsImpl().GetAnimations()[0].loop);

    TestDocument loaded;
    // The settings come first, so the start-up list is read before its animations exist and has to
    // wait for them. Entry 1 is valid only once both have been created.
    ASSERT_EQ(SceneChunkPass(settings + animations, &loaded.GetSceneImpl()).Run(), "");
    const std::vector<sStartupAnimation> list = loaded.GetSceneImpl().GetStartupAnimationsImpl().GetAnimations();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].animation, 1);
    EXPECT_TRUE(list[0].play);
    EXPECT_EQ(list[0].delay, 0.5f);
    EXPECT_FLOAT_EQ(list[0].fadeInTime, 65.535f);
}

// Writes tracks of a plain node and of the camera, and compares them with what arrives in the
// target.
TEST_F(AnimationChunks, TracksRoundTripOnANodeAndOnTheCamera)
{
    IAnimation* animation = m_source.GetAnimationManagerImpl().CreateAnimation(0.0f, 100.0f);
    // One track per key size: 1, 3, 4 and 16 numbers; the rotation inverted.
    m_sourceNode.InsertAnimationTrack(animation, AnimationTrackRotateX, true, {0.0f, 50.0f}, {0.0f, 90.5f});
    m_sourceNode.InsertAnimationTrack(animation, AnimationTrackTranslate, false, {0.0f, 10.0f, 20.0f},
                                      {0.0f, 0.0f, 0.0f, 1.5f, -2.0f, 3.0f, 4.0f, 5.0f, 6.25f});
    m_sourceNode.InsertAnimationTrack(animation, AnimationTrackOrient, false, {0.0f, 100.0f},
                                      {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.70710677f, 0.70710677f});
    // Values from -3 to 4.5 in steps of 0.5, all different, so that a swapped or shifted element
    // shows.
    std::vector<float> matrix(16, 0.0f);
    for (int i = 0; i < 16; ++i)
        matrix[size_t(i)] = float(i) * 0.5f - 3.0f;
    m_sourceNode.InsertAnimationTrack(animation, AnimationTrackTransform, false, {5.0f}, matrix);
    Node& sourceCamera = m_source.GetCameraImpl().GetNodeImpl();
    sourceCamera.InsertAnimationTrack(animation, AnimationTrackTranslate, false, {0.0f, 100.0f},
                                      {0.0f, 0.0f, 5.0f, 10.0f, 0.0f, 5.0f});
    const QByteArray bytes = WriteChunks([&](sSceneWriting& writing) {
        // The animations go first, so that their ids are known when the tracks are read.
        WriteAnimations(writing, m_source);
        WriteNodeTracks(writing, m_sourceNode);
        WriteCamera(writing, m_source);
    });

    Node& targetCamera = m_target.GetCameraImpl().GetNodeImpl();
    // The node is passed although there is no scene, to show that the check pass leaves even a
    // given node alone.
    ASSERT_EQ(SceneChunkPass(bytes, nullptr).Run(&m_targetNode), "");
    EXPECT_EQ(m_targetNode.FindAnimationTracks(animation->GetId()), nullptr) << "the check pass added tracks";
    ASSERT_EQ(SceneChunkPass(bytes, &m_target).Run(&m_targetNode), "");
    IAnimation* readAnimation = m_target.GetAnimationManagerImpl().GetAnimation(0);
    ASSERT_NE(readAnimation, nullptr);
    // Each side is asked with its own document's animation: the ids are equal, the objects are
    // not.
    ExpectSameTracks(m_targetNode.GetAnimationTracks(readAnimation), m_sourceNode.GetAnimationTracks(animation));
    ExpectSameTracks(targetCamera.GetAnimationTracks(readAnimation), sourceCamera.GetAnimationTracks(animation));
}

// Covers the two ways of writing tracks. A file save leaves out tracks without keys and those of
// animations not listed; the clipboard takes them all.
TEST_F(AnimationChunks, FileSaveWritesTheListedAnimationsKeyedTracksAndTheClipboardEveryTrack)
{
    AnimationManager& manager = m_source.GetAnimationManagerImpl();
    IAnimation* walk = manager.CreateAnimation(0.0f, 100.0f);
    IAnimation* run = manager.CreateAnimation(0.0f, 100.0f);
    m_sourceNode.InsertAnimationTrack(walk, AnimationTrackTranslate, false, {0.0f}, {1.0f, 2.0f, 3.0f});
    // A track without keys, which tells the two ways apart: walk counts 1 track in a file save and
    // 2 on the clipboard.
    m_sourceNode.InsertAnimationTrack(walk, AnimationTrackScale, false, {}, {});
    m_sourceNode.InsertAnimationTrack(run, AnimationTrackRotateZ, false, {0.0f}, {45.0f});

    // Sets the listed ids by hand in place of a WriteAnimations call, so that each case picks
    // which animations count as saved.
    const auto tracksWritten = [&](bool fileSave, const std::set<QString>& listed) {
        return TrackChunksOf(WriteChunks(
            [&](sSceneWriting& writing) {
                writing.listedAnimations = listed;
                WriteNodeTracks(writing, m_sourceNode);
            },
            fileSave));
    };
    using Written = std::vector<std::pair<QString, quint32>>;
    EXPECT_EQ(tracksWritten(true, {walk->GetId()}), (Written{{walk->GetId(), 1}}));
    // With nothing listed, a file save writes no tracks chunk at all, not even an empty one.
    EXPECT_EQ(tracksWritten(true, {}), Written());
    EXPECT_EQ(tracksWritten(false, {}), (Written{{walk->GetId(), 2}, {run->GetId(), 1}}));
    // Writing removes nothing from the node.
    EXPECT_EQ(m_sourceNode.GetAnimationTracks(walk).size(), 2u);
    EXPECT_EQ(m_sourceNode.GetAnimationTracks(run).size(), 1u);
}

TEST_F(AnimationChunks, TracksOfAnAnimationTheFileDoesNotDefineAreSkipped)
{
    // The track inside would fail if it were read.
    const QByteArray bytes = TracksChunk(QStringLiteral("elsewhere"), TrackChunk(0, 0, {})) + AnimationsChunk() +
                             TracksChunk(ReadAnimationId, TrackChunk(AnimationTrackRotateY, 1, {2.0f, 30.0f}));
    // The first tracks chunk holds type 0, which gives "Invalid animation type." when read, so two
    // empty errors prove that it was passed over. The last chunk shows that reading goes on
    // properly behind it.
    const sBothPasses result = ReadBothPasses(bytes, m_target, &m_targetNode);
    EXPECT_EQ(result.check, "");
    EXPECT_EQ(result.apply, "");
    ASSERT_EQ(m_target.GetAnimationManagerImpl().GetAnimationCount(), 1u);
    EXPECT_EQ(m_targetNode.FindAnimationTracks(QStringLiteral("elsewhere")), nullptr);
    const std::vector<IAnimationTrack*> tracks =
        m_targetNode.GetAnimationTracks(m_target.GetAnimationManagerImpl().GetAnimation(0));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->GetValues(), std::vector<float>{30.0f});
}

// The chunk is well formed and only its key times, 5 then 1, are out of order. That is no read
// error: both passes succeed, the track is left out, and a warning is logged.
TEST_F(AnimationChunks, KeysTheNodeRefusesAreDroppedWithAWarning)
{
    // Made before the read, so that the warning is captured.
    LogCapture log;
    const QByteArray descending = TrackChunk(AnimationTrackRotateX, 2, {5.0f, 1.0f, 0.0f, 1.0f});
    const QByteArray bytes = AnimationsChunk() + TracksChunk(ReadAnimationId, descending);
    const sBothPasses result = ReadBothPasses(bytes, m_target, &m_targetNode);
    EXPECT_EQ(result.check, "");
    EXPECT_EQ(result.apply, "");
    // The lookup by id gives null, so the refused track leaves no empty entry for the animation
    // either.
    EXPECT_EQ(m_targetNode.FindAnimationTracks(ReadAnimationId), nullptr);
    EXPECT_FALSE(log.Captured().filter(QStringLiteral("WARNING")).isEmpty());
}

// Each row breaks one field and names the exact error. Two translate keys need 2 times and 6
// values, so the row with 7 numbers ends one float short. The largest key count must fail on the
// few bytes present, and the cut name claims 10 bytes but has 2. The check pass has to find the
// same error as the apply pass, so that a damaged file is refused before the document is touched.
TEST_F(AnimationChunks, DamagedAnimationChunksFailTheSameWayInBothPasses)
{
    const QString endOfData = QStringLiteral("Read data error: unexpected end of chunk data.");
    struct sCase
    {
        const char* name;
        QByteArray bytes;
        QString expectedError;
    };
    // clang-format off
    const sCase cases[] = {
        {"TrackType0", TracksChunk(ReadAnimationId, TrackChunk(0, 0, {})), "Invalid animation type."},
        {"TrackType14", TracksChunk(ReadAnimationId, TrackChunk(14, 0, {})), "Invalid animation type."},
        {"TrackType14Inverted", TracksChunk(ReadAnimationId, TrackChunk(14 | SceneChunk::TrackInverted, 0, {})), "Invalid animation type."},
        {"KeyCountAllOnes", TracksChunk(ReadAnimationId, TrackChunk(AnimationTrackTranslate, 0xFFFFFFFF, {0, 1, 2, 3})), endOfData},
        {"ValuesCutShort", TracksChunk(ReadAnimationId, TrackChunk(AnimationTrackTranslate, 2, {0, 1, 1, 2, 3, 4, 5})), endOfData},
        {"TypeCutShort", TracksChunk(ReadAnimationId, Chunk(SceneChunk::AnimationTrack, Uint16Bytes(1))), "Read uint32 error: unexpected end of chunk data."},
        {"TracksWithoutAnimationId", Chunk(SceneChunk::AnimationTracks, Uint32Bytes(1)), "Read uint16 error: unexpected end of chunk data."},
        {"CameraTrackType0", Chunk(SceneChunk::Camera, Uint32Bytes(0), TracksChunk(ReadAnimationId, TrackChunk(0, 0, {}))), "Invalid animation type."},
        {"AnimationsWithoutCount", Chunk(SceneChunk::Animations, {}), "Read uint32 error: unexpected end of chunk data."},
        {"AnimationNameCutShort", Chunk(SceneChunk::Animations, Uint32Bytes(1), Chunk(SceneChunk::Animation, Uint32Bytes(0) + FloatsBytes({0, 1, 24}) + Uint16Bytes(10) + "ab")), "Read string error: unexpected end of chunk data."},
        {"AnimationFramesCutShort", Chunk(SceneChunk::Animations, Uint32Bytes(1), Chunk(SceneChunk::Animation, Uint32Bytes(0) + FloatsBytes({0, 1}))), "Read float error: unexpected end of chunk data."},
    };
    // clang-format on
    for (const sCase& row : cases) {
        // Names the row in a failure message, as all rows share the same two expectations.
        SCOPED_TRACE(row.name);
        // A new document and node for each row, so that what one row read before it failed cannot
        // affect the next.
        TestDocument target;
        Node node(QStringLiteral("Box"), &target.GetSceneImpl());
        // The animation the track chunks name comes first, as in a file.
        const sBothPasses result = ReadBothPasses(AnimationsChunk() + row.bytes, target.GetSceneImpl(), &node);
        EXPECT_EQ(result.check, row.expectedError);
        EXPECT_EQ(result.apply, row.expectedError);
    }
}
