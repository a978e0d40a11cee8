/*
 * Opens the tool windows of the main widget through the functions of its QML root and checks the
 * life of the run behind each. A run is an object published under a context property: the name is
 * null before the window opens, holds the object while it is open and is null again after it
 * closes. The fixture builds one document with a selected mesh, and the table of windows feeds
 * several tests. OK must leave the stated number of undo steps, cancel none, and closing a
 * document or the widget must end its runs while the document still exists.
 */
#include "DocumentsFixture.h"
#include "MainWidgetSceneFixture.h"

#include "CalloutStyleInfo.h"
#include "EditNormalsModel.h"
#include "McpServer.h"
#include "MetadataProxy.h"
#include "StartupAnimationsProxy.h"

#include "IBooleanParameter.h"
#include "ICalloutStyleManager.h"
#include "IEditNormals.h"
#include "ISnapshotManager.h"

#include <QQmlExpression>
#include <QQuickItem>
#include <QSignalSpy>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstring>

namespace {

// The bytes of a buffer, for comparisons bit for bit.
template <class Item>
QByteArray Bytes(const std::vector<Item>& items)
{
    // The constructor copies the bytes, so the result is a snapshot that later changes to the
    // vector do not touch. Six items of four bytes give 24 bytes. The size is in bytes and passes
    // through an int.
    return QByteArray(reinterpret_cast<const char*>(items.data()), static_cast<int>(items.size() * sizeof(Item)));
}

// A root function, the window it opens and the name its run publishes under (none for the callout styles).
struct sToolWindow
{
    // Name of a function on the QML root object, called through CallRoot.
    const char* function;
    // CallRoot passes on the first entry alone, so a row can hold one argument at most.
    QVariantList arguments;
    const char* window;
    // An empty string marks a window that publishes nothing; the tests skip their checks of the
    // name for it.
    const char* property;
};

// The order matters: OkAppliesTheRunAndClosesTheWindow picks rows by index, 0 to 6 and 9. A row
// inserted before those shifts them, so that the expected number of undo steps would be paired
// with another window. New rows belong at the end.
const sToolWindow ToolWindows[] = {
    {"runFitToView", {}, "FitToViewWindow", "fitToViewModel"},
    {"runEditNormals", {}, "EditNormalsWindow", "editNormalsModel"},
    {"runUVMapping", {}, "UVMappingWindow", "uvMappingModel"},
    {"runPivotParameters", {}, "PivotParametersWindow", "pivotParamsModel"},
    {"runPolygonReduction", {}, "PolygonReductionWindow", "polygonReductionModel"},
    {"runLightmap", {}, "LightmapWindow", "lightmapModel"},
    {"runExport", {}, "ExportWindow", "exportPresenter"},
    {"runMetadataEditor", {-1}, "MetadataWindow", "metadataPresenter"},
    {"runResourceManager", {}, "ResourceManagerWindow", "resManagerPresenter"},
    {"runAppSettings", {}, "AppSettingsWindow", "appSettingsPresenter"},
    {"runScriptEditor", {}, "EditScriptWindow", "editScriptPresenter"},
    {"runStartupAnimationsEditor", {-1}, "EditStartupAnimations", "startupAnimationsPresenter"},
    {"runCalloutStyleEditor", {}, "EditCalloutStyle", ""},
};

// The main widget with a document holding a mesh node of two triangles, the node and its geometry selected.
class MainWidgetToolsTest : public MainWidgetSceneTest
{
protected:
    // No case reads the lighting, the floor or the view's pictures.
    MainWidgetToolsTest() { m_bLightDocuments = true; }

    void SetUp() override
    {
        // A skip or a fatal failure in the base returns from the base's SetUp alone, so it has to
        // be asked for here before the widget is used.
        MainWidgetSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pDocument = NewDocument();
        ASSERT_NE(m_pDocument, nullptr);
        m_pMesh = AddNode("Box", SceneElementMeshNode);
        m_pGeometry = AddTwoTriangles(m_pMesh);
        ASSERT_NE(m_pGeometry, nullptr);
        // The runs of the table start from this selection.
        // BeginsWhosePreconditionFailsLeaveTheirNameNull shows that other selections, such as a
        // callout or two nodes, begin no pivot or metadata run.
        Select({m_pMesh, m_pGeometry});
    }

