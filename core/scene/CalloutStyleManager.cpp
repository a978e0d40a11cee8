/*
 * Owns the callout styles in list order, beside a default style that is not part of the list or
 * its count. Inserting and taking only pass ownership; signals go out separately through the
 * Notify methods, so whoever changes the list announces it. Index lookups fall back to the
 * default, while the searches give -1.
 */
#include "scene/CalloutStyleManager.h"

#include "scene/CalloutStyleImpl.h"
#include "scene/Scene.h"

#include <algorithm>

CalloutStyleManager::CalloutStyleManager(Scene* scene)
    : m_pScene(scene), m_pDefaultStyle(std::make_unique<CalloutStyleImpl>(scene, QStringLiteral("Default")))
{
}

CalloutStyleManager::~CalloutStyleManager()
{
    Clear();
}

size_t CalloutStyleManager::GetStyleCount()
{
    return m_styles.size();
}

ICalloutStyle* CalloutStyleManager::GetStyle(int index)
{
    return GetStyleImpl(index);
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

CalloutStyleImpl* CalloutStyleManager::GetStyleImpl(int index) const
{
    // An index outside the list, such as the -1 of a failed search, gives the default style rather
    // than null.
    if (index < 0 || size_t(index) >= m_styles.size())
        return m_pDefaultStyle.get();
    return m_styles[size_t(index)].get();
}

CalloutStyleImpl* CalloutStyleManager::GetDefaultStyle() const
{
    return m_pDefaultStyle.get();
}

void CalloutStyleManager::InsertStyle(std::unique_ptr<CalloutStyleImpl> style, size_t index)
{
    // An index past the end appends: 9 in a list of 2 becomes 2.
    m_styles.insert(m_styles.begin() + ptrdiff_t(std::min(index, m_styles.size())), std::move(style));
}

std::unique_ptr<CalloutStyleImpl> CalloutStyleManager::TakeStyle(size_t index)
{
    // Nothing is clamped here, unlike in InsertStyle: at() throws for an index out of range,
    // before the list is changed.
    std::unique_ptr<CalloutStyleImpl> style = std::move(m_styles.at(index));
    m_styles.erase(m_styles.begin() + ptrdiff_t(index));
    return style;
}

int CalloutStyleManager::IndexOfGuid(const QString& id) const
{
    for (size_t index = 0; index < m_styles.size(); ++index) {
        if (m_styles[index]->GetGuid() == id)
            return int(index);
    }
    return -1;
}

void CalloutStyleManager::NotifyStyleChanged(ICalloutStyle* style)
{
    emit stateChanged(style);
}

void CalloutStyleManager::NotifyListChanged(ICalloutStyle* style)
{
    emit listChanged(style);
}

void CalloutStyleManager::Clear()
{
    // Styles are destroyed from the last to the first, without a signal.
    while (!m_styles.empty())
        m_styles.pop_back();
}

int CalloutStyleManager::IndexOf(const ICalloutStyle* style) const
{
    for (size_t index = 0; index < m_styles.size(); ++index) {
        if (m_styles[index].get() == style)
            return int(index);
    }
    return -1;
}
