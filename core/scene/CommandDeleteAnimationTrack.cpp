/*
 * Removes a track undoably: redo takes it from the node by its pointer and notes its index, and
 * undo hands it back there. Undo relies on a redo having run first, since the constructor sets no
 * index.
 */
#include "scene/CommandDeleteAnimationTrack.h"

#include "scene/AnimationTrack.h"
#include "scene/Node.h"

CommandDeleteAnimationTrack::CommandDeleteAnimationTrack(Node* node, const QString& animationId,
                                                         AnimationTrack* track)
    : m_pNode(node), m_sAnimationId(animationId), m_pTrack(track)
{
}

CommandDeleteAnimationTrack::~CommandDeleteAnimationTrack() = default;

void CommandDeleteAnimationTrack::undo()
{
    m_pNode->InsertAnimationTrackAt(m_sAnimationId, std::move(m_pHeld), m_iIndex);
}

void CommandDeleteAnimationTrack::redo()
{
    m_iIndex = m_pNode->TakeAnimationTrack(m_sAnimationId, m_pTrack, m_pHeld);
}
