/*
 * Checks how scene nodes hold keyframe tracks per animation, turn them into poses and keep them
 * reachable for undo. Tests create nodes in a scene that belongs to a test document, fill tracks
 * by keying the node's current transform or by passing flat time and value lists, then evaluate at
 * a frame or apply the animation from the root. Results are read back through matrices,
 * parameters, change signals and captured log lines. The steps of a test share one undo stack, so
 * undo and redo calls must match the commands pushed before them. Several tests run the scene's
 * track cleanup between undo and redo, because commands point at track objects that have to
 * survive it.
 */
#include "scene/animation/AnimationManager.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include "GlmPrinters.h"
#include "LogCapture.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IVec3Parameter.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

namespace {

// Gives each test a fresh document with one animation over frames 0 to 100. Because that animation
// is created first, it has index 0 in the manager, and animations a test creates come after it.
class NodeAnimationTracks : public ::testing::Test
{
protected:
    NodeAnimationTracks()
        : m_scene(m_document.GetSceneImpl()), m_manager(m_scene.GetAnimationManagerImpl()),
          m_animation(m_manager.CreateAnimation(0, 100))
    {
    }

    // Takes the interface pointer that node creation returns back to the concrete class, which the
    // track methods under test need. The parent owns the new node, so tests never delete it.
    Node* Child(Node& parent, const QString& name)
    {
        return static_cast<Node*>(parent.CreateChildNode(name, SceneElementNode, true));
    }
    QUndoStack& Undo() { return *m_scene.GetUndoStack(); }

    // Must stay the first member: members are initialised in declaration order, and the references
    // below are taken from this document and from each other.
    TestDocument m_document;
    Scene& m_scene;
    AnimationManager& m_manager;
    IAnimation* m_animation;
};

// Keying writes one key into each of three tracks and pushes one command per track. A second
// keying at the same frame replaces the values instead of adding a second sample at frame 12.
TEST_F(NodeAnimationTracks, KeyingTwiceAtOneFrameKeepsOneKeyPerTrackAndUndoLeavesTheTracksEmpty)
{
    Node* node = Child(m_scene.GetRoot(), "box");
    node->SetTransform(glm::vec3(1, 2, 3), glm::vec3(0, 0, 90), glm::vec3(1));
    node->SetAnimationKeyframe(m_animation, 12);
    node->SetTransform(glm::vec3(4, 5, 6), glm::vec3(0, 0, 90), glm::vec3(2));
    node->SetAnimationKeyframe(m_animation, 12);

    const std::vector<IAnimationTrack*> tracks = node->GetAnimationTracks(m_animation);
    ASSERT_EQ(tracks.size(), 3u);
    // The order is part of the contract, because the track matrices are multiplied in list order:
    // translation, then orientation, then scale.
    const eAnimationTrackType types[] = {AnimationTrackTranslate, AnimationTrackOrient, AnimationTrackScale};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tracks[i]->GetType(), types[i]);
        EXPECT_EQ(tracks[i]->GetTimeSamples(), std::vector<float>({12}));
    }
    // The second pose wins, (4, 5, 6) and not (1, 2, 3). The orient track between these two is
    // checked through the matrix further down rather than by its raw values.
    EXPECT_EQ(tracks[0]->GetValues(), std::vector<float>({4, 5, 6}));
    EXPECT_EQ(tracks[2]->GetValues(), std::vector<float>({2, 2, 2}));
    EXPECT_TRUE(node->HasAnimationKeyframe(m_animation, 12));
    EXPECT_FALSE(node->HasAnimationKeyframe(m_animation, 11));

    // The keyed pose matches the node's own matrix (the orient key is its rotation).
    EXPECT_TRUE(
        glm::all(glm::equal(node->GetAnimatedLocalMatrix(m_animation, 12)[0], node->GetLocalMatrix()[0], 1e-5f)));

    // Two keyings of three tracks make six commands. SetTransform adds none to the stack,
    // otherwise six undos would not reach the first keying.
    for (int i = 0; i < 6; ++i)
        Undo().undo();
    // Undoing removes keys, not tracks: the three objects stay in the node, empty, so that a redo
    // can write into them again.
    ASSERT_EQ(node->GetAnimationTracks(m_animation).size(), 3u);
    for (IAnimationTrack* track : node->GetAnimationTracks(m_animation))
        EXPECT_TRUE(track->GetTimeSamples().empty());
    EXPECT_FALSE(node->HasAnimatedTracks(m_animation));
    // With tracks present but no keys, the animated matrix has no translation, although the node
    // itself still stands at (4, 5, 6).
    EXPECT_TRUE(glm::all(glm::equal(node->GetAnimatedLocalMatrix(m_animation, 12)[3], glm::vec4(0, 0, 0, 1))));

    // Applying the animation must therefore skip a node whose tracks are all empty. Otherwise the
    // node would jump from (4, 5, 6) to the origin and announce a change.
    const glm::mat4 before = node->GetLocalMatrix();
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);
    m_scene.GetRoot().ApplyAnimation(m_animation, 12);
    EXPECT_EQ(node->GetLocalMatrix(), before);
    EXPECT_EQ(changes.count(), 0);
}

