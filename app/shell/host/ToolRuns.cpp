// The tool windows' runs: what each kind makes, accepts and publishes, and the runs that end with their document.
#include "ToolRuns.h"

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
#include "ISnapshot.h"
#include "ISnapshotManager.h"
#include "LightmapModel.h"
#include "MainWindow.h"
#include "MetadataProxy.h"
#include "PivotParamsModel.h"
#include "PolygonReductionModel.h"
#include "ResourceManagerProxy.h"
#include "SelectedNodes.h"
#include "StartupAnimationsProxy.h"
#include "UVMappingModel.h"

// DocumentTab's QPointer<QAction> needs the whole class.
#include <QAction>
#include <QPointer>
#include <QQmlContext>
#include <QQuickWidget>

namespace {

// What a begin finds: the scene is null while no document can take a tool.
struct sToolStart
{
    IScene* scene = nullptr;
    DocumentTab* tab = nullptr;
    std::optional<int> index;
    QQuickWidget* view = nullptr;
    QQmlContext* context = nullptr;
    QWidget* mainWindow = nullptr;
    ISettings* settings = nullptr;
};

// Makes the presenter once the run of its kind has ended; empty when the window's precondition does not hold.
using ToolMaker = std::function<ToolPresenter()>;

template <class Presenter>
ToolPresenter Hold(std::unique_ptr<Presenter> presenter)
{
    return ToolPresenter(std::move(presenter));
}

template <class Presenter>
void AcceptOf(const ToolPresenter& run)
{
    if (Presenter* presenter = run.Get<Presenter>())
        presenter->Accept();
}

ToolMaker FitToView(const sToolStart& start)
{
    if (!start.scene)
        return {};
    return [start] {
        return Hold(std::make_unique<FitToViewModel>(start.scene->GetCamera()->CreateFitToView(), start.context));
    };
}

ToolMaker EditNormals(const sToolStart& start)
{
    if (!start.scene)
        return {};
    return [start] {
        return Hold(std::make_unique<EditNormalsModel>(
            start.scene->CreateEditNormals(start.scene->GetSelectedGeometries()), start.context));
    };
}

ToolMaker UVMapping(const sToolStart& start)
{
    if (!start.scene)
        return {};
    return [start] {
        return Hold(std::make_unique<UVMappingModel>(start.scene->CreateUVMapping(start.scene->GetSelectedGeometries()),
                                                     start.context));
    };
}

ToolMaker PivotParameters(const sToolStart& start)
{
    const std::vector<INode*> nodes = start.scene ? CommonSelectedNodes(*start.scene) : std::vector<INode*>();
    if (nodes.empty())
        return {};
    return [start, nodes] {
        return Hold(std::make_unique<PivotParamsModel>(start.scene->CreatePivotParameters(nodes), start.context));
    };
}

ToolMaker PolygonReduction(const sToolStart& start)
{
    if (!start.scene)
        return {};
    return [start] {
        return Hold(std::make_unique<PolygonReductionModel>(
            start.scene->CreatePolygonReduction(start.scene->GetSelectedGeometries()), start.context));
    };
}

ToolMaker Lightmap(const sToolStart& start)
{
    if (!start.scene)
        return {};
    return [start] { return Hold(std::make_unique<LightmapModel>(start.scene->CreateLightmap(), start.context)); };
}

ToolMaker Export(const sToolStart& start)
{
    if (!start.scene)
        return {};
    return [start] {
        return Hold(std::make_unique<ExportProxy>(start.tab->GetDocument(), start.scene, start.context,
                                                  start.tab->GetTitle().trimmed()));
    };
}

// Without an index the selected node's, exactly one node selected; else the snapshot's at the index.
ToolMaker Metadata(const sToolStart& start)
{
    IMetadata* metadata = nullptr;
    MetadataProxy::ElementCheck stillThere;
    if (!start.index) {
        const std::vector<INode*> nodes = start.scene ? start.scene->GetSelectedNodes() : std::vector<INode*>();
        if (nodes.size() != 1)
            return {};
        metadata = nodes.front();
        stillThere = [node = QPointer<QObject>(nodes.front())] { return !node.isNull(); };
    } else {
        const int index = *start.index;
        ISnapshotManager* snapshots = start.scene ? start.scene->GetSnapshotManager() : nullptr;
        if (!snapshots || index < 0 || static_cast<size_t>(index) >= snapshots->GetSnapshotCount())
            return {};
        metadata = snapshots->GetSnapshot(static_cast<size_t>(index));
        // A snapshot is no QObject: it is still there while its list holds it (compared, never read).
        stillThere = [manager = QPointer<ISnapshotManager>(snapshots), metadata] {
            for (size_t i = 0; manager && i < manager->GetSnapshotCount(); ++i) {
                if (static_cast<IMetadata*>(manager->GetSnapshot(i)) == metadata)
                    return true;
            }
            return false;
        };
    }
    if (!metadata)
        return {};
    return [start, metadata, stillThere] {
        return Hold(std::make_unique<MetadataProxy>(metadata, start.context, stillThere));
    };
}

// -1 is the scene's own list; nothing from the snapshot count on.
ToolMaker StartupAnimations(const sToolStart& start)
{
    ISnapshotManager* snapshots = start.scene ? start.scene->GetSnapshotManager() : nullptr;
    const int index = start.index.value_or(-1);
    // Signed: -1, the scene's own list, always passes.
    if (!snapshots || index < -1 || index >= static_cast<int>(snapshots->GetSnapshotCount()))
        return {};
    return [start, index] { return Hold(std::make_unique<StartupAnimationsProxy>(start.scene, index, start.context)); };
}

// Needs no document.
ToolMaker AppSettings(const sToolStart& start)
{
    return [start] { return Hold(std::make_unique<AppSettingsProxy>(start.settings, start.context)); };
}

ToolMaker ResourceManager(const sToolStart& start)
{
    if (!start.scene)
        return {};
    return [start] {
        auto* window = qobject_cast<MainWindow*>(start.mainWindow);
        return Hold(std::make_unique<ResourceManagerProxy>(
            start.view, window ? window->GetFolderHistory() : std::weak_ptr<FolderHistory>(), start.scene));
    };
}

ToolMaker EditScript(const sToolStart& start)
{
    if (!start.scene)
        return {};
    return [start] { return Hold(std::make_unique<EditScriptProxy>(start.scene->GetNameParameter(), start.context)); };
}

struct sToolWindow
{
    eToolWindow kind;
    ToolMaker (*prepare)(const sToolStart& start);
    // Null for a window without OK.
    void (*accept)(const ToolPresenter& run);
    // The tool writes its preview into the scene outside undo until OK or Cancel.
    bool preview;
    // The run belongs to the document current at its begin.
    bool ofDocument;
    // The presenter does not publish itself: the run publishes it under this name, and null before it goes.
    const char* publishedAs;
};

// One row per tool window, in the order of eToolWindow.
const sToolWindow ToolWindows[] = {
    {ToolWindowFitToView, &FitToView, &AcceptOf<FitToViewModel>, true, true, nullptr},
    {ToolWindowEditNormals, &EditNormals, &AcceptOf<EditNormalsModel>, true, true, nullptr},
    {ToolWindowUVMapping, &UVMapping, &AcceptOf<UVMappingModel>, true, true, nullptr},
    {ToolWindowPivotParameters, &PivotParameters, &AcceptOf<PivotParamsModel>, true, true, nullptr},
    {ToolWindowPolygonReduction, &PolygonReduction, &AcceptOf<PolygonReductionModel>, true, true, nullptr},
    {ToolWindowLightmap, &Lightmap, &AcceptOf<LightmapModel>, true, true, nullptr},
    {ToolWindowExport, &Export, nullptr, false, true, nullptr},
    {ToolWindowMetadata, &Metadata, nullptr, false, true, nullptr},
    {ToolWindowStartupAnimations, &StartupAnimations, nullptr, false, true, nullptr},
    {ToolWindowAppSettings, &AppSettings, nullptr, false, false, nullptr},
    {ToolWindowResourceManager, &ResourceManager, nullptr, false, true, "resManagerPresenter"},
    {ToolWindowEditScript, &EditScript, nullptr, false, true, nullptr},
};
static_assert(std::size(ToolWindows) == ToolWindowCount, "one row per tool window");

const sToolWindow& Row(eToolWindow kind)
{
    Q_ASSERT(ToolWindows[kind].kind == kind);
    return ToolWindows[kind];
}

} // namespace

