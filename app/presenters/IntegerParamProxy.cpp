/*
 * Moves an integer parameter's value into the proxy's cache and writes edits back through toInt,
 * which yields 0 for unconvertible input.
 */
#include "IntegerParamProxy.h"

IntegerParamProxy::IntegerParamProxy(QString title, IIntegerParameter* parameter) : TypedParamProxy(std::move(title))
{
    SetParameter(parameter);
}

void IntegerParamProxy::UpdateValue()
{
    const IIntegerParameter* parameter = GetParameter();
    SetCachedValue(parameter ? parameter->GetValue() : 0);
}

void IntegerParamProxy::ApplyValue(const QVariant& value)
{
    GetParameter()->SetValue(value.toInt());
}
