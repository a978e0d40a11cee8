#include "AnimationInfo.h"

AnimationInfo::AnimationInfo(IScene*) {}

void AnimationInfo::SetContext(QQmlContext* context, QObject*)
{
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(&m_animations),
                                       QVariant::fromValue<QObject*>(this), ContextPublication::NullObject()});
}
