#include "McpEditStep.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace {

// Gone from the stack once undone.
class VanishingCommand final : public QUndoCommand
{
public:
    void undo() override { setObsolete(true); }
};

} // namespace

McpEditStep::McpEditStep(QUndoStack& stack, const QString& text) : m_stack(stack), m_sText(text) {}

McpEditStep::~McpEditStep()
{
    if (!m_bChanged)
        return;
    m_stack.endMacro();
    if (m_stack.index() == m_indexBefore)
        return;
    const QUndoCommand* macro = m_stack.command(m_stack.index() - 1);
    if (macro && macro->childCount() > 0)
        return;
    // An empty macro would be an undo step that does nothing. Pushing drops it once undone; the pushed command then
    // leaves through its own undo, which the stack announces, so that redo actions turn off.
    m_stack.undo();
    m_stack.push(new VanishingCommand);
    m_stack.undo();
}

void McpEditStep::Applying()
{
    if (m_bChanged)
        return;
    m_bChanged = true;
    m_indexBefore = m_stack.index();
    m_stack.beginMacro(m_sText);
}
