#pragma once

class ICoreInstance;
class QUndoCommand;

// Implemented by every object that makes parameters; its parameters call it for their edits. A further
// base of its object: implementations answer qt_metacast("IParameterOwner") with this part. An owner is never
// deleted through it, so its destructor is protected and not virtual.
class IParameterOwner
{
public:
    // The core instance of the owner's document; an undoable edit takes the document's scene from it.
    virtual ICoreInstance* GetCoreInstance() = 0;
    // Takes ownership of an edit's undo command. As a rule it goes onto the scene's undo stack (which runs
    // it); owners whose parameters have no undo run it at once and delete it.
    virtual void PushCommand(QUndoCommand* command) = 0;
    // Called with the parameter's id after each undoable edit and each undo or redo of one, never after a
    // no-undo assignment.
    virtual void OnParameterChanged(int id) = 0;

protected:
    ~IParameterOwner() = default;
};
