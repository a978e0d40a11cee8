/*
 * Builds the main window's central widget, loads its QML and passes calls between the QML, the
 * menu bar and the open documents. The constructor prepares what the QML names before loading it,
 * then starts the menus, the update check, the MCP server and the drop handling; the destructor
 * takes these down in an order that keeps borrowed pointers valid. Calls from QML mostly go on to
 * the documents, the tool runs or the drop handler, many through Guarded, and CallRoot carries
 * calls the other way. When the current document changes, OnCurrentChanging must run while the old
 * scene is still current and OnCurrentChanged once the new one is, so that the signal connections
 * stay paired.
 */
#include "MainWidget.h"

#include "AppSettingsProxy.h"
#include "CatchExceptions.h"
#include "ContextMenu.h"
#include "ContextPublication.h"
#include "DocumentTab.h"
#include "Documents.h"
#include "EditNormalsModel.h"
#include "EditScriptProxy.h"
#include "Exceptions.h"
#include "ExportProxy.h"
#include "FitToViewModel.h"
#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "ICoreRenderer.h"
#include "INode.h"
#include "ISettings.h"
#include "LibraryCollection.h"
#include "LightmapModel.h"
#include "Loggers.h"
#include "MaterialInfo.h"
#include "McpServer.h"
#include "MetadataProxy.h"
#include "PivotParamsModel.h"
#include "PolygonReductionModel.h"
#include "PreviewScenes.h"
#include "ResourceManagerProxy.h"
#include "ShellMcpAccess.h"
#include "StartupAnimationsProxy.h"
#include "UVMappingModel.h"
#include "UpdateCheckerBridge.h"
#include "ViewportDrop.h"
#include "ViewportItems.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUndoStack>

namespace {

// The library folders and the files each lists; the names of its two models start with the prefix.
struct sLibrary
{
    // "materials" gives the context properties "materialsDataModel" and "materialsTreeModel", so a
    // changed prefix must be changed in the QML too.
    const char* prefix;
    // A resource path, turned into a file system path by GetFullResourcePath before the collection
    // gets it.
    const char* folder;
    QStringList filters;
};

// The order is also the index GetLibraryCollection takes: 0 is materials, 3 is shapes.
const sLibrary Libraries[] = {
    {"materials", "mivo:///Library/Materials", {"*.mivoMaterial"}},
    {"environments", "mivo:///Library/Environments", {"*.exr", "*.hdr"}},
    {"textures", "mivo:///Library/Textures", {"*.jpg", "*.png"}},
    {"shapes", "mivo:///Library/Shapes", {"*.mivoScene"}},
};

// Published as null objects at construction; their owners set them later.
const char* const LaterProperties[] = {
    "sceneTreePresenter",  "sceneTreeModel",
    "sceneModel",          "materialsList",
    "materialPresenter",   "materialModel",
    "cameraModel",         "nodeModel",
    "animationsList",      "animationPresenter",
    "currentAnimation",    "snapshotsList",
    "snapshotPresenter",   "calloutStylePresenter",
    "calloutStylesList",   "fitToViewModel",
    "editNormalsModel",    "uvMappingModel",
    "pivotParamsModel",    "polygonReductionModel",
    "lightmapModel",       "exportPresenter",
    "exportParams",        "exportTemplates",
    "exportTextures",      "metadataPresenter",
    "resManagerPresenter", "appSettingsPresenter",
    "editScriptPresenter", "startupAnimationsPresenter",
};

} // namespace

