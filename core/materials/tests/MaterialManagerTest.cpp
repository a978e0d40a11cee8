/*
 * Checks the scene's material list: creating, importing, moving, replacing and removing materials,
 * and undoing these steps. Operations go through the manager, and most tests then look at the list
 * order, at the scene's undo stack and at object identity. Two rules run through them: the floor
 * stays at index 0, and the default material is never listed but takes over geometries whose
 * material is removed. Undo commands can own materials or layers that are out of use, so several
 * tests clear or cut the stack to check who frees what.
 */
#include "materials/IndexOfRefractionImpl.h"
#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialManager.h"
#include "materials/MaterialRenderState.h"
#include "scene/Scene.h"

#include "MeshTestScene.h"
#include "TestDocument.h"
#include "TestImageCodecs.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IMaterialLayer.h"
#include "IModelLoader.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "ParameterIds.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A fixed GUID lets the tests tell an identity taken from XML from one that was generated.
const QString ImportedGuid = QStringLiteral("{6f1c2d3e-0000-4000-8000-000000000001}");

QDomElement MaterialElement(QDomDocument& document, const QString& xml)
{
    EXPECT_TRUE(document.setContent(xml));
    return document.documentElement();
}

// The flag tells a full load from an import. The floor material is updated from XML only in a full
// load.
sModelLoadingContext LoadingContext(bool fullLoad)
{
    sModelLoadingContext context;
    context.replaceScene = fullLoad;
    return context;
}

// The measured tables must lie in the library folder beside the test executable.
QString MetalTable(const char* name)
{
    return QCoreApplication::applicationDirPath() + "/Library/Materials/Measured/Metal/" + name + ".txt";
}

// Gives each test a new document and short ways to its manager, undo stack and listed materials.
class MaterialManagerTest : public ::testing::Test
{
protected:
    // The scene reference is taken from the document, so m_pDocument has to stay declared before
    // m_scene. Members are initialised in the order of declaration, whatever this list says.
    MaterialManagerTest() : m_scene(m_pDocument->GetSceneImpl()) {}

    MaterialManager& Manager() { return *qobject_cast<MaterialManager*>(m_scene.GetMaterialManager()); }
    QUndoStack& UndoStack() { return *m_scene.GetUndoStack(); }
    MaterialImpl* Listed(size_t index) { return Manager().GetMaterialImpl(index); }

    // Held by pointer so that a test can destroy the document early. From then on m_scene and the
    // helpers that use it must not be touched.
    std::unique_ptr<TestDocument> m_pDocument = std::make_unique<TestDocument>();
    Scene& m_scene;
};

} // namespace

