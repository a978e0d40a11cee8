/*
 * Checks how materials are stored with scenes and with copied nodes, and how geometries find them
 * again by name. Whole files go through saving, loading and importing, while the clipboard form
 * goes through SaveNodes and Paste. Index 0 of a material manager is the default material, called
 * the floor here, so the expected counts are one more than the materials added. The later tests
 * use hand-written chunks to reach broken XML, a creator that makes nothing, and two materials of
 * one name.
 */
#include "SceneFileFixture.h"

#include "QtPrinters.h"
#include "TestDocument.h"
#include "TestFiles.h"

#include "app/scenefile/VelmoraSceneSaver.h"

#include "IMaterial.h"
#include "IMaterialCreator.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"

#include <QBuffer>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A material document as the file holds it.
QByteArray MaterialXml(const QString& name, const QString& guid, bool doubleSided)
{
    // All three values go through one arg call, which fills the places in a single pass, so a
    // percent sign in a name is not taken for a place. Without the flag the third place stays
    // empty and the element is absent.
    return QStringLiteral("<material name=\"%1\" guid=\"%2\">%3</material>")
        .arg(name, guid, doubleSided ? QStringLiteral("<double-sided>1</double-sided>") : QString())
        .toUtf8();
}

// The clipboard form by hand: a materials list with the documents, then a mesh node whose one empty geometry
// names its material.
QByteArray ClipboardData(const std::vector<QByteArray>& materials, const QString& geometryMaterial)
{
    // The buffer must be open before the writer uses it. The result starts directly with the
    // materials list, without the signature that leads a scene file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter out(&buffer);
    out.BeginChunk(0xFF000200);
    for (const QByteArray& xml : materials)
        out.WriteBytesChunk(0xFF000201, xml);
    out.EndChunk();
    RawNode(out, 0xFF000402, "Mesh", [&](SceneChunkWriter& mesh) {
        // The order of the fields matters: three numbers, then the material's name, then a second
        // string, left empty here.
        mesh.BeginChunk(0xFF000501);
        mesh.WriteUint32(0x103);
        mesh.WriteUint32(0);
        mesh.WriteUint32(0);
        mesh.WriteString(geometryMaterial);
        mesh.WriteString(QString());
        mesh.EndChunkData();
        mesh.EndChunk();
    });
    return buffer.data();
}

// Returns the last geometry of the root's last child, or null if that child is no mesh node or has
// no geometries. The root must have at least one child, since back() is undefined on an empty
// list.
Geometry* LastGeometry(Scene& scene)
{
    auto* mesh = qobject_cast<MeshNode*>(scene.GetRoot().GetChildren().back());
    return mesh && mesh->GetGeometryCount() ? mesh->GetGeometryImpl(mesh->GetGeometryCount() - 1) : nullptr;
}

// Both ways of making a material return null, which drives the loader into its error path even for
// valid XML.
class NullMaterialCreator : public IMaterialCreator
{
public:
    IMaterial* CreateMaterialFromXml(const QString&, const QDomElement&, const sModelLoadingContext&) override
    {
        return nullptr;
    }
    IMaterial* CreateMaterialFromProperties(const QString&, const QVariantMap&, const sModelLoadingContext&,
                                            bool) override
    {
        return nullptr;
    }
};

} // namespace

