#pragma once

#include <QString>

#include <functional>

class QUndoStack;

// Runs the edit as one undo macro of the stack and returns the edit's answer. An edit that throws, or that adds
// nothing, leaves nothing to undo or redo: the macro is ended and, when it holds anything, undone and dropped; the
// exception passes on. Call it outside any open macro. GUI thread.
bool RunAsOneUndoStep(QUndoStack& stack, const QString& text, const std::function<bool()>& edit);
