#pragma once

#include "scene/animation/AnimationTrack.h"

#include <QUndoCommand>

#include <vector>

// Writes one key of a track at a time: replaces the key at exactly that time, or inserts a new one at its
// sorted place (undo then removes it). No lock, no notification; nothing once the track is gone.
class SetAnimationKeyCommand : public QUndoCommand
{
public:
    SetAnimationKeyCommand(AnimationTrack* track, float time, const std::vector<float>& numbers);

    void undo() override;
    void redo() override;

private:
    AnimationTrackHandle m_track;
    float m_fTime;
    std::vector<float> m_numbers;
    int m_iKeyIndex;
    std::vector<float> m_previousNumbers; // empty when the command adds the key
};
