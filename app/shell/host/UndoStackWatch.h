#pragma once

#include <QObject>

class QUndoStack;

// Notes any change of an undo stack from its making on: a push, undo, redo, merge, clear or a new clean mark. Index
// and count alone cannot tell, since an undo followed by a new step leaves both as they were. GUI thread; the
// stack may go first.
class UndoStackWatch
{
public:
    explicit UndoStackWatch(QUndoStack* stack);
    UndoStackWatch(const UndoStackWatch&) = delete;
    UndoStackWatch& operator=(const UndoStackWatch&) = delete;

    bool HasChanged() const { return m_bChanged; }

private:
    // The connections' context: they end with the watch.
    QObject m_context;
    bool m_bChanged = false;
};
