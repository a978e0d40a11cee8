/*
 * Takes one key out of a track and can put it back at the same index, from values copied in the
 * constructor.
 */
#include "scene/animation/DeleteAnimationKeyCommand.h"

DeleteAnimationKeyCommand::DeleteAnimationKeyCommand(AnimationTrack* track, int keyIndex, int componentCount)
    : m_track(track), m_iKeyIndex(keyIndex)
{
    Q_UNUSED(componentCount);
    if (keyIndex >= 0 && keyIndex < track->GetKeyCount()) {
        // Copied by value now, because the key is no longer in the track when undo needs it.
        m_fTime = track->GetTimeSamples()[static_cast<size_t>(keyIndex)];
        m_numbers = track->GetKeyValues(keyIndex);
    }
}

void DeleteAnimationKeyCommand::undo()
{
    if (AnimationTrack* track = m_track.Get())
        track->InsertKey(m_iKeyIndex, m_fTime, m_numbers);
}

void DeleteAnimationKeyCommand::redo()
{
    if (AnimationTrack* track = m_track.Get())
        track->RemoveKey(m_iKeyIndex);
}
