#include "AnimationInfo.h"
#include "AppSettingsProxy.h"
#include "CalloutStyleInfo.h"
#include "EditScriptProxy.h"
#include "LibraryCollection.h"
#include "MaterialInfo.h"
#include "ResourceManagerProxy.h"
#include "StartupAnimationsProxy.h"

#include "FakeAppInterfaces.h"
#include "SceneFixtures.h"

#include "FolderHistory.h"
#include "IApplicationContext.h"
#include "ICalloutStyleManager.h"
#include "ICoreInstance.h"
#include "IScene.h"

#include <QAbstractItemModel>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What QML code in the context reads for the name: "value", "null" or "undefined".
QString ReadInQml(QQmlContext* context, const QString& name)
{
    // The one name replaces each %1. A name that was never set on the context makes the expression
    // throw a ReferenceError, evaluate() then gives an invalid variant and the result is an empty
    // string, which matches none of the three words.
    QQmlExpression expression(context, nullptr,
                              QString("%1 === undefined ? 'undefined' : %1 === null ? 'null' : 'value'").arg(name));
    return expression.evaluate().toString();
}

// The per-document stand-ins of one tab, each with the names it publishes and the name it publishes as null.
class PresenterStandInsTest : public ::testing::Test
{
protected:
    struct sPresenter
    {
        // The functions capture the fixture and its root object, so they may be called only while
        // the fixture lives.
        std::function<void(QQmlContext*)> setContext;
        QStringList names;
    };

    // Each call builds a new list, but its functions work on the same fixture members. What an
    // earlier list did to a presenter is therefore still in force when a test asks for the list
    // again.
    std::vector<sPresenter> Presenters()
    {
        QObject* root = &m_root;
        return {
            {[this, root](QQmlContext* c) { m_materialInfo.SetContext(c, root); },
             {"materialsList", "materialPresenter", "materialModel"}},
            {[this, root](QQmlContext* c) { m_animationInfo.SetContext(c, root); },
             {"animationsList", "animationPresenter", "currentAnimation"}},
            {[this, root](QQmlContext* c) { m_calloutStyleInfo.SetContext(c, root); },
             {"calloutStylesList", "calloutStylePresenter"}},
        };
    }

    // No animation is current while the panels are stand-ins.
    static QString Published(const QString& name) { return name == "currentAnimation" ? "null" : "value"; }

    // Members are destroyed in reverse order: the three presenters go first, while the root object
    // and the engine with its root context still exist.
    QQmlEngine m_engine;
    QObject m_root;
    MaterialInfo m_materialInfo{nullptr, nullptr, nullptr};
    AnimationInfo m_animationInfo{nullptr};
    CalloutStyleInfo m_calloutStyleInfo{nullptr};
};

} // namespace

TEST_F(PresenterStandInsTest, PublishWhileTheirTabIsCurrentAndLeaveNullObjectsOnTheContextUsedBefore)
{
    QQmlContext* first = m_engine.rootContext();
    QQmlContext second(&m_engine);
    for (const sPresenter& presenter : Presenters()) {
        SCOPED_TRACE(presenter.names.join(", ").toStdString());
        // Each presenter goes through three steps: onto the first context, straight to the second,
        // then to none. After each step the names are read on the context just left and on the one
        // now in use.
        presenter.setContext(first);
        for (const QString& name : presenter.names)
            EXPECT_EQ(ReadInQml(first, name), Published(name)) << name.toStdString();

        // No SetContext(nullptr) comes in between, so the switch itself has to put the nulls on
        // the first context.
        presenter.setContext(&second);
        for (const QString& name : presenter.names) {
            EXPECT_EQ(ReadInQml(first, name), "null") << name.toStdString();
            EXPECT_EQ(ReadInQml(&second, name), Published(name)) << name.toStdString();
        }

        presenter.setContext(nullptr);
        for (const QString& name : presenter.names) {
            EXPECT_EQ(ReadInQml(&second, name), "null") << name.toStdString();
            // A property set to a null object is still a valid variant, while a name never set
            // gives an invalid one. This tells "published as null" from "not there", so bindings
            // that use the name find a null instead of raising a ReferenceError.
            EXPECT_TRUE(second.contextProperty(name).isValid()) << name.toStdString();
        }
    }
}

