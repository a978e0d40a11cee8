#pragma once

#include <QString>
#include <QUndoCommand>

#include <memory>

class AnimationTrack;
class Node;

// Adds a whole track to a node's list for an animation: redo appends it (then puts it back at its index),
// undo takes it out. Owns the track while it is out of the node. No lock, no notification.
class AddAnimationTrackCommand : public QUndoCommand
{
public:
    AddAnimationTrackCommand(Node* node, const QString& animationId, std::unique_ptr<AnimationTrack> track);
    ~AddAnimationTrackCommand() override;

    void undo() override;
    void redo() override;

private:
    Node* m_pNode;
    QString m_sAnimationId;
    AnimationTrack* m_pTrack;
    std::unique_ptr<AnimationTrack> m_pHeld;
    int m_iIndex = -1;
};
