/*
 * Keeps a node's animation tracks in lists filed by animation id, and plays them by multiplying
 * the tracks' matrices into the node's local matrix. User edits arrive as pushed commands, while
 * InsertAnimationTrackAt and TakeAnimationTrack change a list directly and own the handover of the
 * track. Changes to a list are reported with NoteTreeChanged, because ApplyAnimation walks a
 * cached pose list of plain track pointers and rebuilds it when the scene's tree revision has
 * moved on. Tracks without keys may sit in a list; posing, saving and export look for keyed ones.
 */
#include "scene/Node.h"

#include "geometry/EulerAngles.h"
#include "scene/Prefetch.h"
#include "scene/Scene.h"
#include "scene/animation/AddAnimationTrackCommand.h"
#include "scene/animation/AnimationPoseList.h"
#include "scene/animation/DeleteAnimationKeyCommand.h"
#include "scene/animation/DeleteAnimationTrackCommand.h"
#include "scene/animation/SetAnimationKeyCommand.h"
#include "scene/parameters/ValueConversions.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IBooleanParameter.h"
#include "Loggers.h"
#include "ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>

namespace {

// Entries of a pose list between the pose and the keys it asks the cache for, and between those keys and
// the tracks and nodes it asks for before (reading a track's key lists needs the track). Each entry touches
// some fifteen lines on several pages: asked for eight or more entries ahead, they are evicted or outrun the
// address translation's cache before use, and a frame took half as long again as at two to six.
constexpr size_t PosePrefetchDistance = 4;

// The identity multiplied by keyed translate, orient and scale tracks in turn, as MultiplyOnRight does it but
// without mixing whole columns: the terms with the identity's zeros are kept, so zeros keep their signs and
// the result is the same to the bit.
glm::mat4 ComposeTranslateOrientScale(const AnimationTrack& translate, const AnimationTrack& orient,
                                      const AnimationTrack& scale, float time)
{
    // The result scales first, then rotates, then translates: with t = (5, 0, 0), no rotation and
    // a scale of 2, the point (1, 0, 0) becomes (2, 0, 0) and ends at (7, 0, 0).
    const glm::vec3 t = translate.EvaluateVec3(time);
    const glm::mat3 rotation = glm::mat3_cast(orient.EvaluateQuaternion(time));
    const glm::vec3 s = scale.EvaluateVec3(time);
    // Spelled out per column rather than looped: at -O2 the loop stays one, picking the scale by index.
    const auto scaledColumn = [](const glm::vec3& r, float factor) {
        // Adding the zero products matters for negative zeros: with r = (-0, 1, 0) the x term is
        // (-0 + 0) + 0 = +0, where copying r.x would leave -0.
        const float zeroX = 0.0f * r.x, zeroY = 0.0f * r.y, zeroZ = 0.0f * r.z;
        return glm::vec4((r.x + zeroY) + zeroZ, (zeroX + r.y) + zeroZ, (zeroX + zeroY) + r.z, (zeroX + zeroY) + zeroZ) *
               factor;
    };
    // glm may leave a default-constructed matrix uninitialised, so all four columns have to be
    // assigned below.
    glm::mat4 product;
    product[0] = scaledColumn(rotation[0], s.x);
    product[1] = scaledColumn(rotation[1], s.y);
    product[2] = scaledColumn(rotation[2], s.z);
    const float zeroX = 0.0f * t.x, zeroY = 0.0f * t.y, zeroZ = 0.0f * t.z;
    product[3] = glm::vec4(((t.x + zeroY) + zeroZ) + 0.0f, ((zeroX + t.y) + zeroZ) + 0.0f,
                           ((zeroX + zeroY) + t.z) + 0.0f, ((zeroX + zeroY) + zeroZ) + 1.0f);
    return product;
}

// The tracks' matrices multiplied in list order; Track is an owning or a plain pointer to a track.
template <typename Track>
glm::mat4 MultiplyTracks(const Track* tracks, size_t trackCount, bool translateOrientScale, float time)
{
    // What keying a node makes, and so what most poses are made of.
    if (translateOrientScale && tracks[0]->GetKeyCount() > 0 && tracks[1]->GetKeyCount() > 0 &&
        tracks[2]->GetKeyCount() > 0)
        return ComposeTranslateOrientScale(*tracks[0], *tracks[1], *tracks[2], time);
    // A translate, orient, scale triple also comes here when one of its tracks has no keys. With
    // no tracks at all the result is the identity.
    glm::mat4 product(1.0f);
    for (size_t index = 0; index < trackCount; ++index)
        tracks[index]->MultiplyOnRight(product, time);
    return product;
}

} // namespace