TEST_F(MaterialManagerTest, ANewSceneListsOnlyTheFloorAndNamesNewMaterialsAfterIt)
{
    IMaterialManager& materials = Manager();
    ASSERT_EQ(materials.GetMaterialCount(), 1u);
    IMaterial* floor = materials.GetMaterial(0);
    EXPECT_EQ(floor->GetName(), QStringLiteral("Floor"));
    EXPECT_FALSE(floor->GetNameParameter()->IsEnabled());
    // The floor and the default material are two different things. The floor is listed and has a
    // name and a GUID, while the default is unlisted and has neither.
    EXPECT_FALSE(materials.IsDefaultMaterial(floor));
    IMaterial* fallback = GetDefaultMaterial(&materials);
    EXPECT_TRUE(materials.IsDefaultMaterial(fallback));
    EXPECT_EQ(fallback->GetName(), QString());
    EXPECT_EQ(fallback->GetGuid(), QString());

    // Caught by hand because EXPECT_THROW would check the type but not the text, which names the
    // index and the number of materials.
    try {
        materials.GetMaterial(1);
        ADD_FAILURE() << "index 1 of a new scene";
    } catch (const InvalidParameterException& error) {
        EXPECT_EQ(error.GetErrorText(), QStringLiteral("Invalid parameter 'pos' passed to method "
                                                       "'MaterialList::GetMaterial':\nInvalid material index 1, "
                                                       "there are just 1 materials in the list"));
    }
    EXPECT_THROW(materials.GetMaterial(-1), InvalidParameterException);

    // The same lookup accepts a name or a GUID.
    EXPECT_EQ(materials.FindMaterial(QStringLiteral("Floor")), floor);
    EXPECT_EQ(materials.FindMaterial(floor->GetGuid()), floor);
    ASSERT_TRUE(floor->GetGuid().startsWith('{'));
    // The default material has an empty name and an empty GUID, so an empty search text would
    // match it if the lookup looked beyond the list.
    EXPECT_EQ(materials.FindMaterial(QString()), nullptr) << "not the default material";
    // The extension is recognised in capitals.
    EXPECT_TRUE(materials.IsMeasuredMaterialFile(QStringLiteral("/a/gold.IOR")));

    QSignalSpy listChanged(&materials, &IMaterialManager::materialsListChanged);
    // The name is taken, so a number is appended: "Floor" becomes "Floor 1".
    IMaterial* created = materials.CreateMaterial(QStringLiteral("Floor"));
    EXPECT_EQ(created->GetName(), QStringLiteral("Floor 1"));
    ASSERT_EQ(materials.GetMaterialCount(), 2u);
    EXPECT_EQ(materials.GetMaterial(1), created);
    EXPECT_EQ(created->GetLayerCount(), 1u);
    EXPECT_EQ(listChanged.count(), 1);
    ASSERT_EQ(UndoStack().count(), 1);
    EXPECT_EQ(UndoStack().text(0), QString());
    UndoStack().undo();
    EXPECT_EQ(materials.GetMaterialCount(), 1u);
    UndoStack().redo();
    // Redo brings back the same object and not a new one, so pointers held by later steps stay
    // valid.
    EXPECT_EQ(materials.GetMaterial(1), created);

    floor->GetDoubleSidedParameter()->SetValue(true);
    EXPECT_EQ(UndoStack().text(UndoStack().count() - 1), QStringLiteral("Edit material Floor"));
}

TEST_F(MaterialManagerTest, RemovingASetWithTheFloorRemovesTheOtherAndOneUndoRestoresItsPlaceAndGeometries)
{
    IMaterialManager& materials = Manager();
    IMaterial* removed = materials.CreateMaterial(QStringLiteral("X"));
    IMaterial* kept = materials.CreateMaterial(QStringLiteral("Y"));
    MeshNode* node = AddMeshNode(m_scene.GetRoot(), "mesh");
    // Two geometries use the material to be removed and a third uses the one that stays, so that
    // the signal count below can tell them apart.
    Geometry* first = AddQuad(*node, removed, 0.0f, eQuadFacing::FrontTowardsEye);
    Geometry* second = AddQuad(*node, removed, 1.0f, eQuadFacing::FrontTowardsEye);
    Geometry* other = AddQuad(*node, kept, 2.0f, eQuadFacing::FrontTowardsEye);
    IMaterial* floor = materials.GetMaterial(0);
    IMaterial* fallback = GetDefaultMaterial(&materials);
    // Taken after the setup, because creating the materials has already put steps on the stack.
    const int steps = UndoStack().count();
    QSignalSpy geometryChanges(&m_scene, &IScene::geometryChanged);

    // The floor in the set is skipped and does not stop the rest from being removed.
    materials.RemoveMaterials({floor, removed});
    ASSERT_EQ(materials.GetMaterialCount(), 2u);
    EXPECT_EQ(materials.GetMaterial(0), floor);
    EXPECT_EQ(materials.GetMaterial(1), kept);
    EXPECT_EQ(first->GetMaterial(), fallback);
    EXPECT_EQ(second->GetMaterial(), fallback);
    EXPECT_EQ(other->GetMaterial(), kept);
    // One signal for each geometry that lost its material. The third geometry keeps its own and
    // sends none.
    EXPECT_EQ(geometryChanges.count(), 2);
    ASSERT_EQ(UndoStack().count(), steps + 1);
    EXPECT_EQ(UndoStack().text(steps), QStringLiteral("Remove materials"));

    UndoStack().undo();
    ASSERT_EQ(materials.GetMaterialCount(), 3u);
    // The material returns to index 1, between the floor and Y, and is not appended at the end.
    EXPECT_EQ(materials.GetMaterial(1), removed);
    EXPECT_EQ(materials.GetMaterial(2), kept);
    EXPECT_EQ(first->GetMaterial(), removed);
    EXPECT_EQ(second->GetMaterial(), removed);

    UndoStack().redo();
    EXPECT_EQ(first->GetMaterial(), fallback);
    // Leaves the command undone before the stack is cleared, which is the first of the two
    // ownership cases below.
    UndoStack().undo();

    // Undone, the command lets go of a listed material; done, it frees the one it holds. Then the document goes.
    UndoStack().clear();
    // The material is in the list again, so clearing the stack must not have freed it.
    ASSERT_EQ(materials.GetMaterial(1), removed);
    materials.RemoveMaterials({removed});
    // Now the command is done and is the last holder, so this frees the material. The pointer
    // "removed" must not be followed after this line.
    UndoStack().clear();
    EXPECT_EQ(materials.GetMaterialCount(), 2u);
    EXPECT_EQ(first->GetMaterial(), fallback);
    // Neither can be removed, the floor because it is fixed and the default because it is not
    // listed.
    materials.RemoveMaterials({floor, fallback});
    EXPECT_EQ(UndoStack().count(), 0) << "nothing to remove makes no step";
    m_pDocument.reset();
}

