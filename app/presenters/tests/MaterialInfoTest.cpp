/*
 * Runs the material presenter against a real document and a recording QML root. A test changes the
 * current material, a layer or the materials themselves, then compares what the document, the
 * presenter's model, the context properties, the root's calls and the undo count say afterwards.
 * Reading the root's calls also empties the record, so a test that measures one step reads it
 * beforehand. Layer rows sent to the root count the material itself as 0 and layer n, from 0, as n
 * + 1. The last test loads a scene through a reader of its own that pauses on the load's worker
 * until it is released.
 */
#include "MaterialInfoFixture.h"

#include "BooleanParamProxy.h"
#include "ColorParamProxy.h"
#include "EnumParamProxy.h"
#include "FileNameParamProxy.h"
#include "ScalarParamProxy.h"
#include "StringParamProxy.h"
#include "TextureParamProxy.h"

#include "IBooleanParameter.h"
#include "IIndexOfRefraction.h"
#include "IMaterialCreator.h"
#include "IScalarParameter.h"

#include "ClassKeys.h"
#include "GuiApplication.h"
#include "IModelLoadersRegistry.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// A missing key gives an invalid variant and so null, and a proxy of another class fails the cast,
// so a non-null result also proves the class.
template <class TProxy>
TProxy* ProxyAt(const QVariantMap& map, const QString& key)
{
    return qobject_cast<TProxy*>(map.value(key).value<QObject*>());
}

// The title a colour or scalar proxy's texture shows; empty without a texture.
QString TextureTitle(ParamProxy* proxy)
{
    auto* textured = qobject_cast<TexturedParamProxy*>(proxy);
    return textured && textured->GetTextureProxy() ? textured->GetTextureProxy()->GetMap().value("title").toString()
                                                   : QString();
}

} // namespace

TEST_F(MaterialInfoTest, ListsTheMaterialsAndShowsNoneCurrentOnTheFirstAttach)
{
    QStandardItemModel* list = m_pPresenter->GetMaterialsList();
    EXPECT_EQ(list->roleNames().value(Qt::UserRole + 4), "name");
    ASSERT_EQ(list->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        auto* proxy =
            qobject_cast<StringParamProxy*>(list->data(list->index(row, 0), Qt::UserRole + 4).value<QObject*>());
        ASSERT_NE(proxy, nullptr) << row;
        EXPECT_EQ(proxy->GetTitle(), "Name");
        EXPECT_EQ(proxy->GetValue().toString(), Names()[row]);
    }

    // The list is filled before there is a context; attaching publishes it together with the
    // presenter and an empty model.
    m_pPresenter->SetContext(Context(), m_pRoot.get());

    EXPECT_EQ(Context()->contextProperty("materialsList").value<QObject*>(), list);
    EXPECT_EQ(Context()->contextProperty("materialPresenter").value<QObject*>(), m_pPresenter.get());
    EXPECT_EQ(Context()->contextProperty("materialModel").toList(), QVariantList());
    EXPECT_EQ(m_pPresenter->property("materialIndex"), QVariant(-1));
    EXPECT_EQ(TakeRootCalls(), QStringList({"setMaterial -1"}));
}

