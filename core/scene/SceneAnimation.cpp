/*
 * Plays and edits the active animation: poses the tree and the camera at its frame, moves that
 * frame on during playback, and sets, deletes, copies and pastes keyframes. Methods that need the
 * active animation return early or report nothing without one. Keyframe edits go to the selected
 * nodes, and to the camera's node when the animation controls the camera, at the frame rounded to
 * a whole number and inside one undo macro. Playback steps and the start of the skinning timer are
 * passed to the scene's own thread when another thread asks for them.
 */
#include "scene/Scene.h"

#include "scene/Geometry.h"
#include "scene/animation/ModifyAnimationKeyframeCommand.h"
#include "scene/animation/PlaybackStep.h"
#include "scene/parameters/SceneLockGuard.h"

#include "IAnimation.h"
#include "IBooleanParameter.h"
#include "IScalarParameter.h"
#include "ISkeleton.h"
#include "IVec3Parameter.h"
#include "Loggers.h"
#include "ParameterIds.h"
#include "ThreadCalls.h"

#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// The wait starts anew with each StartSkinningTimer: frames posed at 0, 200 and 400 ms leave one
// expiry, at 900 ms, so dragging through frames does not update the geometry at every stop.
constexpr int SkinningTimerMs = 500;

bool DrivesCamera(IAnimation* animation)
{
    return animation->GetControlsCameraParameter()->GetValue();
}

// Keys go to whole frames, halves away from zero.
float KeyFrame(IAnimation* animation)
{
    // 12.4 gives 12 and 12.5 gives 13. Setting, deleting, pasting and the test for an existing key
    // share this, so they agree on one key. The animation must not be null.
    return std::round(animation->GetFrameParameter()->GetValue());
}

// The selected elements that keyframes key: plain nodes, mesh nodes and decals, not the overlays.
std::vector<Node*> KeyedNodes(const std::set<ISceneElement*>& selection)
{
    std::vector<Node*> nodes;
    for (ISceneElement* element : selection) {
        if (element->GetType() & (SceneElementNode | SceneElementMeshNode)) {
            if (auto* node = qobject_cast<Node*>(element))
                nodes.push_back(node);
        }
    }
    return nodes;
}

} // namespace

void Scene::ApplyAnimationFrame()
{
    IAnimation* animation = m_animationManager.GetActiveAnimation();
    if (!animation)
        return;
    // Used unrounded, so playback can show poses between whole frames; only keyframe edits round
    // it.
    const float frame = animation->GetFrameParameter()->GetValue();
    // Its unlock updates world matrices, instance transforms and boxes and commits the ray scene, once.
    SceneLockGuard lock(this, SceneModificationAnimationFrame);
    for (ISkeleton* skeleton : m_skeletons)
        skeleton->Update(frame);
    m_root.ApplyAnimation(animation, frame);
    if (DrivesCamera(animation)) {
        m_camera.GetNodeImpl().ApplyAnimation(animation, frame);
        m_camera.SyncFromNode();
    }
    // While playing, skinned meshes deform for display only; ray casting follows once the frame rests.
    if (!m_animationEnabled.GetValue())
        StartSkinningTimer();
}

