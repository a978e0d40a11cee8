#pragma once

#include "StartupAnimation.h"

#include <QObject>
#include <QString>

#include <vector>

class AnimationManager;
class Scene;

// A list of animations that start by themselves (with the published scene or a snapshot). Entries are
// stored by animation id and exchanged by index, so the list survives reordering, and an entry whose
// animation is deleted comes back when the deletion is undone.
class StartupAnimationsImpl : public QObject
{
    Q_OBJECT

public:
    StartupAnimationsImpl(AnimationManager* manager, Scene* scene);
    ~StartupAnimationsImpl() override;

    // The stored entries with the current indices of their animations; entries whose animation is not
    // listed are left out.
    std::vector<sStartupAnimation> GetAnimations() const;
    // Replaces the entries without undo: entries with 0 <= index < count, in input order; others dropped.
    void SetAnimations(const std::vector<sStartupAnimation>& animations);
    // The same as one undo command with an empty text that never merges.
    void SetAnimationsWithUndo(const std::vector<sStartupAnimation>& animations);
    // The owning scene, whose lock the command takes.
    Scene* GetScene() const;

private:
    struct sEntry
    {
        QString animationId;
        sStartupAnimation settings; // its index is not kept up to date
    };

    AnimationManager* m_pManager;
    Scene* m_pScene;
    std::vector<sEntry> m_entries;
};
