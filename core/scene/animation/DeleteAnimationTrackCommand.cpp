#include "scene/animation/DeleteAnimationTrackCommand.h"

#include "scene/animation/AnimationTrack.h"
#include "scene/Node.h"

DeleteAnimationTrackCommand::DeleteAnimationTrackCommand(Node* node, const QString& animationId, AnimationTrack* track)
    : m_pNode(node), m_sAnimationId(animationId), m_pTrack(track)
{
}

DeleteAnimationTrackCommand::~DeleteAnimationTrackCommand() = default;

void DeleteAnimationTrackCommand::undo()
{
    m_pNode->InsertAnimationTrackAt(m_sAnimationId, std::move(m_pHeld), m_iIndex);
}

void DeleteAnimationTrackCommand::redo()
{
    m_iIndex = m_pNode->TakeAnimationTrack(m_sAnimationId, m_pTrack, m_pHeld);
}
