// The tool windows' runs: begin, accept and end of each kind, the one-shot triangle ordering and the runs that end
// with their document.
#include "MainWidget.h"

#include "AppSettingsProxy.h"
#include "ContextPublication.h"
#include "DocumentTab.h"
#include "EditNormalsModel.h"
#include "EditScriptProxy.h"
#include "ExportProxy.h"
#include "FitToViewModel.h"
#include "IApplicationContext.h"
#include "ICamera.h"
#include "IMetadata.h"
#include "INode.h"
#include "IOrderTriangles.h"
#include "ISettings.h"
#include "ISnapshot.h"
#include "ISnapshotManager.h"
#include "LightmapModel.h"
#include "MainWindow.h"
#include "McpServer.h"
#include "MetadataProxy.h"
#include "PivotParamsModel.h"
#include "PolygonReductionModel.h"
#include "ResourceManagerProxy.h"
#include "StartupAnimationsProxy.h"
#include "UVMappingModel.h"

#include <QAction>
#include <QQmlContext>

#include <utility>

namespace {

constexpr int DefaultMcpPort = 3333;

// A begin once its precondition held: the run of its kind ends, then the new presenter takes its place. A make
// that throws leaves the run empty.
template <class Presenter, class Make>
void Begin(ToolRun<Presenter>& run, const QString& document, Make&& make)
{
    run.End();
    run.Start(make(), document);
}

// An operation of the open run's presenter; nothing without one.
template <class Presenter, class Operation>
void Call(const ToolRun<Presenter>& run, Operation operation)
{
    if (Presenter* presenter = run.Get())
        (presenter->*operation)();
}

} // namespace

IScene* MainWidget::ToolScene() const
{
    // A document still loading belongs to its worker.
    return m_pCurrentTab && m_pCurrentTab->HasPresenters() ? m_pCurrentScene : nullptr;
}

QString MainWidget::CurrentDocument() const
{
    return m_pCurrentTab ? m_pCurrentTab->GetUuid() : QString();
}

void MainWidget::beginFitToView()
{
    Guarded([this] {
        if (IScene* scene = ToolScene()) {
            Begin(m_toolRuns.fitToView, CurrentDocument(), [&] {
                return std::make_unique<FitToViewModel>(scene->GetCamera()->CreateFitToView(), rootContext());
            });
        }
    });
}

void MainWidget::acceptFitToView()
{
    Guarded([this] { Call(m_toolRuns.fitToView, &FitToViewModel::Accept); });
}

void MainWidget::endFitToView()
{
    Guarded([this] { m_toolRuns.fitToView.End(); });
}

void MainWidget::beginEditNormals()
{
    Guarded([this] {
        if (IScene* scene = ToolScene()) {
            Begin(m_toolRuns.editNormals, CurrentDocument(), [&] {
                return std::make_unique<EditNormalsModel>(scene->CreateEditNormals(scene->GetSelectedGeometries()),
                                                          rootContext());
            });
        }
    });
}

void MainWidget::acceptEditNormals()
{
    Guarded([this] { Call(m_toolRuns.editNormals, &EditNormalsModel::Accept); });
}

void MainWidget::endEditNormals()
{
    Guarded([this] { m_toolRuns.editNormals.End(); });
}

void MainWidget::beginUVMapping()
{
    Guarded([this] {
        if (IScene* scene = ToolScene()) {
            Begin(m_toolRuns.uvMapping, CurrentDocument(), [&] {
                return std::make_unique<UVMappingModel>(scene->CreateUVMapping(scene->GetSelectedGeometries()),
                                                        rootContext());
            });
        }
    });
}

void MainWidget::acceptUVMapping()
{
    Guarded([this] { Call(m_toolRuns.uvMapping, &UVMappingModel::Accept); });
}

void MainWidget::endUVMapping()
{
    Guarded([this] { m_toolRuns.uvMapping.End(); });
}

void MainWidget::beginPivotParameters()
{
    Guarded([this] {
        const std::vector<INode*> nodes = ToolScene() ? CommonSelectedNodes() : std::vector<INode*>();
        if (nodes.empty())
            return;
        Begin(m_toolRuns.pivotParameters, CurrentDocument(), [&] {
            return std::make_unique<PivotParamsModel>(m_pCurrentScene->CreatePivotParameters(nodes), rootContext());
        });
    });
}

void MainWidget::acceptPivotParameters()
{
    Guarded([this] { Call(m_toolRuns.pivotParameters, &PivotParamsModel::Accept); });
}

void MainWidget::endPivotParameters()
{
    Guarded([this] { m_toolRuns.pivotParameters.End(); });
}

