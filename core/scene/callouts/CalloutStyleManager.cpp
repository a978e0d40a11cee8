/*
 * Keeps the scene's ordered list of callout styles and turns each edit of it into an undo command
 * pushed on the scene. Public edits check or adjust their arguments first; InsertStyle and
 * TakeStyle are the bare list steps, which move ownership in and out without undo or signal. The
 * Default style lives outside the list, so it is not counted and cannot be moved or removed.
 */
#include "scene/callouts/CalloutStyleManager.h"

#include "scene/Scene.h"
#include "scene/callouts/AddCalloutStyleCommand.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/MoveCalloutStyleCommand.h"
#include "scene/callouts/RemoveCalloutStyleCommand.h"

#include <algorithm>

// Constructing the Default style asks the scene for an id, so the scene must be able to issue ids
// before it makes its manager.
CalloutStyleManager::CalloutStyleManager(Scene* scene)
    : m_pScene(scene), m_pDefaultStyle(std::make_unique<CalloutStyleImpl>(scene, QStringLiteral("Default")))
{
}

// Clearing here deletes the listed styles while the Default style still exists; member destruction
// alone would delete the Default style first, as it is declared last.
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

ICalloutStyle* CalloutStyleManager::AddStyleFromJson(const QByteArray& json, size_t index)
{
    // The command keeps the index the style lands at, so that its undo takes out that very style.
    return Add(CalloutStyleImpl::FromJson(m_pScene, json), std::min(index, m_styles.size()));
}

ICalloutStyle* CalloutStyleManager::AddStyle()
{
    return Add(std::make_unique<CalloutStyleImpl>(m_pScene, QStringLiteral("Untitled")), m_styles.size());
}

void CalloutStyleManager::RemoveStyle(ICalloutStyle* style)
{
    // The Default style, a null pointer and a style already taken out all give -1, so no command
    // is pushed for them.
    const int index = IndexOf(style);
    if (index < 0)
        return;
    m_pScene->PushCommand(new RemoveCalloutStyleCommand(this, size_t(index)));
}

void CalloutStyleManager::MoveStyle(ICalloutStyle* style, size_t index)
{
    const int from = IndexOf(style);
    // An index past the end is refused here, not clamped as in AddStyleFromJson: with three
    // styles, 0 to 2 are valid targets. A move to the present place pushes nothing.
    if (from < 0 || size_t(from) == index || index >= m_styles.size())
        return;
    m_pScene->PushCommand(new MoveCalloutStyleCommand(this, size_t(from), index));
}

CalloutStyleImpl* CalloutStyleManager::GetStyleImpl(int index) const
{
    if (index < 0 || size_t(index) >= m_styles.size())
        return m_pDefaultStyle.get();
    return m_styles[size_t(index)].get();
}

CalloutStyleImpl* CalloutStyleManager::GetDefaultStyle() const
{
    return m_pDefaultStyle.get();
}

Scene* CalloutStyleManager::GetScene() const
{
    return m_pScene;
}

void CalloutStyleManager::InsertStyle(std::unique_ptr<CalloutStyleImpl> style, size_t index)
{
    m_styles.insert(m_styles.begin() + ptrdiff_t(std::min(index, m_styles.size())), std::move(style));
}

std::unique_ptr<CalloutStyleImpl> CalloutStyleManager::TakeStyle(size_t index)
{
    // at() throws on a bad index before the list is touched. The erase then drops the slot that
    // the move left empty.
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
    while (!m_styles.empty())
        m_styles.pop_back();
}

ICalloutStyle* CalloutStyleManager::Add(std::unique_ptr<CalloutStyleImpl> style, size_t index)
{
    // Taken before the move below empties `style`; the object itself stays at the same address.
    CalloutStyleImpl* added = style.get();
    // The push runs the command's redo, so the style is listed on return.
    m_pScene->PushCommand(new AddCalloutStyleCommand(this, std::move(style), index));
    return added;
}

// Compares addresses, not ids, so a style held by an undo command is not found.
int CalloutStyleManager::IndexOf(const ICalloutStyle* style) const
{
    for (size_t index = 0; index < m_styles.size(); ++index) {
        if (m_styles[index].get() == style)
            return int(index);
    }
    return -1;
}