    // Two triangles of one winding in the planes z = 0 and z = 1, the nearer first, with normals no computation
    // gives.
    static IGeometry* AddTwoTriangles(INode* meshNode)
    {
        // A node that is no mesh gives null, which SetUp turns into a fatal failure.
        auto* mesh = qobject_cast<IMeshNode*>(meshNode);
        if (!mesh)
            return nullptr;
        std::vector<sImportVertex> vertices(6);
        for (int i = 0; i < 6; ++i) {
            const float z = i < 3 ? 0.0f : 1.0f;
            // Corner i % 3 picks the position: 0 gives (0, 0), 1 gives (1, 0) and 2 gives (0, 1).
            // So vertex 4 is at (1, 0, 1), the second corner of the triangle at z = 1.
            vertices[i].position = glm::vec3(i % 3 == 1 ? 1.0f : 0.0f, i % 3 == 2 ? 1.0f : 0.0f, z);
            // The normal lies in the plane of the triangle, while a normal computed from its
            // corners would point along z. A tool that recomputes normals therefore changes these
            // bytes.
            vertices[i].normal = glm::vec3(1.0f, 0.0f, 0.0f);
        }
        // The indices run straight through, the triangle at z = 0 first.
        // FixTransparentMeshesOrdersBothGeometriesInOneStep counts on the action changing this
        // order.
        return mesh->AddGeometryFromVertices(nullptr, vertices, {0, 1, 2, 3, 4, 5});
    }

    // Searches all descendants of the root by object name and gives null when there is none, so
    // callers assert before they use the window.
    QQuickWindow* Window(const char* name) const
    {
        return m_pWidget->rootObject()->findChild<QQuickWindow*>(QLatin1String(name));
    }

    // The functions of a QML object take and return QVariant, and invokeMethod finds them by the
    // number and type of the arguments. That is why the call without arguments and the call with
    // one are written apart, and why the unused result still needs a place.
    void CallRoot(const char* function, const QVariantList& arguments = {})
    {
        QVariant ignored;
        const bool called =
            arguments.isEmpty()
                ? QMetaObject::invokeMethod(m_pWidget->rootObject(), function, Q_RETURN_ARG(QVariant, ignored))
                : QMetaObject::invokeMethod(m_pWidget->rootObject(), function, Q_RETURN_ARG(QVariant, ignored),
                                            Q_ARG(QVariant, arguments[0]));
        // A name that is not found is reported here, but the test goes on; callers notice it by
        // the window staying closed.
        EXPECT_TRUE(called) << function;
    }

    // Calls an operation of the widget as QML does.
    void Call(const char* operation, const QVariantList& arguments = {})
    {
        // The operations of the widget are C++ methods that take an int, not a QVariant as in
        // CallRoot, so the argument is converted and passed under its exact type.
        const bool called = arguments.isEmpty()
                                ? QMetaObject::invokeMethod(m_pWidget, operation)
                                : QMetaObject::invokeMethod(m_pWidget, operation, Q_ARG(int, arguments[0].toInt()));
        EXPECT_TRUE(called) << operation;
    }

    // Clicks the window's button as the user would.
    static void Click(QQuickWindow* window, const char* button)
    {
        // Invokes the signal by its name, without a mouse event, so the position of the button
        // plays no part. The assertion returns from this helper and not from the test that called
        // it.
        QObject* found = window->findChild<QObject*>(QLatin1String(button));
        ASSERT_NE(found, nullptr) << button;
        QMetaObject::invokeMethod(found, "clicked");
    }

