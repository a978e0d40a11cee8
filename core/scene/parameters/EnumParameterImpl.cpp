#include "scene/parameters/EnumParameterImpl.h"

#include "scene/parameters/SetParameterCommand.h"
#include "scene/parameters/ValueConversions.h"

#include <algorithm>

EnumParameterImpl::EnumParameterImpl(int index, const char* const* options, int id, IParameterOwner* owner)
    : ParameterImplBase(id, owner), m_pOptions(options), m_iCount(0), m_iIndex(index)
{
    while (m_pOptions[m_iCount])
        ++m_iCount;
}

int EnumParameterImpl::GetCount() const
{
    return m_iCount;
}

QString EnumParameterImpl::GetItemText(int index) const
{
    return index >= 0 && index < m_iCount ? QString::fromLatin1(m_pOptions[index]) : QString();
}

int EnumParameterImpl::GetValue() const
{
    return m_iIndex;
}

void EnumParameterImpl::SetValue(int index)
{
    index = Clamp(index);
    if (index == m_iIndex)
        return;
    PushCommand(new SetParameterCommand<EnumParameterImpl, int>(this, SceneOfOwner(GetOwner()), GetId(), &m_iIndex,
                                                         m_iIndex, index));
}

void EnumParameterImpl::SetValueNoUndo(int index)
{
    index = Clamp(index);
    if (index == m_iIndex)
        return;
    m_iIndex = index;
    emit changed();
}

bool EnumParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    const bool read = ReadXmlInt(m_iIndex, parent, name);
    m_iIndex = Clamp(m_iIndex);
    return read;
}

void EnumParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlInt(document, parent, name, m_iIndex);
}

int EnumParameterImpl::Clamp(int index) const
{
    return std::max(0, std::min(index, m_iCount - 1));
}
