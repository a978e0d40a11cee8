#pragma once

#include "scene/animation/AnimationTrack.h"

#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <memory>

class Node;

// Adds a whole track to a node's list for an animation: redo appends it (then puts it back at its index),
// undo takes it out. Owns the track while it is out of the node; does nothing once the node or a
// track left in it is gone. No lock, no notification.
class AddAnimationTrackCommand : public QUndoCommand
{
public:
    AddAnimationTrackCommand(Node* node, const QString& animationId, std::unique_ptr<AnimationTrack> track);
    ~AddAnimationTrackCommand() override;

    void undo() override;
    void redo() override;

private:
    QPointer<Node> m_pNode;
    QString m_sAnimationId;
    AnimationTrackHandle m_track;
    std::unique_ptr<AnimationTrack> m_pHeld;
    int m_iIndex = -1;
};
