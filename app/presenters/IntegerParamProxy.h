/*
 * Declares the integer case of the typed parameter proxy, overriding how a value is read and
 * written.
 */
#pragma once

#include "ParamProxy.h"

#include "IIntegerParameter.h"

// An int; 0 when detached.
class IntegerParamProxy : public TypedParamProxy<IIntegerParameter>
{
    Q_OBJECT

public:
    IntegerParamProxy(QString title, IIntegerParameter* parameter);

protected:
    void UpdateValue() override;
    void ApplyValue(const QVariant& value) override;
};