// Overwriting a key has to remember the old values: its undo brings back the earlier key at frame
// 4 rather than deleting the sample.
TEST_F(NodeAnimationTracks, KeyingOverAKeyLogsNothingAndItsUndoRestoresThePreviousKey)
{
    Node* node = Child(m_scene.GetRoot(), "box");
    node->SetTransform(glm::vec3(1, 2, 3), glm::vec3(0), glm::vec3(1));
    node->SetAnimationKeyframe(m_animation, 4);
    // Capturing starts after the first keying, so only the overwriting step is judged by the empty
    // log.
    LogCapture log;
    node->SetTransform(glm::vec3(7, 2, 3), glm::vec3(0), glm::vec3(1));
    node->SetAnimationKeyframe(m_animation, 4);
    EXPECT_TRUE(log.Captured().isEmpty()) << "keying is too frequent to log";

    // The pointer stays usable across the undos below, since undoing a key changes the contents of
    // the track and leaves the object in place.
    IAnimationTrack* translate = node->GetAnimationTracks(m_animation).front();
    EXPECT_EQ(translate->GetValues(), std::vector<float>({7, 2, 3}));
    for (int i = 0; i < 3; ++i) // one command per track of the triple
        Undo().undo();
    EXPECT_EQ(translate->GetTimeSamples(), std::vector<float>({4}));
    EXPECT_EQ(translate->GetValues(), std::vector<float>({1, 2, 3}));
}

// Applying from the root has to walk through a parent without tracks to reach its keyed child,
// while leaving the parent and the unkeyed sibling alone and silent.
TEST_F(NodeAnimationTracks, ApplyAnimationPosesOnlyKeyedNodes)
{
    Node* parent = Child(m_scene.GetRoot(), "parent");
    Node* keyed = Child(*parent, "keyed");
    Node* still = Child(*parent, "still");
    still->SetTransform(glm::vec3(9, 0, 0), glm::vec3(0), glm::vec3(1));
    // Values are one flat list with three floats per key: (0, 0, 0) at frame 0 and (10, 20, 30) at
    // frame 10. Frame 5 lies halfway and gives (5, 10, 15).
    keyed->InsertAnimationTrack(m_animation, AnimationTrackTranslate, false, {0, 10}, {0, 0, 0, 10, 20, 30});
    const glm::mat4 stillBefore = still->GetLocalMatrix();

    QSignalSpy changes(&m_scene, &IScene::nodeChanged);
    m_scene.GetRoot().ApplyAnimation(m_animation, 5);

    EXPECT_EQ(keyed->GetLocalMatrix()[3], glm::vec4(5, 10, 15, 1));
    EXPECT_EQ(keyed->GetPositionParameter()->GetValue(), glm::vec3(5, 10, 15));
    EXPECT_EQ(still->GetLocalMatrix(), stillBefore);
    // A single notification proves that neither the parent nor the still node was reported as
    // changed.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<const INode*>(), keyed);
    EXPECT_EQ(changes.at(0).at(1).value<eNodeChanged>(), NodeChangedTransform);

    // A node with no tracks for the animation answers with its own local matrix, unlike a node
    // with key-less tracks, which loses its translation.
    EXPECT_EQ(still->GetAnimatedLocalMatrix(m_animation, 5), stillBefore);
}