TEST_F(MaterialManagerTest, RemovingUnusedMaterialsKeepsTheFloorAndWhatGeometriesUse)
{
    IMaterialManager& materials = Manager();
    IMaterial* used = materials.CreateMaterial(QStringLiteral("Used"));
    materials.CreateMaterial(QStringLiteral("Unused"));
    AddQuad(*AddMeshNode(m_scene.GetRoot(), "mesh"), used, 0.0f, eQuadFacing::FrontTowardsEye);

    // The floor has no geometry either but stays, so being unused is not enough to remove it.
    materials.RemoveUnusedMaterials();
    ASSERT_EQ(materials.GetMaterialCount(), 2u);
    EXPECT_EQ(materials.GetMaterial(1), used);
    const int steps = UndoStack().count();
    // A second call finds nothing to remove and must not leave an empty undo step.
    materials.RemoveUnusedMaterials();
    EXPECT_EQ(UndoStack().count(), steps);
}

TEST_F(MaterialManagerTest, TheLoaderEntryPointSharesOnlyEqualGuidsAndKeepsTheFloorOnImport)
{
    MaterialManager& manager = Manager();
    QDomDocument document;
    const QDomElement withGuid =
        MaterialElement(document, QStringLiteral("<material name=\"Shared\" guid=\"%1\"/>").arg(ImportedGuid));
    // The first call adds a material. The second finds the same GUID and returns the existing one,
    // so the count stays at 2.
    IMaterial* once = manager.AddMaterialFromXml(QStringLiteral("Shared"), withGuid, LoadingContext(false));
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(manager.AddMaterialFromXml(QStringLiteral("Shared"), withGuid, LoadingContext(false)), once);
    EXPECT_EQ(manager.GetMaterialCount(), 2u);

    QDomDocument plain;
    const QDomElement withoutGuid = MaterialElement(plain, QStringLiteral("<material name=\"Plain\"/>"));
    // Equal names do not count as the same material. Without a GUID each call adds one, which
    // brings the count from 2 to 4.
    IMaterial* plainOne = manager.AddMaterialFromXml(QStringLiteral("Plain"), withoutGuid, LoadingContext(false));
    IMaterial* plainTwo = manager.AddMaterialFromXml(QStringLiteral("Plain"), withoutGuid, LoadingContext(false));
    EXPECT_NE(plainOne, plainTwo) << "two materials without GUID are two materials";
    EXPECT_EQ(manager.GetMaterialCount(), 4u);

    QDomDocument wrong;
    // The root has to be a material element. Otherwise the result is null and the list does not
    // change.
    EXPECT_EQ(manager.AddMaterialFromXml(QStringLiteral("Layer"), MaterialElement(wrong, "<layer name=\"Layer\"/>"),
                                         LoadingContext(false)),
              nullptr);
    EXPECT_EQ(manager.GetMaterialCount(), 4u);
    // Materials added through this entry point make no undo steps.
    EXPECT_EQ(UndoStack().count(), 0);

    manager.Clear();
    ASSERT_EQ(manager.GetMaterialCount(), 1u);
    MaterialImpl* floor = manager.GetFloorMaterial();
    QDomDocument floorDocument;
    const QDomElement doubleSidedFloor = MaterialElement(
        floorDocument, QStringLiteral("<material name=\"Floor\" guid=\"%1\"><double-sided>1</double-sided></material>")
                           .arg(ImportedGuid));
    // The GUID given here is not the floor's own, so it is the name that leads to the floor. No
    // second floor is added in either mode.
    EXPECT_EQ(manager.AddMaterialFromXml(QStringLiteral("Floor"), doubleSidedFloor, LoadingContext(false)), floor);
    EXPECT_FALSE(floor->GetDoubleSidedParameter()->GetValue()) << "an import leaves the floor as it is";
    EXPECT_EQ(manager.AddMaterialFromXml(QStringLiteral("Floor"), doubleSidedFloor, LoadingContext(true)), floor);
    EXPECT_TRUE(floor->GetDoubleSidedParameter()->GetValue()) << "a load updates it";
    EXPECT_EQ(floor->GetName(), QStringLiteral("Floor"));
    EXPECT_EQ(manager.GetMaterialCount(), 1u);

    // The next load's floor leaves the flags out, as files do when they are off.
    manager.Clear();
    EXPECT_FALSE(floor->GetDoubleSidedParameter()->GetValue());
    EXPECT_FALSE(floor->GetForceExportParameter()->GetValue());
}

