/*
 * Binds a string parameter to the common proxy base, with one override for reading and one for
 * writing.
 */
#pragma once

#include "ParamProxy.h"

#include "IStringParameter.h"

// A text; empty when detached.
class StringParamProxy : public TypedParamProxy<IStringParameter>
{
    Q_OBJECT

public:
    StringParamProxy(QString title, IStringParameter* parameter);

protected:
    void UpdateValue() override;
    void ApplyValue(const QVariant& value) override;
};
