#include "scene/animation/AddAnimationTrackCommand.h"

#include "scene/animation/AnimationTrack.h"
#include "scene/Node.h"

AddAnimationTrackCommand::AddAnimationTrackCommand(Node* node, const QString& animationId,
                                                   std::unique_ptr<AnimationTrack> track)
    : m_pNode(node), m_sAnimationId(animationId), m_pTrack(track.get()), m_pHeld(std::move(track))
{
}

AddAnimationTrackCommand::~AddAnimationTrackCommand() = default;

void AddAnimationTrackCommand::undo()
{
    m_iIndex = m_pNode->TakeAnimationTrack(m_sAnimationId, m_pTrack, m_pHeld);
}

void AddAnimationTrackCommand::redo()
{
    m_pNode->InsertAnimationTrackAt(m_sAnimationId, std::move(m_pHeld), m_iIndex);
}