TEST_F(MaterialManagerTest, ImportsAndMeasuredMaterialsGoAfterTheFloorAndAppendPastTheEnd)
{
    IMaterialManager& materials = Manager();
    const QByteArray xml = QStringLiteral("<material name=\"Imported\" guid=\"%1\"/>").arg(ImportedGuid).toUtf8();
    // Index 0 belongs to the floor, so a request for it ends at index 1.
    IMaterial* imported = materials.ImportMaterial(xml, LoadingContext(false), 0);
    EXPECT_EQ(materials.GetMaterial(1), imported);
    EXPECT_EQ(imported->GetGuid(), ImportedGuid);
    IMaterial* broken = materials.ImportMaterial("<material", LoadingContext(false), 1);
    EXPECT_EQ(materials.GetMaterial(1), broken) << "data that does not parse still adds a material";
    // The unread data leaves the name empty, and it is numbered as a taken name would be, which
    // gives a space and a 1.
    EXPECT_EQ(broken->GetName(), QStringLiteral(" 1"));
    EXPECT_EQ(broken->GetLayerCount(), 1u) << "at its defaults";
    // XML that reads decides the layers itself. This element has none, so the material ends with
    // none, unlike the broken one above.
    EXPECT_EQ(imported->GetLayerCount(), 0u) << "the document's layers only";

    // Position 99 lies past the end, so the material is appended as index 3. Its name comes from
    // the file, without the extension.
    IMaterial* gold = materials.CreateMeasuredMaterial(MetalTable("Gold"), 99);
    ASSERT_EQ(materials.GetMaterialCount(), 4u);
    EXPECT_EQ(materials.GetMaterial(3), gold);
    EXPECT_EQ(gold->GetName(), QStringLiteral("Gold"));
    MaterialLayerImpl* layer = qobject_cast<MaterialImpl*>(gold)->GetLayerImpl(0);
    ASSERT_NE(layer, nullptr);
    // A measured metal reflects only, so the diffuse and emissive parts are off and the table
    // supplies the index of refraction.
    EXPECT_FALSE(layer->DiffuseEnabled().GetValue());
    EXPECT_FALSE(layer->EmissiveEnabled().GetValue());
    EXPECT_TRUE(layer->SpecularEnabled().GetValue());
    EXPECT_EQ(layer->IndexOfRefraction().GetType(), IndexOfRefractionImpl::TypeMeasured);
    EXPECT_EQ(layer->IndexOfRefraction().GetSpectralTable().size(), 95u);
    // The same file again gives a numbered name, and the requested position 0 becomes 1 as with
    // imports.
    EXPECT_EQ(materials.CreateMeasuredMaterial(MetalTable("Gold"), 0)->GetName(), QStringLiteral("Gold 1"));
    EXPECT_EQ(materials.GetMaterial(1)->GetName(), QStringLiteral("Gold 1"));

    // There are five materials by now. The two measured ones are taken back one step each, which
    // leaves the floor and the two imports.
    UndoStack().undo();
    UndoStack().undo();
    EXPECT_EQ(materials.GetMaterialCount(), 3u);
}