// Mixes keyed, unkeyed and doubly animated siblings in a list of 30, so that a node matched with
// the wrong tracks, skipped or visited twice shows up in the count, the order or the matrices.
TEST_F(NodeAnimationTracks, ApplyAnimationPosesEveryKeyedChildOfALongList)
{
    IAnimation* other = m_manager.CreateAnimation(0, 50);
    // Sine and cosine of the half angle: as quaternion (s, 0, 0, c) they describe a turn of 0.8
    // radians about x.
    const float s = std::sin(0.4f), c = std::cos(0.4f);
    std::vector<Node*> children;
    std::vector<const INode*> keyed;
    std::vector<const INode*> keyedForOther;
    for (int i = 0; i < 30; ++i) {
        Node* child = Child(m_scene.GetRoot(), QString::number(i));
        children.push_back(child);
        // Remainder 2 leaves indices 2, 5, 8 up to 29 without tracks: ten nodes stand still and
        // twenty are keyed. The offset x = i gives each its own matrix to compare with later.
        if (i % 3 == 2) {
            child->SetTransform(glm::vec3(float(i), 0, 0), glm::vec3(0), glm::vec3(1));
            continue;
        }
        // Some nodes hold tracks of two animations.
        if (i % 5 == 0) {
            // Reached only by multiples of five that passed the test above, which are 0, 10, 15
            // and 25, because 5 and 20 leave remainder 2 when divided by three. The other
            // animation is inserted first, so a lookup that simply took the node's first entry
            // would pick the wrong tracks.
            child->InsertAnimationTrack(other, AnimationTrackTranslate, false, {0}, {9, 9, 9});
            keyedForOther.push_back(child);
        }
        const float x = float(i);
        child->InsertAnimationTrack(m_animation, AnimationTrackTranslate, false, {0, 10}, {x, 0, 0, 0, x, 0});
        child->InsertAnimationTrack(m_animation, AnimationTrackOrient, false, {0, 10}, {0, 0, 0, 1, s, 0, 0, c});
        // Halfway between the keys the scale is (1.5, 1.5, -0.5). The negative z makes the pose
        // mirrored, so the sign has to survive the trip into the scale parameter.
        child->InsertAnimationTrack(m_animation, AnimationTrackScale, false, {0, 10}, {1, 1, 1, 2, 2, -2});
        keyed.push_back(child);
    }
    std::vector<glm::mat4> before;
    for (Node* child : children)
        before.push_back(child->GetLocalMatrix());
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);
    // Child 1 is keyed, and its rotation goes from zero to a turn about x. Watching the parameter
    // shows that one pose emits one change, not one per track.
    QSignalSpy rotation(children[1]->GetRotationParameter(), &IParameter::changed);

    m_scene.GetRoot().ApplyAnimation(m_animation, 5);

    ASSERT_EQ(changes.count(), int(keyed.size()));
    // Notifications have to arrive in child order, the order in which the keyed list was filled.
    for (int i = 0; i < changes.count(); ++i) {
        EXPECT_EQ(changes.at(i).at(0).value<const INode*>(), keyed[size_t(i)]);
        EXPECT_EQ(changes.at(i).at(1).value<eNodeChanged>(), NodeChangedTransform);
    }
    EXPECT_EQ(rotation.count(), 1);
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        Node* child = children[i];
        const glm::mat4& local = child->GetLocalMatrix();
        if (std::find(keyed.begin(), keyed.end(), child) == keyed.end()) {
            EXPECT_EQ(local, before[i]);
            continue;
        }
        // Applying and evaluating must agree exactly, so code that previews a frame sees the same
        // matrix as the posed node.
        EXPECT_EQ(local, child->GetAnimatedLocalMatrix(m_animation, 5));
        EXPECT_EQ(child->GetPositionParameter()->GetValue(), glm::vec3(local[3]));
        EXPECT_TRUE(
            glm::all(glm::epsilonEqual(child->GetScaleParameter()->GetValue(), glm::vec3(1.5f, 1.5f, -0.5f), 1e-5f)));
    }

    // The spy is emptied so that the count below covers the second animation alone: four nodes,
    // although sixteen others still hold tracks of the first one.
    changes.clear();
    m_scene.GetRoot().ApplyAnimation(other, 0);
    ASSERT_EQ(changes.count(), int(keyedForOther.size()));
    for (int i = 0; i < changes.count(); ++i)
        EXPECT_EQ(changes.at(i).at(0).value<const INode*>(), keyedForOther[size_t(i)]);
    EXPECT_EQ(children[0]->GetPositionParameter()->GetValue(), glm::vec3(9));
}

