#include "UndoStep.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace {

// Gone from the stack once undone.
class VanishingCommand final : public QUndoCommand
{
public:
    void undo() override { setObsolete(true); }
};

// Ends the open macro; a rolled-back or empty one is undone and dropped from the redo side.
void EndMacro(QUndoStack& stack, int before, bool rollBack)
{
    stack.endMacro();
    if (stack.index() == before)
        return;
    const QUndoCommand* macro = stack.command(stack.index() - 1);
    if (!rollBack && macro && macro->childCount() > 0)
        return;
    stack.undo();
    // Pushing drops the undone macro; the pushed command then leaves through its own undo, which the stack
    // announces, so that redo actions turn off.
    stack.push(new VanishingCommand);
    stack.undo();
}

} // namespace

bool RunAsOneUndoStep(QUndoStack& stack, const QString& text, const std::function<bool()>& edit)
{
    const int before = stack.index();
    stack.beginMacro(text);
    bool kept = false;
    try {
        kept = edit();
    } catch (...) {
        EndMacro(stack, before, true);
        throw;
    }
    EndMacro(stack, before, false);
    return kept;
}
