#pragma once

#include "PanelOnlyParam.h"

#include "IScalarParameter.h"

// A float of a window's own (PanelOnlyParam), without texture. The start value is kept as given; the setters ignore
// NaN and infinite input and clamp (ClampToPanelRange). SetValue emits changed() on every call it takes, also with
// the stored value; SetValueNoUndo and SetRange never. GUI thread.
class SimpleScalarParam : public PanelOnlyParam<IScalarParameter>
{
    Q_OBJECT

public:
    SimpleScalarParam(float value, float min, float max, int precision);
    ~SimpleScalarParam() override;

    float GetMin() const override;
    float GetMax() const override;
    int GetPrecision() const override;
    void SetRange(float min, float max) override;
    float GetValue() const override;
    void SetValue(float value) override;
    void SetValueNoUndo(float value) override;
    // Null.
    const ITexture* GetTexture() const override;
    ITexture* GetTexture() override;

private:
    float m_fValue;
    float m_fMin;
    float m_fMax;
    const int m_iPrecision;
};