// Tells whether a step was taken or queued. Off the scene's thread, true means a step is pending,
// not that the frame has moved. On it, the step is the time since m_lastFrameTime times the frame
// rate: 0.04 s at 25 frames per second is 1 frame.
bool Scene::AdvanceAnimation()
{
    if (QThread::currentThread() != thread()) {
        // The renderer's thread: the step edits the tree and the undo stack, so it runs on the scene's thread,
        // one at a time.
        if (!m_bPlaying.load())
            return false;
        // exchange returns the old value, so requests made while one is waiting post nothing more.
        // The queued call clears the flag before it steps, so a request arriving during the step
        // can queue the next one.
        if (!m_bAdvanceQueued.exchange(true)) {
            PostToThreadOf(this, [this] {
                m_bAdvanceQueued.store(false);
                AdvanceAnimation();
            });
        }
        return true;
    }
    IAnimation* animation = m_animationManager.GetActiveAnimation();
    if (!animation || !m_animationEnabled.GetValue())
        return false;
    const auto now = std::chrono::steady_clock::now();
    const float seconds = std::chrono::duration<float>(now - m_lastFrameTime).count();
    sPlaybackStep step;
    // When this refuses the step, m_lastFrameTime stays as it was, so the time passed so far
    // counts towards the next call instead of being lost.
    if (!StepPlaybackFrame(animation->GetFrameParameter()->GetValue(), animation->GetStartFrameParameter()->GetValue(),
                           animation->GetEndFrameParameter()->GetValue(),
                           seconds * animation->GetFpsParameter()->GetValue(), m_animationLooped.GetValue(), step))
        return false;
    m_lastFrameTime = now;
    // Without the rule of 26: the frame's own rule applies it once more and arms skinning and shadow.
    if (step.stop)
        m_animationEnabled.SetValueNoUndo(false);
    // The guard is up just for this assignment, so code running inside SetValue can tell a
    // playback step from another change of the frame. On the last step playback is already off by
    // now, so posing the final frame starts the skinning timer.
    SetFrameUpdateGuard(true);
    animation->GetFrameParameter()->SetValue(step.frame);
    SetFrameUpdateGuard(false);
    return true;
}

void Scene::SetAnimationKeyframe()
{
    EditAnimationKeyframes(QStringLiteral("Set animation keyframe at frame %1"), &Node::SetAnimationKeyframe);
}

void Scene::DeleteAnimationKeyframe()
{
    EditAnimationKeyframes(QStringLiteral("Delete animation keyframe at frame %1"), &Node::DeleteAnimationKeyframe);
}

void Scene::EditAnimationKeyframes(const QString& text, void (Node::*edit)(IAnimation*, float))
{
    IAnimation* animation = m_animationManager.GetActiveAnimation();
    if (!animation)
        return;
    const float key = KeyFrame(animation);
    m_undoStack.beginMacro(text.arg(qint64(key)));
    // This command and the one pushed with false bracket the edits. A macro is undone backwards,
    // so on undo the one with false comes first and this one last.
    m_undoStack.push(new ModifyAnimationKeyframeCommand(this, true));
    if (DrivesCamera(animation))
        (m_camera.GetNodeImpl().*edit)(animation, key);
    for (Node* node : KeyedNodes(m_selection))
        (node->*edit)(animation, key);
    m_undoStack.push(new ModifyAnimationKeyframeCommand(this, false));
    m_undoStack.endMacro();
}

// Gathers the sample times of all tracks of the selected nodes, and of the camera if the animation
// controls it. Samples at 0, 10 and at 10, 25 give 0, 10, 25.
QVariantList Scene::GetAnimationKeyframes()
{
    IAnimation* animation = m_animationManager.GetActiveAnimation();
    if (!animation)
        return QVariantList();
    std::vector<Node*> holders = KeyedNodes(m_selection);
    if (DrivesCamera(animation))
        holders.push_back(&m_camera.GetNodeImpl());
    std::vector<float> times;
    for (Node* holder : holders) {
        for (IAnimationTrack* track : holder->GetAnimationTracks(animation)) {
            const std::vector<float>& samples = track->GetTimeSamples();
            times.insert(times.end(), samples.begin(), samples.end());
        }
    }
    // unique removes equal neighbours only, so the times must be sorted first. The comparison is
    // exact: 10 and 10.5 stay two entries.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    QVariantList list;
    list.reserve(int(times.size()));
    for (const float time : times)
        list.append(double(time));
    return list;
}

