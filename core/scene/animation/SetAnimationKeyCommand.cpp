#include "scene/animation/SetAnimationKeyCommand.h"

#include "scene/animation/AnimationTrack.h"

#include <algorithm>

SetAnimationKeyCommand::SetAnimationKeyCommand(AnimationTrack* track, float time, const std::vector<float>& numbers)
    : m_pTrack(track), m_fTime(time), m_numbers(numbers), m_iKeyIndex(track->FindKey(time))
{
    if (m_iKeyIndex < 0) {
        const std::vector<float>& times = track->GetTimeSamples();
        m_iKeyIndex = static_cast<int>(std::lower_bound(times.begin(), times.end(), time) - times.begin());
    } else {
        m_previousNumbers = track->GetKeyValues(m_iKeyIndex);
        m_previousNumbers.resize(std::min(m_previousNumbers.size(), numbers.size()));
    }
}

void SetAnimationKeyCommand::undo()
{
    if (m_previousNumbers.empty())
        m_pTrack->RemoveKey(m_iKeyIndex);
    else
        m_pTrack->SetKey(m_iKeyIndex, m_fTime, m_previousNumbers);
}

void SetAnimationKeyCommand::redo()
{
    if (m_previousNumbers.empty())
        m_pTrack->InsertKey(m_iKeyIndex, m_fTime, m_numbers);
    else
        m_pTrack->SetKey(m_iKeyIndex, m_fTime, m_numbers);
}
