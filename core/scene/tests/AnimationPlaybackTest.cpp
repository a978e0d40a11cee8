/*
 * Drives a scene through animation frames and key edits, and checks the result in node transforms,
 * the camera target, ray hits, undo entries, signals and log lines. A shared fixture supplies a
 * fresh document with one active animation, and the tests act through the scene's own operations:
 * select nodes, choose a frame, then set, delete, copy or paste a key. Elapsed time is simulated
 * by moving the scene's last frame time back, so playback is tested without waiting. Many checks
 * count undo entries from zero, so the stack is cleared after a setup that may have filled it.
 */
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/animation/Skeleton.h"

#include "GlmPrinters.h"
#include "LogCapture.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IBooleanParameter.h"
#include "IScalarParameter.h"
#include "ISkeletalAnimation.h"
#include "IVec3Parameter.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Embree leaves the geometry id at its invalid value when a ray meets nothing, so the id alone
// tells a hit from a miss.
bool IsHit(const sRayHit& ray)
{
    return ray.rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
}

// GLM matrices are column-major: column 3 of the world matrix holds the translation.
glm::vec3 WorldPosition(INode* node)
{
    return glm::vec3(node->GetWorldMatrix()[3]);
}

// Compares axis by axis with an absolute tolerance, since interpolated and multiplied floats need
// not match exactly. The axis index in the message names the component that is off.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], 1e-4f) << "axis " << axis;
}

// Fixture whose animation runs from frame 0 to 240 and is active from the start. Ten seconds of
// playback at 24 frames per second cover that whole range.
class AnimationPlayback : public ::testing::Test
{
protected:
    AnimationPlayback() : m_scene(m_document.GetSceneImpl())
    {
        m_pAnimation = m_scene.GetAnimationManager()->CreateAnimation(0.0f, 240.0f);
        m_scene.GetAnimationManager()->SetActiveAnimation(0);
    }

    // Creates the node directly below the root. The cast yields null if the scene creates
    // something that is not a Node, and callers use the result unchecked.
    Node* AddNode(const char* name, eSceneElementType type = SceneElementNode)
    {
        return qobject_cast<Node*>(m_scene.GetRoot().CreateChildNode(QString::fromLatin1(name), type, true));
    }

    // Replaces the whole selection; an empty set leaves nothing selected, so that a key then
    // concerns the camera alone, if the animation drives it.
    void Select(const std::set<ISceneElement*>& elements) { m_scene.SetSelection(elements, SelectionReplace); }
    IScalarParameter* Frame() { return m_pAnimation->GetFrameParameter(); }
    IBooleanParameter* Playing() { return m_scene.GetAnimationEnabledParameter(); }
    IBooleanParameter* DrivesCamera() { return m_pAnimation->GetControlsCameraParameter(); }
    bool CanSet() { return m_scene.GetCanSetAnimationKeyframeParameter()->GetValue(); }
    bool CanDelete() { return m_scene.GetCanDeleteAnimationKeyframeParameter()->GetValue(); }
    QUndoStack& Undo() { return *m_scene.GetUndoStack(); }

    // Keys the node at the frame with the position, as the user does: move it, choose the frame, set a key.
    void KeyAt(Node* node, float frame, const glm::vec3& position)
    {
        // The transform is set after the frame, so that posing an already keyed node at the new
        // frame cannot overwrite the position about to be keyed. Of these four calls just the last
        // leaves an undo entry, which lets tests count one command per key.
        Select({node});
        Frame()->SetValueNoUndo(frame);
        node->SetTransform(position, glm::vec3(0.0f), glm::vec3(1.0f));
        m_scene.SetAnimationKeyframe();
    }

    // With the node alone selected, the clipboard fits nothing: no paste, nothing to undo, no key.
    void ExpectPasteChangesNothingFor(Node* node)
    {
        // The caller must have emptied the undo stack and must pass a node without tracks, because
        // the checks below compare with zero and not with an earlier state.
        Select({node});
        EXPECT_FALSE(m_scene.CanPasteAnimationKeyframe());
        m_scene.PasteAnimationKeyframe();
        EXPECT_EQ(Undo().count(), 0);
        EXPECT_TRUE(node->GetAnimationTracks(m_pAnimation).empty());
    }