// Takes the values the nodes have now, not the samples of a track, so it also works at a frame
// without a key. Nodes are remembered by id, so an entry whose node is deleted later finds no
// match instead of holding a dead pointer.
void Scene::CopyAnimationKeyframe()
{
    IAnimation* animation = m_animationManager.GetActiveAnimation();
    if (!animation)
        return;
    LogInformation() << QStringLiteral("Copy animation keyframe at frame")
                     << QString::number(animation->GetFrameParameter()->GetValue());
    sKeyframeClipboard& clipboard = m_keyframeClipboard;
    clipboard.entries.clear();
    for (Node* node : KeyedNodes(m_selection)) {
        clipboard.entries.push_back({node->GetId(), node->GetPositionParameter()->GetValue(),
                                     node->GetRotationParameter()->GetValue(), node->GetScaleParameter()->GetValue()});
    }
    // With nothing to key selected, the old clipboard is not kept: valid becomes false unless the
    // camera is added below.
    clipboard.valid = !clipboard.entries.empty();
    clipboard.camera = false;
    if (DrivesCamera(animation)) {
        clipboard.cameraState = m_camera.GetState();
        clipboard.camera = true;
        clipboard.valid = true;
    }
}

// Pairs copied entries with the nodes selected now, by id. Copying nodes 1 and 2 and then
// selecting 2 and 3 gives just the entry for 2; its values are not carried over to 3.
std::vector<Scene::sSelectedKeyframeEntry> Scene::GetClipboardEntriesForSelection()
{
    std::vector<sSelectedKeyframeEntry> selected;
    const std::vector<Node*> nodes = KeyedNodes(m_selection);
    for (const sKeyframeClipboardEntry& entry : m_keyframeClipboard.entries) {
        const auto found =
            std::find_if(nodes.begin(), nodes.end(), [&entry](Node* node) { return node->GetId() == entry.nodeId; });
        if (found != nodes.end())
            selected.push_back({*found, entry});
    }
    return selected;
}

void Scene::PasteAnimationKeyframe()
{
    IAnimation* animation = m_animationManager.GetActiveAnimation();
    if (!animation || !m_keyframeClipboard.valid)
        return;
    const std::vector<sSelectedKeyframeEntry> entries = GetClipboardEntriesForSelection();
    const bool camera = m_keyframeClipboard.camera && DrivesCamera(animation);
    // Nothing to paste pushes nothing, rather than an undone macro that would drop the redo history.
    if (entries.empty() && !camera)
        return;
    const float key = KeyFrame(animation);
    m_undoStack.beginMacro(QStringLiteral("Paste animation keyframe at frame %1").arg(qint64(key)));
    m_undoStack.push(new ModifyAnimationKeyframeCommand(this, true));
    for (const sSelectedKeyframeEntry& selected : entries) {
        selected.node->GetPositionParameter()->SetValue(selected.entry.position);
        selected.node->GetRotationParameter()->SetValue(selected.entry.rotation);
        selected.node->GetScaleParameter()->SetValue(selected.entry.scale);
        // SetAnimationKeyframe gets the animation and the frame but no values, so the pasted ones
        // have to be in the parameters before it runs. The camera below follows the same order.
        selected.node->SetAnimationKeyframe(animation, key);
    }
    if (camera) {
        const sCameraState& state = m_keyframeClipboard.cameraState;
        m_camera.GetTargetParameter()->SetValue(state.target);
        m_camera.GetDistanceParameter()->SetValue(state.distance);
        m_camera.GetYawParameter()->SetValue(state.yaw);
        m_camera.GetPitchParameter()->SetValue(state.pitch);
        m_camera.GetRollParameter()->SetValue(state.roll);
        m_camera.GetFieldOfViewParameter()->SetValue(state.fov);
        m_camera.GetNodeImpl().SetAnimationKeyframe(animation, key);
    }
    m_undoStack.push(new ModifyAnimationKeyframeCommand(this, false));
    m_undoStack.endMacro();
}

bool Scene::CanPasteAnimationKeyframe()
{
    IAnimation* animation = m_animationManager.GetActiveAnimation();
    // m_canSetAnimationKeyframe is read as UpdateCanSetKeyframe last left it, which is false
    // during playback.
    if (!animation || !m_canSetAnimationKeyframe.GetValue() || !m_keyframeClipboard.valid)
        return false;
    if (m_keyframeClipboard.camera && DrivesCamera(animation))
        return true;
    return !GetClipboardEntriesForSelection().empty();
}