// Matrix and parameters have to be finished before nodeChanged goes out, with or without a
// listener on the rotation parameter, and must equal what SetLocalMatrix derives from the same
// matrix.
TEST_F(NodeAnimationTracks, APoseIsCompleteWhenItsListenersAreToldAndMatchesTheMatrixSetDirectly)
{
    // Two posed nodes, the parameters of the first watched, those of the second not; a third node takes the
    // first's posed matrix through SetLocalMatrix.
    std::vector<Node*> posed;
    for (const char* name : {"watched", "unwatched"}) {
        Node* node = Child(m_scene.GetRoot(), name);
        // Frame 2.5 is a quarter of the way, so translation becomes (-0.25, 2.75, 3.75) and the
        // scale further down (1.25, 1.5, 0.5). No component coincides with a key.
        node->InsertAnimationTrack(m_animation, AnimationTrackTranslate, false, {0, 10}, {1, 2, 3, -4, 5, 6});
        node->InsertAnimationTrack(m_animation, AnimationTrackOrient, false, {0, 10}, {0, 0, 0, 1, 0.6f, 0, 0, 0.8f});
        node->InsertAnimationTrack(m_animation, AnimationTrackScale, false, {0, 10}, {1, 1, 1, 2, 3, -1});
        posed.push_back(node);
    }
    Node* direct = Child(m_scene.GetRoot(), "direct");
    Node* watched = posed[0];
    // Snapshot of a node taken by value inside the notification. Reading the node after
    // ApplyAnimation would show the final state and hide a signal that was sent too early.
    struct sSeen
    {
        const INode* node;
        glm::mat4 matrix;
        glm::vec3 position, rotation, scale;
        int rotationChanges;
    };
    std::vector<sSeen> seen;
    glm::vec3 rotationWhenChanged(0.0f);
    QSignalSpy rotationChanges(watched->GetRotationParameter(), &IParameter::changed);
    // Stores the value seen while the signal is being delivered, to detect a signal sent before
    // the parameter holds its new value.
    QObject::connect(watched->GetRotationParameter(), &IParameter::changed,
                     [&] { rotationWhenChanged = watched->GetRotationParameter()->GetValue(); });
    // The handle is kept because the lambda captures locals by reference and expects only posed
    // nodes. A later notification for the third node would fail its assertion.
    const QMetaObject::Connection told =
        QObject::connect(&m_scene, &IScene::nodeChanged, [&](const INode* node, eNodeChanged) {
            const auto found =
                std::find_if(posed.begin(), posed.end(), [node](const Node* candidate) { return candidate == node; });
            // Inside a lambda, ASSERT_NE leaves only the lambda. That is enough to avoid
            // dereferencing the end iterator below.
            ASSERT_NE(found, posed.end());
            Node* posedNode = *found;
            seen.push_back({node, posedNode->GetLocalMatrix(), posedNode->GetPositionParameter()->GetValue(),
                            posedNode->GetRotationParameter()->GetValue(), posedNode->GetScaleParameter()->GetValue(),
                            int(rotationChanges.count())});
        });

    m_scene.GetRoot().ApplyAnimation(m_animation, 2.5f);
    QObject::disconnect(told);

    ASSERT_EQ(seen.size(), 2u);
    for (size_t i = 0; i < posed.size(); ++i) {
        SCOPED_TRACE(i);
        Node* node = posed[i];
        EXPECT_EQ(seen[i].node, node);
        EXPECT_EQ(seen[i].matrix, node->GetAnimatedLocalMatrix(m_animation, 2.5f));
        EXPECT_EQ(seen[i].position, node->GetPositionParameter()->GetValue());
        EXPECT_EQ(seen[i].rotation, node->GetRotationParameter()->GetValue());
        EXPECT_EQ(seen[i].scale, node->GetScaleParameter()->GetValue());
    }
    // The rotation signal was already counted when nodeChanged arrived, so parameter signals come
    // first and the node's own notification last.
    EXPECT_EQ(seen[0].rotationChanges, 1);
    EXPECT_EQ(rotationWhenChanged, watched->GetRotationParameter()->GetValue());

    // Compared without tolerance: the posing path has to split a matrix into position, rotation
    // and scale with the same arithmetic as SetLocalMatrix, down to the last bit.
    direct->SetLocalMatrix(watched->GetLocalMatrix());
    for (Node* node : posed) {
        EXPECT_EQ(node->GetPositionParameter()->GetValue(), direct->GetPositionParameter()->GetValue());
        EXPECT_EQ(node->GetRotationParameter()->GetValue(), direct->GetRotationParameter()->GetValue());
        EXPECT_EQ(node->GetScaleParameter()->GetValue(), direct->GetScaleParameter()->GetValue());
    }
}

// Guards a lookup that compares string storage first: ids with equal text in different buffers
// must still match.
TEST_F(NodeAnimationTracks, TracksAreFoundByAnEqualIdThatSharesNoText)
{
    Node* node = Child(m_scene.GetRoot(), "a");
    node->InsertAnimationTrack(m_animation, AnimationTrackRotateX, false, {0}, {1});
    const QString& id = m_animation->GetId();
    // Building the string from raw UTF-16 allocates a new buffer, whereas a plain QString copy
    // would share the existing one and make the test pointless.
    const QString copy = QString::fromUtf16(id.utf16(), id.size());
    ASSERT_FALSE(copy.isSharedWith(id));
    EXPECT_NE(node->FindAnimationTracks(copy), nullptr);
    EXPECT_EQ(node->FindAnimationTracks(copy), node->FindAnimationTracks(id));
}

