/*
 * Presents one scalar parameter as text, with its limits and precision as properties beside it.
 * UpdateValue carries the parameter's value and texture into the proxy, and ApplyValue carries a
 * written value back as a float.
 */
#include "ScalarParamProxy.h"

#include "VectorTexts.h"

ScalarParamProxy::ScalarParamProxy(QString title, IScalarParameter* parameter, QString textureTitle)
    : TypedParamProxy(std::move(title), std::move(textureTitle))
{
    // During a base constructor a virtual call would not reach this class's UpdateValue, so the
    // parameter is attached in this body.
    SetParameter(parameter);
}

float ScalarParamProxy::GetMin() const
{
    const IScalarParameter* parameter = GetParameter();
    return parameter ? parameter->GetMin() : 0.0f;
}

float ScalarParamProxy::GetMax() const
{
    const IScalarParameter* parameter = GetParameter();
    return parameter ? parameter->GetMax() : 1.0f;
}

int ScalarParamProxy::GetPrecision() const
{
    const IScalarParameter* parameter = GetParameter();
    return parameter ? parameter->GetPrecision() : 1;
}

void ScalarParamProxy::UpdateValue()
{
    IScalarParameter* parameter = GetParameter();
    if (parameter) {
        SetCachedValue(FixedText(parameter->GetValue(), parameter->GetPrecision()));
        FindTexture(parameter->GetTexture());
    } else {
        SetCachedValue(QStringLiteral("0"));
    }
    emit minMaxChanged();
}

void ScalarParamProxy::ApplyValue(const QVariant& value)
{
    GetParameter()->SetValue(value.toFloat());
}
