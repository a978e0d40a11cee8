/*
 * Holds a float, its bounds and a precision; both setters filter the input before they clamp it to
 * the bounds valid at that moment.
 */
#include "SimpleScalarParam.h"

#include "PanelOnlyParam.h"

#include <cmath>

SimpleScalarParam::SimpleScalarParam(float value, float min, float max, int precision)
    : m_fValue(value), m_fMin(min), m_fMax(max), m_iPrecision(precision)
{
}

SimpleScalarParam::~SimpleScalarParam() = default;

float SimpleScalarParam::GetMin() const
{
    return m_fMin;
}

float SimpleScalarParam::GetMax() const
{
    return m_fMax;
}

int SimpleScalarParam::GetPrecision() const
{
    return m_iPrecision;
}

void SimpleScalarParam::SetRange(float min, float max)
{
    // The stored value is not clamped anew: 0.5 stays 0.5 after SetRange(1, 2) until a setter
    // runs.
    m_fMin = min;
    m_fMax = max;
}

float SimpleScalarParam::GetValue() const
{
    return m_fValue;
}

void SimpleScalarParam::SetValue(float value)
{
    // NaN compares false with either bound, so comparing against the range could not sort it out.
    if (!std::isfinite(value))
        return;
    m_fValue = ClampToPanelRange(value, m_fMin, m_fMax);
    emit changed();
}

void SimpleScalarParam::SetValueNoUndo(float value)
{
    if (std::isfinite(value))
        m_fValue = ClampToPanelRange(value, m_fMin, m_fMax);
}

const ITexture* SimpleScalarParam::GetTexture() const
{
    return nullptr;
}

ITexture* SimpleScalarParam::GetTexture()
{
    return nullptr;
}
