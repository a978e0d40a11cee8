/*
 * Supplies the boolean conversions for the typed proxy: parameter to cached value, and QML variant
 * to parameter.
 */
#include "BooleanParamProxy.h"

BooleanParamProxy::BooleanParamProxy(QString title, IBooleanParameter* parameter) : TypedParamProxy(std::move(title))
{
    SetParameter(parameter);
}

void BooleanParamProxy::UpdateValue()
{
    const IBooleanParameter* parameter = GetParameter();
    SetCachedValue(parameter ? parameter->GetValue() : false);
}

void BooleanParamProxy::ApplyValue(const QVariant& value)
{
    // Needs an attached parameter, unlike UpdateValue, which also handles none.
    GetParameter()->SetValue(value.toBool());
}
