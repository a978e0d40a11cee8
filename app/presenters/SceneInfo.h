#pragma once

#include "ContextPublication.h"

class ISceneProperties;
class QQmlContext;

// Stand-in of the scene settings panel's presenter: publishes an empty parameter map as "sceneModel".
class SceneInfo
{
public:
    explicit SceneInfo(ISceneProperties* properties);

    // Moves the publication to the context (null: the name becomes a null object on the context used before).
    void SetContext(QQmlContext* context);

private:
    ContextPublication m_publication{{"sceneModel"}};
};
