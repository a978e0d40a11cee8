/*
 * Presents a manager's animations as choices shifted by one, because option 0 stands for no
 * animation. The base holds the chosen id; GetValue turns it into an option number by searching
 * the manager's list on each call, and IdAt goes the other way. Manager signals are passed on as
 * changed().
 */
#include "scene/animation/AnimationEnumParamImpl.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IStringParameter.h"
#include "ParameterIds.h"

AnimationEnumParamImpl::AnimationEnumParamImpl(IAnimationManager* manager, int id, IParameterOwner* owner)
    : ListChoiceParamImpl(id, owner, eRepeatedChoice::Ignored), m_pManager(manager)
{
    connect(manager, &IAnimationManager::listChanged, this, [this] { emit changed(); });
    connect(manager, &IAnimationManager::stateChanged, this, [this](IAnimation*, int paramId) {
        // Of the parameter edits only a rename alters an option's text.
        if (paramId == ParameterIds::AnimationName)
            emit changed();
    });
}

int AnimationEnumParamImpl::GetCount() const
{
    return static_cast<int>(m_pManager->GetAnimationCount()) + 1;
}

QString AnimationEnumParamImpl::GetItemText(int index) const
{
    // With 3 animations the options run from 0 to 3, and option 3 reads animation 2.
    if (index < 1 || index >= GetCount())
        return QString();
    return m_pManager->GetAnimation(static_cast<size_t>(index - 1))->GetNameParameter()->GetValue();
}

int AnimationEnumParamImpl::GetValue() const
{
    if (GetChosenId().isEmpty())
        return 0;
    const size_t count = m_pManager->GetAnimationCount();
    for (size_t i = 0; i < count; ++i) {
        if (m_pManager->GetAnimation(i)->GetId() == GetChosenId())
            return static_cast<int>(i) + 1;
    }
    return 0;
}

const QString& AnimationEnumParamImpl::GetAnimationId() const
{
    return GetChosenId();
}

QString AnimationEnumParamImpl::IdAt(int index) const
{
    if (index < 1 || index >= GetCount())
        return QString();
    return m_pManager->GetAnimation(static_cast<size_t>(index - 1))->GetId();
}