TEST_F(PresenterStandInsTest, OutliveTheContextTheyWerePublishedOn)
{
    // A separate engine, because it has to be deleted in the middle of the test while the
    // fixture's engine stays to provide the next context.
    auto engine = std::make_unique<QQmlEngine>();
    for (const sPresenter& presenter : Presenters())
        presenter.setContext(engine->rootContext());
    // The root context belongs to its engine and is deleted with it, while the presenters were
    // last told to use it.
    engine.reset();
    // Neither leaving the gone context nor publishing on the next may touch it (address sanitizer build); the next
    // context shows them as the first did.
    QQmlContext* next = m_engine.rootContext();
    for (const sPresenter& presenter : Presenters()) {
        SCOPED_TRACE(presenter.names.join(", ").toStdString());
        // Leaving comes first and publishing second, so both paths run after the old context is
        // gone.
        presenter.setContext(nullptr);
        presenter.setContext(next);
        for (const QString& name : presenter.names)
            EXPECT_EQ(ReadInQml(next, name), Published(name)) << name.toStdString();
    }
}

TEST_F(PresenterStandInsTest, PublishTheModelsAndThemselves)
{
    QQmlContext* context = m_engine.rootContext();
    for (const sPresenter& presenter : Presenters())
        presenter.setContext(context);
    EXPECT_EQ(context->contextProperty("materialPresenter").value<QObject*>(), &m_materialInfo);
    EXPECT_EQ(context->contextProperty("animationPresenter").value<QObject*>(), &m_animationInfo);
    EXPECT_EQ(context->contextProperty("calloutStylePresenter").value<QObject*>(), &m_calloutStyleInfo);
    for (const char* name : {"materialsList", "animationsList", "calloutStylesList"}) {
        // The cast gives null for a missing property as well as for an object that is no item
        // model. The assertion ends the test in either case, before rowCount() is called on it.
        auto* model = qobject_cast<QAbstractItemModel*>(context->contextProperty(name).value<QObject*>());
        ASSERT_NE(model, nullptr) << name;
        EXPECT_EQ(model->rowCount(), 0) << name;
    }
    // The material model is a plain map of values and not an object, so it is checked by its type.
    for (const char* name : {"materialModel"})
        EXPECT_EQ(context->contextProperty(name).userType(), QMetaType::QVariantMap) << name;
}

TEST_F(PresenterStandInsTest, MaterialPresenterKeepsTheCurrentMaterialWhileItLives)
{
    auto material = std::make_unique<FakeMaterial>();
    // The test keeps ownership of the material; the presenter only refers to it.
    m_materialInfo.SetCurrentMaterial(material.get());
    m_materialInfo.UpdatePreviewMaterial();
    EXPECT_EQ(m_materialInfo.GetCurrentMaterial(), material.get());

    // Deleting the material is the only notice the presenter gets: nobody calls
    // SetCurrentMaterial(nullptr), yet it must not return the old pointer.
    material.reset();
    EXPECT_EQ(m_materialInfo.GetCurrentMaterial(), nullptr);
}

TEST(CalloutStyleStandInTest, ShowsADifferentStyleThroughTheRootByItsIndex)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    ICalloutStyleManager* styles = document->GetScene()->GetCalloutStyleManager();
    ICalloutStyle* first = styles->AddStyle();
    ICalloutStyle* second = styles->AddStyle();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The root object records each index it is given, so repeated or missing calls show up in the
    // list.
    component.setData("import QtQml 2.15\n"
                      "QtObject { property var shown: []; function setCalloutStyle(index) { shown.push(index) } }",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto shown = [&root] { return root->property("shown").toList(); };

    CalloutStyleInfo presenter(styles);
    // No root is set yet, so this choice is kept but not shown. The later SetContext does not show
    // it either, or the list would begin with 0.
    presenter.SetCurrentStyle(first);
    EXPECT_EQ(presenter.GetCurrentStyle(), first);
    presenter.SetContext(engine.rootContext(), root.get());
    presenter.SetCurrentStyle(second);
    presenter.SetCurrentStyle(second);
    presenter.SetCurrentStyle(nullptr);
    presenter.SetContext(nullptr, nullptr);
    presenter.SetCurrentStyle(first);

    // Of the five choices only two reach the root: the second style as index 1 and no style as -1.
    // Choosing the second style again adds nothing, and the first and last choices are made
    // without a root.
    EXPECT_EQ(shown(), QVariantList({1, -1}));
    EXPECT_EQ(presenter.GetCurrentStyle(), first);

    // A style taken out of the list may be deleted with the undo history: the presenter lets go of it.
    styles->RemoveStyle(first);
    EXPECT_EQ(presenter.GetCurrentStyle(), nullptr);
}

