#pragma once

#include <QUndoCommand>

#include <vector>

class AnimationTrack;
class Node;

// Removes one key of a track; undo inserts it again with the time and numbers copied when the command was
// made. No lock, no notification.
class DeleteAnimationKeyCommand : public QUndoCommand
{
public:
    DeleteAnimationKeyCommand(Node* node, AnimationTrack* track, int keyIndex, int componentCount);

    void undo() override;
    void redo() override;

private:
    Node* m_pNode;
    AnimationTrack* m_pTrack;
    int m_iKeyIndex;
    float m_fTime = 0.0f;
    std::vector<float> m_numbers;
};