    // A name that was not set yet gives an invalid variant.
    QVariant Published(const QString& name) const { return m_pWidget->rootContext()->contextProperty(name); }
    bool IsPublished(const QString& name) const
    {
        // A name counts as unpublished in two cases: it was not set at all, or it was set back to
        // a null object as its run ended.
        const QVariant value = Published(name);
        return value.isValid() && !IsNullObject(value);
    }

    // These point into the document made by SetUp. They must not be followed once it is closed, as
    // after CloseAllDocuments, or once the window is reset.
    DocumentTab* m_pDocument = nullptr;
    INode* m_pMesh = nullptr;
    IGeometry* m_pGeometry = nullptr;
};

} // namespace

// Takes each row through four states: closed, opened, opened again and closed.
TEST_F(MainWidgetToolsTest, EachWindowBeginsAsItOpensRaisesWhenOpenAndEndsAsItCloses)
{
    for (const sToolWindow& row : ToolWindows) {
        SCOPED_TRACE(row.window);
        QQuickWindow* window = Window(row.window);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isVisible());
        // The empty name of the callout styles makes the condition true without looking at a
        // property.
        EXPECT_TRUE(QString(row.property).isEmpty() || IsNullObject(Published(row.property)));

        CallRoot(row.function, row.arguments);
        EXPECT_TRUE(window->isVisible());
        // The transient parent ties the tool window to the main window, and being non-modal lets
        // the scene be edited while the tool is open.
        EXPECT_EQ(window->transientParent(), m_pWidget->quickWindow());
        EXPECT_NE(window->title(), QString());
        EXPECT_EQ(window->modality(), Qt::NonModal);
        const QVariant published = Published(row.property);
        EXPECT_TRUE(QString(row.property).isEmpty() || IsPublished(row.property));

        // A second open begins nothing: the name keeps its value.
        QPointer<QObject> first = published.value<QObject*>();
        // A watched expression notices a change even if the name ends up with an equal value. It
        // reports changes after its first evaluation, which tells it what it depends on, so
        // evaluate comes before the spy. For the row without a name the expression is empty and
        // the count stays 0.
        QQmlExpression watch(m_pWidget->rootContext(), nullptr, row.property);
        watch.setNotifyOnValueChanged(true);
        watch.evaluate();
        QSignalSpy changes(&watch, &QQmlExpression::valueChanged);
        CallRoot(row.function, row.arguments);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(changes.count(), 0);

        // Closes the window directly, without OK or cancel; the run has to end on this way too.
        window->close();
        EXPECT_FALSE(window->isVisible());
        if (QString(row.property).isEmpty())
            continue;
        EXPECT_TRUE(IsNullObject(Published(row.property)));
        // The QPointer became null by itself, which proves that the run was deleted within close()
        // and not left for a later turn of the event loop.
        EXPECT_TRUE(first.isNull());
    }
}

// Checks for eight of the windows what their OK button leaves on the undo stack.
TEST_F(MainWidgetToolsTest, OkAppliesTheRunAndClosesTheWindow)
{
    // A bake never computed applies nothing; the windows without an accept operation only close.
    const std::pair<sToolWindow, int> rows[] = {
        {ToolWindows[0], 1}, {ToolWindows[1], 1}, {ToolWindows[2], 1}, {ToolWindows[3], 1},
        {ToolWindows[4], 1}, {ToolWindows[5], 0}, {ToolWindows[6], 0}, {ToolWindows[9], 0},
    };
    for (const auto& [row, steps] : rows) {
        SCOPED_TRACE(row.window);
        QQuickWindow* window = Window(row.window);
        ASSERT_NE(window, nullptr);
        // Read anew for each row, since the rows before have added to the stack. Starting at n,
        // the five tools with one step each bring it to n + 5, and the last three leave it there.
        const int count = Scene()->GetUndoStack()->count();
        CallRoot(row.function, row.arguments);
        ASSERT_TRUE(window->isVisible());

        // The click is handled at once: the next lines look at the window, the name and the stack
        // without waiting.
        Click(window, "okButton");

        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(IsNullObject(Published(row.property)));
        EXPECT_EQ(Scene()->GetUndoStack()->count(), count + steps);
    }
}

