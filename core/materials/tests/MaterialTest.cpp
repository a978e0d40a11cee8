/*
 * Exercises a material both as an object edited in a document and as XML that is written and read
 * back. AddMaterial puts materials in the manager without undo, so the step counts checked later
 * cover only the edits under test. Setters ending in NoUndo prepare state, while SetValue and the
 * calls that add, move or remove layers push steps on the document's undo stack. Tests that must
 * get a name back unchanged read into a second document, because in the first one that name is
 * already taken.
 */
#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialManager.h"
#include "scene/Scene.h"

#include "TestDocument.h"
#include "TestImageCodecs.h"
#include "TextureTestSupport.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IImageManager.h"
#include "IModelLoader.h"
#include "IModelSaver.h"
#include "IScalarParameter.h"
#include "ISceneProperties.h"
#include "IStringParameter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDomDocument>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

class MaterialTest : public ::testing::Test
{
protected:
    // The tests need members of the concrete class, such as the floor material and the GUID
    // signal. The cast result is dereferenced at once, so the scene must hold a MaterialManager.
    MaterialManager& Manager()
    {
        return *qobject_cast<MaterialManager*>(m_document.GetSceneImpl().GetMaterialManager());
    }
    QUndoStack& UndoStack() { return *m_document.GetSceneImpl().GetUndoStack(); }

    // Listed without undo, as a loader adds it.
    MaterialImpl* AddMaterial(const QString& name)
    {
        // A new material comes with one default layer, which is why tests use GetLayer(0) without
        // adding one and why the first added layer goes to index 1.
        auto* material = new MaterialImpl(&Manager(), name);
        // Using the current count as the index appends. The name can differ from the one passed in
        // once the material is listed, so tests compare GetName instead of the argument.
        Manager().InsertMaterial(material, Manager().GetMaterialCount());
        return material;
    }

    // Roughness is given on the file's scale, where 0.25 corresponds to 25 in the parameter. The
    // name L tells a layer read from this text apart from one that fell back to the default name.
    static QByteArray LayerDocument(const QString& roughness)
    {
        return QStringLiteral("<layer name=\"L\"><roughness>%1</roughness></layer>").arg(roughness).toUtf8();
    }

    // GoogleTest constructs the fixture anew for each test, so materials, names and undo steps
    // never carry over from one test to the next.
    TestDocument m_document;
};

TEST_F(MaterialTest, NamesAreMadeUniqueAndTakenNamesAreRefused)
{
    MaterialImpl* metal = AddMaterial(QStringLiteral("Metal"));
    // A taken name gets a space and a number. With Metal and Metal 1 already listed, the third one
    // becomes Metal 2.
    MaterialImpl* metal1 = AddMaterial(QStringLiteral("Metal"));
    MaterialImpl* metal2 = AddMaterial(QStringLiteral("Metal"));
    EXPECT_EQ(metal->GetName(), QStringLiteral("Metal"));
    EXPECT_EQ(metal1->GetName(), QStringLiteral("Metal 1"));
    EXPECT_EQ(metal2->GetName(), QStringLiteral("Metal 2"));
    // An empty name is numbered like a taken one: nothing, a space and 1.
    EXPECT_EQ(AddMaterial(QString())->GetName(), QStringLiteral(" 1"));

    // Renaming is stricter than adding: a clash is dropped instead of numbered. Another material's
    // name, another material's GUID and an empty name all leave Metal 2 as it was.
    for (const QString& taken : {QStringLiteral("Metal"), metal->GetGuid(), QString()}) {
        metal2->GetNameParameter()->SetValue(taken);
        EXPECT_EQ(metal2->GetName(), QStringLiteral("Metal 2")) << taken.toStdString();
    }
    metal2->GetNameParameter()->SetValue(QStringLiteral("Steel"));
    EXPECT_EQ(metal2->GetName(), QStringLiteral("Steel"));
}

