#pragma once

#include "scene/parameters/ListChoiceParamImpl.h"

class CalloutStyleImpl;
class CalloutStyleManager;

// The choice of a callout style: option 0 is the built-in Default style, option i the manager's style i - 1. Its
// value is the chosen style's id, so the choice survives reordering, reads as the Default style while that style
// is removed and comes back with the undo. Always enabled. The undoable setter always pushes a command.
class CalloutStyleEnumParamImpl : public ListChoiceParamImpl
{
    Q_OBJECT

public:
    CalloutStyleEnumParamImpl(CalloutStyleManager* manager, int id, IParameterOwner* owner);

    bool IsEnabled() const override;
    int GetCount() const override;
    QString GetItemText(int index) const override;
    int GetValue() const override;

    // Implementation only API.
    // The chosen style, the Default style when the stored id is not listed; never null.
    CalloutStyleImpl* GetStyle() const;
    // The stored id itself, assigned without undo and without signal (the scene file).
    const QString& GetStyleId() const;
    void SetStyleId(const QString& id);

private:
    QString IdAt(int index) const override;

    CalloutStyleManager* m_pManager;
};