// The lambdas handed to the members run later and look up the current tab or scene at each call.
// Until m_pDocuments is made further down, GetCurrentTab and GetCurrentScene answer null, so a
// step that asks for them earlier finds no document.
MainWidget::MainWidget(QWidget* parent, IApplicationContext* context)
    : QQuickWidget(parent), m_pMainWindow(parent), m_pContext(context),
      m_updateChecker(std::make_shared<UpdateCheckerBridge>()), m_updateNotice([this] { CallRoot("onUpdateFound"); }),
      m_toolRuns(*this, parent, *context, [this] { return GetCurrentTab(); }),
      m_edit([this] { return GetCurrentScene(); }, [this] { return m_toolRuns.GetScene(); }), m_menus(*this, *context)
{
    // Set before any document or tool run is made, since those hand over to it what their tasks
    // still use.
    DeferredRelease::SetCurrent(&m_deferredRelease);
    m_pMaterialPreviewDocument.reset(context->CreateCoreInstance());
    // The item types and the import path must be known to the engine before setSource, because the
    // QML resolves its imports and types as it loads.
    RegisterViewportItemTypes();
    // The viewport items this widget's QML makes take their renderers from it.
    new ViewportRenderers(engine());
    // Scrimo's controls, which the tool windows' parameter controls use.
    engine()->addImportPath(QStringLiteral(":/qml-shared"));
    qRegisterMetaType<UpdateCheckerPresenter*>("UpdateCheckerPresenter *");
    // Connected before Start is called below, so that an update found early is not missed.
    connect(&m_updateChecker, &UpdateChecker::updateFound, this, &MainWidget::showUpdateNotice);

    // The context properties are set before setSource as well: a binding that reads an unknown
    // name fails with a reference error when the QML loads.
    QQmlContext* root = rootContext();
    root->setContextProperty(QStringLiteral("mainWindow"), QVariant::fromValue<QObject*>(quickWindow()));
    root->setContextProperty(QStringLiteral("presenter"), QVariant::fromValue<QObject*>(this));
    for (const sLibrary& library : Libraries) {
        // QML and Qt paths use forward slashes, so "C:\Data\Library" becomes "C:/Data/Library".
        const QString folder = context->GetFullResourcePath(QLatin1String(library.folder)).replace('\\', '/');
        m_collections.push_back(std::make_unique<LibraryCollection>(folder, library.filters));
        const QString prefix = QLatin1String(library.prefix);
        root->setContextProperty(prefix + "DataModel",
                                 QVariant::fromValue<QObject*>(m_collections.back()->GetDataModel()));
        root->setContextProperty(prefix + "TreeModel",
                                 QVariant::fromValue<QObject*>(m_collections.back()->GetTreeModel()));
    }
    // With a null object behind each name the bindings can be evaluated before an owner publishes
    // the real one.
    for (const char* name : LaterProperties)
        root->setContextProperty(QLatin1String(name), ContextPublication::NullObject());

    // Comes before the documents, which take the preview document and its renderer as plain
    // pointers, and before the QML, which reads the list of preview scenes.
    initMaterialPreview();
    // The host interface is a private base, so the conversion is possible only inside this class.
    // make_unique could not do it, hence the named reference; dropHost below is there for the same
    // reason.
    IDocumentsHost& host = *this;
    m_pDocuments = std::make_unique<Documents>(*this, parent, *context, m_toolRuns, host,
                                               m_pMaterialPreviewDocument.get(), m_pMaterialPreviewRenderer);
    connect(m_pDocuments.get(), &Documents::beginProgress, this, &MainWidget::onBeginProgress);
    connect(m_pDocuments.get(), &Documents::updateProgress, this, &MainWidget::onUpdateProgress);
    connect(m_pDocuments.get(), &Documents::endProgress, this, &MainWidget::onEndProgress);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Keys the menus do not take reach the view, and Escape the mode rule, once the window is active.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setSource(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    // A QML error does not throw. It leaves the widget without a root object, after which CallRoot
    // does nothing, so this log is where the cause shows.
    for (const QQmlError& error : errors())
        LogError() << error.toString();
    LogFirstFrame();

    // When Build returns false, the clipboard is not watched and SetCurrent is not called.
    if (m_menus.Build(m_pMainWindow)) {
        connect(QApplication::clipboard(), &QClipboard::changed, this, &MainWidget::onClipboardChanged);
        m_pDocuments->SetCurrent(-1);
    }
    m_updateChecker.Start();

    // Made before the server, which keeps working with the pointer it is given here.
    m_pMcpAccess = std::make_unique<ShellMcpAccess>(*this);
    m_pMcpServer = new McpServer(this, m_pMcpAccess.get());
    m_pMcpServer->Listen(McpPort(context->GetSettings()->GetValue(QStringLiteral("mcpPort"), McpServer::DefaultPort)));

    IViewportDropHost& dropHost = *this;
    m_pDrop = std::make_unique<ViewportDrop>(dropHost, *this, *context);
}

// The order matters: first what can still call in from outside, then the documents, then what the
// documents and the QML borrowed. The remaining members go afterwards, in reverse order of
// declaration.
MainWidget::~MainWidget()
{
    if (m_pMcpServer)
        m_pMcpServer->Stop();
    // From here on the drag and drop calls from QML return false, as each tests this pointer
    // first.
    m_pDrop.reset();
    // A quit that bypassed the window's close event leaves documents open: a running save completes first, and
    // their renderers go before the QML that shows them would ask for another frame.
    m_pDocuments->CloseUnasked();
    // The server is also a QObject child of this widget, but children are deleted only after the
    // members are gone. Deleting it here keeps it from outliving m_pMcpAccess, which it points to.
    delete m_pMcpServer;
    m_pMcpServer = nullptr;
    // The viewport items give up the renderer before the document it came from is destroyed two
    // lines down.
    if (ViewportRenderers* renderers = ViewportRenderers::Of(engine()))
        renderers->SetMaterialPreviewRenderer(nullptr);
    m_pMaterialPreviewDocument.reset();
    m_toolRuns.EndAll();
    // Work a closed document's presenter left running ends on its own; what still runs at the bound stays.
    if (!m_deferredRelease.WaitUntilEmpty(m_iExitWaitMs)) {
        // Reached only when the wait, 15 seconds by default, ran out. The names tell which task
        // held up the exit.
        for (const QString& task : m_deferredRelease.GetRunningTasks())
            LogWarning() << QStringLiteral("%1 task still running at exit").arg(task);
    }
    // Removes the last collection first, the reverse of their creation; a vector's own destructor
    // promises no order.
    while (!m_collections.empty())
        m_collections.pop_back();
}

// The lambda has to disconnect itself, but its connection exists only once connect has returned.
// The shared pointer lets the handle be filled in afterwards and keeps it alive as long as the
// lambda.
void MainWidget::LogFirstFrame()
{
    // Queued, so the line follows the frame's work on this thread: the first frame compiles the view's shaders,
    // which a software rasteriser takes seconds over. The log then tells a slow start from a hung one, and the
    // window checks wait for the line (with the process, as a second start shares the log) before they photograph
    // the window or start a second program.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        quickWindow(), &QQuickWindow::afterRendering, this,
        [connection] {
            // Several frames can be queued before the first call runs, and disconnecting does not
            // take back calls already posted. Those find the emptied handle and leave, which keeps
            // the line to one per run.
            if (!*connection)
                return;
            disconnect(*connection);
            *connection = {};
            LogInformation() << QLatin1String(FirstFrameLogLine) << QString::number(QCoreApplication::applicationPid());
        },
        Qt::QueuedConnection);
}

