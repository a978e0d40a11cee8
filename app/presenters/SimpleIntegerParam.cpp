/*
 * Holds an int between two fixed bounds; both setters clamp first, and SetValue then compares the
 * result with the stored value.
 */
#include "SimpleIntegerParam.h"

#include "PanelOnlyParam.h"

SimpleIntegerParam::SimpleIntegerParam(int value, int min, int max) : m_iValue(value), m_iMin(min), m_iMax(max) {}

SimpleIntegerParam::~SimpleIntegerParam() = default;

int SimpleIntegerParam::GetMin() const
{
    return m_iMin;
}

int SimpleIntegerParam::GetMax() const
{
    return m_iMax;
}

int SimpleIntegerParam::GetValue() const
{
    return m_iValue;
}

void SimpleIntegerParam::SetValue(int value)
{
    const int clamped = ClampToPanelRange(value, m_iMin, m_iMax);
    // Compared after clamping: with the range 0 to 10 and 10 stored, SetValue(15) gives 10 again
    // and stays silent.
    if (clamped == m_iValue)
        return;
    m_iValue = clamped;
    emit changed();
}

void SimpleIntegerParam::SetValueNoUndo(int value)
{
    m_iValue = ClampToPanelRange(value, m_iMin, m_iMax);
}
