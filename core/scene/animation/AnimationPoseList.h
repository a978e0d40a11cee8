#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class AnimationTrack;
class Node;

// The nodes of a subtree that hold tracks for one animation, each with its tracks, in the order a walk of the
// tree meets them (a parent before its children, children in list order), so that posing a frame is one pass
// over flat arrays instead of a walk that looks every node's tracks up by the animation's id.
//
// A list is current for the scene's tree revision it was built at (Scene::GetTreeRevision): every change of
// the tree's shape or of a node's track lists moves the revision, so a list never outlives a node or a track
// it points at. Key edits leave it current: whether a track has keys is read while posing.
//
// Not thread-safe: posing sets local matrices, so the list is built and read under the scene's exclusive hold
// (or on a document no other thread sees), as every change that moves the revision is made.
class AnimationPoseList
{
public:
    struct sEntry
    {
        Node* node = nullptr;
        // The node's tracks for the animation, in list order: trackCount of them from firstTrack in GetTracks.
        std::uint32_t firstTrack = 0;
        std::uint32_t trackCount = 0;
        // The tracks are translate, orient and scale, which compose directly once all three have keys.
        bool translateOrientScale = false;
    };

    // The list for the animation under and including top, current at the revision. A child of no node kind is
    // passed over with its subtree, as posing passes it over.
    void Build(Node& top, const QString& animationId, std::uint64_t treeRevision);
    bool IsCurrent(const QString& animationId, std::uint64_t treeRevision) const;
    std::uint64_t GetTreeRevision() const { return m_treeRevision; }
    const std::vector<sEntry>& GetEntries() const { return m_entries; }
    AnimationTrack* const* GetTracks(const sEntry& entry) const { return m_tracks.data() + entry.firstTrack; }

private:
    void AddSubtree(Node& node, const QString& animationId);

    bool m_bBuilt = false;
    QString m_sAnimationId;
    std::uint64_t m_treeRevision = 0;
    std::vector<sEntry> m_entries;
    std::vector<AnimationTrack*> m_tracks;
};
