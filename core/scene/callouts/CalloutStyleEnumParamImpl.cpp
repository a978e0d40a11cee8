#include "scene/callouts/CalloutStyleEnumParamImpl.h"

#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/parameters/SetParameterCommand.h"

#include "IStringParameter.h"

CalloutStyleEnumParamImpl::CalloutStyleEnumParamImpl(CalloutStyleManager* manager, int id, IParameterOwner* owner)
    : ParameterImplBase(id, owner), m_pManager(manager)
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
    return m_pManager->IndexOfGuid(m_sStyleId) + 1;
}

void CalloutStyleEnumParamImpl::SetValue(int index)
{
    // Also when the choice stays: the command then merges with a preceding choice of this parameter.
    PushCommand(new SetParameterCommand<CalloutStyleEnumParamImpl, QString>(this, SceneOfOwner(GetOwner()), GetId(),
                                                                            &m_sStyleId, m_sStyleId, IdAt(index)));
}

void CalloutStyleEnumParamImpl::SetValueNoUndo(int index)
{
    m_sStyleId = IdAt(index);
    emit changed();
}

CalloutStyleImpl* CalloutStyleEnumParamImpl::GetStyle() const
{
    return m_pManager->GetStyleImpl(GetValue() - 1);
}

const QString& CalloutStyleEnumParamImpl::GetStyleId() const
{
    return m_sStyleId;
}

void CalloutStyleEnumParamImpl::SetStyleId(const QString& id)
{
    m_sStyleId = id;
}

QString CalloutStyleEnumParamImpl::IdAt(int index) const
{
    // Index 0 and any index off the list choose the Default style, which no listed id names.
    if (index < 1 || size_t(index) > m_pManager->GetStyleCount())
        return QString();
    return m_pManager->GetStyleImpl(index - 1)->GetGuid();
}