TEST_F(MaterialInfoTest, CurrentMaterialShowsItsMapThenOneMapPerLayer)
{
    Attach();
    m_pPresenter->SetCurrentMaterial(m_pLayered);

    EXPECT_EQ(TakeRootCalls(), QStringList({"setMaterial 2", "setMaterialLayer 1"}));
    EXPECT_EQ(m_pPresenter->property("materialIndex"), QVariant(2));
    EXPECT_EQ(m_pPresenter->property("layerIndex"), QVariant(1));
    const QVariantList model = Context()->contextProperty("materialModel").toList();
    ASSERT_EQ(model.size(), 3);
    EXPECT_EQ(model, m_pPresenter->GetMaterialModel());

    const QVariantMap material = model[0].toMap();
    // QVariantMap sorts its keys, so they are listed alphabetically, not in the order in which
    // they were added.
    EXPECT_EQ(material.keys(), QStringList({"doubleSided", "expanded", "forceExport", "name", "type"}));
    EXPECT_EQ(material.value("type"), QVariant(0));
    EXPECT_EQ(material.value("expanded"), QVariant(true));
    EXPECT_EQ(ProxyAt<StringParamProxy>(material, "name")->GetTitle(), "Material Name");
    EXPECT_EQ(ProxyAt<StringParamProxy>(material, "name")->GetParameter(), m_pLayered->GetNameParameter());
    EXPECT_EQ(ProxyAt<BooleanParamProxy>(material, "doubleSided")->GetTitle(), "Double-sided");
    EXPECT_EQ(ProxyAt<BooleanParamProxy>(material, "forceExport")->GetTitle(), "Export even if unused");

    struct sRow
    {
        const char* key;
        const char* title;
        const char* textureTitle; // of a texture-capable parameter, else ""
    };
    // The title "Color" occurs twice, for diffuse and emissive, so the texture title helps to tell
    // the two apart. A non-empty third column also requires that the proxy carries a texture
    // proxy.
    const sRow rows[] = {
        {"name", "Layer name", ""},
        {"enabled", "Enabled", ""},
        {"mask", "Mask", "Layer Mask"},
        {"bump", "Bump", "Bump Map"},
        {"parallaxMapping", "Parallax mapping", ""},
        {"diffuseLayer", "Diffuse", ""},
        {"diffuseColor", "Color", "Diffuse Map"},
        {"diffuseOpacity", "Opacity", ""},
        {"diffuseTextureLayerMask", "Transparency is mask", ""},
        {"emissiveLayer", "Emissive", ""},
        {"emissiveColor", "Color", "Emissive Map"},
        {"emissiveIntensity", "Intensity", ""},
        {"specularLayer", "Specular", ""},
        {"iorType", "Refraction type", ""},
        {"iorN", "Refractive index N", ""},
        {"iorK", "Extinction coefficient K", ""},
        {"iorFileName", "IOR file", ""},
        {"reflection", "Reflection", "Reflection Map"},
        {"transmission", "Transmission", "Transmission Map"},
        {"reflection90Level", "Reflection 90 level", ""},
        {"reflection90", "Reflection 90", ""},
        {"roughness", "Roughness", "Roughness Map"},
        {"anisotropy", "Anisotropy", "Anisotropy Map"},
        {"anisotropyAngle", "Angle", "Anisotropy Angle Map"},
        {"refractionLevel", "Refraction level", ""},
        {"thinFilmInterference", "Thin-film interference", ""},
        {"thickness", "Thickness", "Thin-film Thickness Map"},
        {"minThickness", "Min thickness", ""},
        {"filmIorType", "Film refraction type", ""},
        {"filmIorN", "Film refractive index N", ""},
        {"filmIorK", "Film extinction coefficient K", ""},
        {"filmIorFileName", "Film IOR file", ""},
    };
    for (size_t layer = 0; layer < 2; ++layer) {
        SCOPED_TRACE(layer);
        const QVariantMap map = model[int(layer) + 1].toMap();
        // The 32 rows of the table plus "type", so a key added to the map without a row here fails
        // the test.
        EXPECT_EQ(map.size(), 33);
        EXPECT_EQ(map.value("type"), QVariant(2));
        for (const sRow& row : rows) {
            SCOPED_TRACE(row.key);
            auto* proxy = ProxyAt<ParamProxy>(map, row.key);
            ASSERT_NE(proxy, nullptr);
            EXPECT_EQ(proxy->GetTitle(), row.title);
            EXPECT_EQ(TextureTitle(proxy), row.textureTitle);
        }
        // Titles are the same for both layers, and the base and film indices hold the same kinds
        // of parameters. Comparing the parameter pointers is what shows that a proxy edits this
        // layer and the right one of its two indices of refraction.
        IMaterialLayer* shown = m_pLayered->GetLayer(layer);
        EXPECT_EQ(ProxyAt<StringParamProxy>(map, "name")->GetValue(), layer == 0 ? "first" : "second");
        EXPECT_EQ(ProxyAt<ScalarParamProxy>(map, "roughness")->GetParameter(), shown->GetRoughnessParameter());
        IIndexOfRefraction* index = shown->GetIndexOfRefraction();
        IIndexOfRefraction* film = shown->GetThinFilmIndexOfRefraction();
        EXPECT_EQ(ProxyAt<EnumParamProxy>(map, "iorType")->GetParameter(), index->GetTypeParameter());
        EXPECT_EQ(ProxyAt<ScalarParamProxy>(map, "iorN")->GetParameter(), index->GetNParameter());
        EXPECT_EQ(ProxyAt<ScalarParamProxy>(map, "iorK")->GetParameter(), index->GetKParameter());
        EXPECT_EQ(ProxyAt<FileNameParamProxy>(map, "iorFileName")->GetParameter(), index->GetFileNameParameter());
        EXPECT_EQ(ProxyAt<EnumParamProxy>(map, "filmIorType")->GetParameter(), film->GetTypeParameter());
        EXPECT_EQ(ProxyAt<ScalarParamProxy>(map, "filmIorN")->GetParameter(), film->GetNParameter());
        EXPECT_EQ(ProxyAt<ScalarParamProxy>(map, "filmIorK")->GetParameter(), film->GetKParameter());
        EXPECT_EQ(ProxyAt<FileNameParamProxy>(map, "filmIorFileName")->GetParameter(), film->GetFileNameParameter());
    }
}

