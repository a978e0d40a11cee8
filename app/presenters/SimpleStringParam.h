#pragma once

#include "PanelOnlyParam.h"

#include "IStringParameter.h"

// A text of a window's own (PanelOnlyParam), without validator. SetValue emits changed() on every call,
// SetValueNoUndo never. GUI thread.
class SimpleStringParam : public PanelOnlyParam<IStringParameter>
{
    Q_OBJECT

public:
    explicit SimpleStringParam(QString value);
    ~SimpleStringParam() override;

    const QString& GetValue() const override;
    void SetValue(const QString& text) override;
    void SetValueNoUndo(const QString& text) override;

private:
    QString m_sValue;
};