    // The elapsed time the next step measures.
    void SecondsSinceLastStep(double seconds)
    {
        // The cast turns the fractional seconds into the clock's own tick type; without it the
        // subtraction would give a time point of another type. Time spent before the next step
        // adds to the measured interval, so tests expect a lower bound and not an exact frame.
        m_scene.SetLastFrameTime(Clock::now() -
                                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    }

    // Must stay declared before the scene reference, which is initialised from it: members are
    // initialised in declaration order.
    TestDocument m_document;
    Scene& m_scene;
    IAnimation* m_pAnimation = nullptr;
};

TEST_F(AnimationPlayback, AStepAdvancesByTheElapsedTimeAndARunOfStepsIsOneUndoEntry)
{
    // Starting at 100 leaves room for three one-second steps, which end below frame 184, so the
    // end at 240 cannot stop playback early. The frame is set without undo to keep the stack empty
    // for the count below.
    Frame()->SetValueNoUndo(100.0f);
    Playing()->SetValue(true);
    EXPECT_FALSE(m_scene.IsSkinningTimerActive());

    // The accepted ranges are 124 to 136, 148 to 160 and 172 to 184. The slack of 12 frames is
    // half a second, shared by all the steps because their excess adds up.
    for (int step = 1; step <= 3; ++step) {
        SecondsSinceLastStep(1.0);
        EXPECT_TRUE(m_scene.AdvanceAnimation());
        // At least one second at 24 frames per second, and no more than the test's own run time adds.
        EXPECT_GE(Frame()->GetValue(), 100.0f + 24.0f * float(step));
        EXPECT_LT(Frame()->GetValue(), 100.0f + 24.0f * float(step) + 12.0f);
    }
    EXPECT_TRUE(Playing()->GetValue());
    // While playing, skinned ray casting waits.
    EXPECT_FALSE(m_scene.IsSkinningTimerActive());
    EXPECT_EQ(Undo().count(), 1);
    EXPECT_EQ(Undo().text(0), QStringLiteral("Set parameter 65"));

    // Not looped, the end stops playback there; the last frame arms skinning and the shadow.
    m_scene.GetAnimationLoopedParameter()->SetValue(false);
    // Ten seconds are 240 frames, which from any frame past 172 overshoots the end, so the result
    // must be clamped to exactly 240. The step that stops playback still reports true; the one
    // after it reports false.
    SecondsSinceLastStep(10.0);
    EXPECT_TRUE(m_scene.AdvanceAnimation());
    EXPECT_EQ(Frame()->GetValue(), 240.0f);
    EXPECT_FALSE(Playing()->GetValue());
    EXPECT_TRUE(m_scene.IsSkinningTimerActive());
    EXPECT_TRUE(m_scene.IsShadowTimerActive());
    EXPECT_FALSE(m_scene.AdvanceAnimation());
}

TEST_F(AnimationPlayback, AStepAskedForOnAnotherThreadMovesTheFrameOnTheScenesThreadOnce)
{
    std::vector<QThread*> changedOn;
    // A direct connection runs the lambda on the thread that changes the frame. A queued one would
    // run on the scene's thread whatever thread made the change, and the recorded thread would
    // prove nothing.
    QObject::connect(
        Frame(), &IParameter::changed, &m_scene, [&changedOn] { changedOn.push_back(QThread::currentThread()); },
        Qt::DirectConnection);
    const auto runOnWorker = [this] {
        bool advanced[2] = {false, false};
        // A joined std::thread: ThreadSanitizer cannot see QThread::wait's order.
        std::thread worker([this, &advanced] {
            advanced[0] = m_scene.AdvanceAnimation();
            advanced[1] = m_scene.AdvanceAnimation();
        });
        worker.join();
        return advanced[0] && advanced[1];
    };

    // Not playing: nothing is queued.
    EXPECT_FALSE(runOnWorker());
    // Runs whatever the worker may have queued; without this, a wrongly queued step would go
    // unnoticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(changedOn.empty());

    Playing()->SetValue(true);
    SecondsSinceLastStep(1.0);
    EXPECT_TRUE(runOnWorker());
    // The worker's calls have returned true, yet the frame is unchanged: the step waits for the
    // scene's event loop, which runs at the processEvents call below.
    EXPECT_EQ(Frame()->GetValue(), 0.0f);
    EXPECT_TRUE(changedOn.empty());

    QCoreApplication::processEvents();
    EXPECT_GE(Frame()->GetValue(), 24.0f);
    // Two requests, one step, on the scene's thread.
    EXPECT_EQ(changedOn, std::vector<QThread*>{m_scene.thread()});
    EXPECT_TRUE(Playing()->GetValue());
}

TEST_F(AnimationPlayback, AFramePosesTheKeyedTreeAndTheCameraItDrives)
{
    Node* parent = AddNode("parent");
    auto* child = qobject_cast<Node*>(parent->CreateChildNode(QStringLiteral("child"), SceneElementNode, true));
    // The child gets no keys of its own. Its offset of 1 along y shows that it follows the keyed
    // parent through the hierarchy.
    child->SetTransform(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    KeyAt(parent, 0.0f, glm::vec3(0.0f));
    KeyAt(parent, 10.0f, glm::vec3(10.0f, 0.0f, 0.0f));

    ICamera* camera = m_scene.GetCamera();
    DrivesCamera()->SetValue(true);
    // With nothing selected, the two keys below go to the camera alone and leave the parent's keys
    // as they are.
    Select({});
    Frame()->SetValueNoUndo(0.0f);
    camera->GetTargetParameter()->SetValue(glm::vec3(0.0f, 0.0f, 1.0f));
    m_scene.SetAnimationKeyframe();
    Frame()->SetValueNoUndo(10.0f);
    camera->GetTargetParameter()->SetValue(glm::vec3(4.0f, 0.0f, 1.0f));
    m_scene.SetAnimationKeyframe();

    std::vector<int> kinds;
    QObject::connect(&m_scene, &Scene::sceneLock,
                     [&kinds](eSceneInternalModification kind, int) { kinds.push_back(int(kind)); });
    // Frame 5 lies halfway between the keys: the parent's x goes from 0 to 10 and gives 5, the
    // camera target's x goes from 0 to 4 and gives 2.
    Frame()->SetValue(5.0f);
    ExpectNear(WorldPosition(child), glm::vec3(5.0f, 1.0f, 0.0f));
    ExpectNear(camera->GetTargetParameter()->GetValue(), glm::vec3(2.0f, 0.0f, 1.0f));
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), int(SceneModificationAnimationFrame)), kinds.end());

    // Without 67 the camera stays where it is.
    DrivesCamera()->SetValue(false);
    // The parent returns to its key at frame 0, while the target keeps x = 2 from the previous
    // pose instead of going to the 0 keyed there.
    Frame()->SetValue(0.0f);
    ExpectNear(WorldPosition(child), glm::vec3(0.0f, 1.0f, 0.0f));
    ExpectNear(camera->GetTargetParameter()->GetValue(), glm::vec3(2.0f, 0.0f, 1.0f));
}

