#pragma once

#include "PanelOnlyParam.h"

#include "IBooleanParameter.h"

// A bool of a window's own (PanelOnlyParam). SetValue emits changed() on every call, SetValueNoUndo never. GUI
// thread.
class SimpleBooleanParam : public PanelOnlyParam<IBooleanParameter>
{
    Q_OBJECT

public:
    explicit SimpleBooleanParam(bool value);
    ~SimpleBooleanParam() override;

    bool GetValue() const override;
    void SetValue(bool value) override;
    void SetValueNoUndo(bool value) override;

private:
    bool m_bValue;
};
