#pragma once

#include "scene/animation/AnimationImpl.h"

#include "IAnimationManager.h"

#include <memory>
#include <set>
#include <vector>

class Scene;

// The document's ordered list of animations and the active index. See IAnimationManager.h. The active index
// is a plain number that list edits never adjust: listeners of listChanged choose the active animation again.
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
    // "Animation <count + 1>", not yet listed: names repeat after removals.
    std::unique_ptr<AnimationImpl> NewAnimation();
    // At the index when it is below the count, else at the end; emits listChanged(animation).
    void InsertAnimation(std::unique_ptr<AnimationImpl> animation, size_t index);
    // The index must be below the count; emits listChanged(null).
    std::unique_ptr<AnimationImpl> TakeAnimation(size_t index);
    // The position in the list, or -1 when the animation is not listed.
    int FindAnimation(const IAnimation* animation) const;
    // The index of the first animation with the id, -1 when none.
    int FindAnimationIndexById(const QString& id) const;
    // The ids of the listed animations.
    std::set<QString> GetAnimationIds() const;
    // Deletes every animation without a signal; the active index stays.
    void Clear();
    // Emits stateChanged for an animation's parameter edit.
    void NotifyStateChanged(IAnimation* animation, int paramId);
    // The owning scene, whose lock the list commands take.
    Scene* GetScene() const;

private:
    Scene* m_pScene;
    std::vector<std::unique_ptr<AnimationImpl>> m_animations;
    int m_iActiveIndex = -1;
};
