#pragma once

#include <QString>

class QUndoStack;

// One editing call's change flag and undo step. The macro opens just before the first argument the call applies
// (Applying) and closes when the step goes, on every way out, exceptions included, so one undo takes the whole call
// back. A call that applies nothing, or whose applied arguments changed no value, leaves no step. Edits made before
// an error or an exception stay, as one step. GUI thread; the stack must outlive the step.
class McpEditStep
{
public:
    McpEditStep(QUndoStack& stack, const QString& text);
    ~McpEditStep();
    McpEditStep(const McpEditStep&) = delete;
    McpEditStep& operator=(const McpEditStep&) = delete;

    // Raises the change flag and opens the macro the first time.
    void Applying();
    // Whether an argument was applied, even one that left its value as it was.
    bool HasChanged() const { return m_bChanged; }

private:
    QUndoStack& m_stack;
    QString m_sText;
    int m_indexBefore = 0;
    bool m_bChanged = false;
};