// Calls the begin operations directly, without their windows, in states where they must refuse: no
// document, an unsuitable selection and an index out of range.
TEST_F(MainWidgetToolsTest, BeginsWhosePreconditionFailsLeaveTheirNameNull)
{
    const std::pair<const char*, const char*> begins[] = {
        {"beginFitToView", "fitToViewModel"},
        {"beginEditNormals", "editNormalsModel"},
        {"beginUVMapping", "uvMappingModel"},
        {"beginPivotParameters", "pivotParamsModel"},
        {"beginPolygonReduction", "polygonReductionModel"},
        {"beginLightmap", "lightmapModel"},
        {"beginExport", "exportPresenter"},
        {"beginNodeMetadata", "metadataPresenter"},
        {"beginResourceManager", "resManagerPresenter"},
        {"beginEditScript", "editScriptPresenter"},
        {"beginAppSettings", "appSettingsPresenter"},
    };
    // Answers the question about unsaved changes with No. It has to exist before the call, which
    // waits for the answer.
    ModalAnswer no([](QWidget* box) { Press(box, QMessageBox::No); });
    ASSERT_TRUE(m_pWidget->CloseAllDocuments());
    for (const auto& [begin, property] : begins) {
        Call(begin);
        // The application settings need no document, so theirs is the one name expected to be
        // published here; for the other ten the expected value is false.
        EXPECT_EQ(IsPublished(property), QString(property) == "appSettingsPresenter") << begin;
    }
    // The two operations that take an index are called apart from the table, and must refuse as
    // well without a document.
    Call("beginSnapshotMetadata", {0});
    Call("beginEditStartupAnimations", {-1});
    EXPECT_TRUE(IsNullObject(Published("metadataPresenter")));
    EXPECT_TRUE(IsNullObject(Published("startupAnimationsPresenter")));

    NewDocument();
    // A callout alone is no target for the pivot parameters.
    Select({AddCallout("Callout")});
    Call("beginPivotParameters");
    EXPECT_TRUE(IsNullObject(Published("pivotParamsModel")));

    // Two selected nodes begin no metadata run, whereas the node with its geometry that SetUp
    // selects does, as ASecondBeginEndsTheFirstRunAndPublishesTheNewer shows.
    Select({AddNode("A", SceneElementNode), AddNode("B", SceneElementNode)});
    Call("beginNodeMetadata");
    EXPECT_TRUE(IsNullObject(Published("metadataPresenter")));

    Scene()->GetSnapshotManager()->AddSnapshot();
    // With one snapshot, index 0 is the valid one, 1 is past the end and -1 names none. Startup
    // animations accept -1 while snapshot metadata refuses it. The value -1 comes last so that its
    // animations run is still published for the checks after the loop.
    for (int index : {1, -1}) {
        Call("beginSnapshotMetadata", {index});
        EXPECT_TRUE(IsNullObject(Published("metadataPresenter"))) << index;
        Call("beginEditStartupAnimations", {index});
        EXPECT_EQ(IsPublished("startupAnimationsPresenter"), index == -1) << index;
    }
    auto* animations = qobject_cast<StartupAnimationsProxy*>(Published("startupAnimationsPresenter").value<QObject*>());
    ASSERT_NE(animations, nullptr);
    EXPECT_EQ(animations->GetScene(), Scene());
    EXPECT_EQ(animations->GetSnapshot(), -1);
    // The counterpart to the refusals above: the index of the existing snapshot begins a run.
    Call("beginSnapshotMetadata", {0});
    EXPECT_TRUE(IsPublished("metadataPresenter"));
}

