#include "SceneInfo.h"

SceneInfo::SceneInfo(ISceneProperties*) {}

void SceneInfo::SetContext(QQmlContext* context)
{
    m_publication.SetContext(context, {QVariantMap()});
}
