/*
 * Opens the main widget's tool windows through the functions of its QML root and checks that they
 * stay tied to the objects behind them. The first test walks a table of windows, comparing the
 * proxy of each listed control with the one published in the context, and then closes the window
 * to see the proxies released. The second emits the lightmap baker's signals by hand, so no bake
 * has to run, and reads the texts and states that the window shows.
 */
#include "MainWidgetSceneFixture.h"

#include "LightmapModel.h"
#include "host/ToolRuns.h"

#include "ILightmap.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

// The main widget's tool windows over a document holding one selected triangle.
class ToolWindowsTest : public MainWidgetSceneTest
{
protected:
    void SetUp() override
    {
        MainWidgetSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(NewDocument(), nullptr);
        INode* node = AddNode("Triangle", SceneElementMeshNode);
        IGeometry* geometry = AddTriangle(node);
        ASSERT_NE(geometry, nullptr);
        // Node and geometry are both selected before any window opens, so each tool starts with
        // something to work on.
        Select({node, geometry});
    }

    // Finds a window by its object name anywhere below the root object, shown or not; null if
    // there is none.
    QQuickWindow* Window(const char* name) const
    {
        return m_pWidget->rootObject()->findChild<QQuickWindow*>(QLatin1String(name));
    }

    void CallRoot(const char* function)
    {
        QVariant ignored;
        // An untyped QML function returns a QVariant, so a place for it is passed even though it
        // is not used. The call yields false if the root has no function of that name.
        EXPECT_TRUE(QMetaObject::invokeMethod(m_pWidget->rootObject(), function, Q_RETURN_ARG(QVariant, ignored)))
            << function;
    }

    static QObject* Child(QQuickWindow* window, const QString& name) { return window->findChild<QObject*>(name); }
};

struct sWindow
{
    // The root function that opens the window, the window's object name, and the context property
    // holding its map of proxies.
    const char* function;
    const char* window;
    const char* property;
    // Each key serves twice: as the object name of a control in the window and as the name of its
    // proxy in the map.
    QStringList keys;
};

} // namespace

TEST_F(ToolWindowsTest, EachWindowShowsOneControlPerOptionOnItsProxy)
{
    const sWindow windows[] = {
        {"runFitToView",
         "FitToViewWindow",
         "fitToViewModel",
         {"justSelectedObjects", "includingChildrenObjects", "keepAspect", "padding"}},
        {"runEditNormals",
         "EditNormalsWindow",
         "editNormalsModel",
         {"calculateNormals", "makeEdges", "maxSoftAngle", "flipNormals", "flipFacing"}},
        {"runUVMapping",
         "UVMappingWindow",
         "uvMappingModel",
         {"mapping", "fitTo", "uvSet", "flipU", "flipV", "normalize", "scale", "repeat"}},
        {"runPivotParameters",
         "PivotParametersWindow",
         "pivotParamsModel",
         {"calculatePivot", "includingChildrenNodes", "pivotX", "pivotY", "pivotZ"}},
        {"runPolygonReduction", "PolygonReductionWindow", "polygonReductionModel", {"levelOfDetail", "maxVertexCount"}},
        {"runLightmap", "LightmapWindow", "lightmapModel", {"resolution", "quality"}},
    };
    for (const sWindow& row : windows) {
        // Adds the window's name to every failure in this round, since all rows share the same
        // checks.
        SCOPED_TRACE(row.window);
        QQuickWindow* window = Window(row.window);
        ASSERT_NE(window, nullptr);
        CallRoot(row.function);
        ASSERT_TRUE(window->isVisible());
        // Read only after the window was opened, so it is the map of the run now on show.
        const QVariantMap map = m_pWidget->rootContext()->contextProperty(row.property).toMap();
        for (const QString& key : row.keys) {
            QObject* control = Child(window, key);
            ASSERT_NE(control, nullptr) << key.toStdString();
            // Compares addresses: the control must work on the very object in the map, not on one
            // with equal values.
            EXPECT_EQ(control->property("proxy").value<QObject*>(), map.value(key).value<QObject*>())
                << key.toStdString();
        }
        // Closing must let go of the proxies. The controls themselves remain in the window and are
        // looked up again, now with a null proxy.
        window->close();
        for (const QString& key : row.keys)
            EXPECT_EQ(Child(window, key)->property("proxy").value<QObject*>(), nullptr) << key.toStdString();
    }
}

TEST_F(ToolWindowsTest, TheLightmapWindowFollowsTheBakesSignals)
{
    QQuickWindow* window = Window("LightmapWindow");
    ASSERT_NE(window, nullptr);
    CallRoot("runLightmap");
    // The model is fetched after runLightmap has started the tool; its baker is the object whose
    // signals the window listens to.
    LightmapModel* model = m_pWidget->GetToolRuns().Get<LightmapModel>(ToolWindowLightmap);
    ASSERT_NE(model, nullptr);
    ILightmap* baker = model->GetTool();
    QObject* ok = Child(window, "okButton");
    EXPECT_FALSE(ok->property("enabled").toBool());

    // Stage 0 is the charts and 1 the main lightmap; from 2 on the snapshot's number is the stage
    // minus one, so 2 reads "Snapshot 1" and 4 reads "Snapshot 3".
    const std::pair<int, const char*> stages[] = {
        {0, "Charts"}, {1, "Main lightmap"}, {2, "Snapshot 1"}, {4, "Snapshot 3"}};
    for (const auto& [stage, text] : stages) {
        // The text is read straight after the signal without turning the event loop, so the window
        // has to react within the emit.
        emit baker->progress(stage, 0.25f);
        EXPECT_EQ(Child(window, "stage")->property("text").toString(), text);
    }
    // The bar takes the fraction as it was sent, without scaling it to percent.
    EXPECT_FLOAT_EQ(Child(window, "progressBar")->property("value").toFloat(), 0.25f);
    // OK was disabled after opening and stayed unchecked during the stages; this signal is what
    // must enable it.
    emit baker->ready();
    EXPECT_TRUE(ok->property("enabled").toBool());

    emit baker->failed({"Chair", "Table"});
    EXPECT_TRUE(Child(window, "failure")->property("visible").toBool());
    // One entry for each name sent with the failure, here Chair and Table.
    EXPECT_EQ(Child(window, "failureList")->property("count").toInt(), 2);
    window->close();
}