// The window stays open while the scene changes: a snapshot removed meanwhile gets nothing on OK.
TEST_F(MainWidgetToolsTest, AMetadataRunWhoseSnapshotWasRemovedStoresNothing)
{
    ISnapshotManager* snapshots = Scene()->GetSnapshotManager();
    ISnapshot* snapshot = snapshots->AddSnapshot();
    ASSERT_NE(snapshot, nullptr);
    Call("beginSnapshotMetadata", {0});
    // Fetched before the snapshot goes, since accept() is called on this same run afterwards.
    auto* proxy = m_pWidget->GetToolRuns().Get<MetadataProxy>(ToolWindowMetadata);
    ASSERT_NE(proxy, nullptr);
    proxy->insert();
    snapshots->RemoveSnapshot(snapshot);
    // Read after the removal, which may add a step of its own, so that the comparison covers
    // accept() alone.
    const int step = Scene()->GetUndoStack()->index();
    proxy->accept();
    EXPECT_EQ(Scene()->GetUndoStack()->index(), step);
}

// Begins the same tool twice without closing it in between, first for metadata and then for a tool
// with a preview in the scene.
TEST_F(MainWidgetToolsTest, ASecondBeginEndsTheFirstRunAndPublishesTheNewer)
{
    Call("beginNodeMetadata");
    // A QPointer turns null when its object is deleted, so it tells whether the second begin
    // destroyed the older run.
    QPointer<QObject> older = Published("metadataPresenter").value<QObject*>();
    ASSERT_FALSE(older.isNull());
    Call("beginNodeMetadata");
    EXPECT_TRUE(older.isNull());
    EXPECT_EQ(Published("metadataPresenter").value<QObject*>(),
              m_pWidget->GetToolRuns().Get<MetadataProxy>(ToolWindowMetadata));
    // Rules out that the two sides compared above were equal because both were null.
    EXPECT_NE(m_pWidget->GetToolRuns().Get<MetadataProxy>(ToolWindowMetadata), nullptr);

    Call("beginEditNormals");
    const QByteArray opened = Bytes(m_pGeometry->GetVertices());
    m_pWidget->GetToolRuns()
        .Get<EditNormalsModel>(ToolWindowEditNormals)
        ->GetTool()
        ->GetFlipNormalsParameter()
        ->SetValue(true);
    // Makes sure that the preview did reach the geometry; otherwise the comparison after the
    // second begin would hold without anything having been put back.
    ASSERT_NE(Bytes(m_pGeometry->GetVertices()), opened);
    Call("beginEditNormals");
    // The older tool put the scene back before the newer one began on it.
    EXPECT_EQ(Bytes(m_pGeometry->GetVertices()), opened);
    EXPECT_TRUE(IsPublished("editNormalsModel"));
}

// Cancel goes first, so that OK starts from the same untouched scene and both can be compared with
// the one set of bytes taken before the loop.
TEST_F(MainWidgetToolsTest, NormalsCancelLeavesEverythingAndOkAddsOneStepThatUndoesBitForBit)
{
    QUndoStack* stack = Scene()->GetUndoStack();
    const int count = stack->count();
    const int index = stack->index();
    const QByteArray before = Bytes(m_pGeometry->GetVertices());
    QQuickWindow* window = Window("EditNormalsWindow");
    ASSERT_NE(window, nullptr);
    for (const char* button : {"cancelButton", "okButton"}) {
        SCOPED_TRACE(button);
        CallRoot("runEditNormals");
        // Setting the parameter changes the vertices of the scene at once, before any button is
        // pressed.
        m_pWidget->GetToolRuns()
            .Get<EditNormalsModel>(ToolWindowEditNormals)
            ->GetTool()
            ->GetFlipNormalsParameter()
            ->SetValue(true);
        const QByteArray edited = Bytes(m_pGeometry->GetVertices());
        ASSERT_NE(edited, before);

        Click(window, button);

        if (std::strcmp(button, "cancelButton") == 0) {
            // Both numbers are needed: a step that was pushed and then undone would leave the
            // index as it was but raise the count.
            EXPECT_EQ(stack->count(), count);
            EXPECT_EQ(stack->index(), index);
            EXPECT_EQ(Bytes(m_pGeometry->GetVertices()), before);
            continue;
        }
        EXPECT_EQ(stack->count(), count + 1);
        // OK must keep exactly what the preview showed.
        EXPECT_EQ(Bytes(m_pGeometry->GetVertices()), edited);
        // Undo moves the index back and keeps the step for redo, so the index is compared here and
        // not the count.
        stack->undo();
        EXPECT_EQ(stack->index(), index);
        EXPECT_EQ(Bytes(m_pGeometry->GetVertices()), before);
    }
}

