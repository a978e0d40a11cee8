/*
 * Decides once, in the constructor, whether a key is replaced or inserted; whether
 * m_previousNumbers is empty carries that choice to undo and redo. The stored index counts on the
 * undo stack replaying the track's edits in order.
 */
#include "scene/animation/SetAnimationKeyCommand.h"

#include <algorithm>

SetAnimationKeyCommand::SetAnimationKeyCommand(AnimationTrack* track, float time, const std::vector<float>& numbers)
    : m_track(track), m_fTime(time), m_numbers(numbers), m_iKeyIndex(track->FindKey(time))
{
    if (m_iKeyIndex < 0) {
        const std::vector<float>& times = track->GetTimeSamples();
        // Keys at 0, 10 and 20 with time 15 give index 2; a time after them all gives the key
        // count, which appends.
        m_iKeyIndex = static_cast<int>(std::lower_bound(times.begin(), times.end(), time) - times.begin());
    } else {
        m_previousNumbers = track->GetKeyValues(m_iKeyIndex);
        m_previousNumbers.resize(std::min(m_previousNumbers.size(), numbers.size()));
    }
}

void SetAnimationKeyCommand::undo()
{
    AnimationTrack* track = m_track.Get();
    if (!track)
        return;
    if (m_previousNumbers.empty())
        track->RemoveKey(m_iKeyIndex);
    else
        track->SetKey(m_iKeyIndex, m_fTime, m_previousNumbers);
}

void SetAnimationKeyCommand::redo()
{
    AnimationTrack* track = m_track.Get();
    if (!track)
        return;
    if (m_previousNumbers.empty())
        track->InsertKey(m_iKeyIndex, m_fTime, m_numbers);
    else
        track->SetKey(m_iKeyIndex, m_fTime, m_numbers);
}
