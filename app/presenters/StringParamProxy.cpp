/*
 * Caches a string parameter's text for display and writes edited values back as text.
 */
#include "StringParamProxy.h"

StringParamProxy::StringParamProxy(QString title, IStringParameter* parameter) : TypedParamProxy(std::move(title))
{
    // Attached in this body because a base constructor could not reach the overrides below.
    SetParameter(parameter);
}

void StringParamProxy::UpdateValue()
{
    const IStringParameter* parameter = GetParameter();
    SetCachedValue(parameter ? parameter->GetValue() : QString());
}

void StringParamProxy::ApplyValue(const QVariant& value)
{
    GetParameter()->SetValue(value.toString());
}