// Puts the track at the end of the list at once, without a command. The returned pointer is for
// use only; the node's list keeps ownership. Null means the track was refused.
IAnimationTrack* Node::InsertAnimationTrack(IAnimation* animation, eAnimationTrackType type, bool inverted,
                                            const std::vector<float>& timeSamples, const std::vector<float>& values)
{
    // A null animation is refused here too, so it may be dereferenced once a track has come back.
    std::unique_ptr<AnimationTrack> track = MakeCheckedTrack(animation, type, inverted, timeSamples, values);
    if (!track)
        return nullptr;
    // Read before the move, which leaves the unique_ptr empty.
    AnimationTrack* inserted = track.get();
    InsertAnimationTrackAt(animation->GetId(), std::move(track), -1);
    return inserted;
}

// Checks like InsertAnimationTrack, but hands the finished track to a command instead of the list.
// A refused track pushes nothing.
void Node::AddAnimationTrack(IAnimation* animation, eAnimationTrackType type, bool inverted,
                             const std::vector<float>& timeSamples, const std::vector<float>& values)
{
    std::unique_ptr<AnimationTrack> track = MakeCheckedTrack(animation, type, inverted, timeSamples, values);
    if (track)
        PushCommand(new AddAnimationTrackCommand(this, animation->GetId(), std::move(track)));
}

bool Node::DeleteAnimationTrack(IAnimation* animation, IAnimationTrack* track)
{
    // Null for a null track as well as for another implementation of the interface.
    auto* own = dynamic_cast<AnimationTrack*>(track);
    AnimationTrackList* list = animation ? FindAnimationTracks(animation->GetId()) : nullptr;
    if (!own || !list)
        return false;
    // Compared by address: a track of another node or another animation passes the cast but is not
    // in this list, and no command may be pushed for it.
    if (std::none_of(list->begin(), list->end(), [own](const auto& listed) { return listed.get() == own; }))
        return false;
    PushCommand(new DeleteAnimationTrackCommand(this, animation->GetId(), own));
    return true;
}

// Computes the matrix without assigning it to the node. Without tracks for the animation the
// node's own matrix is returned. A list holding only unkeyed tracks is still multiplied, whereas
// Pose leaves such a node alone.
glm::mat4 Node::GetAnimatedLocalMatrix(IAnimation* animation, float time)
{
    AnimationTrackList* list = animation ? FindAnimationTracks(animation->GetId()) : nullptr;
    return list ? MultiplyTrackMatrices(*list, time) : m_localMatrix;
}

// The pointers come in list order and stay owned by the node, so they are valid only until their
// track is removed.
std::vector<IAnimationTrack*> Node::GetAnimationTracks(IAnimation* animation)
{
    std::vector<IAnimationTrack*> tracks;
    if (AnimationTrackList* list = animation ? FindAnimationTracks(animation->GetId()) : nullptr) {
        for (const auto& track : *list)
            tracks.push_back(track.get());
    }
    return tracks;
}

Node::AnimationTrackList* Node::FindAnimationTracks(const QString& animationId)
{
    // std::as_const selects the const overload; without it this function would call itself
    // endlessly.
    return const_cast<AnimationTrackList*>(std::as_const(*this).FindAnimationTracks(animationId));
}

const Node::AnimationTrackList* Node::FindAnimationTracks(const QString& animationId) const
{
    const auto found = m_animationTracks.find(animationId);
    return found == m_animationTracks.end() ? nullptr : &found->second;
}

// An index inside the list inserts before that position, any other appends. In a list of three, 1
// makes the track the second, while -1 and 3 put it last.
void Node::InsertAnimationTrackAt(const QString& animationId, std::unique_ptr<AnimationTrack> track, int index)
{
    if (!track)
        return;
    // Creates the entry for an animation's first track. Null tracks are turned away before this,
    // so no entry is left with an empty list.
    AnimationTrackList& list = m_animationTracks[animationId];
    if (index >= 0 && static_cast<size_t>(index) < list.size())
        list.insert(list.begin() + index, std::move(track));
    else
        list.push_back(std::move(track));
    m_pScene->NoteTreeChanged();
}

