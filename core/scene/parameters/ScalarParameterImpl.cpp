/*
 * Keeps a number in two forms, the shown value and the internal value that ToInternalValue derives
 * from it, and replaces them as one SValue so that undo restores a matching pair. The setters
 * refuse input that is not finite and clamp the rest before deriving the internal value. The
 * document holds the value times the scale, and ReadXml takes the scale out again.
 */
#include "scene/parameters/ScalarParameterImpl.h"

#include "scene/parameters/SetParameterCommand.h"
#include "scene/parameters/ValueConversions.h"

#include <algorithm>
#include <cmath>

// The product is written out because a virtual call from a constructor would not reach a
// subclass's ToInternalValue.
ScalarParameterImpl::ScalarParameterImpl(float value, float min, float max, int precision, int id,
                                         IParameterOwner* owner, float scale)
    : ParameterImplBase(id, owner), m_fMin(min), m_fMax(max), m_iPrecision(precision),
      m_fScale(scale), m_value{value, value * scale}, m_fDefault(value)
{
}

float ScalarParameterImpl::GetMin() const
{
    return m_fMin;
}

float ScalarParameterImpl::GetMax() const
{
    return m_fMax;
}

int ScalarParameterImpl::GetPrecision() const
{
    return m_iPrecision;
}

void ScalarParameterImpl::SetRange(float min, float max)
{
    // The stored value is not touched and no signal is sent; the new limits apply to later edits
    // and reads.
    m_fMin = min;
    m_fMax = max;
}

float ScalarParameterImpl::GetValue() const
{
    return m_value.value;
}

void ScalarParameterImpl::SetValue(float value)
{
    // NaN is unequal to everything, so the equality test alone would let it through.
    if (value == m_value.value || !std::isfinite(value))
        return;
    const float clamped = Clamp(value);
    PushCommand(new SetParameterCommand<ScalarParameterImpl, SValue>(
        this, SceneOfOwner(GetOwner()), GetId(), &m_value, m_value, SValue{clamped, ToInternalValue(clamped)}));
}

void ScalarParameterImpl::SetValueNoUndo(float value)
{
    if (value == m_value.value || !std::isfinite(value))
        return;
    const float clamped = Clamp(value);
    m_value = SValue{clamped, ToInternalValue(clamped)};
    emit changed();
}

const ITexture* ScalarParameterImpl::GetTexture() const
{
    return nullptr;
}

ITexture* ScalarParameterImpl::GetTexture()
{
    return nullptr;
}

float ScalarParameterImpl::ToInternalValue(float value) const
{
    return value * m_fScale;
}

bool ScalarParameterImpl::IsDefault() const
{
    return m_value.value == m_fDefault;
}

float ScalarParameterImpl::GetInternalValue() const
{
    return m_value.internalValue;
}

bool ScalarParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    float number = 0.0f;
    // With scale 0.01 a stored 0.5 is read as about 50, and WriteXml turns 50 back into 0.5.
    const bool read = ReadXmlFloat(number, parent, name, 1.0f / m_fScale);
    if (read && std::isfinite(number))
        m_value.value = number;
    m_value.value = Clamp(m_value.value);
    // This has to come last, since both the reading and the clamping may have changed the value.
    m_value.internalValue = ToInternalValue(m_value.value);
    return read;
}

void ScalarParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlFloat(document, parent, name, m_value.value * m_fScale);
}

float ScalarParameterImpl::Clamp(float value) const
{
    // NaN fails the first comparison and std::min then returns it unchanged, so new input is
    // tested with isfinite before it gets here.
    return value <= m_fMin ? m_fMin : std::min(value, m_fMax);
}
