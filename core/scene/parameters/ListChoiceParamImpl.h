#pragma once

#include "scene/parameters/ParameterImplBase.h"

#include "IEnumParameter.h"

#include <QString>

// The choice of one item of a list as an enumeration (see IEnumParameter.h): a material, a snapshot, a callout
// style, a font family, an animation. It stores the chosen item's id text, not its index, so the choice survives
// reordering and reads as whatever the list now makes of that id. The subclass gives the options (GetCount,
// GetItemText), the index of the stored id (GetValue) and the id each index stands for (IdAt).
class ListChoiceParamImpl : public ParameterImplBase<IEnumParameter>
{
    Q_OBJECT

public:
    // What choosing the stored id again does; each list says so for itself.
    enum class eRepeatedChoice
    {
        // Nothing: no command, no changed().
        Ignored,
        // Counts as a choice: SetValue pushes a command (which merges with a preceding choice of this parameter)
        // and SetValueNoUndo emits changed().
        Counted
    };

    // One undoable "Set parameter <id>" of IdAt(index) through the owner; consecutive choices merge.
    void SetValue(int index) override;
    // Stores IdAt(index) without undo and without telling the owner; emits changed().
    void SetValueNoUndo(int index) override;

    // Implementation only API.
    // Empty when none is chosen.
    const QString& GetChosenId() const;

protected:
    ListChoiceParamImpl(int id, IParameterOwner* owner, eRepeatedChoice repeatedChoice,
                        const QString& chosenId = QString());

    // The id that option index stands for; the list decides what an index off the list stands for.
    virtual QString IdAt(int index) const = 0;
    // Without undo and without telling the owner; emits changed() when the id differs.
    void AssignChosenId(const QString& chosenId);
    // Without undo, without telling the owner and without changed().
    void StoreChosenId(const QString& chosenId);

private:
    eRepeatedChoice m_repeatedChoice;
    QString m_sChosenId;
};