TEST_F(SceneFileTest, MaterialsTravelWithTheFileAndGeometriesFindThemByName)
{
    Scene& source = m_pInstance->GetSceneImpl();
    IMaterialManager* sourceMaterials = source.GetMaterialManager();
    IMaterial* red = sourceMaterials->CreateMaterial("Red");
    red->GetLayer(0)->GetDiffuseColorParameter()->SetValue(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    IMaterial* glass = sourceMaterials->CreateMaterial("Glass");
    // The default material is changed as well, to tell a load, which takes over the file's floor,
    // from an import, which does not.
    sourceMaterials->GetMaterial(0)->GetDoubleSidedParameter()->SetValue(true);
    auto* mesh = qobject_cast<MeshNode*>(source.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
    // The null needs the cast because all elements of the list must have one type. Geometry 0 gets
    // red, geometry 1 glass, and geometry 2 none, which the loaded copy must show as the default
    // material.
    for (IMaterial* material : {red, glass, static_cast<IMaterial*>(nullptr)})
        FillLine(*static_cast<Geometry*>(mesh->AddGeometry(material)), 3);
    const QByteArray first = SavedBytes(*m_pInstance, "materials.mivoScene");

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "materials.mivoScene"));
    IMaterialManager* materials = loaded->GetSceneImpl().GetMaterialManager();
    // The default material, Red and Glass. The loaded file must not add a second default beside
    // the existing one.
    ASSERT_EQ(materials->GetMaterialCount(), 3u);
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(materials->GetMaterial(index)->GetName(), sourceMaterials->GetMaterial(index)->GetName());
        EXPECT_EQ(materials->GetMaterial(index)->GetGuid(), sourceMaterials->GetMaterial(index)->GetGuid());
    }
    EXPECT_TRUE(materials->GetMaterial(0)->GetDoubleSidedParameter()->GetValue()) << "the floor was updated";
    EXPECT_EQ(materials->GetMaterial(1)->GetLayer(0)->GetDiffuseColorParameter()->GetValue(),
              glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    auto* copy = qobject_cast<MeshNode*>(loaded->GetSceneImpl().GetRoot().GetChildren()[0]);
    ASSERT_TRUE(copy);
    // Indices are shifted by one: geometry 0 uses material 1 and geometry 1 uses material 2, since
    // material 0 is the floor.
    EXPECT_EQ(copy->GetGeometryImpl(0)->GetMaterial(), materials->GetMaterial(1));
    EXPECT_EQ(copy->GetGeometryImpl(1)->GetMaterial(), materials->GetMaterial(2));
    EXPECT_TRUE(materials->IsDefaultMaterial(copy->GetGeometryImpl(2)->GetMaterial()));
    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);

    // Imported twice, the file's materials are listed once; the document keeps its own floor.
    const std::unique_ptr<CoreInstance> target = NewInstance();
    for (int round = 0; round < 2; ++round)
        ASSERT_TRUE(Load(*target, "materials.mivoScene", false));
    IMaterialManager* imported = target->GetSceneImpl().GetMaterialManager();
    // The floor plus two materials, where listing them again in the second round would make five.
    ASSERT_EQ(imported->GetMaterialCount(), 3u);
    EXPECT_FALSE(imported->GetMaterial(0)->GetDoubleSidedParameter()->GetValue());
    EXPECT_EQ(imported->GetMaterial(2)->GetGuid(), glass->GetGuid());
}

TEST_F(SceneFileTest, CopiedNodesCarryTheMaterialsTheyUseOnceEachAndOnlyWithAGuid)
{
    Scene& source = m_pInstance->GetSceneImpl();
    IMaterial* used = source.GetMaterialManager()->CreateMaterial("Used");
    source.GetMaterialManager()->CreateMaterial("Unused");
    auto* group = qobject_cast<Node*>(source.GetRoot().CreateChildNode("Group", SceneElementNode, true));
    auto* mesh = qobject_cast<MeshNode*>(group->CreateChildNode("Mesh", SceneElementMeshNode, true));
    // The same material on two geometries, plus one geometry without any, so the list can show
    // that it drops repeats and leaves the default out.
    for (IMaterial* material : {used, used, static_cast<IMaterial*>(nullptr)})
        FillLine(*static_cast<Geometry*>(mesh->AddGeometry(material)), 3);
    auto* bare = qobject_cast<MeshNode*>(source.GetRoot().CreateChildNode("Bare", SceneElementMeshNode, true));
    FillLine(*static_cast<Geometry*>(bare->AddGeometry(nullptr)), 3);

    const QByteArray data = VelmoraSceneSaver().SaveNodes({group});
    SceneChunkReader reader(data);
    ASSERT_EQ(reader.OpenChunk(), 0xFF000200u);
    // Right after opening, the position stands at the start of the chunk's own data; as the data
    // ends there too, only subchunks follow.
    EXPECT_EQ(reader.GetDataEnd(), reader.GetPosition()) << "no own fields";
    std::vector<quint32> listed;
    // Each subchunk is closed unread, since only its id matters; closing moves the reader on to
    // the next one.
    while (reader.IsInsideChunk()) {
        listed.push_back(reader.OpenChunk());
        reader.CloseChunk();
    }
    // A single material chunk: Used appears once for its two geometries, and neither Unused nor
    // the default material is listed.
    EXPECT_EQ(listed, std::vector<quint32>{0xFF000201});
    SceneChunkReader bareReader(VelmoraSceneSaver().SaveNodes({bare}));
    EXPECT_EQ(bareReader.OpenChunk(), 0xFF000402u) << "no list without materials";

    TestDocument target;
    Scene& scene = target.GetSceneImpl();
    // The second round pastes the same data again: a new group is added, but its geometries must
    // find the material of the first round.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Paste(scene, data), "nothing thrown");
        IMaterialManager* materials = scene.GetMaterialManager();
        ASSERT_EQ(materials->GetMaterialCount(), 2u) << "pasted twice, listed once";
        EXPECT_EQ(materials->GetMaterial(1)->GetGuid(), used->GetGuid());
        // The newest child of the root is the group just pasted, and its first child is the mesh.
        auto* pasted = qobject_cast<MeshNode*>(scene.GetRoot().GetChildren().back()->GetChildren()[0]);
        ASSERT_TRUE(pasted);
        EXPECT_EQ(pasted->GetGeometryImpl(1)->GetMaterial(), materials->GetMaterial(1));
        EXPECT_TRUE(materials->IsDefaultMaterial(pasted->GetGeometryImpl(2)->GetMaterial()));
    }
}