// The tools write their preview into the scene outside undo: a save meanwhile writes the preview, so the document
// differs from its file whichever way the window closes.
TEST_F(MainWidgetToolsTest, ASaveDuringAPreviewLeavesTheDocumentModified)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("normals.mivoScene");
    QUndoStack* stack = Scene()->GetUndoStack();
    QQuickWindow* window = Window("EditNormalsWindow");
    ASSERT_NE(window, nullptr);
    // Both ways of closing must leave the mark: cancel takes the preview out of the scene that was
    // saved with it, and OK adds a step after the save.
    for (const char* button : {"cancelButton", "okButton"}) {
        SCOPED_TRACE(button);
        CallRoot("runEditNormals");
        m_pWidget->GetToolRuns()
            .Get<EditNormalsModel>(ToolWindowEditNormals)
            ->GetTool()
            ->GetFlipNormalsParameter()
            ->SetValue(true);

        ASSERT_TRUE(m_pWidget->saveFile(target, false));
        // The save goes on after saveFile returns. The clean state and the modified mark mean
        // something once no save is pending.
        ASSERT_TRUE(WaitUntil([&] { return m_pDocument->GetPendingSave() == nullptr; }));
        EXPECT_FALSE(stack->isClean());
        EXPECT_TRUE(m_pWindow->isWindowModified());

        Click(window, button);
        EXPECT_FALSE(stack->isClean());
        EXPECT_TRUE(m_pWindow->isWindowModified());
    }
    // Without a preview, a save leaves nothing to ask about.
    ASSERT_TRUE(m_pWidget->saveFile(target, false));
    ASSERT_TRUE(WaitUntil([&] { return m_pDocument->GetPendingSave() == nullptr; }));
    // The same save with no tool open does make the stack clean, so the mark seen in the loop
    // comes from the preview.
    EXPECT_TRUE(stack->isClean());
    EXPECT_FALSE(m_pWindow->isWindowModified());
}

// Two geometries of two different nodes are selected, and the action must treat them as one edit.
TEST_F(MainWidgetToolsTest, FixTransparentMeshesOrdersBothGeometriesInOneStep)
{
    IGeometry* second = AddTwoTriangles(AddNode("Other", SceneElementMeshNode));
    ASSERT_NE(second, nullptr);
    Select({m_pGeometry, second});
    const std::vector<IGeometry*> geometries{m_pGeometry, second};
    std::vector<QByteArray> before;
    // The index bytes show the order of the triangles, which is what the action changes.
    for (IGeometry* geometry : geometries)
        before.push_back(Bytes(geometry->GetIndices()));
    QUndoStack* stack = Scene()->GetUndoStack();
    const int count = stack->count();

    ASSERT_NE(Action("Fix Transparent Meshes"), nullptr);
    Action("Fix Transparent Meshes")->trigger();

    // One step for both geometries, not one each. It is an assertion because the undo and redo
    // below rely on that single step covering everything.
    ASSERT_EQ(stack->count(), count + 1);
    std::vector<QByteArray> ordered;
    for (size_t i = 0; i < geometries.size(); ++i) {
        ordered.push_back(Bytes(geometries[i]->GetIndices()));
        EXPECT_NE(ordered[i], before[i]) << i;
    }
    // A single undo must bring back both geometries, and a single redo must give the very order
    // that the action gave.
    stack->undo();
    for (size_t i = 0; i < geometries.size(); ++i)
        EXPECT_EQ(Bytes(geometries[i]->GetIndices()), before[i]) << i;
    stack->redo();
    for (size_t i = 0; i < geometries.size(); ++i)
        EXPECT_EQ(Bytes(geometries[i]->GetIndices()), ordered[i]) << i;
}

