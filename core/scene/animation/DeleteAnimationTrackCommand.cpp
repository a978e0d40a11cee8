/*
 * Moves the ownership of a track between the node's list and m_pHeld: redo takes it out and
 * records its index, undo hands it back.
 */
#include "scene/animation/DeleteAnimationTrackCommand.h"

#include "scene/Node.h"

DeleteAnimationTrackCommand::DeleteAnimationTrackCommand(Node* node, const QString& animationId, AnimationTrack* track)
    : m_pNode(node), m_sAnimationId(animationId), m_track(track)
{
}

DeleteAnimationTrackCommand::~DeleteAnimationTrackCommand() = default;

void DeleteAnimationTrackCommand::undo()
{
    // m_pHeld is empty while the node has the track, so undo then does nothing.
    if (m_pNode && m_pHeld)
        m_pNode->InsertAnimationTrackAt(m_sAnimationId, std::move(m_pHeld), m_iIndex);
}

void DeleteAnimationTrackCommand::redo()
{
    AnimationTrack* track = m_track.Get();
    if (m_pNode && track)
        m_iIndex = m_pNode->TakeAnimationTrack(m_sAnimationId, track, m_pHeld);
}