TEST_F(MaterialTest, AnEditIsOneMacroWithANewGuidThatUndoGivesBack)
{
    MaterialImpl* material = AddMaterial(QStringLiteral("Paint"));
    // Set before the edit so that the test can see the edit discard it, since the picture would no
    // longer match the material.
    material->SetThumbnail(QImage(4, 4, QImage::Format_ARGB32));
    const QString before = material->GetGuid();
    // Both spies start after the material is listed, so the counts below belong to the colour edit
    // alone.
    QSignalSpy guidUpdates(&Manager(), &MaterialManager::materialGuidUpdated);
    QSignalSpy changes(&Manager(), &IMaterialManager::materialChanged);

    material->GetLayer(0)->GetDiffuseColorParameter()->SetValue(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NE(material->GetGuid(), before);
    EXPECT_FALSE(material->HasThumbnail());
    ASSERT_EQ(guidUpdates.count(), 1);
    // The signal carries the old GUID first and the new one second, so a listener that stores
    // GUIDs can swap one for the other.
    EXPECT_EQ(guidUpdates[0][0].toString(), before);
    EXPECT_EQ(guidUpdates[0][1].toString(), material->GetGuid());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][1].toInt(), 180);

    material->GetNameParameter()->SetValue(QStringLiteral("Lacquer"));
    ASSERT_EQ(UndoStack().count(), 2);
    EXPECT_EQ(UndoStack().text(0), QStringLiteral("Edit material Paint"));
    EXPECT_EQ(UndoStack().text(1), QStringLiteral("Edit material Paint")) << "named before the rename";

    // One undo takes back the rename, the other the colour. The GUID must be the original one
    // again, restored and not newly generated.
    UndoStack().undo();
    UndoStack().undo();
    EXPECT_EQ(material->GetGuid(), before);
    EXPECT_EQ(material->GetName(), QStringLiteral("Paint"));
    EXPECT_EQ(material->GetLayer(0)->GetDiffuseColorParameter()->GetValue(), glm::vec4(0.8f, 0.8f, 0.8f, 1.0f));
    // The materials lock is balanced: a further edit locks and unlocks again without complaint.
    material->GetDoubleSidedParameter()->SetValue(true);
    EXPECT_TRUE(material->GetDoubleSidedParameter()->GetValue());
}

TEST_F(MaterialTest, LayersAreAddedRemovedAndMovedAsOneUndoableStepEach)
{
    MaterialImpl* material = AddMaterial(QStringLiteral("Stack"));
    QSignalSpy changed(material, &IMaterial::changed);
    sModelLoadingContext context;

    // An index equal to the layer count appends, but a larger one is refused. With one layer
    // present, 1 works, while 2 returns null and leaves the undo stack alone.
    EXPECT_EQ(material->AddLayer(2, QByteArray(), context), nullptr);
    EXPECT_EQ(UndoStack().count(), 0);
    IMaterialLayer* top = material->AddLayer(1, LayerDocument(QStringLiteral("0.25")), context);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(material->GetLayerCount(), 2u);
    EXPECT_EQ(material->GetLayer(1), top);
    EXPECT_EQ(top->GetNameParameter()->GetValue(), QStringLiteral("L"));
    EXPECT_FLOAT_EQ(top->GetRoughnessParameter()->GetValue(), 25.0f) << "a pasted layer is never converted";
    // Unreadable layer data does not make the call fail: a layer with default values is inserted.
    // Going in at index 1, it pushes the earlier layer from 1 to 2.
    EXPECT_EQ(material->AddLayer(1, QByteArray("not xml"), context)->GetNameParameter()->GetValue(),
              QStringLiteral("Layer"));

    EXPECT_EQ(material->GetLayer(2), top);

    // The order goes from default, Layer, L to L, default, Layer.
    material->MoveLayer(2, 0);
    EXPECT_EQ(material->GetLayer(0), top);
    // This call and the next two must do nothing: a move onto itself, then a move and a removal at
    // index 3 while the valid indices are 0 to 2.
    material->MoveLayer(0, 0);
    material->MoveLayer(0, 3);
    material->RemoveLayer(3);
    // Two additions and one move make three steps and three changed signals, so the ignored calls
    // added neither.
    EXPECT_EQ(UndoStack().count(), 3);
    EXPECT_EQ(changed.count(), 3);

    material->RemoveLayer(0);
    EXPECT_EQ(material->GetLayerCount(), 2u);
    UndoStack().undo();
    // Undo puts the same object back, not a copy, so pointers to a removed layer are valid again
    // and earlier steps can still refer to it.
    EXPECT_EQ(material->GetLayer(0), top);
    // The move and both additions are still to be undone, which leaves just the layer the material
    // started with.
    while (UndoStack().canUndo())
        UndoStack().undo();
    EXPECT_EQ(material->GetLayerCount(), 1u);
    // The redo side of the stack still owns the added layers; a new edit deletes them.
    material->RemoveLayer(0);
    // Even the last layer may be removed. With no layers the active list is empty, and the
    // question whether all layers are transparent is answered with yes.
    EXPECT_EQ(material->GetLayerCount(), 0u);
    EXPECT_TRUE(material->GetActiveLayers().empty());
    EXPECT_TRUE(material->AreAllLayersTransparent());
}