TEST_F(MaterialInfoTest, DefaultMaterialAndIndicesOutOfRangeLeaveTheCurrentMaterial)
{
    auto* mesh = qobject_cast<IMeshNode*>(Scene()->GetRootNode()->GetChild(0, SceneElementNode));
    IMaterial* hidden = mesh->AddGeometry(nullptr)->GetMaterial();
    ASSERT_TRUE(Manager()->IsDefaultMaterial(hidden));
    Attach();

    m_pPresenter->SetCurrentMaterial(hidden);
    EXPECT_EQ(m_pPresenter->GetCurrentMaterial(), nullptr);
    EXPECT_TRUE(m_pPresenter->GetMaterialModel().isEmpty());

    m_pPresenter->setMaterial(1);
    EXPECT_EQ(m_pPresenter->GetCurrentMaterial(), m_pGold);
    TakeRootCalls();
    // Below the first row, just past the fixture's four materials, and far beyond: such an index
    // is ignored, so Gold stays current and the root hears nothing.
    for (int index : {-1, 4, 99}) {
        m_pPresenter->setMaterial(index);
        EXPECT_EQ(m_pPresenter->GetCurrentMaterial(), m_pGold) << index;
    }
    EXPECT_EQ(TakeRootCalls(), QStringList());
}

TEST_F(MaterialInfoTest, OpensTheFirstEnabledLayerOrTheMaterialRow)
{
    Attach();
    m_pLayered->GetLayer(0)->GetEnabledParameter()->SetValueNoUndo(false);
    m_pLayered->GetLayer(1)->GetEnabledParameter()->SetValueNoUndo(false);
    m_pPresenter->SetCurrentMaterial(m_pLayered);
    EXPECT_EQ(TakeRootCalls(), QStringList({"setMaterial 2", "setMaterialLayer 0"}));

    // The row to open is picked when a material becomes current: enabling the second layer sends
    // nothing by itself, and the detour by Gold brings the choice about. Layer 0 is still off, so
    // layer 1 is opened as row 2.
    m_pLayered->GetLayer(1)->GetEnabledParameter()->SetValueNoUndo(true);
    m_pPresenter->SetCurrentMaterial(m_pGold);
    m_pPresenter->SetCurrentMaterial(m_pLayered);
    EXPECT_EQ(TakeRootCalls(),
              QStringList({"setMaterial 1", "setMaterialLayer 1", "setMaterial 2", "setMaterialLayer 2"}));
}

