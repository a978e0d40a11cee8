/*
 * Prepares a real window for testing QML controls and owns what the tests create in it. SetUp
 * registers the resources and the Ui before any QML is loaded and collects engine warnings, which
 * TearDown turns into failures. Create and Evaluate work in the view's engine, so their objects
 * share its imports and its Ui.
 */
#include "ControlsFixture.h"

#include "RecordingUi.h"
#include "ScrimoResources.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQmlExpression>
#include <QQuickItem>
#include <QtTest>

void ControlsFixture::SetUp()
{
    // Skipping returns from SetUp at once. TearDown still runs and copes, with no warnings and no
    // pause to end.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs a display";
    m_leakChecksPause.emplace();
    dummyScrimo();
    RecordingUi::Register();
    QQmlEngine* engine = m_view.engine();
    engine->addImportPath(QStringLiteral(":/qml-shared"));
    QObject::connect(engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings)
            m_warnings.append(warning.toString());
    });
    m_view.resize(400, 300);
    m_view.show();
    m_view.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
}

void ControlsFixture::TearDown()
{
    EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join(QLatin1Char('\n')).toStdString();
    m_leakChecksPause.reset();
}

QObject* ControlsFixture::Create(const QByteArray& qml, const QUrl& url, QString* error)
{
    QQmlComponent component(m_view.engine());
    component.setData(qml, url);
    QObject* object = component.isError() ? nullptr : component.create();
    if (!object) {
        if (error)
            *error = component.errorString();
        return nullptr;
    }
    // The fixture owns the object. Setting the parent item below only makes it visible in the
    // window and passes on no ownership.
    m_objects.emplace_back(object);
    if (auto* item = qobject_cast<QQuickItem*>(object))
        item->setParentItem(m_view.contentItem());
    return object;
}

QObject* ControlsFixture::Create(const QByteArray& qml, QString* error)
{
    // Nothing is read from this URL; it names the text in error messages and is the base for
    // relative imports.
    return Create(qml, QUrl(QStringLiteral("qrc:/scrimo-controls-test/Case.qml")), error);
}

QVariant ControlsFixture::Evaluate(QObject* scope, const QString& expression)
{
    // The scope must be an object that QML created, since its context is where names are looked
    // up.
    QQmlExpression evaluated(qmlContext(scope), scope, expression);
    const QVariant value = evaluated.evaluate();
    EXPECT_FALSE(evaluated.hasError()) << evaluated.error().toString().toStdString();
    return value;
}

RecordingUi* ControlsFixture::Ui()
{
    const int typeId = RecordingUi::Register();
    // The engine's own instance, the one that QML loaded in this window reaches.
    return m_view.engine()->singletonInstance<RecordingUi*>(typeId);
}