// Compares the result for exactly translate, orient and scale with the result for the same tracks
// plus an empty one. Both lists must give identical bits, so a shortcut for the triple may not
// change signs of zero.
TEST(NodeTrackMatrices, TranslateOrientScaleComposeToTheBitAsTheGeneralProduct)
{
    // A half turn about z and negative keys put zeros of both signs into the product; angles read back
    // from it depend on those signs.
    const auto tracks = [](bool withEmptyTrack) {
        // The list owns its tracks through unique_ptr, so each call builds a new set and the two
        // products share nothing.
        Node::AnimationTrackList list;
        list.push_back(std::make_unique<AnimationTrack>(AnimationTrackTranslate, false, std::vector<float>{0, 10},
                                                        std::vector<float>{-1, 0, 2, -3, 0, 4}));
        list.push_back(std::make_unique<AnimationTrack>(AnimationTrackOrient, false, std::vector<float>{0, 10},
                                                        std::vector<float>{0, 0, 1, 0, 0, -0.6f, 0, 0.8f}));
        list.push_back(std::make_unique<AnimationTrack>(AnimationTrackScale, false, std::vector<float>{0},
                                                        std::vector<float>{-2, 3, -1}));
        // A track without keys changes nothing but makes the list a general one.
        if (withEmptyTrack)
            list.push_back(std::make_unique<AnimationTrack>(AnimationTrackRotateX, false, std::vector<float>(),
                                                            std::vector<float>()));
        return list;
    };
    // Covers the first key, a point between keys and the last key. At 2.5 the translation is
    // (-1.5, 0, 2.5).
    for (float time : {0.0f, 2.5f, 10.0f}) {
        SCOPED_TRACE(time);
        const glm::mat4 triple = Node::MultiplyTrackMatrices(tracks(false), time);
        const glm::mat4 general = Node::MultiplyTrackMatrices(tracks(true), time);
        // Bytes are compared because the float operator == treats 0.0 and -0.0 as equal, which is
        // the very difference looked for here.
        EXPECT_EQ(std::memcmp(&triple, &general, sizeof(glm::mat4)), 0)
            << ::testing::PrintToString(triple) << " vs " << ::testing::PrintToString(general);
    }
}

// Deleting the last track of an animation removes the node's entry for it, and undo must rebuild
// that entry with the same track objects in the same order.
TEST_F(NodeAnimationTracks, DeletingTheOnlyTrackErasesTheEntryAndUndoRestoresIt)
{
    Node* node = Child(m_scene.GetRoot(), "a");
    Node* other = Child(m_scene.GetRoot(), "b");
    node->AddAnimationTrack(m_animation, AnimationTrackRotateX, false, {0}, {10});
    IAnimationTrack* first = node->GetAnimationTracks(m_animation).at(0);
    node->AddAnimationTrack(m_animation, AnimationTrackRotateY, false, {0}, {10});
    IAnimationTrack* second = node->GetAnimationTracks(m_animation).at(1);

    // Command indices start at zero, so the count before the deletions is also the index of the
    // first deletion command.
    const int undoCount = Undo().count();
    // Another node does not hold the track, so the call reports false and must not push a command,
    // which would shift every later undo.
    EXPECT_FALSE(other->DeleteAnimationTrack(m_animation, first));
    EXPECT_EQ(Undo().count(), undoCount);

    EXPECT_TRUE(node->DeleteAnimationTrack(m_animation, first));
    EXPECT_TRUE(node->DeleteAnimationTrack(m_animation, second));
    // A null result, not an empty list, tells that the entry itself is gone.
    EXPECT_EQ(node->FindAnimationTracks(m_animation->GetId()), nullptr);
    EXPECT_EQ(Undo().command(undoCount)->text(), QString());

    Undo().undo();
    Undo().undo();
    // The second track returns first, into an empty list. The first must then go back in front of
    // it, so its position has to be restored and not just appended.
    EXPECT_EQ(node->GetAnimationTracks(m_animation), std::vector<IAnimationTrack*>({first, second}));

    Undo().undo(); // the second track's addition
    EXPECT_EQ(node->GetAnimationTracks(m_animation), std::vector<IAnimationTrack*>({first}));
}