// Going through text accepts a setting stored as a number or as a string: 8080 and "8080" both
// give 8080. "abc", an empty value, 0 and 70000 all give the default port.
quint16 MainWidget::McpPort(const QVariant& setting)
{
    bool isNumber = false;
    const int port = setting.toString().toInt(&isNumber);
    return isNumber && port >= 1 && port <= 65535 ? static_cast<quint16>(port) : McpServer::DefaultPort;
}

// Returns null for an index outside the table. The collection stays owned by this widget.
LibraryCollection* MainWidget::GetLibraryCollection(int index) const
{
    return index >= 0 && index < static_cast<int>(m_collections.size()) ? m_collections[index].get() : nullptr;
}

// The error is logged before the box opens, so the log has it even while the box waits for an
// answer. Callers that return a value set it to false beforehand, and so report failure when the
// step throws.
bool MainWidget::Guarded(const std::function<void()>& step)
{
    return CatchExceptions(step, [this](const QString& text) {
        LogError() << text;
        ShowWarning(text);
    });
}

void MainWidget::ShowWarning(const QString& text)
{
    // The text names files and quotes their contents.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), text, QMessageBox::Ok, this);
    // By default a message box guesses the format and would render a text that looks like HTML as
    // markup.
    box.setTextFormat(Qt::PlainText);
    // exec runs a nested event loop, so other events are handled while the box is open and state
    // may have changed when it returns.
    box.exec();
}

