/*
 * Passes popupMenu the active modal widget as parent, null when none is open.
 */
#include "ContextMenu.h"

#include "PopupMenu.h"

#include <QApplication>
#include <QPoint>

QMenu* ShowContextMenu(const QPoint& globalPosition, const QJSValue& items)
{
    return popupMenu(items, QApplication::activeModalWidget(), globalPosition);
}