void MainWidget::beginPolygonReduction()
{
    Guarded([this] {
        if (IScene* scene = ToolScene()) {
            Begin(m_toolRuns.polygonReduction, CurrentDocument(), [&] {
                return std::make_unique<PolygonReductionModel>(
                    scene->CreatePolygonReduction(scene->GetSelectedGeometries()), rootContext());
            });
        }
    });
}

void MainWidget::acceptPolygonReduction()
{
    Guarded([this] { Call(m_toolRuns.polygonReduction, &PolygonReductionModel::Accept); });
}

void MainWidget::endPolygonReduction()
{
    Guarded([this] { m_toolRuns.polygonReduction.End(); });
}

void MainWidget::beginLightmap()
{
    Guarded([this] {
        if (IScene* scene = ToolScene()) {
            Begin(m_toolRuns.lightmap, CurrentDocument(),
                  [&] { return std::make_unique<LightmapModel>(scene->CreateLightmap(), rootContext()); });
        }
    });
}

void MainWidget::computeLightmap()
{
    Guarded([this] { Call(m_toolRuns.lightmap, &LightmapModel::Compute); });
}

void MainWidget::stopLightmap()
{
    Guarded([this] { Call(m_toolRuns.lightmap, &LightmapModel::Stop); });
}

void MainWidget::acceptLightmap()
{
    Guarded([this] { Call(m_toolRuns.lightmap, &LightmapModel::Accept); });
}

void MainWidget::endLightmap()
{
    Guarded([this] { m_toolRuns.lightmap.End(); });
}

void MainWidget::beginExport()
{
    Guarded([this] {
        if (IScene* scene = ToolScene()) {
            Begin(m_toolRuns.exportPage, CurrentDocument(), [&] {
                return std::make_unique<ExportProxy>(m_pCurrentTab->GetDocument(), scene, rootContext(),
                                                     m_pCurrentTab->GetTitle().trimmed());
            });
        }
    });
}

void MainWidget::endExport()
{
    Guarded([this] { m_toolRuns.exportPage.End(); });
}

void MainWidget::beginNodeMetadata()
{
    Guarded([this] {
        IScene* scene = ToolScene();
        const std::vector<INode*> nodes = scene ? scene->GetSelectedNodes() : std::vector<INode*>();
        auto* metadata = nodes.size() == 1 ? qobject_cast<IMetadata*>(nodes.front()) : nullptr;
        if (!metadata)
            return;
        Begin(m_toolRuns.metadata, CurrentDocument(),
              [&] { return std::make_unique<MetadataProxy>(metadata, rootContext()); });
    });
}

void MainWidget::beginSnapshotMetadata(int index)
{
    Guarded([this, index] {
        IScene* scene = ToolScene();
        ISnapshotManager* snapshots = scene ? scene->GetSnapshotManager() : nullptr;
        if (!snapshots || index < 0 || static_cast<size_t>(index) >= snapshots->GetSnapshotCount())
            return;
        IMetadata* metadata = snapshots->GetSnapshot(static_cast<size_t>(index));
        if (!metadata)
            return;
        Begin(m_toolRuns.metadata, CurrentDocument(),
              [&] { return std::make_unique<MetadataProxy>(metadata, rootContext()); });
    });
}

void MainWidget::endMetadata()
{
    Guarded([this] { m_toolRuns.metadata.End(); });
}

void MainWidget::beginEditStartupAnimations(int index)
{
    Guarded([this, index] {
        IScene* scene = ToolScene();
        ISnapshotManager* snapshots = scene ? scene->GetSnapshotManager() : nullptr;
        // Signed: -1, the scene's own list, always passes.
        if (!snapshots || index < -1 || index >= static_cast<int>(snapshots->GetSnapshotCount()))
            return;
        Begin(m_toolRuns.startupAnimations, CurrentDocument(),
              [&] { return std::make_unique<StartupAnimationsProxy>(scene, index, rootContext()); });
    });
}

void MainWidget::endEditStartupAnimations()
{
    Guarded([this] { m_toolRuns.startupAnimations.End(); });
}

void MainWidget::beginResourceManager()
{
    Guarded([this] {
        IScene* scene = ToolScene();
        if (!scene)
            return;
        // The name goes to null before the older presenter.
        endResourceManager();
        auto* window = qobject_cast<MainWindow*>(m_pMainWindow);
        Begin(m_toolRuns.resourceManager, CurrentDocument(), [&] {
            return std::make_unique<ResourceManagerProxy>(
                this, window ? window->GetFolderHistory() : std::weak_ptr<FolderHistory>(), scene);
        });
        rootContext()->setContextProperty(QStringLiteral("resManagerPresenter"),
                                          QVariant::fromValue<QObject*>(m_toolRuns.resourceManager.Get()));
    });
}

void MainWidget::endResourceManager()
{
    Guarded([this] {
        if (!m_toolRuns.resourceManager.Get())
            return;
        rootContext()->setContextProperty(QStringLiteral("resManagerPresenter"), ContextPublication::NullObject());
        m_toolRuns.resourceManager.End();
    });
}