// A quad skinned whole to a one-joint skeleton whose animation moves the joint 3 along x by frame 10: rays
// find the quad at the centre at rest and at x = 3 when posed.
TEST_F(AnimationPlayback, RaysFindThePosedSkinOnlyAfterTheSkinningTimeout)
{
    Node* armature = AddNode("armature");
    auto* skeleton =
        static_cast<Skeleton*>(armature->CreateSkeleton("rig", {"root"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)}));
    ISkeletalAnimation* motion = skeleton->AddAnimation({"root"});
    ASSERT_TRUE(motion->AddTranslationKey(0.0f, {glm::vec3(0.0f)}));
    ASSERT_TRUE(motion->AddTranslationKey(10.0f, {glm::vec3(3.0f, 0.0f, 0.0f)}));
    // Brings the joint to its rest pose before the ray casting data is built, so that the first
    // picks see the quad at the centre.
    skeleton->Update(0.0f);
    MeshNode* node = AddMeshNode(m_scene.GetRoot(), "skinned");
    Geometry* quad = AddQuad(*node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    sVertexSkinning whole;
    // The full weight on one joint makes the four vertices follow it rigidly, so the quad moves by
    // 3 without deforming.
    whole.weights[0] = 1.0f;
    quad->SetSkin(std::vector<sVertexSkinning>(4, whole), glm::mat4(1.0f), skeleton);
    BuildRayCasting(m_scene);
    const glm::vec2 rest(0.0f), posed(3.0f, 0.0f);
    ASSERT_TRUE(IsHit(Pick(m_scene, rest)));
    ASSERT_FALSE(IsHit(Pick(m_scene, posed)));

    // The joint matrix moves at once, but picking still finds the quad at its old place until the
    // skinning timer has run out.
    Frame()->SetValue(10.0f);
    ExpectNear(glm::vec3(skeleton->GetWorldMatrices()[0][3]), glm::vec3(3.0f, 0.0f, 0.0f));
    EXPECT_TRUE(m_scene.IsSkinningTimerActive());
    EXPECT_FALSE(IsHit(Pick(m_scene, posed)));
    EXPECT_TRUE(IsHit(Pick(m_scene, rest)));

    // The timer needs the event loop to fire. The deadline ends the wait if it never does, so the
    // test fails at the picks below instead of hanging.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (m_scene.IsSkinningTimerActive() && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(IsHit(Pick(m_scene, posed)));
    EXPECT_FALSE(IsHit(Pick(m_scene, rest)));
}

