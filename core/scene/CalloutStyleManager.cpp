#include "scene/CalloutStyleManager.h"

CalloutStyleManager::CalloutStyleManager(Scene*) {}

CalloutStyleManager::~CalloutStyleManager() = default;

size_t CalloutStyleManager::GetStyleCount()
{
    return 0;
}

ICalloutStyle* CalloutStyleManager::GetStyle(int)
{
    return nullptr;
}

ICalloutStyle* CalloutStyleManager::AddStyleFromJson(const QByteArray&, size_t)
{
    return nullptr;
}

ICalloutStyle* CalloutStyleManager::AddStyle()
{
    return nullptr;
}

void CalloutStyleManager::RemoveStyle(ICalloutStyle*) {}

void CalloutStyleManager::MoveStyle(ICalloutStyle*, size_t) {}
