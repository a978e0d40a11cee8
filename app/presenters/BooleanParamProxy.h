/*
 * Fits the typed proxy base to boolean parameters by overriding how a value is read and written.
 */
#pragma once

#include "ParamProxy.h"

#include "IBooleanParameter.h"

// A bool; false when detached.
class BooleanParamProxy : public TypedParamProxy<IBooleanParameter>
{
    Q_OBJECT

public:
    BooleanParamProxy(QString title, IBooleanParameter* parameter);

protected:
    void UpdateValue() override;
    void ApplyValue(const QVariant& value) override;
};