TEST_F(AnimationPlayback, SettingAndDeletingKeysTheSelectedNodeKindsAndTheDrivenCameraAsOneStep)
{
    Node* plain = AddNode("plain");
    Node* mesh = AddNode("mesh", SceneElementMeshNode);
    Node* decal = AddNode("decal", SceneElementDecalNode);
    Node* callout = AddNode("callout", SceneElementCalloutNode);
    Node* picture = AddNode("picture", SceneElementImageNode);
    Node* note = AddNode("note", SceneElementNoteNode);
    // The camera's node is not part of the selection; it gets a key because the animation drives
    // the camera.
    Node* cameraNode = &m_scene.GetCameraImpl().GetNodeImpl();
    Select({plain, mesh, decal, callout, picture, note});
    DrivesCamera()->SetValue(true);
    // Keys land on whole frames: 12.6 rounds to 13, the frame that the checks and the command
    // texts use.
    Frame()->SetValue(12.6f);
    Undo().clear();
    const auto keyedAt13 = [&](Node* node) { return node->HasAnimationKeyframe(m_pAnimation, 13.0f); };
    // Callout, picture and note nodes must stay without a key in both states, although they are
    // selected. The can-delete flag follows the nodes that do take keys.
    const auto expectKeys = [&](bool keyed) {
        for (Node* node : {plain, mesh, decal, cameraNode})
            EXPECT_EQ(keyedAt13(node), keyed) << node->GetName().toStdString();
        for (Node* node : {callout, picture, note})
            EXPECT_FALSE(keyedAt13(node)) << node->GetName().toStdString();
        EXPECT_EQ(CanDelete(), keyed);
    };
    QSignalSpy keyframes(&m_scene, &IScene::keyframesChanged);
    // Every direction of either macro ends with the flags refreshed and one signal.
    const auto expectOneSignal = [&keyframes] {
        EXPECT_EQ(keyframes.count(), 1);
        keyframes.clear();
    };

    const struct
    {
        const char* text;
        void (Scene::*edit)();
        bool keyed;
    } steps[] = {
        {"Set animation keyframe at frame 13", &Scene::SetAnimationKeyframe, true},
        {"Delete animation keyframe at frame 13", &Scene::DeleteAnimationKeyframe, false},
    };
    // The rows depend on their order: the first ends with a redo that leaves the keys in place,
    // and the second needs those keys to delete. Undo must give the opposite state of the edit,
    // and redo the same state again.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        (m_scene.*step.edit)();
        EXPECT_EQ(Undo().text(Undo().count() - 1), QString::fromLatin1(step.text));
        expectKeys(step.keyed);
        expectOneSignal();
        Undo().undo();
        expectKeys(!step.keyed);
        expectOneSignal();
        Undo().redo();
        expectKeys(step.keyed);
        expectOneSignal();
    }
    // One entry per edit, although each edit touches four nodes.
    EXPECT_EQ(Undo().count(), 2);
}