// Calls a function of the QML root by name and drops its result. Without a root object it does
// nothing. At most four arguments are passed and further ones are ignored, so a root function with
// more parameters needs a larger array here.
void MainWidget::CallRoot(const char* function, const QVariantList& arguments)
{
    QObject* root = rootObject();
    if (!root)
        return;
    QVariant result;
    QGenericArgument args[4];
    // Each entry only points at the QVariant in the list, which stays alive until the call has
    // returned. Entries left empty count as absent arguments.
    for (int i = 0; i < arguments.size() && i < 4; ++i)
        args[i] = Q_ARG(QVariant, arguments[i]);
    QMetaObject::invokeMethod(root, function, Q_RETURN_ARG(QVariant, result), args[0], args[1], args[2], args[3]);
}

// Without a preview document there is no renderer and the list of preview scenes stays empty.
void MainWidget::initMaterialPreview()
{
    if (!m_pMaterialPreviewDocument)
        return;
    m_pMaterialPreviewRenderer = m_pMaterialPreviewDocument->GetRenderer(static_cast<float>(devicePixelRatioF()), true);
    if (ViewportRenderers* renderers = ViewportRenderers::Of(engine()))
        renderers->SetMaterialPreviewRenderer(m_pMaterialPreviewRenderer);
    // The previewScenes property is declared CONSTANT and has no change signal, so the list must
    // be complete before the QML first reads it.
    m_previewScenes = ListPreviewScenes(m_pContext->GetResourcesFolder().absolutePath());
    const QString stored = m_pContext->GetSettings()->GetValue(QStringLiteral("materialPreview"), QString()).toString();
    // Going through the setter also writes the chosen name back to the settings, so a stored name
    // that was not chosen is replaced.
    setMaterialPreviewScene(ChoosePreviewScene(m_previewScenes, stored));
}

void MainWidget::setMaterialPreviewScene(const QString& name)
{
    m_sMaterialPreviewScene = name;
    m_pContext->GetSettings()->SetValue(QStringLiteral("materialPreview"), name);
    if (m_pMaterialPreviewDocument) {
        // An unreadable preview scene only leaves the preview empty.
        try {
            sLoadingOptions options;
            // The load is waited for because the current tab's preview material is updated right
            // below and needs the new scene in place.
            options.wait = true;
            m_pMaterialPreviewDocument->LoadScene(QStringLiteral("mivo:///Preview/%1.mivoScene").arg(name), options);
        } catch (const Exception& exception) {
            LogWarning() << exception.GetErrorText();
        }
    }
    // The first call comes from the constructor, before there are documents; GetCurrentTab is null
    // then and this is skipped.
    if (GetCurrentTab() && GetCurrentTab()->GetMaterialPresenter())
        GetCurrentTab()->GetMaterialPresenter()->UpdatePreviewMaterial();
    emit materialPreviewSceneChanged();
}

