#include "scene/parameters/SetParameterCommand.h"

#include "scene/Scene.h"

#include "ICoreInstance.h"
#include "IScene.h"

Scene* SceneOfOwner(IParameterOwner* owner)
{
    ICoreInstance* instance = owner ? owner->GetCoreInstance() : nullptr;
    return instance ? qobject_cast<Scene*>(instance->GetScene()) : nullptr;
}