TEST_F(AnimationPlayback, APasteKeysTheSelectedCopiedNodesAtTheNewFrame)
{
    Node* first = AddNode("first");
    Node* second = AddNode("second");
    Node* other = AddNode("other");
    // Position, rotation and scale all differ from their defaults, so a paste that lost one of
    // them would show.
    first->SetTransform(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(0.0f, 0.0f, 30.0f), glm::vec3(2.0f));
    second->SetTransform(glm::vec3(-1.0f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    ICamera* camera = m_scene.GetCamera();
    DrivesCamera()->SetValue(true);
    camera->GetTargetParameter()->SetValue(glm::vec3(1.0f, 1.0f, 1.0f));
    Select({first, second});
    Frame()->SetValue(4.0f);
    Undo().clear();
    {
        LogCapture log;
        m_scene.CopyAnimationKeyframe();
        EXPECT_TRUE(log.Captured().contains(QStringLiteral("INFO Copy animation keyframe at frame 4")))
            << log.Captured().join('\n').toStdString();
    }
    EXPECT_EQ(Undo().count(), 0);

    // Moves the node and the target away from the copied values, so that finding those values
    // after the paste proves they came from the clipboard.
    first->SetTransform(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    camera->GetTargetParameter()->SetValue(glm::vec3(5.0f, 5.0f, 1.0f));
    Frame()->SetValue(20.0f);
    Undo().clear();
    EXPECT_TRUE(m_scene.CanPasteAnimationKeyframe());
    m_scene.PasteAnimationKeyframe();
    ASSERT_EQ(Undo().count(), 1);
    EXPECT_EQ(Undo().text(0), QStringLiteral("Paste animation keyframe at frame 20"));
    ExpectNear(first->GetPositionParameter()->GetValue(), glm::vec3(1.0f, 2.0f, 3.0f));
    ExpectNear(first->GetRotationParameter()->GetValue(), glm::vec3(0.0f, 0.0f, 30.0f));
    ExpectNear(first->GetScaleParameter()->GetValue(), glm::vec3(2.0f));
    EXPECT_TRUE(first->HasAnimationKeyframe(m_pAnimation, 20.0f));
    EXPECT_TRUE(second->HasAnimationKeyframe(m_pAnimation, 20.0f));
    ExpectNear(camera->GetTargetParameter()->GetValue(), glm::vec3(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(m_scene.GetCameraImpl().GetNodeImpl().HasAnimationKeyframe(m_pAnimation, 20.0f));
    EXPECT_TRUE(CanDelete());
    // One undo takes back both the key and the transform that the paste wrote, returning the node
    // to the zero position set before it.
    Undo().undo();
    ExpectNear(first->GetPositionParameter()->GetValue(), glm::vec3(0.0f));
    EXPECT_FALSE(first->HasAnimationKeyframe(m_pAnimation, 20.0f));

    // The copied nodes unselected (and the camera no longer driven): nothing changes and nothing is left to undo.
    DrivesCamera()->SetValue(false);
    Undo().clear();
    ExpectPasteChangesNothingFor(other);
}

TEST_F(AnimationPlayback, ACopiedNodeDeletedSinceGivesNothingToANewNode)
{
    Node* copied = AddNode("copied");
    Select({copied});
    m_scene.CopyAnimationKeyframe();
    m_scene.DeleteElements({copied});
    // The node goes with the command that held it.
    Undo().clear();

    // A new node can be allocated at the address of the deleted one, so a clipboard that matched
    // by a stale pointer would give it the old key.
    ExpectPasteChangesNothingFor(AddNode("fresh"));
}

TEST_F(AnimationPlayback, FlagsAndKeyListFollowTheSelectionAndTheCamera)
{
    Node* callout = AddNode("callout", SceneElementCalloutNode);
    Node* first = AddNode("first");
    Node* second = AddNode("second");
    Select({callout});
    EXPECT_FALSE(CanSet());
    DrivesCamera()->SetValue(true);
    EXPECT_TRUE(CanSet());
    DrivesCamera()->SetValue(false);
    EXPECT_FALSE(CanSet());

    // Keys are inserted out of order and both nodes have one at frame 5. The list expected below
    // merges 20, 5 and 10, 5 into 5, 10, 20: sorted, with the shared frame once.
    for (const float frame : {20.0f, 5.0f})
        KeyAt(first, frame, glm::vec3(frame));
    for (const float frame : {10.0f, 5.0f})
        KeyAt(second, frame, glm::vec3(frame));
    Select({first, second, callout});
    EXPECT_TRUE(CanSet());
    EXPECT_EQ(m_scene.GetAnimationKeyframes(), (QVariantList{5.0, 10.0, 20.0}));

    // The frame rule refreshes can-delete: keys at 5 and 10, none at 7.
    Frame()->SetValue(7.0f);
    EXPECT_FALSE(CanDelete());
    // 9.5 rounds up to 10, where the second node has a key; one selected node with a key at the
    // frame is enough.
    Frame()->SetValue(9.5f);
    EXPECT_TRUE(CanDelete());
}

TEST_F(AnimationPlayback, WithoutAnActiveAnimationEveryOperationDoesNothing)
{
    Node* node = AddNode("node");
    // The key, the copy and the two assertions establish that the operations would have something
    // to work on, so their lack of effect below comes from the missing animation.
    KeyAt(node, 3.0f, glm::vec3(1.0f));
    m_scene.CopyAnimationKeyframe();
    ASSERT_TRUE(CanSet());
    ASSERT_TRUE(CanDelete());
    Undo().clear();

    // An index of -1 leaves no animation active; the animation itself and its keys remain, as the
    // last check shows.
    m_scene.GetAnimationManager()->SetActiveAnimation(-1);
    EXPECT_FALSE(CanSet());
    EXPECT_FALSE(CanDelete());
    // Playback is switched on so that the refusal to advance cannot be put down to a stopped
    // scene.
    Playing()->SetValueNoUndo(true);
    int locks = 0;
    QObject::connect(&m_scene, &Scene::sceneLock, [&locks] { ++locks; });
    LogCapture log;
    m_scene.SetAnimationKeyframe();
    m_scene.DeleteAnimationKeyframe();
    m_scene.CopyAnimationKeyframe();
    m_scene.PasteAnimationKeyframe();
    m_scene.ApplyAnimationFrame();
    EXPECT_FALSE(m_scene.AdvanceAnimation());
    EXPECT_FALSE(m_scene.CanPasteAnimationKeyframe());
    EXPECT_TRUE(m_scene.GetAnimationKeyframes().isEmpty());
    EXPECT_EQ(Undo().count(), 0);
    EXPECT_EQ(locks, 0);
    EXPECT_TRUE(log.Captured().isEmpty());
    EXPECT_TRUE(node->HasAnimationKeyframe(m_pAnimation, 3.0f));
}

// Key commands stay on the stack after the node dropped the tracks they edit: undo, redo and destruction
// skip them.
TEST_F(AnimationPlayback, KeyCommandsOutliveTheTracksTheyEdit)
{
    Node* node = AddNode("node");
    KeyAt(node, 3.0f, glm::vec3(1.0f));
    m_scene.DeleteAnimationKeyframe();
    ASSERT_EQ(Undo().count(), 2);
    // Drops the tracks behind the back of the undo stack, whose two commands, the set key and the
    // deleted key, still refer to them.
    node->ClearAnimationTracks();

    Undo().undo();
    Undo().undo();
    EXPECT_TRUE(node->GetAnimationTracks(m_pAnimation).empty());
    Undo().redo();
    Undo().redo();
    EXPECT_TRUE(node->GetAnimationTracks(m_pAnimation).empty());
    EXPECT_FALSE(CanDelete());
    // Destroys the commands while the scene still exists, which covers their clean-up without the
    // tracks.
    Undo().clear();
}

TEST_F(AnimationPlayback, TrackCommandsOutliveTheNodeTheyEdit)
{
    // A key on a node without tracks adds them; a node keyed at a single frame loses them with the key.
    Node* node = AddNode("node");
    KeyAt(node, 3.0f, glm::vec3(1.0f));
    m_scene.DeleteAnimationKeyframe();
    ASSERT_EQ(Undo().count(), 2);
    // Clears the selection first, so that it does not keep a pointer to the node deleted below.
    Select({});
    // Removing the child hands the node over to the test, which then has to free it.
    m_scene.GetRoot().RemoveChild(node, false);
    delete node;

    // Nothing is compared here: the commands must notice that their node is gone, and the test
    // passes by getting through undo, redo and destruction without touching freed memory.
    Undo().undo();
    Undo().undo();
    Undo().redo();
    Undo().redo();
    Undo().clear();
}

} // namespace
