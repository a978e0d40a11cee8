#pragma once

#include "scene/parameters/ListChoiceParamImpl.h"

// The choice of a font family among the installed ones (one list per process, filled on first use; "Arial" alone
// when the system has none). Its value is the family name, which may name a family that is not installed: the
// index then reads 0 while the name stays and the font system substitutes when drawing. Always enabled. Both
// setters clamp the index to the list and the undoable one always pushes a command.
class FontEnumParamImpl : public ListChoiceParamImpl
{
    Q_OBJECT

public:
    FontEnumParamImpl(int id, IParameterOwner* owner);

    bool IsEnabled() const override;
    int GetCount() const override;
    QString GetItemText(int index) const override;
    int GetValue() const override;

    // Implementation only API.
    const QString& GetFamily() const;
    // The name as it comes, without undo and without telling the owner; changed() when it differs.
    void SetFamily(const QString& family);

private:
    QString IdAt(int index) const override;
};