TEST_F(MaterialInfoTest, RemovingTheCurrentMaterialLeavesNoneCurrent)
{
    Attach();
    // Undo takes back the creation because that is the last step on the stack; making the material
    // current adds none.
    const std::vector<std::pair<const char*, std::function<void()>>> removals{
        {"delete", [this] { m_pPresenter->deleteMaterial(); }},
        {"undo of its creation", [this] { Undo()->undo(); }},
    };
    for (const auto& [name, remove] : removals) {
        SCOPED_TRACE(name);
        m_pPresenter->createMaterial();
        m_pPresenter->setMaterial(int(Manager()->GetMaterialCount()) - 1);
        ASSERT_EQ(m_pPresenter->GetCurrentMaterial()->GetName(), "Untitled");
        TakeRootCalls();

        remove();

        EXPECT_EQ(Names(), QStringList({"Floor", "Gold", "Layered", "Spare"}));
        EXPECT_EQ(m_pPresenter->GetCurrentMaterial(), nullptr);
        EXPECT_TRUE(m_pPresenter->GetMaterialModel().isEmpty());
        EXPECT_EQ(Context()->contextProperty("materialModel").toList(), QVariantList());
        EXPECT_EQ(TakeRootCalls(), QStringList({"setMaterial -1"}));
        // Both ways leave commands behind, the undone creation among them, so the next round
        // starts from an empty stack.
        Undo()->clear();
    }
}

TEST_F(MaterialInfoTest, LayerCommandsEditTheCurrentMaterialAndSendTheRowToOpen)
{
    struct sCase
    {
        const char* name;
        std::function<void(MaterialInfo&)> command;
        QStringList layers; // afterwards
        QStringList calls;  // of the root
    };
    const QStringList unchanged{"first", "second"};
    // The number passed to editAdd is a position among the layers, while the other commands take a
    // row of the model. So editAdd(2) puts the layer after "first" and "second" and opens it as
    // row 3, but editDelete(2) removes layer 1, "second". A moved layer stays open in its new row:
    // "second" goes from row 2 to 1. After a deletion row 1 is opened in both cases, which is the
    // layer that is left. A command that cannot be carried out changes nothing and calls nothing.
    const sCase cases[] = {
        {"add at the top", [](MaterialInfo& p) { p.editAdd(0); }, {"Layer", "first", "second"}, {"setMaterialLayer 1"}},
        {"add below the last",
         [](MaterialInfo& p) { p.editAdd(2); },
         {"first", "second", "Layer"},
         {"setMaterialLayer 3"}},
        {"add beyond the rows", [](MaterialInfo& p) { p.editAdd(3); }, unchanged, {}},
        {"add above the rows", [](MaterialInfo& p) { p.editAdd(-1); }, unchanged, {}},
        {"delete the last", [](MaterialInfo& p) { p.editDelete(2); }, {"first"}, {"setMaterialLayer 1"}},
        {"delete the first", [](MaterialInfo& p) { p.editDelete(1); }, {"second"}, {"setMaterialLayer 1"}},
        {"delete the material row", [](MaterialInfo& p) { p.editDelete(0); }, unchanged, {}},
        {"delete beyond the rows", [](MaterialInfo& p) { p.editDelete(3); }, unchanged, {}},
        {"move the second up", [](MaterialInfo& p) { p.editMoveUp(2); }, {"second", "first"}, {"setMaterialLayer 1"}},
        {"move the first up", [](MaterialInfo& p) { p.editMoveUp(1); }, unchanged, {}},
        {"move up beyond the rows", [](MaterialInfo& p) { p.editMoveUp(3); }, unchanged, {}},
        {"move the first down",
         [](MaterialInfo& p) { p.editMoveDown(1); },
         {"second", "first"},
         {"setMaterialLayer 2"}},
        {"move the last down", [](MaterialInfo& p) { p.editMoveDown(2); }, unchanged, {}},
        {"move the material row down", [](MaterialInfo& p) { p.editMoveDown(0); }, unchanged, {}},
    };
    Attach();
    m_pPresenter->SetCurrentMaterial(m_pLayered);
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        TakeRootCalls();

        row.command(*m_pPresenter);

        EXPECT_EQ(LayerNames(m_pLayered), row.layers);
        EXPECT_EQ(TakeRootCalls(), row.calls);
        const bool changed = row.layers != unchanged;
        EXPECT_EQ(Undo()->count(), changed ? 1 : 0);
        // The model follows the material's layers.
        EXPECT_EQ(m_pPresenter->GetMaterialModel().size(), row.layers.size() + 1);
        if (changed)
            Undo()->undo();
        // An undone command stays on the stack for redo and would still count, so the stack is
        // emptied too.
        Undo()->clear();
        ASSERT_EQ(LayerNames(m_pLayered), unchanged);
    }
}

