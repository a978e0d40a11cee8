#pragma once

#include "scene/animation/AnimationTrack.h"

#include <QUndoCommand>

#include <vector>

// Removes one key of a track; undo inserts it again with the time and numbers copied when the command was
// made. No lock, no notification; nothing once the track is gone.
class DeleteAnimationKeyCommand : public QUndoCommand
{
public:
    DeleteAnimationKeyCommand(AnimationTrack* track, int keyIndex, int componentCount);

    void undo() override;
    void redo() override;

private:
    AnimationTrackHandle m_track;
    int m_iKeyIndex;
    float m_fTime = 0.0f;
    std::vector<float> m_numbers;
};
