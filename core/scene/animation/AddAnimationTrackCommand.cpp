/*
 * Passes a track between the command and its node, which hands it back through m_pHeld on undo.
 */
#include "scene/animation/AddAnimationTrackCommand.h"

#include "scene/Node.h"

// The handle takes its pointer before m_pHeld moves from track, as members initialise in
// declaration order; reversed, it would get null.
AddAnimationTrackCommand::AddAnimationTrackCommand(Node* node, const QString& animationId,
                                                   std::unique_ptr<AnimationTrack> track)
    : m_pNode(node), m_sAnimationId(animationId), m_track(track.get()), m_pHeld(std::move(track))
{
}

AddAnimationTrackCommand::~AddAnimationTrackCommand() = default;

void AddAnimationTrackCommand::undo()
{
    AnimationTrack* track = m_track.Get();
    if (m_pNode && track)
        m_iIndex = m_pNode->TakeAnimationTrack(m_sAnimationId, track, m_pHeld);
}

void AddAnimationTrackCommand::redo()
{
    if (m_pNode && m_pHeld)
        m_pNode->InsertAnimationTrackAt(m_sAnimationId, std::move(m_pHeld), m_iIndex);
}