// A key is removed from the tracks that have one at that frame. The third track has no key at 5
// and stays as it is.
TEST_F(NodeAnimationTracks, DeleteKeyframeRemovesTheKeyFromEveryTrack)
{
    Node* node = Child(m_scene.GetRoot(), "a");
    node->InsertAnimationTrack(m_animation, AnimationTrackRotateX, false, {0, 5}, {1, 2});
    node->InsertAnimationTrack(m_animation, AnimationTrackTranslate, false, {5}, {1, 2, 3});
    node->InsertAnimationTrack(m_animation, AnimationTrackRotateY, false, {0}, {7});

    node->DeleteAnimationKeyframe(m_animation, 5);
    const std::vector<IAnimationTrack*> tracks = node->GetAnimationTracks(m_animation);
    EXPECT_EQ(tracks[0]->GetTimeSamples(), std::vector<float>({0}));
    EXPECT_TRUE(tracks[1]->GetValues().empty());
    EXPECT_EQ(tracks[2]->GetValues(), std::vector<float>({7}));

    // Two undos suffice because the untouched track pushed no command. With a third command on the
    // stack, the key of the first track would still be missing here.
    Undo().undo();
    Undo().undo();
    EXPECT_EQ(tracks[0]->GetValues(), std::vector<float>({1, 2}));
    EXPECT_EQ(tracks[1]->GetValues(), std::vector<float>({1, 2, 3}));
}

// Both ways of adding a track must refuse malformed input before it reaches the node or the undo
// stack, with one warning per attempt.
TEST_F(NodeAnimationTracks, UntrustedTrackListsAreRefusedWithAWarning)
{
    Node* node = Child(m_scene.GetRoot(), "a");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // clang-format off
    const struct
    {
        const char* name;
        // Kept as an int so that rows can hold numbers outside the accepted types; the loop casts
        // them. The first row has no keys, which is legal elsewhere, so it is refused for its type
        // alone.
        int type;
        std::vector<float> times;
        std::vector<float> values;
    } rows[] = {
        {"TypeZero", 0, {}, {}},
        {"TypeFourteen", 14, {0}, {1}},
        {"WrongCount", 1, {0}, {1, 2}},
        {"NaNTime", 3, {nan}, {1}},
        {"Descending", 3, {3, 1}, {1, 2}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        const int undoCount = Undo().count();
        const auto type = static_cast<eAnimationTrackType>(row.type);
        EXPECT_EQ(node->InsertAnimationTrack(m_animation, type, false, row.times, row.values), nullptr);
        node->AddAnimationTrack(m_animation, type, false, row.times, row.values);
        EXPECT_EQ(Undo().count(), undoCount);
        // The rows share one node, so a track that slipped through would also make the following
        // rows fail.
        EXPECT_TRUE(node->GetAnimationTracks(m_animation).empty());
        EXPECT_EQ(log.Captured().size(), 2);
        // value(0) yields an empty string for an empty list, so a missing warning is reported as a
        // failure instead of an out-of-range access.
        EXPECT_TRUE(log.Captured().value(0).startsWith("WARNING"));
    }
}

// The map is keyed by the animation's index in the manager, written as text. Animations and tracks
// without keys are left out.
TEST_F(NodeAnimationTracks, MapFormListsKeyedAnimationsByIndex)
{
    IAnimation* second = m_manager.CreateAnimation(0, 50);
    Node* node = Child(m_scene.GetRoot(), "a");
    node->InsertAnimationTrack(m_animation, AnimationTrackRotateX, false, {}, {});
    node->InsertAnimationTrack(second, AnimationTrackRotateX, true, {}, {});
    node->InsertAnimationTrack(second, AnimationTrackTranslate, false, {1}, {1, 2, 3});

    const QVariantMap map = node->AnimationTracksToVariantMap(&m_manager, false);
    // Index 0 has only a key-less track and disappears. Index 1 stays, with its key-less rotation
    // dropped and its translation kept.
    EXPECT_EQ(map.keys(), QStringList({"1"}));
    const QVariantList tracks = map["1"].toList();
    ASSERT_EQ(tracks.size(), 1);
    EXPECT_EQ(tracks[0].toMap()["type"], QVariant("translate"));

    // With true, animations that do not control the camera are dropped too. Once the second one
    // does, it still appears as "1": filtering does not renumber.
    EXPECT_TRUE(node->AnimationTracksToVariantMap(&m_manager, true).isEmpty());
    second->GetControlsCameraParameter()->SetValueNoUndo(true);
    EXPECT_EQ(node->AnimationTracksToVariantMap(&m_manager, true).keys(), QStringList({"1"}));
}

// Cleanup only reports tracks that a save would skip; it removes nothing. The skipping itself
// happens in GetSavedAnimationTracks.
TEST_F(NodeAnimationTracks, RemovedAnimationsAndKeylessTracksStayButASaveLeavesThemOut)
{
    Node* node = Child(m_scene.GetRoot(), "a");
    Node* child = Child(*node, "b");
    IAnimation* removed = m_manager.AddAnimation();
    // Copied before the removal, because the animation object is destroyed further down and its
    // tracks can then be looked up by id only.
    const QString removedId = removed->GetId();
    IAnimation* keyless = m_manager.CreateAnimation(0, 10);
    node->InsertAnimationTrack(removed, AnimationTrackRotateX, false, {0}, {1});
    child->InsertAnimationTrack(removed, AnimationTrackRotateX, false, {0}, {1});
    IAnimationTrack* keyed = child->InsertAnimationTrack(m_animation, AnimationTrackRotateX, false, {0}, {1});
    child->InsertAnimationTrack(m_animation, AnimationTrackRotateY, false, {}, {});
    child->InsertAnimationTrack(keyless, AnimationTrackRotateZ, false, {}, {});

    m_manager.RemoveAnimation(removed);
    Undo().undo();
    EXPECT_EQ(node->GetAnimationTracks(removed).size(), 1u);
    Undo().redo();
    Undo().clear(); // deletes the removed animation for good

    m_scene.GetRoot().ApplyAnimation(m_animation, 0);
    LogCapture log;
    m_scene.CleanupAnimationTracks();
    EXPECT_NE(node->FindAnimationTracks(removedId), nullptr);
    EXPECT_NE(child->FindAnimationTracks(removedId), nullptr);
    EXPECT_EQ(child->GetAnimationTracks(keyless).size(), 1u);
    EXPECT_EQ(child->GetAnimationTracks(m_animation).size(), 2u);
    const QString line = QStringLiteral("INFO Cleanup animation tracks for node \"%1\" animation \"%2\"");
    // One line per node and animation: the removed animation on both nodes and the key-less one on
    // the child. The key-less Y rotation adds no line, since its animation has a keyed track
    // beside it.
    EXPECT_EQ(log.Captured().size(), 3) << log.Captured().join('\n').toStdString();
    EXPECT_TRUE(log.Captured().contains(line.arg("a", removedId)));
    EXPECT_TRUE(log.Captured().contains(line.arg("b", removedId)));
    EXPECT_TRUE(log.Captured().contains(line.arg("b", keyless->GetId())));

    const std::set<QString> listed = m_manager.GetAnimationIds();
    // This node has tracks of the removed animation only, whose id is not in the listed set, so
    // nothing is left to save.
    EXPECT_TRUE(node->GetSavedAnimationTracks(listed).empty());
    const std::vector<Node::sSavedAnimationTracks> saved = child->GetSavedAnimationTracks(listed);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].animationId, m_animation->GetId());
    EXPECT_EQ(saved[0].tracks, std::vector<const AnimationTrack*>({static_cast<AnimationTrack*>(keyed)}));
}

