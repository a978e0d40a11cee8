// The materials panel's preview of the current material, on the program's "Preview/Ball.mivoScene" and a
// material of four textured layers: 100 roughness edits of the current material followed by the event-loop turn
// that refreshes the preview once, against the same 100 edits with no presenter plus one refresh; and one refresh
// against the save of the material and its import into the preview document alone, the copy's two halves that
// the refresh cannot avoid.

#include "RatioReporter.h"
#include "TestEnvironment.h"

#include "GuiApplication.h"
#include "MaterialInfo.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IFileNameParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IModelLoader.h"
#include "IModelSaver.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "ITexture.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int EditsPerTurn = 100;

// The edited document with its four-layer material, the preview document, and the presenter over both when asked.
class PreviewBench
{
public:
    PreviewBench(IApplicationContext& context, const QString& folder)
    {
        m_pDocument.reset(context.CreateCoreInstance());
        m_pPreview.reset(context.CreateCoreInstance());
        if (!m_pDocument || !m_pPreview)
            return;
        sLoadingOptions options;
        options.wait = true;
        if (!m_pPreview->LoadScene(QStringLiteral("mivo:///Preview/Ball.mivoScene"), options))
            return;

        const int side = SmokeOr(512, 16);
        QImage picture(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                picture.setPixelColor(x, y, QColor((x * 255) / side, (y * 255) / side, ((x ^ y) * 255) / side));
        }
        const QString path = folder + QStringLiteral("/ramp.png");
        if (!picture.save(path))
            return;

        m_pMaterial = m_pDocument->GetScene()->GetMaterialManager()->CreateMaterial(QStringLiteral("Textured"));
        for (size_t i = 1; i < 4; ++i)
            m_pMaterial->AddLayer(i, QByteArray(), sModelLoadingContext());
        for (size_t i = 0; i < m_pMaterial->GetLayerCount(); ++i) {
            IMaterialLayer* layer = m_pMaterial->GetLayer(i);
            for (ITexture* texture :
                 {layer->GetDiffuseColorParameter()->GetTexture(), layer->GetRoughnessParameter()->GetTexture()}) {
                texture->GetFileNameParameter()->SetValue(path);
                texture->GetEnabledParameter()->SetValue(true);
            }
        }
        m_pRoughness = m_pMaterial->GetLayer(0)->GetRoughnessParameter();
        m_pDocument->GetScene()->GetUndoStack()->clear();
    }

    bool IsReady() const { return m_pRoughness && PreviewMaterial(); }
    IMaterial* Material() const { return m_pMaterial; }
    IScene* Scene() const { return m_pDocument->GetScene(); }
    IScene* PreviewScene() const { return m_pPreview->GetScene(); }
    IMaterial* PreviewMaterial() const
    {
        return m_pPreview ? PreviewScene()->GetMaterialManager()->FindMaterial(QStringLiteral("Material")) : nullptr;
    }

    // A presenter whose current material is the textured one, or none.
    void SetPresenter(bool present)
    {
        m_pPresenter.reset();
        if (!present)
            return;
        m_pPresenter = std::make_unique<MaterialInfo>(Scene(), m_pPreview.get(), nullptr);
        m_pPresenter->SetCurrentMaterial(m_pMaterial);
    }
    MaterialInfo* Presenter() const { return m_pPresenter.get(); }

    // One turn's edits, each one undoable step of the document.
    void Edit()
    {
        for (int i = 0; i < EditsPerTurn; ++i)
            m_pRoughness->SetValue(float(10 + (i & 31)));
    }

private:
    std::unique_ptr<ICoreInstance> m_pDocument;
    std::unique_ptr<ICoreInstance> m_pPreview;
    IMaterial* m_pMaterial = nullptr;
    IScalarParameter* m_pRoughness = nullptr;
    // Goes before the documents.
    std::unique_ptr<MaterialInfo> m_pPresenter;
};

PreviewBench* g_pBench = nullptr;

// The undo history would grow with the iterations; it is cleared between them, untimed.
void ClearHistory(benchmark::State& state)
{
    state.PauseTiming();
    g_pBench->Scene()->GetUndoStack()->clear();
    state.ResumeTiming();
}

void EditsAndTurn(benchmark::State& state)
{
    g_pBench->SetPresenter(true);
    for (auto _ : state) {
        g_pBench->Edit();
        QCoreApplication::processEvents();
        ClearHistory(state);
    }
    const float shown = g_pBench->PreviewMaterial()->GetLayer(0)->GetRoughnessParameter()->GetValue();
    if (shown != g_pBench->Material()->GetLayer(0)->GetRoughnessParameter()->GetValue())
        state.SkipWithError("the preview does not show the last edit");
    g_pBench->SetPresenter(false);
}

void EditsWithoutPresenterAndOneRefresh(benchmark::State& state)
{
    g_pBench->SetPresenter(true);
    // The presenter stays, but hears nothing: its refresh runs once, called by hand.
    QObject::disconnect(g_pBench->Scene()->GetMaterialManager(), nullptr, g_pBench->Presenter(), nullptr);
    for (auto _ : state) {
        g_pBench->Edit();
        g_pBench->Presenter()->UpdatePreviewMaterial();
        ClearHistory(state);
    }
    g_pBench->SetPresenter(false);
}

void OneRefresh(benchmark::State& state)
{
    g_pBench->SetPresenter(true);
    for (auto _ : state)
        g_pBench->Presenter()->UpdatePreviewMaterial();
    if (g_pBench->PreviewScene()->GetUndoStack()->count() != 0)
        state.SkipWithError("the preview document keeps an undo history");
    g_pBench->SetPresenter(false);
}

void SaveAndImport(benchmark::State& state)
{
    IMaterialManager* previewMaterials = g_pBench->PreviewScene()->GetMaterialManager();
    QUndoStack* previewHistory = g_pBench->PreviewScene()->GetUndoStack();
    for (auto _ : state) {
        sModelSavingContext saving;
        const QByteArray xml = g_pBench->Material()->SaveToXml(saving);
        sModelLoadingContext loading;
        loading.replaceScene = false;
        benchmark::DoNotOptimize(previewMaterials->ImportMaterial(xml, loading, previewMaterials->GetMaterialCount()));
        state.PauseTiming();
        previewHistory->undo();
        previewHistory->clear();
        state.ResumeTiming();
    }
}

void Settings(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<1>);
}

BENCHMARK(EditsAndTurn)->Apply(Settings);
BENCHMARK(EditsWithoutPresenterAndOneRefresh)->Apply(Settings);
BENCHMARK(OneRefresh)->Apply(Settings);
BENCHMARK(SaveAndImport)->Apply(Settings);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application prepares a user folder: it goes to a folder of its own, with the benchmark's picture.
    QTemporaryDir home(QDir::tempPath() + "/mivo-bench-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());
    GuiApplication application(argc, argv);
    application.Init(LoggingModeNowhere);
    application.StartPlugins();
    {
        PreviewBench bench(application, home.path());
        if (!bench.IsReady()) {
            std::fprintf(stderr, "The documents of the benchmark could not be made\n");
            return 1;
        }
        g_pBench = &bench;
        const int result = RunBenchmarksWithRatios(argc, argv, "OneRefresh",
                                                   {{"EditsAndTurn", "EditsWithoutPresenterAndOneRefresh", 1.3},
                                                    {"OneRefresh", "SaveAndImport", 2.0}});
        g_pBench = nullptr;
        if (result != 0)
            return result;
    }
    return 0;
}
