/*
 * Presents an enum parameter to QML as an option index together with the texts to choose from.
 */
#include "EnumParamProxy.h"

EnumParamProxy::EnumParamProxy(QString title, IEnumParameter* parameter) : TypedParamProxy(std::move(title))
{
    SetParameter(parameter);
}

QStringList EnumParamProxy::GetModel() const
{
    QStringList texts;
    const IEnumParameter* parameter = GetParameter();
    for (int i = 0; parameter && i < parameter->GetCount(); ++i)
        texts.append(parameter->GetItemText(i));
    return texts;
}

void EnumParamProxy::Attach(IParameter* parameter)
{
    // The base goes first, so the value is renewed before listeners are told to read the option
    // texts again.
    TypedParamProxy::Attach(parameter);
    emit modelChanged();
}

void EnumParamProxy::UpdateValue()
{
    const IEnumParameter* parameter = GetParameter();
    SetCachedValue(parameter ? parameter->GetValue() : 0);
}

void EnumParamProxy::ApplyValue(const QVariant& value)
{
    // Needs an attached parameter. A value that is no number converts to 0, the first option.
    GetParameter()->SetValue(value.toInt());
}