TEST_F(MaterialTest, TheShadowIsUpdatedWhenTheActiveLayersTurnEmptyOrNot)
{
    MaterialImpl* material = AddMaterial(QStringLiteral("Plain"));
    IMaterialLayer* layer = material->GetLayer(0);
    QSignalSpy shadow(&m_document.GetSceneImpl(), &Scene::updateShadow);

    layer->GetDiffuseEnabledParameter()->SetValue(false);
    layer->GetEmissiveEnabledParameter()->SetValue(false);
    // Specular is still on, so the layer remains active. Only a change between no active layers
    // and some triggers the update, not each switch.
    EXPECT_EQ(shadow.count(), 0);
    layer->GetSpecularEnabledParameter()->SetValue(false);
    EXPECT_EQ(shadow.count(), 1);
    EXPECT_TRUE(material->GetActiveLayers().empty());
    // Emissive alone is enough to make the layer active again, which is the second crossing and so
    // the second update.
    layer->GetEmissiveEnabledParameter()->SetValue(true);
    EXPECT_EQ(shadow.count(), 2);
    EXPECT_EQ(material->GetActiveLayers().size(), 1u);
}

TEST_F(MaterialTest, TheFloorRendersOnlyWhileTheSceneShowsItsShadowAndNeverWithADisabledLayer)
{
    MaterialImpl* floor = Manager().GetFloorMaterial();
    ISceneProperties* properties = m_document.GetSceneImpl().GetProperties();
    properties->GetFloorEnabledParameter()->SetValueNoUndo(true);
    properties->GetShadowLevelParameter()->SetValueNoUndo(50.0f);
    // The active list is recomputed here by hand after the scene properties were set, and the
    // checks read it only after such a call.
    floor->UpdateLayers();
    EXPECT_EQ(floor->GetActiveLayers().size(), 1u);

    properties->GetShadowLevelParameter()->SetValueNoUndo(0.0f);
    floor->UpdateLayers();
    EXPECT_TRUE(floor->GetActiveLayers().empty());

    // The shadow level goes back to a value that showed the floor, so an empty list can now only
    // come from the disabled layer.
    properties->GetShadowLevelParameter()->SetValueNoUndo(50.0f);
    floor->GetLayerImpl(0)->Enabled().SetValueNoUndo(false);
    floor->UpdateLayers();
    EXPECT_TRUE(floor->GetActiveLayers().empty());
}

