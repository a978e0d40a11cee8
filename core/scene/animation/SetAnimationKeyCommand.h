#pragma once

#include <QUndoCommand>

#include <vector>

class AnimationTrack;

// Writes one key of a track at a time: replaces the key at exactly that time, or inserts a new one at its
// sorted place (undo then removes it). No lock, no notification.
class SetAnimationKeyCommand : public QUndoCommand
{
public:
    SetAnimationKeyCommand(AnimationTrack* track, float time, const std::vector<float>& numbers);

    void undo() override;
    void redo() override;

private:
    AnimationTrack* m_pTrack;
    float m_fTime;
    std::vector<float> m_numbers;
    int m_iKeyIndex;
    std::vector<float> m_previousNumbers; // empty when the command adds the key
};
