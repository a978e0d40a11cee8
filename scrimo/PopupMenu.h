#pragma once

#include "ScrimoGlobal.h"

class QJSValue;
class QMenu;
class QPoint;
class QWidget;

// Native menus described by QML as a JavaScript array of entries, each an object with the keys
//   "type"      "item" (when absent), "separator" or "submenu"; other types are skipped;
//   "name"      the text of an item or submenu, "Untitled" when absent;
//   "items"     a submenu's entries, 16 levels deep at most; a submenu without an array adds nothing;
//   "action"    the function an item calls when chosen; an item without one is disabled;
//   "enabled"   can only disable: a falsy value (JavaScript truthiness) disables the item;
//   "checkable", "checked"  taken as booleans when present;
//   "shortcut"  a number is a QKeySequence::StandardKey, a string a key sequence in native text.
// Entries that are not objects are skipped. GUI thread.

// A new menu with the parent, or null when the items are not an array. Submenus are children of the menu, so they
// go with it.
SCRIMO_EXPORT QMenu* buildMenu(const QJSValue& items, QWidget* parent);

// Builds the menu and pops it up at the global point without waiting. The menu deletes itself once hidden, whether
// an entry was chosen or not; the chosen entry's action runs from the event loop. Returns the menu (null when the
// items are not an array) for the caller to watch, never to keep.
SCRIMO_EXPORT QMenu* popupMenu(const QJSValue& items, QWidget* parent, const QPoint& globalPosition);