TEST_F(MaterialTest, TheFileWritesFlagsOnlyWhenSetAndInTheTablesOrder)
{
    MaterialImpl* material = AddMaterial(QStringLiteral("Tile & <Grout>"));
    const QByteArray plain = material->SaveToXml(sModelSavingContext());
    // The name holds an ampersand and angle brackets to show that attribute text is escaped. The
    // root element carries name, GUID and version in exactly this order.
    EXPECT_TRUE(
        plain.startsWith(QStringLiteral("<material name=\"Tile &amp; &lt;Grout&gt;\" guid=\"%1\" version=\"3.0\">")
                             .arg(material->GetGuid())
                             .toUtf8()))
        << plain.left(120).toStdString();
    EXPECT_FALSE(plain.contains("double-sided"));
    EXPECT_FALSE(plain.contains("force-export"));
    EXPECT_FALSE(plain.contains("thumbnail")) << "no thumbnail was set";

    material->DoubleSided().SetValueNoUndo(true);
    material->GetForceExportParameter()->SetValueNoUndo(true);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(material->SaveToXml(sModelSavingContext())));
    const QDomElement root = document.documentElement();
    QStringList children;
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        children << child.tagName();
    // Element order is part of the format: flags come before the layers, and double-sided comes
    // before force-export.
    EXPECT_EQ(children, (QStringList{"double-sided", "force-export", "layer"}));

    // Missing flags keep what the material has.
    ASSERT_TRUE(material->LoadFromXml(plain, sModelLoadingContext()));
    EXPECT_TRUE(material->GetDoubleSidedParameter()->GetValue());
    // The name check on reading also meets the material being read. It is already listed as Tile &
    // <Grout>, so reading that same name adds a 1.
    EXPECT_EQ(material->GetName(), QStringLiteral("Tile & <Grout> 1")) << "the material counts itself";
}

TEST_F(MaterialTest, ReadingTakesNestedLayersTheGuidAndConvertsOldRoughness)
{
    struct sCase
    {
        const char* version; // attribute text, or null for none
        quint16 contextVersion;
        float roughness;
    };
    // The same text 0.25 becomes 50 for an old file and 25 for version 3.0. The element's own
    // version decides; without one the context's version does, so 0x0300 keeps 25, while 0xFFFF is
    // converted like an old file.
    const sCase cases[] = {
        {"1.5", 0xFFFF, 50.0f},
        {"3.0", 0xFFFF, 25.0f},
        {nullptr, 0xFFFF, 50.0f},
        {nullptr, 0x0300, 25.0f},
    };
    const QString guid = QStringLiteral("{01234567-89ab-cdef-0123-456789abcdef}");
    for (const sCase& entry : cases) {
        MaterialImpl* material = AddMaterial(QStringLiteral("Target"));
        const QString versionAttribute =
            entry.version ? QStringLiteral(" version=\"%1\"").arg(QLatin1String(entry.version)) : QString();
        // The layer text is inserted twice, once inside a group and once directly below the root,
        // so two layers are expected.
        const QByteArray xml = QStringLiteral("<material name=\"Read\" guid=\"%1\"%2><group>%3</group>%3</material>")
                                   .arg(guid, versionAttribute, QString::fromUtf8(LayerDocument("0.25")))
                                   .toUtf8();
        sModelLoadingContext context;
        context.version = entry.contextVersion;
        ASSERT_TRUE(material->LoadFromXml(xml, context));
        // Four materials in one manager end up with this GUID, so reading takes it over even when
        // another material already has it.
        EXPECT_EQ(material->GetGuid(), guid);
        ASSERT_EQ(material->GetLayerCount(), 2u) << "layers below other elements count too";
        EXPECT_FLOAT_EQ(material->GetLayer(1)->GetRoughnessParameter()->GetValue(), entry.roughness)
            << (entry.version ? entry.version : "none") << " in context " << entry.contextVersion;
    }

    MaterialImpl* material = AddMaterial(QStringLiteral("Untouched"));
    // Text that is not XML, a different root element and a material element without attributes are
    // all refused, and the material keeps its name and its layer.
    for (const char* refused : {"not xml", "<layer name=\"x\"/>", "<material/>"})
        EXPECT_FALSE(material->LoadFromXml(refused, sModelLoadingContext())) << refused;
    EXPECT_EQ(material->GetName(), QStringLiteral("Untouched"));
    EXPECT_EQ(material->GetLayerCount(), 1u);
    // A bad GUID does not stop the reading. The file has no layers, so the material's own layer is
    // dropped too: reading replaces the layers and does not add to them.
    ASSERT_TRUE(material->LoadFromXml("<material name=\"Bad\" guid=\"nonsense\"/>", sModelLoadingContext()));
    EXPECT_EQ(material->GetGuid(), QString()) << "a malformed GUID reads as the null GUID";
    EXPECT_EQ(material->GetLayerCount(), 0u);
}

