/*
 * Holds an index beside a fixed list of texts; setting the index consults neither the list nor its
 * size.
 */
#include "SimpleEnumParam.h"

SimpleEnumParam::SimpleEnumParam(int value, QStringList items) : m_items(std::move(items)), m_iValue(value) {}

SimpleEnumParam::~SimpleEnumParam() = default;

int SimpleEnumParam::GetCount() const
{
    return m_items.size();
}

QString SimpleEnumParam::GetItemText(int index) const
{
    // QList::value() checks the bounds itself, so an out-of-range index needs no test here.
    return m_items.value(index);
}

int SimpleEnumParam::GetValue() const
{
    return m_iValue;
}

void SimpleEnumParam::SetValue(int index)
{
    m_iValue = index;
    emit changed();
}

void SimpleEnumParam::SetValueNoUndo(int index)
{
    m_iValue = index;
}
