#pragma once

#include <QUndoCommand>

#include <cstddef>

class CalloutStyleManager;

// Moves a style from one index to the other and announces it; both indices lie below the count. Both directions
// run under the scene's lock of kind 5. The manager outlives the command (the scene clears its undo stack first).
class MoveCalloutStyleCommand : public QUndoCommand
{
public:
    MoveCalloutStyleCommand(CalloutStyleManager* manager, size_t from, size_t to);

    void undo() override;
    void redo() override;

private:
    void Move(size_t from, size_t to);

    CalloutStyleManager* m_pManager;
    size_t m_from;
    size_t m_to;
};
