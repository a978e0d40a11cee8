#pragma once

class QJSValue;
class QMenu;
class QPoint;

// The main view's popup menus, described by QML as Scrimo's buildMenu reads them (PopupMenu.h).

// Pops the menu up at the global point without waiting, parented to the running modal dialog if any, so that a
// menu asked for by a dialog's QML shows above that dialog. Returns the menu (null when the items are not an array)
// for the caller to watch, never to keep.
QMenu* ShowContextMenu(const QPoint& globalPosition, const QJSValue& items);