TEST_F(MaterialManagerTest, MovingKeepsTheFloorFirstAndUndoesToTheFormerPlace)
{
    IMaterialManager& materials = Manager();
    IMaterial* a = materials.CreateMaterial(QStringLiteral("A"));
    IMaterial* b = materials.CreateMaterial(QStringLiteral("B"));
    const int steps = UndoStack().count();
    // A is at index 1 of three. Position 0 is the floor's, 1 is where A already is and 3 is past
    // the end. Unlike an insertion, a move past the end is ignored. The floor and the unlisted
    // default cannot be moved at all.
    materials.MoveMaterial(a, 0);
    materials.MoveMaterial(a, 1);
    materials.MoveMaterial(a, 3);
    materials.MoveMaterial(materials.GetMaterial(0), 2);
    materials.MoveMaterial(GetDefaultMaterial(&materials), 1);
    EXPECT_EQ(UndoStack().count(), steps) << "none of these moves anything";

    // The target is the index after the move, so A ends at 2 and B slides down to 1.
    materials.MoveMaterial(a, 2);
    EXPECT_EQ(materials.GetMaterial(1), b);
    EXPECT_EQ(materials.GetMaterial(2), a);
    UndoStack().undo();
    EXPECT_EQ(materials.GetMaterial(1), a);
    EXPECT_EQ(materials.GetMaterial(2), b);
}

TEST_F(MaterialManagerTest, ReplacingKeepsTheNameAndUndoBringsBackTheThumbnail)
{
    auto* application = qobject_cast<IApplicationContext*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    // The thumbnail check after the undo depends on image codecs being registered with the
    // application's image manager.
    RegisterTestImageCodecs(*application->GetImageManager());
    IMaterialManager& materials = Manager();
    IMaterial* material = materials.CreateMaterial(QStringLiteral("Kept"));
    QImage thumbnail(8, 8, QImage::Format_ARGB32);
    thumbnail.fill(QColor(20, 200, 20));
    material->SetThumbnail(thumbnail);
    const QString guid = material->GetGuid();
    QSignalSpy changes(&materials, &IMaterialManager::materialChanged);

    // The content and the GUID come from the XML, but the name "Other" is not taken over.
    materials.ReplaceMaterial(
        material,
        QStringLiteral("<material name=\"Other\" guid=\"%1\"><double-sided>1</double-sided></material>")
            .arg(ImportedGuid)
            .toUtf8(),
        LoadingContext(false));
    EXPECT_EQ(material->GetName(), QStringLiteral("Kept"));
    EXPECT_EQ(material->GetGuid(), ImportedGuid);
    EXPECT_TRUE(material->GetDoubleSidedParameter()->GetValue());
    // The old picture goes together with the content it showed.
    EXPECT_TRUE(material->GetThumbnail().isNull());
    ASSERT_FALSE(changes.isEmpty());
    // The second argument of the signal is the parameter id. The last signal must announce the
    // replacement as a whole, whatever smaller changes came before it.
    EXPECT_EQ(changes.last()[1].toInt(), ParameterIds::MaterialContentReplaced);

    UndoStack().undo();
    EXPECT_EQ(material->GetName(), QStringLiteral("Kept"));
    EXPECT_EQ(material->GetGuid(), guid);
    EXPECT_FALSE(material->GetDoubleSidedParameter()->GetValue());
    // The picture is back; like any change, the undo marks it for redrawing.
    ASSERT_EQ(material->GetThumbnail().size(), QSize(8, 8));
    // The colour may be off by 8, so the picture need not come back bit for bit.
    EXPECT_NEAR(material->GetThumbnail().pixelColor(4, 4).green(), 200, 8);
}

