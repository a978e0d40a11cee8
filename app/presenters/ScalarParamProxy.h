#pragma once

#include "TexturedParamProxy.h"

#include "IScalarParameter.h"

// The value as a fixed-notation text with the parameter's precision; "0" when detached. A written text that is no
// number applies as 0.
class ScalarParamProxy : public TypedParamProxy<IScalarParameter, TexturedParamProxy>
{
    Q_OBJECT
    Q_PROPERTY(float min READ GetMin NOTIFY minMaxChanged)
    Q_PROPERTY(float max READ GetMax NOTIFY minMaxChanged)
    Q_PROPERTY(int precision READ GetPrecision NOTIFY minMaxChanged)

public:
    ScalarParamProxy(QString title, IScalarParameter* parameter, QString textureTitle = QString());

    // Asked at every read; 0, 1 and 1 when detached.
    float GetMin() const;
    float GetMax() const;
    int GetPrecision() const;

signals:
    // After every update of the value, attached or not: SetRange emits no changed().
    void minMaxChanged();

protected:
    void UpdateValue() override;
    void ApplyValue(const QVariant& value) override;
};
