/*
 * Keeps an index into a null-terminated list of option texts, counted once at construction, and
 * clamps what the setters and ReadXml store. Only the list's pointer is kept, so the array must
 * outlive the parameter.
 */
#include "scene/parameters/EnumParameterImpl.h"

#include "scene/parameters/ValueConversions.h"

#include <algorithm>

EnumParameterImpl::EnumParameterImpl(int index, const char* const* options, int id, IParameterOwner* owner)
    : ValueParameterImpl(index, id, owner), m_pOptions(options), m_iCount(0)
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

void EnumParameterImpl::SetValue(int index)
{
    ValueParameterImpl::SetValue(Clamp(index));
}

void EnumParameterImpl::SetValueNoUndo(int index)
{
    ValueParameterImpl::SetValueNoUndo(Clamp(index));
}

bool EnumParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    const bool read = ReadXmlInt(m_value, parent, name);
    m_value = Clamp(m_value);
    return read;
}

void EnumParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlInt(document, parent, name, m_value);
}

int EnumParameterImpl::Clamp(int index) const
{
    // With three options, 7 becomes 2 and -4 becomes 0. With none the upper bound is -1, and the
    // outer max still gives 0.
    return std::max(0, std::min(index, m_iCount - 1));
}
