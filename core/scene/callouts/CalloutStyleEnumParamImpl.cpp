/*
 * Offers the Default style as item 0 and the manager's listed styles after it, so item n is the
 * manager's style n - 1. The choice is stored as an id rather than an index, and it therefore
 * survives styles being added or removed before it.
 */
#include "scene/callouts/CalloutStyleEnumParamImpl.h"

#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"

#include "IStringParameter.h"

CalloutStyleEnumParamImpl::CalloutStyleEnumParamImpl(CalloutStyleManager* manager, int id, IParameterOwner* owner)
    : ListChoiceParamImpl(id, owner, eRepeatedChoice::Counted), m_pManager(manager)
{
}

bool CalloutStyleEnumParamImpl::IsEnabled() const
{
    return true;
}

int CalloutStyleEnumParamImpl::GetCount() const
{
    return int(m_pManager->GetStyleCount()) + 1;
}

QString CalloutStyleEnumParamImpl::GetItemText(int index) const
{
    return m_pManager->GetStyleImpl(index - 1)->GetNameParameter()->GetValue();
}

int CalloutStyleEnumParamImpl::GetValue() const
{
    // An id that is no longer listed gives -1 + 1 = 0, so a removed style reads as Default.
    return m_pManager->IndexOfGuid(GetChosenId()) + 1;
}

CalloutStyleImpl* CalloutStyleEnumParamImpl::GetStyle() const
{
    return m_pManager->GetStyleImpl(GetValue() - 1);
}

const QString& CalloutStyleEnumParamImpl::GetStyleId() const
{
    return GetChosenId();
}

void CalloutStyleEnumParamImpl::SetStyleId(const QString& id)
{
    StoreChosenId(id);
}

QString CalloutStyleEnumParamImpl::IdAt(int index) const
{
    // Index 0 and any index off the list choose the Default style, which no listed id names.
    if (index < 1 || size_t(index) > m_pManager->GetStyleCount())
        return QString();
    return m_pManager->GetStyleImpl(index - 1)->GetGuid();
}
