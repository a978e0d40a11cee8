#include "SceneTree.h"

SceneTree::SceneTree(IScene*) {}

void SceneTree::SetContext(QQmlContext* context, QObject*)
{
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(this), QVariant::fromValue<QObject*>(&m_model)});
}
