/*
 * Passes calls from QML on to the desktop dialogs, giving each one the same widget as parent. The
 * file and folder functions hand their arguments unchanged to QmlFileDialogs, while both kinds of
 * message box meet in showMessage, which differs only by icon and runs the callback after the box.
 */
#include "QmlUserInterface.h"

#include "MessageBoxes.h"
#include "PopupMenu.h"
#include "QmlFileDialogs.h"

#include <QColorDialog>
#include <QPoint>
#include <QWidget>
#include <QtDebug>

QmlUserInterface::QmlUserInterface(QWidget* widget) : QObject(widget), m_pWidget(widget) {}

QmlUserInterface::~QmlUserInterface() = default;

void QmlUserInterface::showInfoMessage(const QString& title, const QString& text, const QJSValue& then)
{
    showMessage(QMessageBox::Information, title, text, then);
}

void QmlUserInterface::showErrorMessage(const QString& title, const QString& text, const QJSValue& then)
{
    showMessage(QMessageBox::Critical, title, text, then);
}

QVariant QmlUserInterface::openColorDialog(const QColor& current)
{
    const QColor chosen = QColorDialog::getColor(current, m_pWidget);
    // Qt reports a cancel as an invalid colour; the empty QVariant is what reaches QML as
    // undefined.
    return chosen.isValid() ? QVariant(chosen) : QVariant();
}

QString QmlUserInterface::openFileDialog(const QString& title, const QString& current, const QVariantList& filters)
{
    return QmlFileDialogs::openFileDialog(title, current, filters, m_pWidget);
}

QString QmlUserInterface::saveFileDialog(const QString& title, const QString& current, const QVariantList& filters)
{
    return QmlFileDialogs::saveFileDialog(title, current, filters, m_pWidget);
}

QString QmlUserInterface::openFolderDialog(const QString& title, const QString& current)
{
    return QmlFileDialogs::openFolderDialog(title, current, m_pWidget);
}

void QmlUserInterface::showPopupMenu(int x, int y, const QJSValue& items)
{
    popupMenu(items, m_pWidget, QPoint(x, y));
}

// The icon travels as an int, so the header can do without QMessageBox.
void QmlUserInterface::showMessage(int icon, const QString& title, const QString& text, const QJSValue& then)
{
    ShowMessageBox(static_cast<QMessageBox::Icon>(icon), BoxCaption(), JoinMessage(title, text), QMessageBox::Ok,
                   m_pWidget, QMessageBox::Ok);
    // An omitted callback arrives as the default, undefined QJSValue and ends here.
    if (!then.isCallable())
        return;
    // The call catches what the function throws: the QML that asked for the box goes on.
    const QJSValue result = QJSValue(then).call();
    // A thrown error comes back as the call's result, so it has to be looked for here.
    if (result.isError())
        qWarning().noquote() << "Message box callback failed:" << result.toString();
}
