#pragma once

#include "ParamProxy.h"

#include "VectorTexts.h"

#include <glm/glm.hpp>

// What the vector kinds show beyond the value: the decimals of their texts.
class VectorParamProxy : public ParamProxy
{
    Q_OBJECT
    Q_PROPERTY(int precision READ GetPrecision NOTIFY precisionChanged)

public:
    // Asked at every read; 1 when detached.
    virtual int GetPrecision() const = 0;

signals:
    // After every update of the value.
    void precisionChanged();

protected:
    using ParamProxy::ParamProxy;
};

// A vector of Count floats as a map whose "x", "y" (and "z") hold the components as fixed-notation texts with the
// parameter's precision; each "0" when detached. Written maps may lack keys or hold texts that are no numbers: those
// components apply as 0.
template <class TParameter, int Count>
class TypedVectorParamProxy : public TypedParamProxy<TParameter, VectorParamProxy>
{
public:
    int GetPrecision() const override
    {
        const TParameter* parameter = this->GetParameter();
        return parameter ? parameter->GetPrecision() : 1;
    }

protected:
    using Vector = glm::vec<Count, float>;
    using TypedParamProxy<TParameter, VectorParamProxy>::TypedParamProxy;

    void UpdateValue() override
    {
        const TParameter* parameter = this->GetParameter();
        const float* components = parameter ? &parameter->GetValue()[0] : nullptr;
        this->SetCachedValue(WriteVectorTexts(this->GetValue().toMap(), components, Count, GetPrecision()));
        emit this->precisionChanged();
    }

    void ApplyValue(const QVariant& value) override
    {
        Vector components(0.0f);
        ReadVectorTexts(value, &components[0], Count);
        this->GetParameter()->SetValue(components);
    }
};
