/*
 * Adds a track undoably: redo hands the held track to the node, and undo takes it back and notes
 * its index for the next redo.
 */
#include "scene/CommandAddAnimationTrack.h"

#include "scene/AnimationTrack.h"
#include "scene/Node.h"

// The raw pointer has to be read before the track is moved into m_pHeld, or it would be null.
CommandAddAnimationTrack::CommandAddAnimationTrack(Node* node, const QString& animationId,
                                                   std::unique_ptr<AnimationTrack> track)
    : m_pNode(node), m_sAnimationId(animationId), m_pTrack(track.get()), m_pHeld(std::move(track))
{
}

CommandAddAnimationTrack::~CommandAddAnimationTrack() = default;

void CommandAddAnimationTrack::undo()
{
    m_iIndex = m_pNode->TakeAnimationTrack(m_sAnimationId, m_pTrack, m_pHeld);
}

void CommandAddAnimationTrack::redo()
{
    m_pNode->InsertAnimationTrackAt(m_sAnimationId, std::move(m_pHeld), m_iIndex);
}
