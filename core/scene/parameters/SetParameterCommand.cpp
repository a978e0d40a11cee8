#include "scene/parameters/SetParameterCommand.h"

#include "scene/parameters/ModificationLock.h"

#include "ICoreInstance.h"
#include "IScene.h"

ModificationLock* SceneOfOwner(IParameterOwner* owner)
{
    ICoreInstance* instance = owner ? owner->GetCoreInstance() : nullptr;
    // A cross cast: the scene class lies above this folder, and only the core's scene is a lock.
    return instance ? dynamic_cast<ModificationLock*>(instance->GetScene()) : nullptr;
}
