/*
 * Checks what QmlWidget sets up for the QML it shows: the widget and presenter it publishes, the
 * import path, and the Ui singleton from KestrumUI. The Ui cases import the module, hold the
 * singleton in a root property and read it back in C++ to compare instances and parents.
 */
#include "QmlUserInterface.h"
#include "QmlWidget.h"

#include "QmlGlTest.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

using QmlWidgetTest = QmlGlTest;

TEST_F(QmlWidgetTest, PublishesItselfThePresenterAndTheSharedImports)
{
    QObject presenter;
    QmlWidget widget(&presenter, nullptr);

    EXPECT_EQ(widget.resizeMode(), QQuickWidget::SizeRootObjectToView);
    // The widget is a property of the engine, while the presenter is a context property that QML
    // can name directly.
    EXPECT_EQ(widget.engine()->property("widget").value<QObject*>(), &widget);
    EXPECT_EQ(widget.rootContext()->contextProperty("presenter").value<QObject*>(), &presenter);
    // The engine keeps resource paths as URLs.
    EXPECT_TRUE(widget.engine()->importPathList().contains("qrc:/qml-shared"))
        << widget.engine()->importPathList().join(", ").toStdString();
}

TEST_F(QmlWidgetTest, EachWidgetGetsItsOwnUiUnderEitherVersion)
{
    // The same root under module versions 1.0 and 2.0; both have to give a QmlUserInterface.
    const QUrl sources[] = {Qml("import QtQuick 2.15\nimport KestrumUI 1.0\nItem { property QtObject ui: Ui }"),
                            Qml("import QtQuick 2.15\nimport KestrumUI 2.0\nItem { property QtObject ui: Ui }")};
    auto first = std::make_unique<QmlWidget>(sources[0], nullptr, nullptr);
    auto second = std::make_unique<QmlWidget>(sources[1], nullptr, nullptr);
    ASSERT_NE(first->rootObject(), nullptr);
    ASSERT_NE(second->rootObject(), nullptr);
    auto* firstUi = qobject_cast<QmlUserInterface*>(first->rootObject()->property("ui").value<QObject*>());
    auto* secondUi = qobject_cast<QmlUserInterface*>(second->rootObject()->property("ui").value<QObject*>());

    ASSERT_NE(firstUi, nullptr);
    ASSERT_NE(secondUi, nullptr);
    EXPECT_NE(firstUi, secondUi);
    // The parent tells which widget a Ui belongs to, so a mix-up between the two engines would
    // show here.
    EXPECT_EQ(firstUi->parent(), first.get());
    EXPECT_EQ(secondUi->parent(), second.get());
    // Under the address sanitizer: the engine and the widget let go of each Ui once.
    second.reset();
    first.reset();
}

TEST_F(QmlWidgetTest, AnEngineOfAnotherWidgetGetsAUiWithoutOwner)
{
    // Not used further, but a widget has to exist first so that KestrumUI is registered. QML
    // registrations hold for the whole process, so the plain engine below can import the module
    // too.
    const QmlWidget registering(nullptr, nullptr);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport KestrumUI 1.0\nQtObject { property QtObject ui: Ui }", QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();

    auto* ui = qobject_cast<QmlUserInterface*>(root->property("ui").value<QObject*>());
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->parent(), nullptr);
}
