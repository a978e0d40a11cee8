/*
 * Holds one bool in memory; the new value is in place before changed() goes out, so a listener
 * calling GetValue() reads it.
 */
#include "SimpleBooleanParam.h"

SimpleBooleanParam::SimpleBooleanParam(bool value) : m_bValue(value) {}

SimpleBooleanParam::~SimpleBooleanParam() = default;

bool SimpleBooleanParam::GetValue() const
{
    return m_bValue;
}

void SimpleBooleanParam::SetValue(bool value)
{
    m_bValue = value;
    emit changed();
}

void SimpleBooleanParam::SetValueNoUndo(bool value)
{
    m_bValue = value;
}