// Returns -1 when there is no current tab or it has no renderer.
int MainWidget::getGizmo() const
{
    if (!GetCurrentTab() || !GetCurrentTab()->GetRenderer())
        return -1;
    return GetCurrentTab()->GetRenderer()->GetGizmoMode();
}

// The one way to change the mode, used by QML, the menus, an import and a change of document. It
// keeps the renderer, the menu's check mark and the property in step. Without a renderer it
// changes nothing and signals nothing.
void MainWidget::setGizmo(int mode)
{
    if (!GetCurrentTab() || !GetCurrentTab()->GetRenderer())
        return;
    GetCurrentTab()->GetRenderer()->SetGizmoMode(mode);
    m_menus.CheckMode(mode);
    emit gizmoChanged();
}

void MainWidget::onLeftTabActivated(int index)
{
    m_menus.CheckLeftPanel(index);
}

void MainWidget::onRightTabActivated(int index)
{
    m_menus.CheckRightPanel(index);
}

void MainWidget::onScriptEditor()
{
    if (GetCurrentScene())
        CallRoot("runScriptEditor");
}

// m_pDrop is made last in the constructor and released early in the destructor, while the QML
// exists on both sides of that span. A call outside it is answered with false.
bool MainWidget::onDragEntered(float x, float y, QString url, bool tabBarArea)
{
    return m_pDrop && m_pDrop->onDragEntered(x, y, url, tabBarArea);
}

bool MainWidget::onDragPositionChanged(float x, float y, QString url, bool tabBarArea)
{
    return m_pDrop && m_pDrop->onDragPositionChanged(x, y, url, tabBarArea);
}

bool MainWidget::onDropped(float x, float y, QString url, bool tabBarArea)
{
    return m_pDrop && m_pDrop->onDropped(x, y, url, tabBarArea);
}

bool MainWidget::isImageURL(QString url)
{
    return m_pDrop && m_pDrop->isImageURL(url);
}

void MainWidget::showUpdateNotice()
{
    m_updateNotice.Show();
}

void MainWidget::beginUpdateChecker() {}
void MainWidget::endUpdateChecker() {}

void MainWidget::showPopupMenu(int x, int y, QJSValue items)
{
    // Capturing by reference is fine here, since the step runs before Guarded returns.
    Guarded([&] { ShowContextMenu(QPoint(x, y), items); });
}

// The index is given for the windows that work on one snapshot or list, and left empty for the
// others.
void MainWidget::BeginTool(eToolWindow kind, std::optional<int> index)
{
    Guarded([&] { m_toolRuns.Begin(kind, index); });
}

void MainWidget::AcceptTool(eToolWindow kind)
{
    Guarded([&] { m_toolRuns.Accept(kind); });
}

void MainWidget::EndTool(eToolWindow kind)
{
    Guarded([&] { m_toolRuns.End(kind); });
}