void Scene::UpdateCanSetKeyframe()
{
    IAnimation* animation = m_animationManager.GetActiveAnimation();
    const bool can =
        animation && !m_animationEnabled.GetValue() && (DrivesCamera(animation) || !KeyedNodes(m_selection).empty());
    // The flag only follows other state, so it is written without an undo step of its own.
    m_canSetAnimationKeyframe.SetValueNoUndo(can);
}

// One holder with a key at the rounded frame is enough: at frame 12.4 a key at 12 turns the flag
// on, and DeleteAnimationKeyframe rounds to the same 12.
void Scene::UpdateCanDeleteKeyframe()
{
    IAnimation* animation = m_animationManager.GetActiveAnimation();
    bool can = false;
    if (animation && !m_animationEnabled.GetValue()) {
        const float key = KeyFrame(animation);
        can = DrivesCamera(animation) && m_camera.GetNodeImpl().HasAnimationKeyframe(animation, key);
        for (Node* node : KeyedNodes(m_selection))
            can = can || node->HasAnimationKeyframe(animation, key);
    }
    m_canDeleteAnimationKeyframe.SetValueNoUndo(can);
}

std::vector<sStartupAnimation> Scene::GetStartupAnimations()
{
    return m_startupAnimations.GetAnimations();
}

void Scene::SetStartupAnimations(const std::vector<sStartupAnimation>& animations)
{
    m_startupAnimations.SetAnimationsWithUndo(animations);
}

AnimationManager& Scene::GetAnimationManagerImpl()
{
    return m_animationManager;
}

StartupAnimationsImpl& Scene::GetStartupAnimationsImpl()
{
    return m_startupAnimations;
}

void Scene::CleanupAnimationTracks()
{
    m_root.CleanupAnimationTracks(m_animationManager.GetAnimationIds());
}

void Scene::OnAnimationFrameChanged(IAnimation*)
{
    OnParameterChanged(ParameterIds::AnimationFrame);
}

// Camera control decides, like the selection, whose keys can be set, deleted and listed, so its
// change is announced as a change of selection.
void Scene::OnAnimationCameraControlChanged(IAnimation*)
{
    NotifySelectionChanged();
}

void Scene::SetFrameUpdateGuard(bool guard)
{
    m_bFrameUpdateGuard.store(guard);
}

bool Scene::IsFrameUpdateGuarded() const
{
    return m_bFrameUpdateGuard.load();
}

std::chrono::steady_clock::time_point Scene::GetLastFrameTime() const
{
    return m_lastFrameTime;
}

// AdvanceAnimation measures from this time, so it has to be current when playback starts: a value
// 10 s old at 25 frames per second would make the first step 250 frames long.
void Scene::SetLastFrameTime(std::chrono::steady_clock::time_point time)
{
    m_lastFrameTime = time;
}

void Scene::UpdateAnimationKeyframeFlags()
{
    UpdateCanSetKeyframe();
    UpdateCanDeleteKeyframe();
}

bool Scene::IsSkinningTimerActive() const
{
    return m_skinningTimer.isActive();
}

void Scene::StartSkinningTimer()
{
    // The timer belongs to the scene's thread; a load's worker poses the scene too.
    if (QThread::currentThread() != thread()) {
        PostToThreadOf(this, [this] { StartSkinningTimer(); });
        return;
    }
    m_skinningTimer.start(SkinningTimerMs);
}

// Uses the frame that is current now, which may be later than the one that started the timer. The
// animation is looked up again because it may be gone by then.
void Scene::UpdateSkinnedGeometry()
{
    IAnimation* animation = m_animationManager.GetActiveAnimation();
    if (!animation)
        return;
    SceneLockGuard lock(this, SceneModificationAnimationFrame);
    m_root.UpdateSkinnedGeometry(animation->GetFrameParameter()->GetValue());
}