// Commands on the undo stack point at tracks: the cleanup before a save must leave every track they can still
// reach. Keying undone leaves key-less tracks, removing the animation leaves tracks of an unlisted animation.
TEST_F(NodeAnimationTracks, CleanupKeepsTheTracksOfUndoneKeysForTheirRedo)
{
    Node* node = Child(m_scene.GetRoot(), "a");
    node->SetTransform(glm::vec3(1, 2, 3), glm::vec3(0), glm::vec3(2));
    node->SetAnimationKeyframe(m_animation, 5);
    // Takes the keys away again, one command per track, and leaves three empty tracks that the
    // redo commands still point at.
    for (int i = 0; i < 3; ++i)
        Undo().undo();
    ASSERT_FALSE(node->HasAnimatedTracks(m_animation));

    m_scene.CleanupAnimationTracks();
    for (int i = 0; i < 3; ++i)
        Undo().redo();

    // Values reappear in the tracks the node lists, so redo wrote into the node's own tracks and
    // not into detached ones.
    const std::vector<IAnimationTrack*> tracks = node->GetAnimationTracks(m_animation);
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0]->GetValues(), std::vector<float>({1, 2, 3}));
    EXPECT_EQ(tracks[2]->GetValues(), std::vector<float>({2, 2, 2}));
}