TEST_F(SceneFileTest, MaterialChunksThatCannotBeReadOrMadeStopTheReading)
{
    const QString guid = QUuid::createUuid().toString();
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    struct Row
    {
        const char* name;
        QByteArray xml;
        QString error;
        // XML that does not parse is refused before anything is read; what was read before a later fault stays.
        size_t nodesLeft;
    };
    // The rows share one document, so the node counts carry over, and the row that leaves a node
    // behind has to come last. Its XML is well formed and passes the parsing check, but a layer is
    // not a material. The deep row nests 300 elements inside the outer one.
    const Row rows[] = {
        {"not XML", "<material name=\"Broken\"", "Unable to read material.", 0},
        {"too deep",
         QByteArray("<material name=\"Deep\">") + QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300) +
             "</material>",
         "Unable to read material.", 0},
        {"not a material", "<layer name=\"Layer\"/>", "Unable to create material.", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Paste(scene, ClipboardData({row.xml}, "Broken")), row.error);
        EXPECT_EQ(size_t(scene.GetRoot().GetChildren().size()), row.nodesLeft);
        // Only the default material remains, so a failed paste adds none, even where its node
        // stays.
        EXPECT_EQ(scene.GetMaterialManager()->GetMaterialCount(), 1u);
    }

    // A file whose material the creator does not make.
    WriteFile(Path("material.mivoScene"), RawFile([&](SceneChunkWriter& out) {
                  out.BeginChunk(0xFF000200);
                  out.WriteBytesChunk(0xFF000201, MaterialXml("Made", guid, false));
                  out.EndChunk();
              }));
    VelmoraSceneLoader loader;
    sModelLoadingContext context;
    // The file name has to be set before Open, and Open has to come before the steps are counted
    // or run.
    context.fileName = Path("material.mivoScene");
    loader.Open(context, &scene);
    ASSERT_EQ(loader.GetStepsCount(), 1);
    NullMaterialCreator creator;
    // The XML itself is valid, so Open accepts the file and the failure appears only in the step
    // that asks the creator.
    EXPECT_EQ(ErrorText([&] { loader.DoStep(context, 0, &creator); }), "Unable to create material.");

    // Refused by the check, so the document stays.
    WriteFile(Path("broken.mivoScene"), RawFile([](SceneChunkWriter& out) {
                  out.BeginChunk(0xFF000200);
                  out.WriteBytesChunk(0xFF000201, "<material");
                  out.EndChunk();
              }));
    m_pInstance->GetSceneImpl().GetRoot().CreateChildNode("Kept", SceneElementNode, true);
    // Kept must remain the only child either way: a load must not clear the scene first, and an
    // import must not add to it.
    for (const bool load : {true, false}) {
        EXPECT_FALSE(Load(*m_pInstance, "broken.mivoScene", load));
        EXPECT_EQ(ChildNames(m_pInstance->GetSceneImpl().GetRoot()), QStringList({"Kept"}));
    }
}

TEST_F(SceneFileTest, OfTwoMaterialsOfOneNameGeometriesGetTheOneReadLast)
{
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    // Two different GUIDs keep the materials apart; they share only the name.
    const QString firstGuid = QUuid::createUuid().toString();
    const QString secondGuid = QUuid::createUuid().toString();
    ASSERT_EQ(Paste(scene, ClipboardData({MaterialXml("Twin", firstGuid, false), MaterialXml("Twin", secondGuid, true)},
                                         "Twin")),
              "nothing thrown");
    IMaterialManager* materials = scene.GetMaterialManager();
    ASSERT_EQ(materials->GetMaterialCount(), 3u);
    // The name is already taken by the first, so the second is renamed on arrival.
    EXPECT_EQ(materials->GetMaterial(2)->GetName(), "Twin 1");
    Geometry* geometry = LastGeometry(scene);
    ASSERT_TRUE(geometry);
    // The geometry asks for "Twin", a name that material 1 still bears, yet it gets material 2.
    // The lookup therefore follows the names in the pasted data, where the later entry replaces
    // the earlier, and not the names in the document.
    EXPECT_EQ(geometry->GetMaterial(), materials->GetMaterial(2));
    EXPECT_EQ(geometry->GetMaterial()->GetGuid(), secondGuid);
}
