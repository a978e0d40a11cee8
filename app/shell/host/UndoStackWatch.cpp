#include "UndoStackWatch.h"

#include <QUndoStack>

UndoStackWatch::UndoStackWatch(QUndoStack* stack)
{
    if (!stack)
        return;
    const auto changed = [this] { m_bChanged = true; };
    // A merged step emits indexChanged with the same index; a new clean mark only cleanChanged.
    QObject::connect(stack, &QUndoStack::indexChanged, &m_context, changed);
    QObject::connect(stack, &QUndoStack::cleanChanged, &m_context, changed);
}
