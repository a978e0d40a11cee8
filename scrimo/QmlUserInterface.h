#pragma once

#include "ScrimoGlobal.h"

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariant>

class QWidget;

// `Ui`, what QML reaches of the desktop: message boxes, the colour dialog, file and folder dialogs (QmlFileDialogs)
// and popup menus (buildMenu). Every window it opens belongs to its widget (none without one). The boxes and dialogs
// are modal and return once closed; menus return at once. GUI thread.
class SCRIMO_EXPORT QmlUserInterface : public QObject
{
    Q_OBJECT

public:
    // The widget becomes the parent; it may be null.
    explicit QmlUserInterface(QWidget* widget);
    ~QmlUserInterface() override;

    // A box captioned "Mivo" with the title, an empty line and the text (either alone when the other is empty) and
    // one OK; then is called once it closed, when it is a function. What then throws is reported as a warning.
    Q_INVOKABLE void showInfoMessage(const QString& title, const QString& text, const QJSValue& then = QJSValue());
    Q_INVOKABLE void showErrorMessage(const QString& title, const QString& text, const QJSValue& then = QJSValue());

    // The colour chosen, or undefined when cancelled.
    Q_INVOKABLE QVariant openColorDialog(const QColor& current);

    // See QmlFileDialogs.
    Q_INVOKABLE QString openFileDialog(const QString& title, const QString& current, const QVariantList& filters);
    Q_INVOKABLE QString saveFileDialog(const QString& title, const QString& current, const QVariantList& filters);
    Q_INVOKABLE QString openFolderDialog(const QString& title, const QString& current);

    // Pops up the menu the items describe (PopupMenu.h) at the global point and returns at once.
    Q_INVOKABLE void showPopupMenu(int x, int y, const QJSValue& items);

private:
    void showMessage(int icon, const QString& title, const QString& text, const QJSValue& then);

    QPointer<QWidget> m_pWidget;
};
