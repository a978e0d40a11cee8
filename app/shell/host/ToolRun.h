#pragma once

#include <QString>

#include <memory>

// One tool window's run on the main widget: the presenter while the window is open and the uuid of the document
// it began on (empty for a run of no document). GUI thread.
template <class Presenter>
class ToolRun
{
public:
    Presenter* Get() const { return m_pPresenter.get(); }
    const QString& GetDocument() const { return m_sDocument; }

    // The run must be empty: End comes first.
    void Start(std::unique_ptr<Presenter> presenter, const QString& document)
    {
        m_pPresenter = std::move(presenter);
        m_sDocument = document;
    }

    // Empties the run before the presenter goes, so that nothing its destruction sets off finds it still held.
    void End()
    {
        std::unique_ptr<Presenter> ending = std::move(m_pPresenter);
        m_sDocument.clear();
        ending.reset();
    }

private:
    std::unique_ptr<Presenter> m_pPresenter;
    QString m_sDocument;
};

class AppSettingsProxy;
class EditNormalsModel;
class EditScriptProxy;
class ExportProxy;
class FitToViewModel;
class LightmapModel;
class MetadataProxy;
class PivotParamsModel;
class PolygonReductionModel;
class ResourceManagerProxy;
class StartupAnimationsProxy;
class UVMappingModel;

// The main widget's tool windows, at most one run of each kind.
struct sToolRuns
{
    ToolRun<FitToViewModel> fitToView;
    ToolRun<EditNormalsModel> editNormals;
    ToolRun<UVMappingModel> uvMapping;
    ToolRun<PivotParamsModel> pivotParameters;
    ToolRun<PolygonReductionModel> polygonReduction;
    ToolRun<LightmapModel> lightmap;
    ToolRun<ExportProxy> exportPage;
    ToolRun<MetadataProxy> metadata;
    ToolRun<StartupAnimationsProxy> startupAnimations;
    ToolRun<AppSettingsProxy> appSettings;
    ToolRun<ResourceManagerProxy> resourceManager;
    ToolRun<EditScriptProxy> editScript;
};
