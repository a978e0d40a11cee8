#pragma once

#include "SharedGlobal.h"

#include <QObject>

#include <cstddef>

class IAnimation;

// The document's list of animations, a member of the scene. It owns its animations and keeps the index of
// the active one.
class SHARED_EXPORT IAnimationManager : public QObject
{
    Q_OBJECT

public:
    IAnimationManager();

protected:
    ~IAnimationManager() override;

signals:
    // The list changed: activeAnimation is the animation added or moved, null after a removal.
    void listChanged(IAnimation* activeAnimation);
    // A parameter of the animation changed; paramId is the parameter's id.
    void stateChanged(IAnimation* animation, int paramId);

public:
    virtual size_t GetAnimationCount() = 0;
    // The index must be below GetAnimationCount().
    virtual IAnimation* GetAnimation(size_t index) = 0;
    // A negative index makes none active. Nothing when the index is already the active one; otherwise
    // switches the scene's playback parameter off without undo, refreshes the scene's keyframe flags and
    // emits IScene::keyframesChanged.
    virtual void SetActiveAnimation(int index) = 0;
    // Negative when none is active.
    virtual int GetActiveAnimationIndex() = 0;
    // Null when the active index is negative or not below the count.
    virtual IAnimation* GetActiveAnimation() = 0;
    // Makes an animation "Animation %0" with the frame range and appends it at once, without undo command.
    virtual IAnimation* CreateAnimation(float startFrame, float endFrame) = 0;
    // Makes an animation "Animation %0", with %0 the new count, and appends it as one undoable command.
    virtual IAnimation* AddAnimation() = 0;
    // One undoable command; nothing when the animation is not listed.
    virtual void RemoveAnimation(IAnimation* animation) = 0;
    // One undoable command; nothing when the animation is not listed, already at the index, or the index is
    // not below the count.
    virtual void MoveAnimation(IAnimation* animation, size_t index) = 0;
};
