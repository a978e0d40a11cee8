#pragma once

#include "PanelOnlyParam.h"

#include "IIntegerParameter.h"

// An int of a window's own (PanelOnlyParam). The start value is kept as given; the setters clamp
// (ClampToPanelRange). SetValue emits changed() only when the stored value changes, SetValueNoUndo never. GUI thread.
class SimpleIntegerParam : public PanelOnlyParam<IIntegerParameter>
{
    Q_OBJECT

public:
    SimpleIntegerParam(int value, int min, int max);
    ~SimpleIntegerParam() override;

    int GetMin() const override;
    int GetMax() const override;
    int GetValue() const override;
    void SetValue(int value) override;
    void SetValueNoUndo(int value) override;

private:
    int m_iValue;
    const int m_iMin;
    const int m_iMax;
};