// Removing an animation leaves its tracks in the nodes. They have to outlast the cleanup, because
// undoing the removal makes them count again.
TEST_F(NodeAnimationTracks, CleanupKeepsTheTracksOfARemovedAnimationForItsUndo)
{
    Node* node = Child(m_scene.GetRoot(), "a");
    node->SetTransform(glm::vec3(1, 2, 3), glm::vec3(0), glm::vec3(1));
    node->SetAnimationKeyframe(m_animation, 5);
    // The removal is the fourth command, after three for the keying. The fixture's pointer remains
    // valid since undo can bring the same animation back.
    m_manager.RemoveAnimation(m_animation);
    ASSERT_EQ(m_manager.GetAnimationCount(), 0u);

    m_scene.CleanupAnimationTracks();
    Undo().undo(); // the animation is listed again
    EXPECT_TRUE(node->HasAnimationKeyframe(m_animation, 5));
    for (int i = 0; i < 3; ++i)
        Undo().undo();
    EXPECT_FALSE(node->HasAnimatedTracks(m_animation));
    // Replays the three keys and the removal; the single undo after it lists the animation again.
    for (int i = 0; i < 4; ++i)
        Undo().redo();
    Undo().undo();

    EXPECT_TRUE(node->HasAnimationKeyframe(m_animation, 5));
    EXPECT_EQ(node->GetAnimationTracks(m_animation).at(0)->GetValues(), std::vector<float>({1, 2, 3}));
}

// A track command that is undone (deletion) or done (addition) names a track that lies in the node, without
// keys: the cleanup between undo and redo must not free it.
TEST_F(NodeAnimationTracks, CleanupKeepsAKeylessTrackThatATrackCommandNames)
{
    const struct
    {
        const char* name;
        bool deleted;
    } rows[] = {{"DeletionUndone", true}, {"AdditionDone", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new node per row keeps the track lists apart. The stack is shared, but each row's own
        // command is on top when its undo or redo runs.
        Node* node = Child(m_scene.GetRoot(), row.name);
        if (row.deleted) {
            node->InsertAnimationTrack(m_animation, AnimationTrackRotateX, false, {}, {});
            ASSERT_TRUE(node->DeleteAnimationTrack(m_animation, node->GetAnimationTracks(m_animation).at(0)));
            Undo().undo();
        } else {
            node->AddAnimationTrack(m_animation, AnimationTrackRotateX, false, {}, {});
        }
        const std::vector<IAnimationTrack*> tracks = node->GetAnimationTracks(m_animation);
        ASSERT_EQ(tracks.size(), 1u);

        m_scene.CleanupAnimationTracks();
        // Deletion: redo takes the track out, undo puts it back. Addition: undo takes it out, redo adds it.
        if (row.deleted) {
            Undo().redo();
            EXPECT_TRUE(node->GetAnimationTracks(m_animation).empty());
            Undo().undo();
        } else {
            Undo().undo();
            EXPECT_TRUE(node->GetAnimationTracks(m_animation).empty());
            Undo().redo();
        }

        // Compares pointers: the very same track must return, since a replacement with equal
        // contents would leave commands naming a freed object.
        EXPECT_EQ(node->GetAnimationTracks(m_animation), tracks);
        EXPECT_EQ(node->GetAnimatedLocalMatrix(m_animation, 0), glm::mat4(1.0f));
    }
}

} // namespace

namespace {

// The list is no plain translate, orient, scale triple: it repeats scale, sets the flag on one of
// the two and ends with a key-less track, so the general product is exercised.
TEST_F(NodeAnimationTracks, AnimatedMatrixIsTheProductOfTheTrackMatricesInListOrder)
{
    Node* node = Child(m_scene.GetRoot(), "a");
    const float s = std::sin(0.3f), c = std::cos(0.3f);
    node->InsertAnimationTrack(m_animation, AnimationTrackTranslate, false, {0, 10}, {1, 2, 3, 5, 6, 7});
    node->InsertAnimationTrack(m_animation, AnimationTrackOrient, false, {0, 10}, {0, 0, 0, 1, s, 0, 0, c});
    node->InsertAnimationTrack(m_animation, AnimationTrackScale, true, {0}, {2, 4, 8});
    node->InsertAnimationTrack(m_animation, AnimationTrackRotateXYZ, false, {0}, {10, 20, 30});
    node->InsertAnimationTrack(m_animation, AnimationTrackScale, false, {0, 10}, {1, 1, 1, 3, 2, 1});
    node->InsertAnimationTrack(m_animation, AnimationTrackRotateX, false, {}, {});

    // Each new matrix is multiplied on the right, so the last track acts first on a point. At
    // frame 4 the translation is (2.6, 3.6, 4.6) and the second scale (1.8, 1.4, 1).
    glm::mat4 expected(1.0f);
    for (IAnimationTrack* track : node->GetAnimationTracks(m_animation))
        expected = expected * track->Evaluate(4);
    const glm::mat4 actual = node->GetAnimatedLocalMatrix(m_animation, 4);
    // A tolerance is used here because the product may be grouped differently, which changes float
    // rounding.
    for (int column = 0; column < 4; ++column)
        EXPECT_TRUE(glm::all(glm::epsilonEqual(actual[column], expected[column], 1e-5f))) << column;
}

} // namespace