// Moves ownership to the receiver and returns the index at which InsertAnimationTrackAt puts the
// track back. Taking the last of three gives 2; the list then holds two, so inserting at 2
// appends, which is the old place. On -1 the receiver is untouched.
int Node::TakeAnimationTrack(const QString& animationId, AnimationTrack* track,
                             std::unique_ptr<AnimationTrack>& receiver)
{
    const auto entry = m_animationTracks.find(animationId);
    if (entry == m_animationTracks.end())
        return -1;
    AnimationTrackList& list = entry->second;
    const auto found =
        std::find_if(list.begin(), list.end(), [track](const auto& listed) { return listed.get() == track; });
    if (found == list.end())
        return -1;
    const int index = static_cast<int>(found - list.begin());
    // Must come before the erase, which would otherwise destroy the track.
    receiver = std::move(*found);
    list.erase(found);
    // An entry with an empty list would make GetAnimatedLocalMatrix return the identity instead of
    // the node's own matrix.
    if (list.empty())
        m_animationTracks.erase(entry);
    m_pScene->NoteTreeChanged();
    return index;
}

bool Node::HasAnimatedTracks(IAnimation* animation)
{
    return animation && HasAnimatedTracks(animation->GetId());
}

bool Node::HasAnimatedTracks(const QString& animationId)
{
    const AnimationTrackList* list = FindAnimationTracks(animationId);
    return list && std::any_of(list->begin(), list->end(), [](const auto& track) { return track->GetKeyCount() > 0; });
}

// One track with a key at this time is enough; FindKey decides which times match and is negative
// when none does.
bool Node::HasAnimationKeyframe(IAnimation* animation, float time)
{
    const AnimationTrackList* list = animation ? FindAnimationTracks(animation->GetId()) : nullptr;
    return list &&
           std::any_of(list->begin(), list->end(), [time](const auto& track) { return track->FindKey(time) >= 0; });
}

// Poses the entries of a list built from this node and kept between calls. Slots may change the
// tree meanwhile, so the revision is compared after each posed entry, and the list is rebuilt and
// walked from the start if it differs.
void Node::ApplyAnimation(IAnimation* animation, float time)
{
    if (!animation)
        return;
    // A copy: a slot reacting to a pose may remove the animation.
    const QString animationId = animation->GetId();
    if (!m_pPoseList)
        m_pPoseList = std::make_unique<AnimationPoseList>();
    AnimationPoseList& list = *m_pPoseList;
    if (!list.IsCurrent(animationId, m_pScene->GetTreeRevision()))
        list.Build(*this, animationId, m_pScene->GetTreeRevision());
    // Filled only once a slot reacting to a pose changed the tree or a track list: the rest of the frame
    // comes from a list built again, and no node is posed twice.
    std::unordered_set<const Node*> posed;
    bool changed = false;
    size_t index = 0;
    while (index < list.GetEntries().size()) {
        const std::vector<AnimationPoseList::sEntry>& entries = list.GetEntries();
        // The tracks two distances ahead, their keys (found through the tracks) one distance ahead.
        if (index + 2 * PosePrefetchDistance < entries.size()) {
            // While entry 0 is posed this is entry 8. Its keys are asked for four steps later, by
            // which time the track objects they are found through should have arrived.
            const AnimationPoseList::sEntry& ahead = entries[index + 2 * PosePrefetchDistance];
            ahead.node->PrefetchPose();
            AnimationTrack* const* tracks = list.GetTracks(ahead);
            for (std::uint32_t track = 0; track < ahead.trackCount; ++track)
                tracks[track]->PrefetchMembers();
        }
        if (index + PosePrefetchDistance < entries.size()) {
            const AnimationPoseList::sEntry& ahead = entries[index + PosePrefetchDistance];
            AnimationTrack* const* tracks = list.GetTracks(ahead);
            for (std::uint32_t track = 0; track < ahead.trackCount; ++track)
                tracks[track]->PrefetchKeys();
        }
        // Advanced before posing, so that each continue below moves on and index counts the
        // entries dealt with, this one included.
        const AnimationPoseList::sEntry& entry = entries[index++];
        // Until the first change the set is neither filled nor searched. Afterwards a failed
        // insert marks a node already posed in this call.
        if (changed && !posed.insert(entry.node).second)
            continue;
        if (entry.node->Pose(list.GetTracks(entry), entry.trackCount, entry.translateOrientScale, time))
            m_pScene->NotifyNodeChanged(entry.node, NodeChangedTransform);
        if (m_pScene->GetTreeRevision() == list.GetTreeRevision())
            continue;
        if (!changed) {
            // Has to run before Build replaces the entries. If the tree changed while the third
            // entry was posed, index is 3 and entries 0 to 2 are recorded. Later changes need no
            // such loop, as each node is then recorded when it is posed.
            for (size_t done = 0; done < index; ++done)
                posed.insert(entries[done].node);
            changed = true;
        }
        list.Build(*this, animationId, m_pScene->GetTreeRevision());
        index = 0;
    }
}

