#pragma once

#include "ScrimoGlobal.h"

#include <QDialog>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

class IQmlDialogSerialization;
class QmlWidget;

// A dialog around a QmlWidget that takes its title, size and resizability from the QML root's properties:
//   "title"        window title, followed while it changes ("Untitled");
//   "resizable"    resizable with a maximise button, else fixed (false);
//   "width", "height"  the size (800 x 600);
//   "minimumSize"  a resizable dialog's minimum (400 x 300);
//   "serializeTo"  the key under which a presenter implementing IQmlDialogSerialization keeps the geometry ("").
// A missing property or a null value gives the default; a value that does not convert gives the type's empty value.
//
// A presenter with a signal closed() closes the dialog on the next turn of the event loop. Closing ends a modal
// run without rejecting: neither rejected() nor finished() is emitted. GUI thread.
class SCRIMO_EXPORT QmlDialog : public QDialog
{
    Q_OBJECT

public:
    // The presenter, which may be null, is shared for the dialog's whole life.
    QmlDialog(QSharedPointer<QObject> presenter, QWidget* parent);
    QmlDialog(const QUrl& source, QSharedPointer<QObject> presenter, QWidget* parent);
    // Stores the geometry under the key, then deletes the view before it lets go of the presenter.
    ~QmlDialog() override;

    // Loads the QML and applies the root's properties; a file that fails to load applies nothing. With a key, the
    // stored geometry is restored once the event loop turns (kept on a screen).
    void load(const QUrl& source);
    QmlWidget& widget();

protected:
    // Leaves the event accepted: the dialog hides without the rejection QDialog would perform.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onTitleChanged();

private:
    void restoreGeometryLater();
    IQmlDialogSerialization* serialization() const;

    QSharedPointer<QObject> m_pPresenter;
    QmlWidget* m_pView = nullptr;
    QString m_sGeometryKey;
};
