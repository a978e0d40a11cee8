#pragma once

#include "ScrimoGlobal.h"

#include <QQuickWidget>

// A QQuickWidget for the editor's QML: the root follows the view's size, the presenter is the context property
// "presenter", the shared controls import from ":/qml-shared", and `Ui` (QmlUserInterface) is there as the
// singleton "Ui" of "KestrumUI" 1.0 and 2.0, one object per widget and a child of it. GUI thread.
class SCRIMO_EXPORT QmlWidget : public QQuickWidget
{
    Q_OBJECT

public:
    // A null presenter publishes nothing.
    QmlWidget(QObject* presenter, QWidget* parent);
    QmlWidget(const QUrl& source, QObject* presenter, QWidget* parent);
    ~QmlWidget() override;

    void setPresenter(QObject* presenter);
    void setContextProperty(const QString& name, QObject* object);

private:
    // Whether `Ui` is still to be registered: once per process, by the first widget.
    static bool m_bFirstRun;
};
