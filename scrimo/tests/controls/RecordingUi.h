#pragma once

#include <QJSValue>
#include <QObject>
#include <QPoint>

// Stands in for the library's Ui singleton in "KestrumUI" 1.0: keeps the last menu QML asks for instead of showing
// it, so a test reads its entries and can run their actions.
class RecordingUi : public QObject
{
    Q_OBJECT

public:
    // Registers the type once per process and returns its id; each engine then makes a RecordingUi of its own.
    static int Register();

    Q_INVOKABLE void showPopupMenu(int x, int y, const QJSValue& items);

    QPoint m_menuPoint;
    QJSValue m_menuItems;
    int m_menuCount = 0;
};
