#pragma once

#include "scene/parameters/Finite.h"
#include "scene/parameters/ParameterImplBase.h"
#include "scene/parameters/SetParameterCommand.h"

#include <type_traits>

// Whether a setter may store the value: a float vector with a NaN or infinite component is refused, any other
// value is taken as it comes.
template <typename TValue>
bool IsStorableValue(const TValue&)
{
    return true;
}

template <glm::length_t L, glm::qualifier Q>
bool IsStorableValue(const glm::vec<L, float, Q>& value)
{
    return IsFinite(value);
}

// What the parameters that keep one value of their interface's type share: the value, its getter and both
// setters. A class with its own rule (a clamp, a validator) overrides a setter, applies the rule and calls the
// setter here with the result. TValue is the type GetValue returns, so a parameter that keeps something else
// (a scaled twin, a GUID) does not fit, nor one whose interface has no no-undo setter. See IParameter.h.
template <typename TInterface, typename TValue>
class ValueParameterImpl : public ParameterImplBase<TInterface>
{
public:
    // How the interfaces pass the value: scalars by value, anything larger by const reference.
    using TArgument = std::conditional_t<std::is_scalar_v<TValue>, TValue, const TValue&>;

    TArgument GetValue() const override { return m_value; }

    void SetValue(TArgument value) override
    {
        if (value == m_value || !IsStorableValue(value))
            return;
        this->PushCommand(new SetParameterCommand<ValueParameterImpl, TValue>(this, SceneOfOwner(this->GetOwner()),
                                                                              this->GetId(), &m_value, m_value, value));
    }

    void SetValueNoUndo(TArgument value) override
    {
        if (value == m_value || !IsStorableValue(value))
            return;
        m_value = value;
        this->EmitChangedIfConnected();
    }

protected:
    ValueParameterImpl(const TValue& value, int id, IParameterOwner* owner)
        : ParameterImplBase<TInterface>(id, owner), m_value(value)
    {
    }

    // Readers of a document assign it directly, without changed().
    TValue m_value;
};
