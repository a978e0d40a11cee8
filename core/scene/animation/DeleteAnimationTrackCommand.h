#pragma once

#include "scene/animation/AnimationTrack.h"

#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <memory>

class Node;

// Takes a track out of a node's list for an animation; undo puts it back at its former index. Owns the track
// while it is out of the node; does nothing once the node or a track left in it is gone. No lock, no notification.
class DeleteAnimationTrackCommand : public QUndoCommand
{
public:
    DeleteAnimationTrackCommand(Node* node, const QString& animationId, AnimationTrack* track);
    ~DeleteAnimationTrackCommand() override;

    void undo() override;
    void redo() override;

private:
    QPointer<Node> m_pNode;
    QString m_sAnimationId;
    AnimationTrackHandle m_track;
    std::unique_ptr<AnimationTrack> m_pHeld;
    int m_iIndex = -1;
};