TEST_F(MaterialInfoTest, MaterialCommandsAreOneUndoStepEach)
{
    Attach();
    m_pPresenter->createMaterial();
    EXPECT_EQ(Names(), QStringList({"Floor", "Gold", "Layered", "Spare", "Untitled"}));
    EXPECT_EQ(Undo()->count(), 1);

    m_pPresenter->SetCurrentMaterial(m_pLayered);
    Undo()->clear();
    m_pPresenter->cloneMaterial();
    // The four of the fixture, "Untitled" and the clone, which sits right after its source:
    // Layered is 2, the clone 3.
    ASSERT_EQ(Manager()->GetMaterialCount(), 6u);
    IMaterial* clone = Manager()->GetMaterial(3);
    EXPECT_NE(clone, m_pLayered);
    EXPECT_EQ(LayerNames(clone), QStringList({"first", "second"}));
    EXPECT_EQ(m_pPresenter->GetCurrentMaterial(), m_pLayered);
    EXPECT_EQ(Undo()->count(), 1);

    // Takes out Spare, Untitled and the clone at once; the three removals make a single step, the
    // second after the clone's.
    m_pPresenter->removeUnusedMaterials();
    EXPECT_EQ(Names(), QStringList({"Floor", "Gold", "Layered"}));
    EXPECT_EQ(Undo()->count(), 2);

    m_pPresenter->SetCurrentMaterial(m_pGold);
    Scene()->SetSelection({m_pLayeredGeometry}, SelectionReplace);
    m_pPresenter->applyMaterial();
    EXPECT_EQ(m_pLayeredGeometry->GetMaterial(), m_pGold);
    EXPECT_EQ(Undo()->count(), 3);
}

TEST_F(MaterialInfoTest, SelectGeometrySelectsExactlyTheGeometriesUsingTheCurrentMaterial)
{
    // Starts from a selection of the wrong geometry and a node, to show that both are dropped
    // rather than added to.
    Scene()->SetSelection({m_pLayeredGeometry, Scene()->GetRootNode()->GetChild(0, SceneElementNode)},
                          SelectionReplace);
    m_pPresenter->SetCurrentMaterial(m_pGold);
    m_pPresenter->selectGeometry();
    EXPECT_EQ(Scene()->GetSelection(), std::set<ISceneElement*>({m_pGoldGeometry}));

    m_pPresenter->SetCurrentMaterial(m_pSpare);
    m_pPresenter->selectGeometry();
    EXPECT_TRUE(Scene()->GetSelection().empty());
}

TEST_F(MaterialInfoTest, EditsOfTheCurrentMaterialRefreshThePreviewOnceOnTheNextTurn)
{
    IScene* preview = m_pPreview->GetScene();
    IScalarParameter* roughness = m_pLayered->GetLayer(0)->GetRoughnessParameter();
    // A change of the current material refreshes the preview at once, before the event loop runs;
    // edits are put off to the next turn.
    m_pPresenter->SetCurrentMaterial(m_pLayered);
    EXPECT_EQ(m_renderer.invalidations, 1);
    ASSERT_NE(PreviewMaterial(), nullptr);
    EXPECT_EQ(LayerNames(PreviewMaterial()), QStringList({"first", "second"}));
    m_renderer.invalidations = 0;

    roughness->SetValue(60.0f);
    EXPECT_EQ(m_renderer.invalidations, 0);
    QCoreApplication::processEvents();

    EXPECT_EQ(m_renderer.invalidations, 1);
    ASSERT_NE(PreviewMaterial(), nullptr);
    // The expected value is read back from the edited parameter, so the test does not depend on
    // how a parameter stores 60. The preview material is looked up again in case a refresh has
    // replaced the object.
    EXPECT_FLOAT_EQ(PreviewMaterial()->GetLayer(0)->GetRoughnessParameter()->GetValue(), roughness->GetValue());
    // The edit itself is the one undo step; copying it to the preview records nothing there, and
    // the preview keeps its two materials instead of gaining one per refresh.
    EXPECT_EQ(Undo()->count(), 1);
    EXPECT_EQ(preview->GetUndoStack()->count(), 0);
    EXPECT_EQ(preview->GetMaterialManager()->GetMaterialCount(), 2u);

    m_renderer.invalidations = 0;
    // The hundred edits fall in one turn of the event loop and share a refresh, which takes the
    // last value, 99 % 50 = 49.
    for (int i = 0; i < 100; ++i)
        roughness->SetValue(float(i % 50));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_renderer.invalidations, 1);
    EXPECT_FLOAT_EQ(PreviewMaterial()->GetLayer(0)->GetRoughnessParameter()->GetValue(), roughness->GetValue());

    m_renderer.invalidations = 0;
    m_pGold->GetLayer(0)->GetRoughnessParameter()->SetValue(20.0f);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_renderer.invalidations, 0);
}

