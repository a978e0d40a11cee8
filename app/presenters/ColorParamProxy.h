#pragma once

#include "TexturedParamProxy.h"

#include "IColorParameter.h"

// A QColor; opaque white when detached. A written value is taken as a colour (a QColor, or a colour text or name);
// one that is no colour applies as opaque black.
class ColorParamProxy : public TypedParamProxy<IColorParameter, TexturedParamProxy>
{
    Q_OBJECT

public:
    ColorParamProxy(QString title, IColorParameter* parameter, QString textureTitle = QString());

protected:
    void UpdateValue() override;
    void ApplyValue(const QVariant& value) override;
};