TEST_F(MaterialTest, ALayerElementInsideALayerIsPartOfItsContentNotAnotherLayer)
{
    MaterialImpl* material = AddMaterial(QStringLiteral("Target"));
    // The search goes down through other elements such as group but stops at each layer it finds.
    // That gives A, B and C, while Inner, Deep, Deeper and InsideB stay content of their outer
    // layer.
    const QByteArray xml = "<material name=\"Read\">"
                           "<layer name=\"A\"><diffuse-color><layer name=\"Inner\"/></diffuse-color>"
                           "<layer name=\"Deep\"><layer name=\"Deeper\"/></layer></layer>"
                           "<group><layer name=\"B\"><layer name=\"InsideB\"/></layer></group>"
                           "<layer name=\"C\"/>"
                           "</material>";
    ASSERT_TRUE(material->LoadFromXml(xml, sModelLoadingContext()));
    QStringList names;
    for (size_t index = 0; index < material->GetLayerCount(); ++index)
        names << material->GetLayer(index)->GetNameParameter()->GetValue();
    EXPECT_EQ(names, (QStringList{"A", "B", "C"}));
}

TEST_F(MaterialTest, TheThumbnailTravelsAsJpegWhenAskedAndAnEncoderExists)
{
    MaterialImpl* material = AddMaterial(QStringLiteral("Pictured"));
    QImage picture(16, 8, QImage::Format_ARGB32);
    picture.fill(QColor(200, 40, 40));
    material->SetThumbnail(picture);

    auto* application = qobject_cast<IApplicationContext*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    IImageManager& images = *application->GetImageManager();
    bool hasJpegEncoder = false;
    for (const sImageSaverInfo& saver : images.GetSaverInfos())
        hasJpegEncoder = hasJpegEncoder || saver.mimeType == QLatin1String("image/jpeg");
    // Without a JPEG encoder, saving must still succeed and just omit the thumbnail. That can only
    // be checked before the test codecs are registered.
    if (!hasJpegEncoder) {
        EXPECT_FALSE(material->SaveToXml(sModelSavingContext()).contains("thumbnail")) << "written without it";
        // The codecs go to the application's image manager, not to the fixture's document, so they
        // are not undone when the fixture is destroyed.
        RegisterTestImageCodecs(images);
    }
    sModelSavingContext withoutThumbnails;
    withoutThumbnails.saveThumbnails = false;
    EXPECT_FALSE(material->SaveToXml(withoutThumbnails).contains("thumbnail"));
    const QByteArray xml = material->SaveToXml(sModelSavingContext());
    // JPEG data starts with the bytes FF D8 FF, which base64 turns into these four characters.
    ASSERT_TRUE(xml.contains("<thumbnail>/9j/")) << "base64 of a JPEG";

    MaterialImpl* copy = AddMaterial(QStringLiteral("Copy"));
    ASSERT_TRUE(copy->LoadFromXml(xml, sModelLoadingContext()));
    ASSERT_TRUE(copy->HasThumbnail());
    EXPECT_EQ(copy->GetThumbnail().size(), QSize(16, 8));
    // JPEG is lossy, so the red of 200 is compared with a tolerance of 8, at the centre of the 16
    // by 8 picture.
    EXPECT_NEAR(copy->GetThumbnail().pixelColor(8, 4).red(), 200, 8);
}

