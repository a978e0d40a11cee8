#include "QmlWidget.h"

#include "QmlUserInterface.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

const char WidgetProperty[] = "widget";

// Each engine asking gets a Ui for its own widget; an engine that is not a QmlWidget's gets one without.
QObject* CreateUserInterface(QQmlEngine* engine, QJSEngine*)
{
    auto* widget = qobject_cast<QWidget*>(engine->property(WidgetProperty).value<QObject*>());
    return new QmlUserInterface(widget);
}

} // namespace

bool QmlWidget::m_bFirstRun = true;

QmlWidget::QmlWidget(QObject* presenter, QWidget* parent) : QQuickWidget(parent)
{
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    // Before the presenter: what the presenter's publication makes may already ask for Ui.
    engine()->setProperty(WidgetProperty, QVariant::fromValue<QObject*>(this));
    if (presenter)
        setPresenter(presenter);
    engine()->addImportPath(QStringLiteral(":/qml-shared"));
    if (m_bFirstRun) {
        m_bFirstRun = false;
        qmlRegisterSingletonType<QmlUserInterface>("KestrumUI", 1, 0, "Ui", CreateUserInterface);
        qmlRegisterSingletonType<QmlUserInterface>("KestrumUI", 2, 0, "Ui", CreateUserInterface);
    }
}

QmlWidget::QmlWidget(const QUrl& source, QObject* presenter, QWidget* parent) : QmlWidget(presenter, parent)
{
    setSource(source);
}

QmlWidget::~QmlWidget() = default;

void QmlWidget::setPresenter(QObject* presenter)
{
    setContextProperty(QStringLiteral("presenter"), presenter);
}

void QmlWidget::setContextProperty(const QString& name, QObject* object)
{
    rootContext()->setContextProperty(name, object);
}