// clang-format off
void MainWidget::beginFitToView() { BeginTool(ToolWindowFitToView); }
void MainWidget::acceptFitToView() { AcceptTool(ToolWindowFitToView); }
void MainWidget::endFitToView() { EndTool(ToolWindowFitToView); }
void MainWidget::beginEditNormals() { BeginTool(ToolWindowEditNormals); }
void MainWidget::acceptEditNormals() { AcceptTool(ToolWindowEditNormals); }
void MainWidget::endEditNormals() { EndTool(ToolWindowEditNormals); }
void MainWidget::beginUVMapping() { BeginTool(ToolWindowUVMapping); }
void MainWidget::acceptUVMapping() { AcceptTool(ToolWindowUVMapping); }
void MainWidget::endUVMapping() { EndTool(ToolWindowUVMapping); }
void MainWidget::beginPivotParameters() { BeginTool(ToolWindowPivotParameters); }
void MainWidget::acceptPivotParameters() { AcceptTool(ToolWindowPivotParameters); }
void MainWidget::endPivotParameters() { EndTool(ToolWindowPivotParameters); }
void MainWidget::beginPolygonReduction() { BeginTool(ToolWindowPolygonReduction); }
void MainWidget::acceptPolygonReduction() { AcceptTool(ToolWindowPolygonReduction); }
void MainWidget::endPolygonReduction() { EndTool(ToolWindowPolygonReduction); }
void MainWidget::beginLightmap() { BeginTool(ToolWindowLightmap); }
void MainWidget::acceptLightmap() { AcceptTool(ToolWindowLightmap); }
void MainWidget::endLightmap() { EndTool(ToolWindowLightmap); }
// The export window has no accept operation, and neither do the windows below it: they only begin
// and end.
void MainWidget::beginExport() { BeginTool(ToolWindowExport); }
void MainWidget::endExport() { EndTool(ToolWindowExport); }
void MainWidget::beginNodeMetadata() { BeginTool(ToolWindowMetadata); }
// Shares the window kind with beginNodeMetadata; the presence of an index tells the two apart.
// Both are closed by endMetadata.
void MainWidget::beginSnapshotMetadata(int index) { BeginTool(ToolWindowMetadata, index); }
void MainWidget::endMetadata() { EndTool(ToolWindowMetadata); }
void MainWidget::beginEditStartupAnimations(int index) { BeginTool(ToolWindowStartupAnimations, index); }
void MainWidget::endEditStartupAnimations() { EndTool(ToolWindowStartupAnimations); }
void MainWidget::beginResourceManager() { BeginTool(ToolWindowResourceManager); }
void MainWidget::endResourceManager() { EndTool(ToolWindowResourceManager); }
void MainWidget::beginAppSettings() { BeginTool(ToolWindowAppSettings); }
void MainWidget::beginEditScript() { BeginTool(ToolWindowEditScript); }
void MainWidget::endEditScript() { EndTool(ToolWindowEditScript); }
// clang-format on

void MainWidget::computeLightmap()
{
    Guarded([this] { m_toolRuns.Call<LightmapModel>(ToolWindowLightmap, &LightmapModel::Compute); });
}

void MainWidget::stopLightmap()
{
    Guarded([this] { m_toolRuns.Call<LightmapModel>(ToolWindowLightmap, &LightmapModel::Stop); });
}

void MainWidget::endAppSettings()
{
    Guarded([this] {
        // A close without an open run must not restart the server.
        if (!m_toolRuns.IsOpen(ToolWindowAppSettings))
            return;
        // The value is checked in the same way as at start-up, so both compare like with like.
        // With the server on 3333, a setting of 8080 restarts it there, while an unusable one such
        // as "abc" gives the default 3333 and leaves it running.
        const quint16 port =
            McpPort(m_pContext->GetSettings()->GetValue(QStringLiteral("mcpPort"), McpServer::DefaultPort));
        // The port takes effect now, without a restart; a failure to listen is the server's to report.
        if (m_pMcpServer && port != m_pMcpServer->GetPort()) {
            m_pMcpServer->Stop();
            m_pMcpServer->Listen(port);
        }
        m_toolRuns.End(ToolWindowAppSettings);
    });
}

// Asks for the tool scene, not the current one as onScriptEditor does, so the editor does not open
// while a document's first load is still running.
void MainWidget::onCalloutStyleEditor()
{
    if (m_toolRuns.GetScene())
        CallRoot("runCalloutStyleEditor");
}

void MainWidget::beginEditCalloutStyles()
{
    Guarded([this] {
        if (m_toolRuns.GetScene())
            updateCurrentCalloutStyle();
    });
}

// The callout-style window and the texture dialogs keep no run.
void MainWidget::endEditCalloutStyles(bool) {}
void MainWidget::beginTextureDialog() {}
void MainWidget::endTextureDialog() {}

bool MainWidget::openFile(const QString& path, bool asynchronous)
{
    // Stays false when Open throws, so the caller sees a failure after the user has seen the box.
    bool result = false;
    Guarded([&] { result = m_pDocuments->Open(path, asynchronous); });
    return result;
}

