#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QString>
#include <QStringList>

// A menu as one line of text for comparing in a check: each action's text, state and shortcut; a separator is "---";
// a submenu lists its actions in brackets.
inline QString DescribeMenu(const QMenu* menu)
{
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines.append("---");
            continue;
        }
        QString line = action->text() + (action->isEnabled() ? " on" : " off");
        if (action->isCheckable())
            line += action->isChecked() ? " checked" : " unchecked";
        if (!action->shortcut().isEmpty())
            line += " " + action->shortcut().toString(QKeySequence::PortableText);
        if (action->menu())
            line += " [" + DescribeMenu(action->menu()) + "]";
        lines.append(line);
    }
    return lines.join(", ");
}
