#pragma once

#include "IAnimationManager.h"

class Scene;

// Stand-in for the animation list until animations replace this class whole: always empty with no active
// animation (index -1); the creating operations give null and the others do nothing.
// See IAnimationManager.h.
class AnimationManager : public IAnimationManager
{
    Q_OBJECT

public:
    explicit AnimationManager(Scene* scene);
    ~AnimationManager() override;

    size_t GetAnimationCount() override;
    IAnimation* GetAnimation(size_t index) override;
    void SetActiveAnimation(int index) override;
    int GetActiveAnimationIndex() override;
    IAnimation* GetActiveAnimation() override;
    IAnimation* CreateAnimation(float startFrame, float endFrame) override;
    IAnimation* AddAnimation() override;
    void RemoveAnimation(IAnimation* animation) override;
    void MoveAnimation(IAnimation* animation, size_t index) override;

    // Implementation only API.
    // Empties the list (a cleared scene).
    void Clear();
};
