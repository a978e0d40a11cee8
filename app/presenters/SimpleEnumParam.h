#pragma once

#include "PanelOnlyParam.h"

#include "IEnumParameter.h"

#include <QStringList>

// An option index of a window's own (PanelOnlyParam). Indices are stored as given, without a range check (a proxy
// shows whatever was stored). SetValue emits changed() on every call, SetValueNoUndo never. GUI thread.
class SimpleEnumParam : public PanelOnlyParam<IEnumParameter>
{
    Q_OBJECT

public:
    SimpleEnumParam(int value, QStringList items);
    ~SimpleEnumParam() override;

    // The number of items given to the constructor.
    int GetCount() const override;
    // "" for an index outside the items.
    QString GetItemText(int index) const override;
    int GetValue() const override;
    void SetValue(int index) override;
    void SetValueNoUndo(int index) override;

private:
    const QStringList m_items;
    int m_iValue;
};