ToolRuns::ToolRuns(QQuickWidget& view, QWidget* mainWindow, IApplicationContext& context,
                   std::function<DocumentTab*()> currentTab)
    : m_view(view), m_pMainWindow(mainWindow), m_context(context), m_currentTab(std::move(currentTab))
{
}

ToolRuns::~ToolRuns()
{
    EndAll();
}

IScene* ToolRuns::GetScene() const
{
    // A document still loading belongs to its worker.
    DocumentTab* tab = m_currentTab();
    return tab && tab->HasPresenters() ? tab->GetScene() : nullptr;
}

void ToolRuns::Begin(eToolWindow kind, std::optional<int> index)
{
    const sToolWindow& row = Row(kind);
    sToolStart start;
    start.scene = GetScene();
    start.tab = m_currentTab();
    start.index = index;
    start.view = &m_view;
    start.context = m_view.rootContext();
    start.mainWindow = m_pMainWindow;
    start.settings = m_context.GetSettings();
    const ToolMaker make = row.prepare(start);
    if (!make)
        return;
    // The run of its kind ends first; a make that throws leaves the run empty.
    End(kind);
    const QString document = row.ofDocument && start.tab ? start.tab->GetUuid() : QString();
    m_runs[kind].Start(make(), document);
    if (row.publishedAs) {
        m_view.rootContext()->setContextProperty(
            QLatin1String(row.publishedAs), QVariant::fromValue<QObject*>(m_runs[kind].GetPresenter().GetObject()));
    }
}

void ToolRuns::Accept(eToolWindow kind)
{
    if (const auto accept = Row(kind).accept)
        accept(m_runs[kind].GetPresenter());
}

void ToolRuns::End(eToolWindow kind)
{
    const char* publishedAs = Row(kind).publishedAs;
    // The name goes to null before the presenter.
    if (publishedAs && IsOpen(kind))
        m_view.rootContext()->setContextProperty(QLatin1String(publishedAs), ContextPublication::NullObject());
    m_runs[kind].End();
}

void ToolRuns::EndRunsOf(const QString& document)
{
    if (document.isEmpty())
        return;
    for (int kind = ToolWindowCount - 1; kind >= 0; --kind) {
        if (m_runs[kind].GetDocument() == document)
            End(static_cast<eToolWindow>(kind));
    }
}

bool ToolRuns::HasPreview(const QString& document) const
{
    if (document.isEmpty())
        return false;
    for (const sToolWindow& row : ToolWindows) {
        if (row.preview && m_runs[row.kind].GetDocument() == document)
            return true;
    }
    return false;
}

void ToolRuns::EndAll()
{
    for (int kind = ToolWindowCount - 1; kind >= 0; --kind)
        End(static_cast<eToolWindow>(kind));
}