void MainWidget::beginAppSettings()
{
    Guarded([this] {
        Begin(m_toolRuns.appSettings, QString(),
              [&] { return std::make_unique<AppSettingsProxy>(m_pContext->GetSettings(), rootContext()); });
    });
}

void MainWidget::endAppSettings()
{
    Guarded([this] {
        if (!m_toolRuns.appSettings.Get())
            return;
        const quint16 port = McpPort(m_pContext->GetSettings()->GetValue(QStringLiteral("mcpPort"), DefaultMcpPort));
        // The port takes effect now, without a restart; a failure to listen is the server's to report.
        if (m_pMcpServer && port != m_pMcpServer->GetPort()) {
            m_pMcpServer->Stop();
            m_pMcpServer->Listen(port);
        }
        m_toolRuns.appSettings.End();
    });
}

void MainWidget::beginEditScript()
{
    Guarded([this] {
        if (IScene* scene = ToolScene()) {
            Begin(m_toolRuns.editScript, CurrentDocument(),
                  [&] { return std::make_unique<EditScriptProxy>(scene->GetNameParameter(), rootContext()); });
        }
    });
}

void MainWidget::endEditScript()
{
    Guarded([this] { m_toolRuns.editScript.End(); });
}

void MainWidget::onCalloutStyleEditor()
{
    if (ToolScene())
        CallRoot("runCalloutStyleEditor");
}

void MainWidget::beginEditCalloutStyles()
{
    Guarded([this] {
        if (ToolScene())
            updateCurrentCalloutStyle();
    });
}

// The callout-style window and the texture dialogs keep no run.
void MainWidget::endEditCalloutStyles(bool) {}
void MainWidget::beginTextureDialog() {}
void MainWidget::endTextureDialog() {}

void MainWidget::fixTransparency()
{
    Guarded([this] {
        IScene* scene = ToolScene();
        const std::vector<IGeometry*> geometries = scene ? scene->GetSelectedGeometries() : std::vector<IGeometry*>();
        // Without a geometry the step would change nothing.
        if (geometries.empty())
            return;
        if (std::unique_ptr<IOrderTriangles> tool = scene->CreateOrderTriangles(geometries))
            tool->Accept();
    });
}

void MainWidget::EndToolRunsOf(const QString& document)
{
    if (document.isEmpty())
        return;
    const std::pair<const QString&, void (MainWidget::*)()> runs[] = {
        {m_toolRuns.editScript.GetDocument(), &MainWidget::endEditScript},
        {m_toolRuns.resourceManager.GetDocument(), &MainWidget::endResourceManager},
        {m_toolRuns.startupAnimations.GetDocument(), &MainWidget::endEditStartupAnimations},
        {m_toolRuns.metadata.GetDocument(), &MainWidget::endMetadata},
        {m_toolRuns.exportPage.GetDocument(), &MainWidget::endExport},
        {m_toolRuns.lightmap.GetDocument(), &MainWidget::endLightmap},
        {m_toolRuns.polygonReduction.GetDocument(), &MainWidget::endPolygonReduction},
        {m_toolRuns.pivotParameters.GetDocument(), &MainWidget::endPivotParameters},
        {m_toolRuns.uvMapping.GetDocument(), &MainWidget::endUVMapping},
        {m_toolRuns.editNormals.GetDocument(), &MainWidget::endEditNormals},
        {m_toolRuns.fitToView.GetDocument(), &MainWidget::endFitToView},
    };
    for (const auto& run : runs) {
        if (run.first == document)
            (this->*run.second)();
    }
}

bool MainWidget::HasToolPreview(const QString& document) const
{
    if (document.isEmpty())
        return false;
    const QString* runs[] = {
        &m_toolRuns.fitToView.GetDocument(),        &m_toolRuns.editNormals.GetDocument(),
        &m_toolRuns.uvMapping.GetDocument(),        &m_toolRuns.pivotParameters.GetDocument(),
        &m_toolRuns.polygonReduction.GetDocument(), &m_toolRuns.lightmap.GetDocument(),
    };
    for (const QString* run : runs) {
        if (*run == document)
            return true;
    }
    return false;
}

void MainWidget::DeleteToolRuns()
{
    m_toolRuns.editScript.End();
    endResourceManager();
    m_toolRuns.appSettings.End();
    m_toolRuns.startupAnimations.End();
    m_toolRuns.metadata.End();
    m_toolRuns.exportPage.End();
    m_toolRuns.lightmap.End();
    m_toolRuns.polygonReduction.End();
    m_toolRuns.pivotParameters.End();
    m_toolRuns.uvMapping.End();
    m_toolRuns.editNormals.End();
    m_toolRuns.fitToView.End();
}
