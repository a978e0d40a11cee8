/*
 * Flattens the tracks of a subtree for one animation into two arrays, one of node entries and one
 * of track pointers. Build walks the tree depth first and stamps the result with the animation id
 * and the revision. IsCurrent later compares that stamp to tell whether the list can be reused.
 */
#include "scene/animation/AnimationPoseList.h"

#include "scene/Node.h"
#include "scene/animation/AnimationTrack.h"

void AnimationPoseList::Build(Node& top, const QString& animationId, std::uint64_t treeRevision)
{
    m_entries.clear();
    m_tracks.clear();
    AddSubtree(top, animationId);
    m_sAnimationId = animationId;
    m_treeRevision = treeRevision;
    m_bBuilt = true;
}

bool AnimationPoseList::IsCurrent(const QString& animationId, std::uint64_t treeRevision) const
{
    return m_bBuilt && m_treeRevision == treeRevision && m_sAnimationId == animationId;
}

void AnimationPoseList::AddSubtree(Node& node, const QString& animationId)
{
    if (const Node::AnimationTrackList* list = node.FindAnimationTracks(animationId)) {
        sEntry entry;
        entry.node = &node;
        // An offset, not a pointer, since m_tracks may reallocate while it grows. After a first
        // node with 3 tracks the next entry starts at 3.
        entry.firstTrack = static_cast<std::uint32_t>(m_tracks.size());
        entry.trackCount = static_cast<std::uint32_t>(list->size());
        for (const auto& track : *list)
            m_tracks.push_back(track.get());
        // A track's type is fixed for its life.
        entry.translateOrientScale = list->size() == 3 && (*list)[0]->GetType() == AnimationTrackTranslate &&
                                     (*list)[1]->GetType() == AnimationTrackOrient &&
                                     (*list)[2]->GetType() == AnimationTrackScale;
        // Pushed before the children are visited, which puts a parent ahead of them.
        m_entries.push_back(entry);
    }
    for (Node* child : node.GetChildren()) {
        if (child->GetType() & SceneElementAllNodes)
            AddSubtree(*child, animationId);
    }
}