bool MainWidget::importFile(const QString& fileName)
{
    return m_pDocuments->Import(fileName);
}

bool MainWidget::saveFile(const QString& path, bool saveAs)
{
    bool result = false;
    Guarded([&] { result = m_pDocuments->Save(path, saveAs); });
    return result;
}

// Hides QWidget::close. Called on a MainWidget it closes the current document, not the widget,
// whereas a call through a QWidget pointer still closes the widget.
bool MainWidget::close()
{
    bool closed = false;
    Guarded([&] { closed = m_pDocuments->CloseCurrent(true); });
    return closed;
}

// Gives QML a form without a result; whether the document was closed is dropped.
void MainWidget::closeCurrentTab()
{
    close();
}

bool MainWidget::CloseAllDocuments()
{
    return m_pDocuments->CloseAll();
}

void MainWidget::activateTab(QString uuid)
{
    m_pDocuments->Activate(uuid);
}

void MainWidget::onBeginProgress(const QString& operation)
{
    CallRoot("beginProgress", {operation});
}

void MainWidget::onUpdateProgress(float progress)
{
    CallRoot("updateProgress", {static_cast<double>(progress)});
}

void MainWidget::onEndProgress()
{
    CallRoot("endProgress");
}

QAction* MainWidget::AddNavigateAction(const QString& title, const QString& uuid)
{
    return m_menus.AddNavigateAction(title, uuid);
}

void MainWidget::OnTabsChanged()
{
    m_menus.OnTabsChanged(m_pDocuments->GetTabCount());
}

// The selection is evaluated again here because the presenters may be made after the tab has
// become current.
void MainWidget::OnPresentersMade()
{
    onSelectionChanged();
}

void MainWidget::OnUndoChanged()
{
    onUndoChanged();
}

void MainWidget::OnImported()
{
    setGizmo(1);
}

// Relies on GetCurrentScene still giving the old scene. If the connections stayed, a document in
// the background would go on driving the flags and the undo state, and returning to it would
// connect each handler a second time, so that it ran twice per signal.
void MainWidget::OnCurrentChanging()
{
    if (IScene* scene = GetCurrentScene()) {
        disconnect(scene, &IScene::nodeChanged, this, &MainWidget::onNodeChanged);
        disconnect(scene, &IScene::selectionChanged, this, &MainWidget::onSelectionChanged);
        if (QUndoStack* stack = scene->GetUndoStack())
            disconnect(stack, &QUndoStack::indexChanged, this, &MainWidget::onUndoChanged);
    }
}

void MainWidget::OnCurrentChanged()
{
    // The menus learn of the new document first; setGizmo below then sets the mode's check mark on
    // top of that.
    m_menus.OnCurrentChanged(GetCurrentRenderer(), GetCurrentScene() != nullptr);

    // The renderer call is skipped for a tab without one, as setGizmo does.
    setGizmo(GetCurrentTab() && GetCurrentTab()->GetRenderer() ? GetCurrentTab()->GetRenderer()->GetGizmoMode() : 0);

    // Each connection made here has its disconnect in OnCurrentChanging. A signal added to one
    // must be added to the other.
    if (GetCurrentScene()) {
        connect(GetCurrentScene(), &IScene::nodeChanged, this, &MainWidget::onNodeChanged);
        connect(GetCurrentScene(), &IScene::selectionChanged, this, &MainWidget::onSelectionChanged);
        if (QUndoStack* stack = GetCurrentScene()->GetUndoStack())
            connect(stack, &QUndoStack::indexChanged, this, &MainWidget::onUndoChanged);
    }
    // Changing the current document emits none of these signals itself, so the handlers are run by
    // hand. They run without a scene too, so that the state shown does not remain that of the
    // previous document.
    onSelectionChanged();
    onClipboardChanged();
    onUndoChanged();
}