bool Node::Pose(AnimationTrack* const* tracks, size_t trackCount, bool translateOrientScale, float time)
{
    // Without a key in any track the second operand is not evaluated, so the node keeps its local
    // matrix and false is returned.
    return std::any_of(tracks, tracks + trackCount,
                       [](const AnimationTrack* track) { return track->GetKeyCount() > 0; }) &&
           AssignLocalMatrix(MultiplyTracks(tracks, trackCount, translateOrientScale, time));
}

void Node::PrefetchPose() const
{
    // The local matrix and the three transform parameters SetLocalMatrix writes. The parameters are declared
    // in a row: one span from the first to the end of the last asks for their lines with fewer prefetches.
    PrefetchBytes(&m_localMatrix, sizeof(m_localMatrix));
    // Depends on m_position being declared before m_scale: in the reverse order the difference
    // would be negative and wrap to a huge size.
    const char* parameters = reinterpret_cast<const char*>(&m_position);
    PrefetchBytes(parameters, std::size_t(reinterpret_cast<const char*>(&m_scale + 1) - parameters));
}

// Writes the node's current position, rotation and scale as keys into the last three tracks of the
// list, which must be translate, orient and scale in that order.
void Node::SetAnimationKeyframe(IAnimation* animation, float time)
{
    if (!animation)
        return;
    // May create the entry. An empty list has no triple, so it is filled just below and does not
    // stay empty.
    AnimationTrackList& list = m_animationTracks[animation->GetId()];
    const size_t count = list.size();
    // Testing the count first keeps the unsigned subtractions from wrapping. Only the end of the
    // list counts: four tracks ending in another type get a new triple behind them, making seven.
    const bool hasTriple = count >= 3 && list[count - 3]->GetType() == AnimationTrackTranslate &&
                           list[count - 2]->GetType() == AnimationTrackOrient &&
                           list[count - 1]->GetType() == AnimationTrackScale;
    if (!hasTriple) {
        for (eAnimationTrackType type : {AnimationTrackTranslate, AnimationTrackOrient, AnimationTrackScale})
            list.push_back(std::make_unique<AnimationTrack>(type, false, std::vector<float>(), std::vector<float>()));
        m_pScene->NoteTreeChanged();
    }
    const glm::vec3 position = m_position.GetValue();
    const glm::vec3 scale = m_scale.GetValue();
    const glm::vec3 rotation = m_rotation.GetValue();
    // The parameters are in degrees, and x and y change sign while z does not: a rotation of (90,
    // 0, 30) is converted from (-90, 0, 30) degrees.
    const glm::quat orientation =
        AnimationTrack::EulerToQuaternion(glm::radians(glm::vec3(-rotation.x, -rotation.y, rotation.z)), EulerZYX);
    // Counted from the end, which holds for a triple found there as well as for one just appended.
    AnimationTrack* translateTrack = list[list.size() - 3].get();
    AnimationTrack* orientTrack = list[list.size() - 2].get();
    AnimationTrack* scaleTrack = list[list.size() - 1].get();
    PushCommand(new SetAnimationKeyCommand(translateTrack, time, {position.x, position.y, position.z}));
    // The key holds x, y, z, w, unlike glm's quaternion constructor, which takes w first.
    PushCommand(new SetAnimationKeyCommand(orientTrack, time,
                                           {orientation.x, orientation.y, orientation.z, orientation.w}));
    PushCommand(new SetAnimationKeyCommand(scaleTrack, time, {scale.x, scale.y, scale.z}));
}

void Node::DeleteAnimationKeyframe(IAnimation* animation, float time)
{
    AnimationTrackList* list = animation ? FindAnimationTracks(animation->GetId()) : nullptr;
    if (!list)
        return;
    // Copied first: a command may not change the list, but the loop must not depend on it.
    std::vector<AnimationTrack*> tracks;
    for (const auto& track : *list)
        tracks.push_back(track.get());
    for (AnimationTrack* track : tracks) {
        // Looked up in each track, since the same time can be key 0 in one track and key 3 in
        // another, or be missing.
        const int key = track->FindKey(time);
        if (key >= 0)
            PushCommand(new DeleteAnimationKeyCommand(track, key, track->GetComponentCount()));
    }
}