TEST_F(MaterialInfoTest, NothingToPreviewWithoutACurrentMaterialOrThePreviewsMaterial)
{
    // Tries a switch, a direct update and an edit; with no current material none of them may ask
    // for a redraw.
    m_pPresenter->SetCurrentMaterial(nullptr);
    m_pPresenter->UpdatePreviewMaterial();
    m_pLayered->GetLayer(0)->GetRoughnessParameter()->SetValue(60.0f);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_renderer.invalidations, 0);

    // The preview's material is found by its name "Material"; after the renaming the same three
    // attempts have no target, and the count of 2 shows that no replacement is created.
    PreviewMaterial()->GetNameParameter()->SetValueNoUndo("Other");
    m_pPresenter->SetCurrentMaterial(m_pLayered);
    m_pPresenter->UpdatePreviewMaterial();
    m_pLayered->GetLayer(0)->GetRoughnessParameter()->SetValue(70.0f);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_renderer.invalidations, 0);
    EXPECT_EQ(m_pPreview->GetScene()->GetMaterialManager()->GetMaterialCount(), 2u);
}

TEST_F(MaterialInfoTest, SwitchingTabsMovesThePublicationWithoutARebuild)
{
    const std::unique_ptr<ICoreInstance> other = CreateDocument();
    ASSERT_NE(other, nullptr);
    MaterialInfo otherPresenter(other->GetScene(), m_pPreview.get(), &m_renderer);
    m_pPresenter->SetCurrentMaterial(m_pLayered);
    // A rebuild of the list would reset it or insert rows, so both counts staying 0 through the
    // switches means that the list was left alone.
    QSignalSpy resets(m_pPresenter->GetMaterialsList(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(m_pPresenter->GetMaterialsList(), &QAbstractItemModel::rowsInserted);
    // Holds the proxies as pointers: equality at the end means the same objects, not proxies made
    // anew with like values.
    const QVariantList model = m_pPresenter->GetMaterialModel();

    m_pPresenter->SetContext(Context(), m_pRoot.get());
    EXPECT_EQ(TakeRootCalls(), QStringList({"setMaterial 2", "setMaterialLayer 1"}));
    // Attaching again to the same context does nothing, not even to the root.
    m_pPresenter->SetContext(Context(), nullptr);
    EXPECT_EQ(TakeRootCalls(), QStringList());

    // Both presenters write the same three context names, so the first lets go before the other
    // publishes.
    m_pPresenter->SetContext(nullptr, nullptr);
    otherPresenter.SetContext(Context(), m_pRoot.get());
    EXPECT_EQ(Context()->contextProperty("materialsList").value<QObject*>(), otherPresenter.GetMaterialsList());
    EXPECT_EQ(Context()->contextProperty("materialPresenter").value<QObject*>(), &otherPresenter);
    EXPECT_EQ(TakeRootCalls(), QStringList({"setMaterial -1"}));

    // Detaching clears the three names; otherPresenter is destroyed at the end of the test, while
    // the context lives on in the fixture's engine.
    otherPresenter.SetContext(nullptr, nullptr);
    for (const char* name : {"materialsList", "materialModel", "materialPresenter"})
        EXPECT_EQ(Context()->contextProperty(name).value<QObject*>(), nullptr) << name;
    m_pPresenter->SetContext(Context(), m_pRoot.get());
    EXPECT_EQ(Context()->contextProperty("materialsList").value<QObject*>(), m_pPresenter->GetMaterialsList());
    EXPECT_EQ(Context()->contextProperty("materialModel").toList(), model);
    EXPECT_EQ(TakeRootCalls(), QStringList({"setMaterial 2", "setMaterialLayer 1"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(m_pPresenter->GetMaterialModel(), model);
}

namespace {

// A stepwise reader of "*.materialsteps" files that reads nothing: its one step adds the materials "Imported A" and
// "Imported B", announces them as readers of lists do, and waits there until the test releases it. Runs on the
// load's worker.
class MaterialStepsReader : public FakeSceneReader
{
    Q_OBJECT

public:
    // Static, since the test has no hold of the reader, which is registered by class; atomic,
    // since the worker and the test's thread both use the flags.
    static inline std::atomic<bool> waiting{false};
    static inline std::atomic<bool> released{false};

    bool CanLoad(const sModelLoadingContext& context) override { return context.fileName.endsWith(".materialsteps"); }
    void Open(sModelLoadingContext&, IScene* scene) override { m_pScene = scene; }
    int GetStepsCount() override { return 1; }
    void DoStep(sModelLoadingContext& context, int, IMaterialCreator* creator) override
    {
        creator->CreateMaterialFromProperties("Imported A", {}, context, false);
        creator->CreateMaterialFromProperties("Imported B", {}, context, false);
        emit m_pScene->GetMaterialManager()->materialsListChanged();
        // Set after the signal is emitted, so whoever sees it true knows that the signal is
        // already posted to other threads.
        waiting = true;
        // Keeps the load unfinished, on the worker, while the test looks at the list; the load
        // cannot end until released is set.
        while (!released)
            QThread::msleep(1);
    }

private:
    IScene* m_pScene = nullptr;
};

} // namespace

TEST_F(MaterialInfoTest, ListWaitsForTheEndOfAnImportBeforeItRebuilds)
{
    // A static initializer runs once per process, so a repeated run of the test does not register
    // the loader again.
    static const bool registered = [] {
        RegisterClassKey<MaterialStepsReader>("models.loading.materialInfoTestSteps");
        auto* application = qobject_cast<GuiApplication*>(QCoreApplication::instance());
        application->GetModelLoadersRegistry()->RegisterLoader(
            {"models.loading.materialInfoTestSteps", "Material test steps", {"materialsteps"}});
        return true;
    }();
    ASSERT_TRUE(registered);
    // The flags outlive a run of the test; a leftover true would end the reader's wait at once.
    MaterialStepsReader::waiting = false;
    MaterialStepsReader::released = false;
    QTemporaryDir folder;
    const QString path = folder.filePath("import.materialsteps");
    QFile(path).open(QIODevice::WriteOnly);
    QStandardItemModel* list = m_pPresenter->GetMaterialsList();
    QSignalSpy resets(list, &QAbstractItemModel::modelReset);
    int resetsWhileLoading = 0;
    // Without a receiver object the lambda runs right in the emitting thread, at the moment of the
    // reset, so IsLoading tells the state at that time.
    QObject::connect(list, &QAbstractItemModel::modelReset, [&] {
        if (m_pDocument->IsLoading())
            ++resetsWhileLoading;
    });
    // Queued to this thread after the presenter's own handler, unlike a spy, which counts on the worker.
    QObject receiver;
    int done = 0;
    QObject::connect(m_pDocument.get(), &ICoreInstance::sceneLoadingDone, &receiver, [&] { ++done; });

    ASSERT_TRUE(m_pDocument->LoadScene(path, sLoadingOptions{false, false}));
    ASSERT_TRUE(QTest::qWaitFor([] { return MaterialStepsReader::waiting.load(); }, 60000));
    // The worker's list signals were posted before it started waiting.
    QCoreApplication::processEvents();
    // The manager has announced its new materials, yet the list keeps its four old rows until the
    // load is over.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(list->rowCount(), 4);

    MaterialStepsReader::released = true;
    // The wait runs the event loop, which delivers the end of the load to the presenter first and
    // then to this counter; when done is 1, the list has been rebuilt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, 60000));
    EXPECT_EQ(resetsWhileLoading, 0);
    // One rebuild for the whole import, not one per material: 4 rows plus 2 make 6.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(list->rowCount(), 6);
    EXPECT_EQ(Names().mid(4), QStringList({"Imported A", "Imported B"}));
}

#include "MaterialInfoTest.moc"
