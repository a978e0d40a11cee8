#include "scene/animation/DeleteAnimationKeyCommand.h"

#include "scene/animation/AnimationTrack.h"

DeleteAnimationKeyCommand::DeleteAnimationKeyCommand(AnimationTrack* track, int keyIndex, int componentCount)
    : m_pTrack(track), m_iKeyIndex(keyIndex)
{
    Q_UNUSED(componentCount);
    if (keyIndex >= 0 && keyIndex < track->GetKeyCount()) {
        m_fTime = track->GetTimeSamples()[static_cast<size_t>(keyIndex)];
        m_numbers = track->GetKeyValues(keyIndex);
    }
}

void DeleteAnimationKeyCommand::undo()
{
    m_pTrack->InsertKey(m_iKeyIndex, m_fTime, m_numbers);
}

void DeleteAnimationKeyCommand::redo()
{
    m_pTrack->RemoveKey(m_iKeyIndex);
}