// Leaves out unlisted animations, unkeyed tracks, and animations with no keyed track remaining.
// The node still owns the tracks pointed to.
std::vector<Node::sSavedAnimationTracks> Node::GetSavedAnimationTracks(
    const std::set<QString>& listedAnimationIds) const
{
    std::vector<sSavedAnimationTracks> saved;
    for (const auto& [animationId, list] : m_animationTracks) {
        if (!listedAnimationIds.count(animationId))
            continue;
        sSavedAnimationTracks entry{animationId, {}};
        for (const auto& track : list) {
            if (track->GetKeyCount() > 0)
                entry.tracks.push_back(track.get());
        }
        if (!entry.tracks.empty())
            saved.push_back(std::move(entry));
    }
    return saved;
}

// Only logs and removes nothing: it names, for this node and its descendants, the animations whose
// tracks GetSavedAnimationTracks leaves out entirely.
void Node::CleanupAnimationTracks(const std::set<QString>& listedAnimationIds)
{
    for (const auto& [animationId, list] : m_animationTracks) {
        const bool keyed =
            std::any_of(list.begin(), list.end(), [](const auto& track) { return track->GetKeyCount() > 0; });
        const bool saved = keyed && listedAnimationIds.count(animationId);
        if (!saved)
            LogInformation() << QStringLiteral("Cleanup animation tracks for node \"%1\" animation \"%2\"")
                                    .arg(GetName(), animationId);
    }
    for (Node* child : m_children)
        child->CleanupAnimationTracks(listedAnimationIds);
}

// Destroys the tracks of this node but not those of its children. Pointers handed out earlier
// dangle from here on, and the changed revision keeps pose lists from using theirs.
void Node::ClearAnimationTracks()
{
    m_animationTracks.clear();
    m_pScene->NoteTreeChanged();
}

// Keys are the animations' positions in the manager, not their ids, and skipped animations leave
// gaps: if only the third one has keys here, the map holds just "2".
QVariantMap Node::AnimationTracksToVariantMap(IAnimationManager* animations, bool cameraAnimationsOnly)
{
    QVariantMap map;
    const size_t count = animations->GetAnimationCount();
    for (size_t i = 0; i < count; ++i) {
        IAnimation* animation = animations->GetAnimation(i);
        if (cameraAnimationsOnly && !animation->GetControlsCameraParameter()->GetValue())
            continue;
        const AnimationTrackList* list = FindAnimationTracks(animation->GetId());
        if (!list || !HasAnimatedTracks(animation->GetId()))
            continue;
        QVariantList tracks;
        for (const auto& track : *list) {
            if (track->GetKeyCount() > 0)
                tracks.append(track->ToVariantMap());
        }
        map.insert(QString::number(i), tracks);
    }
    return map;
}

glm::mat4 Node::MultiplyTrackMatrices(const AnimationTrackList& tracks, float time)
{
    // Needs exactly three tracks, as the short way in MultiplyTracks reads only the first three. A
    // longer list that ends in such a triple takes the general loop.
    const bool translateOrientScale = tracks.size() == 3 && tracks[0]->GetType() == AnimationTrackTranslate &&
                                      tracks[1]->GetType() == AnimationTrackOrient &&
                                      tracks[2]->GetType() == AnimationTrackScale;
    return MultiplyTracks(tracks.data(), tracks.size(), translateOrientScale, time);
}

std::unique_ptr<AnimationTrack> Node::MakeCheckedTrack(IAnimation* animation, eAnimationTrackType type, bool inverted,
                                                       const std::vector<float>& timeSamples,
                                                       const std::vector<float>& values)
{
    // Staying null means the track is accepted. The return value of IsValidTrack is not used; a
    // reason being set is what refuses the track.
    const char* reason = nullptr;
    if (!animation)
        reason = "no animation";
    else
        AnimationTrack::IsValidTrack(type, timeSamples, values, &reason);
    if (reason) {
        LogWarning() << "Animation track of node" << GetName() << "refused:" << reason;
        return nullptr;
    }
    return std::make_unique<AnimationTrack>(type, inverted, timeSamples, values);
}
