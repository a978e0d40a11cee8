#include "McpLookups.h"

#include "IMaterial.h"
#include "IMaterialManager.h"
#include "ISceneElement.h"

#include <vector>

ISceneElement* FindElementById(ISceneElement* start, const QString& id)
{
    // An explicit stack: a deep tree from a file must not run out of call stack.
    std::vector<ISceneElement*> pending;
    if (start)
        pending.push_back(start);
    while (!pending.empty()) {
        ISceneElement* element = pending.back();
        pending.pop_back();
        if (element->GetId() == id)
            return element;
        const size_t childCount = element->GetChildCount(SceneElementAll);
        // Pushed last to first, so the first child is visited next.
        for (size_t index = childCount; index > 0; --index) {
            if (ISceneElement* child = element->GetChild(index - 1, SceneElementAll))
                pending.push_back(child);
        }
    }
    return nullptr;
}

IMaterial* FindMaterialByIdOrName(IMaterialManager* materials, const QString& key)
{
    if (!materials)
        return nullptr;
    const size_t count = materials->GetMaterialCount();
    for (size_t index = 0; index < count; ++index) {
        IMaterial* material = materials->GetMaterial(int(index));
        if (material && (material->GetGuid() == key || material->GetName() == key))
            return material;
    }
    return nullptr;
}
