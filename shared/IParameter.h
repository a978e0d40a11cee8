#pragma once

#include "SharedGlobal.h"

#include <QObject>

// One editable value of a scene element, tool or material, made by its IParameterOwner with an id from the
// owner's block (ParameterIds.h) and destroyed with it; a pointer from a getter stays valid while the owner
// lives. Panels reach values through the typed interfaces derived from this one.
//
// The typed setters share one contract:
// - SetValue is a user edit. Input is checked and normalised first (clamped to the range, NaN and infinite
//   input ignored, as each setter says); when the result equals the stored value nothing happens. Otherwise
//   the parameter hands the owner (IParameterOwner::PushCommand) one undo command with the text
//   "Set parameter %1" (the id in decimal) whose merge id is the parameter id; consecutive edits of the same
//   parameter object merge into one undo step keeping the oldest value. Its redo and undo each assign the
//   value, emit changed() and call IParameterOwner::OnParameterChanged(id).
// - SetValueNoUndo is for values the owner writes itself: the same checks, no undo command, no owner
//   callback, changed() when the value differs.
// No parameter operation throws or reports an error: bad input is absorbed.
class SHARED_EXPORT IParameter : public QObject
{
    Q_OBJECT

public:
    IParameter();

protected:
    ~IParameter() override;

signals:
    // After the value changes (no-undo assignment, redo or undo of an edit) and after the enabled or visible
    // flag changes; IScalarParameter::SetRange does not emit it.
    void changed();

public:
    // Whether the value may be edited; both flags start true and only the owning implementation sets them.
    virtual bool IsEnabled() const = 0;
    // Whether the panels show the parameter at all.
    virtual bool IsVisible() const = 0;
};