TEST_F(MaterialManagerTest, ReplacingSwapsTheSameLayersBackSoEarlierEditsStayUndoable)
{
    IMaterialManager& materials = Manager();
    auto* material = qobject_cast<MaterialImpl*>(materials.CreateMaterial(QStringLiteral("Kept")));
    IMaterialLayer* layer = material->GetLayer(0);
    // This edit makes an undo step tied to this layer object. It can be undone later only if the
    // replacement brings the very same layer back.
    layer->GetBumpParameter()->SetValue(2.0f);
    // Set without an undo step, so restoring it is up to the replacement's own undo.
    material->GetForceExportParameter()->SetValueNoUndo(true);
    const QString guid = material->GetGuid();

    materials.ReplaceMaterial(material, "<material name=\"Other\"><layer/><layer/></material>", LoadingContext(false));
    ASSERT_EQ(material->GetLayerCount(), 2u);
    // The XML does not mention the flag, so it falls back to off and does not keep its former
    // value.
    EXPECT_FALSE(material->GetForceExportParameter()->GetValue());
    // Two rounds show that the layers can be swapped out and in again, not just once.
    for (int round = 0; round < 2; ++round) {
        UndoStack().undo();
        ASSERT_EQ(material->GetLayerCount(), 1u);
        EXPECT_EQ(material->GetLayer(0), layer);
        // The list of active layers is kept apart from the layers themselves and must follow the
        // swap, or it would still point to the replaced ones.
        EXPECT_EQ(material->GetActiveLayers(), std::vector<MaterialLayerImpl*>{material->GetLayerImpl(0)});
        EXPECT_TRUE(material->GetForceExportParameter()->GetValue());
        EXPECT_EQ(material->GetGuid(), guid);
        UndoStack().redo();
        EXPECT_EQ(material->GetLayerCount(), 2u);
    }
    // The loop ends with the replacement redone. The first undo takes it back and the second
    // reaches the bump edit, from 2 to 0.
    UndoStack().undo();
    UndoStack().undo();
    EXPECT_EQ(layer->GetBumpParameter()->GetValue(), 0.0f) << "the edit before the replacement is undone";

    // XML that does not read leaves the material as it was, in both directions.
    const int steps = UndoStack().count();
    // Three ways to fail: XML that is cut off, a root element of the wrong kind, and no data.
    for (const QByteArray& unread : {QByteArray("<material"), QByteArray("<layer/>"), QByteArray()}) {
        materials.ReplaceMaterial(material, unread, LoadingContext(false));
        EXPECT_EQ(material->GetLayer(0), layer) << unread.constData();
        EXPECT_EQ(material->GetLayerCount(), 1u);
        EXPECT_TRUE(material->GetForceExportParameter()->GetValue());
        // A failed replacement may or may not leave a step. In either case this pair ends where it
        // started, and the layer must be the same object.
        UndoStack().undo();
        UndoStack().redo();
        EXPECT_EQ(material->GetLayer(0), layer);
    }
    EXPECT_LE(UndoStack().count(), steps + 3);

    // Commands holding the material or its replaced layers die in either order.
    materials.ReplaceMaterial(material, "<material name=\"Other\"><layer/></material>", LoadingContext(false));
    materials.RemoveMaterials({material});
    UndoStack().clear();
    IMaterial* created = materials.CreateMaterial(QStringLiteral("Created"));
    materials.ReplaceMaterial(created, "<material name=\"Other\"><layer/></material>", LoadingContext(false));
    // Undoes the replacement and then the creation. Both commands are now ahead of the stack's
    // position, waiting to be redone.
    UndoStack().undo();
    UndoStack().undo();
    // A new step discards the undone commands and what they own. The floor and this material are
    // left.
    materials.CreateMaterial(QStringLiteral("Truncates"));
    EXPECT_EQ(materials.GetMaterialCount(), 2u);
}
