#include "scene/animation/AnimationEnumParamImpl.h"

#include "scene/parameters/SetParameterCommand.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IStringParameter.h"
#include "ParameterIds.h"

AnimationEnumParamImpl::AnimationEnumParamImpl(IAnimationManager* manager, int id, IParameterOwner* owner)
    : ParameterImplBase(id, owner), m_pManager(manager)
{
    connect(manager, &IAnimationManager::listChanged, this, [this] { emit changed(); });
    connect(manager, &IAnimationManager::stateChanged, this, [this](IAnimation*, int paramId) {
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
    if (index < 1 || index >= GetCount())
        return QString();
    return m_pManager->GetAnimation(static_cast<size_t>(index - 1))->GetNameParameter()->GetValue();
}

int AnimationEnumParamImpl::GetValue() const
{
    if (m_sAnimationId.isEmpty())
        return 0;
    const size_t count = m_pManager->GetAnimationCount();
    for (size_t i = 0; i < count; ++i) {
        if (m_pManager->GetAnimation(i)->GetId() == m_sAnimationId)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void AnimationEnumParamImpl::SetValue(int index)
{
    const QString animationId = IdAt(index);
    if (animationId == m_sAnimationId)
        return;
    PushCommand(new SetParameterCommand<AnimationEnumParamImpl, QString>(this, SceneOfOwner(GetOwner()), GetId(),
                                                                         &m_sAnimationId, m_sAnimationId, animationId));
}

void AnimationEnumParamImpl::SetValueNoUndo(int index)
{
    const QString animationId = IdAt(index);
    if (animationId == m_sAnimationId)
        return;
    m_sAnimationId = animationId;
    emit changed();
}

const QString& AnimationEnumParamImpl::GetAnimationId() const
{
    return m_sAnimationId;
}

QString AnimationEnumParamImpl::IdAt(int index) const
{
    if (index < 1 || index >= GetCount())
        return QString();
    return m_pManager->GetAnimation(static_cast<size_t>(index - 1))->GetId();
}
