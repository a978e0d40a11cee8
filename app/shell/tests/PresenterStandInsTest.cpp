#include "EditNormalsModel.h"
#include "FitToViewModel.h"
#include "LightmapModel.h"
#include "PivotParamsModel.h"
#include "PolygonReductionModel.h"
#include "SnapshotInfo.h"
#include "UVMappingModel.h"

#include "FakeAppInterfaces.h"
#include "SceneFixtures.h"

#include "IApplicationContext.h"
#include "ICamera.h"
#include "ICoreInstance.h"
#include "IScene.h"

#include <QAbstractItemModel>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What QML code in the context reads for the name: "value", "null" or "undefined".
QString ReadInQml(QQmlContext* context, const QString& name)
{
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
        std::function<void(QQmlContext*)> setContext;
        QStringList names;
    };

    std::vector<sPresenter> Presenters()
    {
        QObject* root = &m_root;
        return {
            {[this, root](QQmlContext* c) { m_snapshotInfo.SetContext(c, root); },
             {"snapshotsList", "snapshotPresenter"}},
        };
    }

    static QString Published(const QString&) { return "value"; }

    QQmlEngine m_engine;
    QObject m_root;
    SnapshotInfo m_snapshotInfo{nullptr};
};

} // namespace

TEST_F(PresenterStandInsTest, PublishWhileTheirTabIsCurrentAndLeaveNullObjectsOnTheContextUsedBefore)
{
    QQmlContext* first = m_engine.rootContext();
    QQmlContext second(&m_engine);
    for (const sPresenter& presenter : Presenters()) {
        SCOPED_TRACE(presenter.names.join(", ").toStdString());
        presenter.setContext(first);
        for (const QString& name : presenter.names)
            EXPECT_EQ(ReadInQml(first, name), Published(name)) << name.toStdString();

        presenter.setContext(&second);
        for (const QString& name : presenter.names) {
            EXPECT_EQ(ReadInQml(first, name), "null") << name.toStdString();
            EXPECT_EQ(ReadInQml(&second, name), Published(name)) << name.toStdString();
        }

        presenter.setContext(nullptr);
        for (const QString& name : presenter.names) {
            EXPECT_EQ(ReadInQml(&second, name), "null") << name.toStdString();
            EXPECT_TRUE(second.contextProperty(name).isValid()) << name.toStdString();
        }
    }
}

TEST_F(PresenterStandInsTest, OutliveTheContextTheyWerePublishedOn)
{
    auto engine = std::make_unique<QQmlEngine>();
    for (const sPresenter& presenter : Presenters())
        presenter.setContext(engine->rootContext());
    engine.reset();
    // Neither leaving the gone context nor publishing on the next may touch it (address sanitizer build); the next
    // context shows them as the first did.
    QQmlContext* next = m_engine.rootContext();
    for (const sPresenter& presenter : Presenters()) {
        SCOPED_TRACE(presenter.names.join(", ").toStdString());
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
    EXPECT_EQ(context->contextProperty("snapshotPresenter").value<QObject*>(), &m_snapshotInfo);
    for (const char* name : {"snapshotsList"}) {
        auto* model = qobject_cast<QAbstractItemModel*>(context->contextProperty(name).value<QObject*>());
        ASSERT_NE(model, nullptr) << name;
        EXPECT_EQ(model->rowCount(), 0) << name;
    }
}

namespace {

// One tool window's stand-in made on the context, with the names it publishes while it lives.
struct sToolStandIn
{
    const char* kind;
    std::function<std::shared_ptr<void>(IScene* scene, QQmlContext* context)> make;
    QStringList names;
};

std::vector<sToolStandIn> ToolStandIns()
{
    return {
        {"fit to view",
         [](IScene* scene, QQmlContext* c) {
             return std::make_shared<FitToViewModel>(scene->GetCamera()->CreateFitToView(), c);
         },
         {"fitToViewModel"}},
        {"normals",
         [](IScene* scene, QQmlContext* c) {
             return std::make_shared<EditNormalsModel>(scene->CreateEditNormals({}), c);
         },
         {"editNormalsModel"}},
        {"UV mapping",
         [](IScene* scene, QQmlContext* c) { return std::make_shared<UVMappingModel>(scene->CreateUVMapping({}), c); },
         {"uvMappingModel"}},
        {"pivot",
         [](IScene* scene, QQmlContext* c) {
             return std::make_shared<PivotParamsModel>(scene->CreatePivotParameters({}), c);
         },
         {"pivotParamsModel"}},
        {"reduction",
         [](IScene* scene, QQmlContext* c) {
             return std::make_shared<PolygonReductionModel>(scene->CreatePolygonReduction({}), c);
         },
         {"polygonReductionModel"}},
        {"lightmap",
         [](IScene* scene, QQmlContext* c) { return std::make_shared<LightmapModel>(scene->CreateLightmap(), c); },
         {"lightmapModel"}},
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

    LightmapModel lightmap(scene->CreateLightmap(), context);
    ASSERT_NE(lightmap.GetTool(), nullptr);
    EXPECT_EQ(lightmap.GetContext(), context);
    EXPECT_EQ(lightmap.GetMap().keys(), QStringList({"events"}));
    EXPECT_EQ(lightmap.GetMap().value("events").value<QObject*>(), lightmap.GetTool());
    EXPECT_EQ(context->contextProperty("lightmapModel").toMap(), lightmap.GetMap());
    PolygonReductionModel reduction(scene->CreatePolygonReduction({}), context);
    EXPECT_EQ(reduction.GetMap().value("events").value<QObject*>(), reduction.GetTool());
    UVMappingModel mapping(scene->CreateUVMapping({}), context);
    EXPECT_TRUE(mapping.GetMap().isEmpty());

}