TEST(LibraryCollectionStandInTest, KeepsItsFolderAndFiltersAndGivesTwoEmptyModels)
{
    LibraryCollection collection("/resources/Library/Textures", {"*.jpg", "*.png"});

    EXPECT_EQ(collection.GetFolder(), "/resources/Library/Textures");
    EXPECT_EQ(collection.GetNameFilters(), QStringList({"*.jpg", "*.png"}));
    ASSERT_NE(collection.GetDataModel(), nullptr);
    ASSERT_NE(collection.GetTreeModel(), nullptr);
    // Both models are empty, so only their addresses show that there are two of them.
    EXPECT_NE(collection.GetDataModel(), collection.GetTreeModel());
    EXPECT_EQ(collection.GetDataModel()->rowCount(), 0);
    EXPECT_EQ(collection.GetTreeModel()->rowCount(), 0);
}

namespace {

// One tool window's stand-in made on the context, with the names it publishes while it lives.
struct sToolStandIn
{
    const char* kind;
    // A shared_ptr<void> filled from make_shared still destroys the object by its real type, so
    // unrelated classes fit in one table and reset() runs the right destructor.
    std::function<std::shared_ptr<void>(IScene* scene, QQmlContext* context)> make;
    QStringList names;
};

std::vector<sToolStandIn> ToolStandIns()
{
    return {
        {"start-up animations",
         [](IScene* scene, QQmlContext* c) { return std::make_shared<StartupAnimationsProxy>(scene, -1, c); },
         {"startupAnimationsPresenter"}},
        {"settings",
         [](IScene*, QQmlContext* c) { return std::make_shared<AppSettingsProxy>(nullptr, c); },
         {"appSettingsPresenter"}},
        {"script",
         [](IScene* scene, QQmlContext* c) { return std::make_shared<EditScriptProxy>(scene->GetNameParameter(), c); },
         {"editScriptPresenter"}},
    };
}

} // namespace

TEST(ToolStandInsTest, PublishValuesWhileTheyLiveAndNullsAfter)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    QQmlEngine engine;
    QQmlContext* context = engine.rootContext();
    for (const sToolStandIn& standIn : ToolStandIns()) {
        SCOPED_TRACE(standIn.kind);
        std::shared_ptr<void> presenter = standIn.make(document->GetScene(), context);
        for (const QString& name : standIn.names)
            EXPECT_EQ(ReadInQml(context, name), "value") << name.toStdString();

        // This was the last reference, so the destructor runs here, and it alone has to replace
        // the values by nulls.
        presenter.reset();
        for (const QString& name : standIn.names)
            EXPECT_EQ(ReadInQml(context, name), "null") << name.toStdString();
    }
}

TEST(ToolStandInsTest, OutliveTheContextTheyPublishOn)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    for (const sToolStandIn& standIn : ToolStandIns()) {
        auto engine = std::make_unique<QQmlEngine>();
        std::shared_ptr<void> presenter = standIn.make(document->GetScene(), engine->rootContext());
        engine.reset();
        // The destructor may not touch the gone context (address sanitizer build).
        presenter.reset();
    }
}

TEST(ToolStandInsTest, KeepTheirArgumentsAndPublishTheToolOnlyAsEventsOfAnObject)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    IScene* scene = document->GetScene();
    QQmlEngine engine;
    QQmlContext* context = engine.rootContext();

    // Snapshot 0 is a real index and has to come back as such, unlike the -1 in the table above.
    StartupAnimationsProxy animations(scene, 0, context);
    EXPECT_EQ(animations.GetScene(), scene);
    EXPECT_EQ(animations.GetSnapshot(), 0);
    EditScriptProxy script(scene->GetNameParameter(), context);
    EXPECT_EQ(script.GetScript(), scene->GetNameParameter());
    AppSettingsProxy settings(nullptr, context);
    EXPECT_EQ(context->contextProperty("appSettingsPresenter").value<QObject*>(), &settings);

    auto history = std::make_shared<FolderHistory>(nullptr);
    QQuickWidget view;
    ResourceManagerProxy resources(&view, history, scene);
    EXPECT_EQ(resources.GetView(), &view);
    // The proxy hands out a weak pointer, and the local shared pointer keeps the history alive for
    // lock().
    EXPECT_EQ(resources.GetFolderHistory().lock(), history);
    EXPECT_EQ(resources.GetScene(), scene);
    EXPECT_FALSE(context->contextProperty("resManagerPresenter").isValid());
}
