/*
 * Turns a JavaScript array into a QMenu tree. popupMenu builds through buildMenu, which checks the
 * array and lets FillMenu walk the entries; FillMenu calls itself for submenus and AddItem for
 * items. Values are read from the entries once, while building, so later changes to the array do
 * not reach the menu.
 */
#include "PopupMenu.h"

#include <QAction>
#include <QJSValue>
#include <QKeySequence>
#include <QMenu>
#include <QPoint>
#include <QtDebug>

namespace {

QString EntryName(const QJSValue& entry)
{
    // Only an undefined name gets the default; a null one shows as the text "null".
    const QJSValue name = entry.property("name");
    return name.isUndefined() ? QStringLiteral("Untitled") : name.toString();
}

QKeySequence EntryShortcut(const QJSValue& entry)
{
    const QJSValue shortcut = entry.property("shortcut");
    if (shortcut.isNumber())
        return QKeySequence(static_cast<QKeySequence::StandardKey>(shortcut.toInt()));
    if (shortcut.isString())
        return QKeySequence(shortcut.toString(), QKeySequence::NativeText);
    // Any other type gives an empty sequence, which means no shortcut.
    return {};
}

void AddItem(QMenu* menu, const QJSValue& entry)
{
    QAction* action = menu->addAction(EntryName(entry));
    QJSValue function = entry.property("action");
    const QJSValue enabled = entry.property("enabled");
    // An entry with enabled true but no callable action stays disabled, and so does one with an
    // action and enabled 0.
    action->setEnabled(function.isCallable() && (enabled.isUndefined() || enabled.toBool()));
    // Checkable is set before checked, because a check mark shows only on a checkable action.
    const QJSValue checkable = entry.property("checkable");
    if (!checkable.isUndefined())
        action->setCheckable(checkable.toBool());
    const QJSValue checked = entry.property("checked");
    if (!checked.isUndefined())
        action->setChecked(checked.toBool());
    action->setShortcut(EntryShortcut(entry));
    // The lambda holds its own copy of the function, which keeps it alive for as long as the
    // action exists.
    if (function.isCallable()) {
        // The result is ignored; an uncaught JavaScript error is only logged, since it stops nothing but the action.
        QObject::connect(action, &QAction::triggered, action, [function]() mutable {
            const QJSValue result = function.call();
            if (result.isError())
                qWarning().noquote() << "Menu action failed:" << result.toString();
        });
    }
}

// Deeper submenus are left out, so an array that holds itself ends instead of exhausting the stack.
constexpr int MaxSubmenuDepth = 16;

void FillMenu(QMenu* menu, const QJSValue& items, int depth)
{
    const int count = items.property("length").toInt();
    for (int i = 0; i < count; ++i) {
        const QJSValue entry = items.property(static_cast<quint32>(i));
        if (!entry.isObject())
            continue;
        const QJSValue typeValue = entry.property("type");
        const QString type = typeValue.isUndefined() ? QStringLiteral("item") : typeValue.toString();
        if (type == "separator") {
            menu->addSeparator();
        } else if (type == "submenu") {
            const QJSValue subItems = entry.property("items");
            if (!subItems.isArray())
                continue;
            // The top menu is filled at depth 0 and its submenus at depth 1, so entries at depth
            // 16 are still added but open no further submenu.
            if (depth == MaxSubmenuDepth) {
                qWarning().noquote() << QString("Menu: submenus below level %1 are left out").arg(MaxSubmenuDepth);
                continue;
            }
            FillMenu(menu->addMenu(EntryName(entry)), subItems, depth + 1);
        } else if (type == "item") {
            AddItem(menu, entry);
        }
    }
}

} // namespace

QMenu* buildMenu(const QJSValue& items, QWidget* parent)
{
    if (!items.isArray())
        return nullptr;
    auto* menu = new QMenu(parent);
    FillMenu(menu, items, 0);
    return menu;
}

QMenu* popupMenu(const QJSValue& items, QWidget* parent, const QPoint& globalPosition)
{
    QMenu* menu = buildMenu(items, parent);
    if (!menu)
        return nullptr;
    // The menu hides before the chosen action is triggered, so deleting it at once would take the
    // action away too early.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(globalPosition);
    return menu;
}