TEST_F(MaterialTest, ThumbnailsLongerThan4096AreRefusedBeforeTheyAreDecoded)
{
    ASSERT_TRUE(TestImageManager());
    const struct
    {
        const char* name;
        QSize size;
        bool kept;
    } rows[] = {
        {"at the limit", QSize(4096, 1), true},
        {"too wide", QSize(4097, 1), false},
        {"too high", QSize(1, 4097), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QImage picture(row.size, QImage::Format_ARGB32);
        picture.fill(QColor(10, 20, 30));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
        const QByteArray xml = "<material name=\"Pictured\"><thumbnail>" + png.toBase64() + "</thumbnail></material>";

        // The counter is shared by all loaders, so the test compares the difference and not the
        // total.
        const int decodedBefore = QtTestImageLoader::GetDecodeCount();
        MaterialImpl* material = AddMaterial(QStringLiteral("Pictured"));
        ASSERT_TRUE(material->LoadFromXml(xml, sModelLoadingContext()));
        EXPECT_EQ(material->HasThumbnail(), row.kept);
        EXPECT_EQ(material->GetThumbnail().size(), row.kept ? row.size : QSize(0, 0));
        // A refused picture must cost no decoding at all, so its size has to be known beforehand.
        // The material itself still loads, just without a thumbnail.
        EXPECT_EQ(QtTestImageLoader::GetDecodeCount() - decodedBefore, row.kept ? 1 : 0);
    }
}

TEST_F(MaterialTest, WritingReadingElsewhereAndWritingAgainGivesTheSameBytes)
{
    MaterialImpl* material = AddMaterial(QStringLiteral("Stable"));
    material->GetLayer(0)->GetRoughnessParameter()->SetValueNoUndo(33.3f);
    material->CreateLayer(1);
    const QByteArray first = material->SaveToXml(sModelSavingContext());

    TestDocument other;
    auto* target = qobject_cast<MaterialManager*>(other.GetSceneImpl().GetMaterialManager());
    auto* imported = new MaterialImpl(target, QString());
    // A fresh document already lists one material, so index 1 is the end of the list.
    target->InsertMaterial(imported, 1);
    ASSERT_TRUE(imported->LoadFromXml(first, sModelLoadingContext()));
    // Reading into the first document would turn Stable into Stable 1, and the bytes would differ.
    // The value 33.3 also shows that roughness survives the scaling both ways.
    EXPECT_EQ(imported->SaveToXml(sModelSavingContext()), first);
}

TEST_F(MaterialTest, CharactersXmlCannotCarryAreSavedAsReplacementsAndTheFileReadsBack)
{
    const QChar replacement = QChar::ReplacementCharacter;
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const struct
    {
        QString name;
        QString saved;
    } cases[] = {
        {QString(QChar(0xD800)) + QStringLiteral("x"), QString(replacement) + QStringLiteral("x")},
        {QStringLiteral("a") + QChar(0xDC00), QStringLiteral("a") + replacement},
        {QStringLiteral("bell\a tab\t"), QStringLiteral("bell") + replacement + QStringLiteral(" tab\t")},
        {QStringLiteral("end") + QChar(0xFFFF), QStringLiteral("end") + replacement},
        {pair + QStringLiteral(" kept"), pair + QStringLiteral(" kept")},
    };
    for (const auto& test : cases) {
        MaterialImpl* material = AddMaterial(test.name);
        // The same text serves as layer name, so both places where a name is written are covered.
        material->GetLayerImpl(0)->GetNameParameter()->SetValueNoUndo(test.name);
        const QByteArray xml = material->SaveToXml(sModelSavingContext());

        TestDocument other;
        auto* target = qobject_cast<MaterialManager*>(other.GetSceneImpl().GetMaterialManager());
        auto* read = new MaterialImpl(target, QString());
        target->InsertMaterial(read, 1);
        ASSERT_TRUE(read->LoadFromXml(xml, sModelLoadingContext())) << xml.toStdString();
        EXPECT_EQ(read->GetName(), test.saved);
        ASSERT_EQ(read->GetLayerCount(), 1u);
        EXPECT_EQ(read->GetLayer(0)->GetNameParameter()->GetValue(), test.saved);

        // A layer can also be saved by itself, as when it is copied, and that text must parse as a
        // document of its own.
        QDomDocument layer;
        EXPECT_TRUE(layer.setContent(material->GetLayerImpl(0)->SaveToXml(sModelSavingContext())));
    }
}

} // namespace
