/*
 * Registers the recording Ui singleton for QML and stores a popup request's point and entries,
 * replacing the previous ones and counting up.
 */
#include "RecordingUi.h"

#include <QQmlEngine>

int RecordingUi::Register()
{
    static const int typeId = qmlRegisterSingletonType<RecordingUi>(
        "KestrumUI", 1, 0, "Ui", [](QQmlEngine*, QJSEngine*) -> QObject* { return new RecordingUi; });
    return typeId;
}

void RecordingUi::showPopupMenu(int x, int y, const QJSValue& items)
{
    m_menuPoint = QPoint(x, y);
    m_menuItems = items;
    ++m_menuCount;
}
