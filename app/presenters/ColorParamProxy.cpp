/*
 * Translates between a colour parameter's glm::vec4 and the QColor that QML shows, channel by
 * channel in the order red, green, blue, alpha.
 */
#include "ColorParamProxy.h"

#include <QColor>

// Binding waits for this body, because virtual calls made in the base constructor would not reach
// the overrides below.
ColorParamProxy::ColorParamProxy(QString title, IColorParameter* parameter, QString textureTitle)
    : TypedParamProxy(std::move(title), std::move(textureTitle))
{
    SetParameter(parameter);
}

void ColorParamProxy::UpdateValue()
{
    IColorParameter* parameter = GetParameter();
    if (!parameter) {
        SetCachedValue(QColor::fromRgbF(1.0, 1.0, 1.0, 1.0));
        return;
    }
    const glm::vec4& color = parameter->GetValue();
    SetCachedValue(QColor::fromRgbF(color.r, color.g, color.b, color.a));
    // Reached with a parameter attached only; the detached case has returned above.
    FindTexture(parameter->GetTexture());
}

void ColorParamProxy::ApplyValue(const QVariant& value)
{
    const QColor color = value.value<QColor>();
    if (!color.isValid()) {
        GetParameter()->SetValue(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        return;
    }
    // The text "#80ff0000" has alpha 128 of 255 and full red, so it applies as about (1, 0, 0,
    // 0.502).
    GetParameter()->SetValue(glm::vec4(color.redF(), color.greenF(), color.blueF(), color.alphaF()));
}