// Opens the settings twice, first without a change and then with another port, and looks at the
// server before and after the window closes.
TEST_F(MainWidgetToolsTest, TheSettingsWindowRestartsTheMcpServerOnlyForAChangedPort)
{
    McpServer* server = m_pWidget->GetMcpServer();
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(server->GetListeningPort(), m_iMcpPort);
    QQuickWindow* window = Window("AppSettingsWindow");
    ASSERT_NE(window, nullptr);

    CallRoot("runAppSettings");
    window->close();
    EXPECT_EQ(server->GetPort(), m_iMcpPort);
    EXPECT_EQ(server->GetListeningPort(), m_iMcpPort);

    CallRoot("runAppSettings");
    const quint16 otherPort = FreeLoopbackPort();
    // With an equal port the rest could not tell a restart from none.
    ASSERT_NE(otherPort, m_iMcpPort);
    m_pContext->GetSettings()->SetValue("mcpPort", otherPort);
    // Writing the setting does not move the server yet; closing the window does, as the checks
    // below show.
    EXPECT_EQ(server->GetPort(), m_iMcpPort);
    window->close();

    EXPECT_EQ(server->GetPort(), otherPort);
    EXPECT_EQ(server->GetListeningPort(), otherPort);
    EXPECT_TRUE(IsNullObject(Published("appSettingsPresenter")));
}

TEST_F(MainWidgetToolsTest, CalloutStylesFollowTheSelectionAsTheirWindowOpens)
{
    ICalloutStyleManager* styles = Scene()->GetCalloutStyleManager();
    // The cases need two different styles to switch between.
    while (styles->GetStyleCount() < 2)
        styles->AddStyle();
    ICalloutStyle* first = styles->GetStyle(0);
    ICalloutStyle* second = styles->GetStyle(1);
    CalloutStyleInfo* presenter = m_pDocument->GetCalloutStylePresenter();
    ASSERT_NE(presenter, nullptr);
    struct sCase
    {
        const char* name;
        // One callout is made for each entry, with the entry as its style value.
        std::vector<int> selectedStyleValues;
        // The style the presenter shows before the window opens.
        ICalloutStyle* before;
        ICalloutStyle* expected;
    };
    // A style value counts from one: {2, 2} selects the style at index 1, so the presenter goes
    // from first to second. With nothing selected it falls back to first. With the mixed values
    // {1, 2} it keeps what it had, which is second.
    const sCase cases[] = {
        {"all of style value 2", {2, 2}, first, second},
        {"none selected", {}, second, first},
        {"two styles", {1, 2}, second, second},
    };
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::set<ISceneElement*> callouts;
        for (int value : test.selectedStyleValues)
            callouts.insert(AddCallout("Callout", value));
        Select(callouts);
        // Comes after the selection, so that whatever selecting did to the current style is
        // overwritten and the change seen below is due to the window opening.
        presenter->SetCurrentStyle(test.before);

        CallRoot("runCalloutStyleEditor");

        EXPECT_EQ(presenter->GetCurrentStyle(), test.expected);
        Window("EditCalloutStyle")->close();
    }
}

TEST_F(MainWidgetToolsTest, TheCalloutStyleWindowTellsItsEndWhetherSaveClosedIt)
{
    QQuickWindow* window = Window("EditCalloutStyle");
    ASSERT_NE(window, nullptr);
    CallRoot("setCalloutStyle", {1});
    EXPECT_EQ(window->property("currentStyle").toInt(), 1);
    // OK comes before cancel, so the second pass also shows that a true from an earlier opening is
    // not kept. The property can be read after the click because the closed window is hidden and
    // not destroyed.
    for (const char* button : {"okButton", "cancelButton"}) {
        CallRoot("runCalloutStyleEditor");
        Click(window, button);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->property("accepted").toBool(), std::strcmp(button, "okButton") == 0) << button;
    }
}

