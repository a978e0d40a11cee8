#pragma once

#include "ParamProxy.h"

#include "IEnumParameter.h"

#include <QStringList>

// An option index; 0 when detached. `model` lists the option texts.
class EnumParamProxy : public TypedParamProxy<IEnumParameter>
{
    Q_OBJECT
    Q_PROPERTY(QStringList model READ GetModel NOTIFY modelChanged)

public:
    EnumParamProxy(QString title, IEnumParameter* parameter);

    // The option texts in index order, asked afresh at every read; empty when detached.
    QStringList GetModel() const;

signals:
    // After every attach, once changed() has told the new value.
    void modelChanged();

protected:
    void Attach(IParameter* parameter) override;
    void UpdateValue() override;
    void ApplyValue(const QVariant& value) override;
};