TEST_F(MainWidgetToolsTest, ClosingADocumentEndsItsRunsBeforeItGoesAndLeavesTheOthers)
{
    // Every run of a document, all on this one.
    std::vector<sToolWindow> ownRuns;
    // Leaves out three of the thirteen rows: the callout styles publish no name, the lightmap is
    // opened on the other document below, and the settings belong to no document. Ten runs remain.
    for (const sToolWindow& row : ToolWindows) {
        if (!QString(row.property).isEmpty() && QString(row.window) != "LightmapWindow" &&
            QString(row.window) != "AppSettingsWindow")
            ownRuns.push_back(row);
    }
    for (const sToolWindow& row : ownRuns) {
        CallRoot(row.function, row.arguments);
        ASSERT_TRUE(IsPublished(row.property)) << row.property;
    }
    // Leaves an unaccepted preview in the scene, so that ending this run has real work to do on a
    // scene that must still exist.
    m_pWidget->GetToolRuns()
        .Get<EditNormalsModel>(ToolWindowEditNormals)
        ->GetTool()
        ->GetFlipNormalsParameter()
        ->SetValue(true);
    DocumentTab* other = NewDocument();
    ASSERT_NE(other, nullptr);
    // The new document is current now, so the lightmap run belongs to it and must outlive the
    // closing of the first one.
    CallRoot("runLightmap");
    CallRoot("runAppSettings");
    m_pWidget->activateTab(m_pDocument->GetUuid());
    ASSERT_EQ(m_pWidget->GetCurrentTab(), m_pDocument);

    QStringList publishedAsItWent;
    // The signal comes while the document is being destroyed. A name still published at that
    // moment would belong to a run that outlived its document, and is collected for the check
    // below.
    QObject::connect(m_pDocument->GetDocument(), &QObject::destroyed, m_pWidget, [&] {
        for (const sToolWindow& row : ownRuns) {
            if (!IsNullObject(Published(row.property)))
                publishedAsItWent.append(row.property);
        }
    });
    ModalAnswer no([](QWidget* box) { Press(box, QMessageBox::No); });
    ASSERT_TRUE(m_pWidget->close());

    EXPECT_EQ(publishedAsItWent, QStringList());
    // Further names of the export, beside its presenter, that must be null as well once the run
    // has ended.
    for (const char* property : {"exportParams", "exportTemplates", "exportTextures"})
        EXPECT_TRUE(IsNullObject(Published(property))) << property;
    EXPECT_TRUE(IsPublished("lightmapModel"));
    EXPECT_TRUE(IsPublished("appSettingsPresenter"));
    EXPECT_EQ(m_pWidget->GetToolRuns().GetDocument(ToolWindowLightmap), other->GetUuid());
}

TEST_F(MainWidgetToolsTest, TheWidgetEndsTheRunsOfItsDocumentsBeforeThey)
{
    CallRoot("runEditNormals");
    m_pWidget->GetToolRuns()
        .Get<EditNormalsModel>(ToolWindowEditNormals)
        ->GetTool()
        ->GetFlipNormalsParameter()
        ->SetValue(true);
    CallRoot("runMetadataEditor", {-1});
    // Starts as true so that the test also fails if the document is not destroyed at all.
    bool publishedAsItWent = true;
    // Connected without a context object, unlike in the test above: here the widget itself is
    // going, and a connection bound to it would end with it.
    QObject::connect(m_pDocument->GetDocument(), &QObject::destroyed, [&] {
        publishedAsItWent =
            !IsNullObject(Published("editNormalsModel")) || !IsNullObject(Published("metadataPresenter"));
    });

    // A quit that bypassed the window's close event: the widget goes with its documents open.
    m_pWindow.reset();
    // Cleared after the reset and not before, because the lambda still reads the names through
    // this pointer while the widget is being destroyed. Afterwards it would dangle.
    m_pWidget = nullptr;

    EXPECT_FALSE(publishedAsItWent);
}
