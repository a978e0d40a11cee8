/*
 * Checks how decal nodes travel through scene files, imports and the clipboard form, and how
 * faulty decal chunks are turned down. BuildDecalScene changes settings after the projection, so a
 * loader that projected again would show up in the surfaces. Decals collects the nodes in tree
 * order and ExpectSameDecal compares them pair by pair, expecting equal ids after opening a file
 * and different ones after an import or a paste. Chunk layouts are checked by listing a saved
 * file's chunks, and unusual input is written by hand with DecalFile and RawNode.
 */
#include "NativeSceneFiles.h"

#include "DecalTestScene.h"
#include "DocumentEvents.h"
#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "TestMaterial.h"

#include "app/Application.h"
#include "app/CoreInstance.h"
#include "app/scenefile/VelmoraSceneSaver.h"

#include "IBooleanParameter.h"
#include "IIntegerParameter.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace {

// Heights stay within 0.4 of zero, so a line from z = 4 to z = -4 in mesh space passes from one
// side of the surface to the other. The surface bends along both axes, for example 0.4 * sin(0.2),
// about 0.08, at the origin.
float Ripple(float x, float y)
{
    return 0.4f * std::sin(0.5f * x + 0.2f) * std::cos(0.3f * y);
}

// Depth first with a node before its children, so decals under one parent come out in child order.
// The tests rely on this when they pair index 0 with the single-sided decal and index 1 with the
// double-sided one.
std::vector<DecalNode*> Decals(Node& node)
{
    std::vector<DecalNode*> decals;
    if (auto* decal = qobject_cast<DecalNode*>(&node))
        decals.push_back(decal);
    for (Node* child : node.GetChildren()) {
        const std::vector<DecalNode*> below = Decals(*child);
        decals.insert(decals.end(), below.begin(), below.end());
    }
    return decals;
}

// The ids of the chunks directly inside the chunk at entry.
std::vector<quint32> Subchunks(const std::vector<sChunkEntry>& chunks, const sChunkEntry& entry)
{
    std::vector<quint32> ids;
    for (const sChunkEntry& chunk : chunks) {
        // Depth alone would also let in the children of other chunks on the same level, so the
        // start must lie inside the entry's bytes too. For an entry at offset 100 with size 50, a
        // chunk one level deeper at 120 counts and one at 150 does not.
        if (chunk.depth == entry.depth + 1 && chunk.offset > entry.offset && chunk.offset < entry.offset + entry.size)
            ids.push_back(chunk.id);
    }
    return ids;
}

// Every value a file holds of a decal, floats and surfaces bit for bit.
void ExpectSameDecal(DecalNode& a, DecalNode& b, bool sameIds)
{
    SCOPED_TRACE(a.GetName().toStdString());
    EXPECT_EQ(a.GetName(), b.GetName());
    // Compares the outcome of the id comparison with sameIds, so passing false demands that the
    // ids differ rather than skipping the check.
    EXPECT_EQ(a.GetId() == b.GetId(), sameIds);
    EXPECT_EQ(a.GetVisibilityParameter()->GetValue(), b.GetVisibilityParameter()->GetValue());
    EXPECT_EQ(a.GetMetadata(), b.GetMetadata());
    EXPECT_EQ(a.GetLocalMatrix(), b.GetLocalMatrix());
    EXPECT_EQ(a.GetCastsShadowsParameter()->GetValue(), b.GetCastsShadowsParameter()->GetValue());
    EXPECT_EQ(a.GetUsesLightmapParameter()->GetValue(), b.GetUsesLightmapParameter()->GetValue());
    EXPECT_EQ(a.GetRenderingPriorityParameter()->GetValue(), b.GetRenderingPriorityParameter()->GetValue());
    // The qualifier selects the decal's own scale; Node has a parameter getter of the same name
    // for its transform.
    EXPECT_EQ(a.DecalNodeScale::GetScaleParameter()->GetValue(), b.DecalNodeScale::GetScaleParameter()->GetValue());
    EXPECT_EQ(a.GetAngleParameter()->GetValue(), b.GetAngleParameter()->GetValue());
    EXPECT_EQ(a.GetOffsetParameter()->GetValue(), b.GetOffsetParameter()->GetValue());
    EXPECT_EQ(a.GetLevelOfDetailParameter()->GetValue(), b.GetLevelOfDetailParameter()->GetValue());
    EXPECT_EQ(a.GetDoubleSidedParameter()->GetValue(), b.GetDoubleSidedParameter()->GetValue());
    EXPECT_EQ(a.GetPosition(), b.GetPosition());
    EXPECT_EQ(a.GetDirection(), b.GetDirection());
    // The loop indexes both nodes, so unequal counts must end the function here. This count takes
    // in the back surface that a single-sided decal keeps but does not show, unlike
    // GetGeometryCount.
    ASSERT_EQ(a.GetGeometryImplCount(), b.GetGeometryImplCount());
    for (size_t index = 0; index < a.GetGeometryImplCount(); ++index) {
        EXPECT_EQ(a.GetGeometryImpl(index)->GetId() == b.GetGeometryImpl(index)->GetId(), sameIds) << index;
        EXPECT_TRUE(SameSurface(Surface(*a.GetGeometryImpl(index)), Surface(*b.GetGeometryImpl(index)))) << index;
    }
}

// A node chunk holding a decal node chunk whose decal data body writes after its own flags word.
QByteArray DecalFile(quint32 parentId, quint32 nodeId, const std::function<void(SceneChunkWriter&)>& body)
{
    // The two ids set the kinds of the outer and inner node, which lets a caller put decal data
    // where it does not belong. The body runs between EndChunkData and EndChunk, so whatever it
    // writes becomes subchunks of the decal data.
    return RawFile([&](SceneChunkWriter& out) {
        RawNode(out, 0xFF000401, "Root", [&](SceneChunkWriter& root) {
            RawNode(root, parentId, "Target", [&](SceneChunkWriter& target) {
                RawNode(target, nodeId, "Decal", [&](SceneChunkWriter& decal) {
                    decal.BeginChunk(0xFF000F01);
                    decal.WriteUint32(0);
                    decal.EndChunkData();
                    body(decal);
                    decal.EndChunk();
                });
            });
        });
    });
}

// Supplies the decal scene and a material of its own. Members of a derived class are destroyed
// before those of its base, so without the reset in TearDown m_withoutGuid would be gone before
// the document whose decal uses it.
class SceneFileDecalTest : public NativeSceneFileTest
{
protected:
    // The document goes before the material its geometries use.
    void TearDown() override { m_pInstance.reset(); }

    // Under a moved mesh node: a single-sided decal with every value away from its default and a double-sided
    // one. The values are set without re-projecting, so the stored surfaces are not what a projection with them
    // would give: a load that re-projected would show.
    std::vector<DecalNode*> BuildDecalScene(Scene& scene, IMaterial* material)
    {
        auto* target = qobject_cast<MeshNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("Target"),
                                                                               SceneElementMeshNode, true));
        target->SetTransform(glm::vec3(2.0f, -1.0f, 0.5f), glm::vec3(10.0f, 0.0f, 25.0f), glm::vec3(1.5f));
        SetHeightField(*static_cast<Geometry*>(target->AddGeometry(material)), 24.0f, 9, Ripple);
        RefreshScene(scene);
        // Taken after the transform is set, so that the points below can be given in the mesh's
        // own space and still reach AddDecal as world positions on the moved, turned and scaled
        // mesh.
        const glm::mat4 world = target->GetWorldMatrix();
        const auto at = [&](float x, float y, float z) { return glm::vec3(world * glm::vec4(x, y, z, 1.0f)); };
        DecalNode* single = AddDecal(*target, material, at(-3.0f, 2.0f, 4.0f), at(-3.0f, 2.0f, -4.0f));
        DecalNode* both = AddDecal(*target, material, at(4.0f, -1.0f, 4.0f), at(4.0f, -1.0f, -4.0f));
        // An empty result tells the caller that a projection failed; the tests assert a size of 2
        // before they use the list.
        if (!single || !both)
            return {};
        single->GetNameParameter()->SetValueNoUndo(QStringLiteral("Single"));
        single->DecalNodeScale::GetScaleParameter()->SetValueNoUndo(1.5f);
        single->GetAngleParameter()->SetValueNoUndo(30.0f);
        single->GetOffsetParameter()->SetValueNoUndo(0.05f);
        single->GetLevelOfDetailParameter()->SetValueNoUndo(12.0f);
        single->GetRenderingPriorityParameter()->SetValueNoUndo(3);
        single->GetCastsShadowsParameter()->SetValueNoUndo(false);
        single->GetUsesLightmapParameter()->SetValueNoUndo(false);
        single->AssignMetadata({{"sticker", "logo"}, {"batch", 4}});
        // Apart from its name and double-sidedness this decal is left as created. The layout test
        // depends on that: it expects no metadata or priority chunk here.
        both->GetNameParameter()->SetValueNoUndo(QStringLiteral("Both"));
        both->GetDoubleSidedParameter()->SetValueNoUndo(true);
        return {single, both};
    }

    TestMaterial m_withoutGuid{false, true};
};

} // namespace

TEST_F(SceneFileDecalTest, DecalsRoundTripEveryValueAndBothSurfacesWithoutReprojecting)
{
    Scene& source = m_pInstance->GetSceneImpl();
    IMaterial* sticker = source.GetMaterialManager()->CreateMaterial(QStringLiteral("Sticker"));
    const std::vector<DecalNode*> decals = BuildDecalScene(source, sticker);
    ASSERT_EQ(decals.size(), 2u);
    const QByteArray first = SavedBytes(*m_pInstance, "decals.mivoScene");

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    Scene& copy = loaded->GetSceneImpl();
    ASSERT_TRUE(Load(*loaded, "decals.mivoScene"));
    // Opening a file must not leave steps that the user could undo.
    EXPECT_EQ(copy.GetUndoStack()->count(), 0);
    const std::vector<DecalNode*> copies = Decals(copy.GetRoot());
    ASSERT_EQ(copies.size(), 2u);
    for (size_t index = 0; index < 2; ++index) {
        ExpectSameDecal(*decals[index], *copies[index], true);
        // The loaded scene has a material object of its own, so the two are matched by GUID and
        // not by pointer.
        EXPECT_EQ(copies[index]->GetGeometryImpl(0)->GetMaterial()->GetGuid(), sticker->GetGuid());
    }
    // These counts cover the surfaces on show, one and two, while ExpectSameDecal has already
    // compared the stored ones.
    EXPECT_EQ(copies[0]->GetGeometryCount(), 1u);
    EXPECT_EQ(copies[1]->GetGeometryCount(), 2u);

    // Has to come before the switch to double-sided below, which would alter what is saved.
    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);

    // The back surface a single-sided decal kept in the file shows once it turns double-sided.
    copies[0]->GetDoubleSidedParameter()->SetValue(true);
    ASSERT_EQ(copies[0]->GetChildCount(SceneElementGeometry), 2u);
    auto* back = dynamic_cast<Geometry*>(copies[0]->GetChild(1, SceneElementGeometry));
    ASSERT_TRUE(back);
    // The expected surface is the one the source decal holds at index 1 without showing it.
    EXPECT_TRUE(SameSurface(Surface(*back), Surface(*decals[0]->GetGeometryImpl(1))));
}

TEST_F(SceneFileDecalTest, DecalDataComesAfterTheMetadataAndBeforePriorityAndGeometries)
{
    Scene& source = m_pInstance->GetSceneImpl();
    ASSERT_EQ(BuildDecalScene(source, nullptr).size(), 2u);
    const QByteArray file = SavedBytes(*m_pInstance, "order.mivoScene");
    const std::vector<sChunkEntry> chunks = ListChunks(file);

    struct Row
    {
        const char* name;
        quint32 flags; // of the node
        std::vector<quint32> nodeSubchunks;
        quint32 decalFlags;
    };
    // The first decal has metadata and a changed priority, hence the extra 0xFF000E00 ahead of the
    // decal data and 0xFF000B01 behind it. Two geometry chunks are expected in both rows, since
    // the hidden back surface is stored as well.
    const Row rows[] = {
        {"single-sided", 0x3, {0xFF000E00, 0xFF000F01, 0xFF000B01, 0xFF000501, 0xFF000501}, 0},
        {"double-sided", 0xF, {0xFF000F01, 0xFF000501, 0xFF000501}, 1},
    };
    for (int index = 0; index < 2; ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.name);
        // The index asks for the first or second chunk with this id, in file order, which matches
        // the order in which the decals were made.
        const sChunkEntry* node = FindChunk(chunks, 0xFF000407, index);
        ASSERT_TRUE(node);
        // A chunk's own data begins 12 bytes after its start, and the flags are the first word in
        // it.
        EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + node->offset + 12), row.flags);
        EXPECT_EQ(Subchunks(chunks, *node), row.nodeSubchunks);
        const sChunkEntry* data = FindChunk(chunks, 0xFF000F01, index);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->dataSize, 4);
        EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + data->offset + 12), row.decalFlags);
        EXPECT_EQ(Subchunks(chunks, *data),
                  (std::vector<quint32>{0xFF000F02, 0xFF000F03, 0xFF000F07, 0xFF000F06, 0xFF000F04, 0xFF000F05}));
        for (const sChunkEntry& entry : chunks) {
            if (entry.depth == data->depth + 1 && entry.offset > data->offset &&
                entry.offset < data->offset + data->size) {
                // The point and the direction take three floats of 4 bytes each, 12 in all; the
                // remaining values are 4 bytes long.
                EXPECT_EQ(entry.dataSize, entry.id == 0xFF000F04 || entry.id == 0xFF000F05 ? 12 : 4) << entry.id;
            }
        }
    }
}

TEST_F(SceneFileDecalTest, AnImportPutsTheDecalsUnderTheImportedNodesWithNewIds)
{
    Scene& source = m_pInstance->GetSceneImpl();
    const std::vector<DecalNode*> decals = BuildDecalScene(source, nullptr);
    ASSERT_EQ(decals.size(), 2u);
    SavedBytes(*m_pInstance, "import.mivoScene");

    const std::unique_ptr<CoreInstance> target = NewInstance();
    Scene& scene = target->GetSceneImpl();
    // Gives the target a child of its own, so the imported node is expected at index 1 behind it.
    scene.GetRoot().CreateChildNode(QStringLiteral("Existing"), SceneElementNode, true);
    // The last argument, false, makes this an import into the open document instead of a
    // replacement.
    ASSERT_TRUE(Load(*target, "import.mivoScene", false));

    ASSERT_EQ(scene.GetRoot().GetChildren().size(), 2);
    Node* imported = scene.GetRoot().GetChildren()[1];
    EXPECT_EQ(imported->GetName(), "Target");
    const std::vector<DecalNode*> copies = Decals(*imported);
    ASSERT_EQ(copies.size(), 2u);
    for (size_t index = 0; index < 2; ++index) {
        EXPECT_EQ(copies[index]->GetParent(SceneElementAllNodes), imported);
        // The ids must differ from the source's, while the values and surfaces stay the same.
        ExpectSameDecal(*decals[index], *copies[index], false);
    }
}

TEST_F(SceneFileDecalTest, ADecalIsCopiedAndPastedOnlyWithItsMeshNode)
{
    Scene& source = m_pInstance->GetSceneImpl();
    IMaterial* sticker = source.GetMaterialManager()->CreateMaterial(QStringLiteral("Sticker"));
    const std::vector<DecalNode*> decals = BuildDecalScene(source, sticker);
    ASSERT_EQ(decals.size(), 2u);
    auto* target = qobject_cast<Node*>(decals[0]->GetParent(SceneElementAllNodes));
    // A third decal on the same mesh node, using the material without a GUID. It is projected
    // along the mesh's own z axis through the origin, again from 4 to -4.
    DecalNode* bare = AddDecal(*qobject_cast<MeshNode*>(target), &m_withoutGuid,
                               glm::vec3(target->GetWorldMatrix() * glm::vec4(0, 0, 4, 1)),
                               glm::vec3(target->GetWorldMatrix() * glm::vec4(0, 0, -4, 1)));
    ASSERT_TRUE(bare);

    const std::unique_ptr<CoreInstance> pasting = NewInstance();
    Scene& scene = pasting->GetSceneImpl();
    // Returns by how many children the root grew, so 0 means that the paste added no node there.
    const auto paste = [&](const QByteArray& data) {
        const int children = scene.GetRoot().GetChildren().size();
        scene.GetRoot().PasteNodes(data);
        return scene.GetRoot().GetChildren().size() - children;
    };

    // A decal alone: only the materials list, and nothing at all when its material has no GUID.
    const QByteArray alone = VelmoraSceneSaver().SaveNodes({decals[0]});
    ASSERT_FALSE(alone.isEmpty());
    SceneChunkReader reader(alone);
    EXPECT_EQ(reader.OpenChunk(), 0xFF000200u);
    reader.CloseChunk();
    EXPECT_FALSE(reader.IsInsideChunk());
    EXPECT_EQ(paste(alone), 0);
    EXPECT_TRUE(VelmoraSceneSaver().SaveNodes({bare}).isEmpty());

    // With its mesh node it comes along, in place on its parent.
    EXPECT_EQ(paste(VelmoraSceneSaver().SaveNodes({target, decals[1]})), 1);
    Node* pasted = scene.GetRoot().GetChildren().back();
    const std::vector<DecalNode*> copies = Decals(*pasted);
    // Three, because bare hangs on the same mesh node and comes along. Naming decals[1] next to
    // its parent does not copy it twice. The loop below compares the two decals that
    // BuildDecalScene made.
    ASSERT_EQ(copies.size(), 3u);
    for (size_t index = 0; index < 2; ++index) {
        EXPECT_EQ(copies[index]->GetParent(SceneElementAllNodes), pasted);
        ExpectSameDecal(*decals[index], *copies[index], false);
    }

    // A decal chunk at the top of the clipboard form is passed over.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter out(&buffer);
    RawNode(out, 0xFF000407, "Loose", [](SceneChunkWriter& decal) {
        decal.BeginChunk(0xFF000F01);
        decal.WriteUint32(1);
        decal.EndChunkData();
        decal.EndChunk();
    });
    // A plain node behind the decal shows that reading goes on after the skipped chunk: one child
    // is added and it is this one.
    RawNode(out, 0xFF000401, "After");
    EXPECT_EQ(paste(buffer.data()), 1);
    EXPECT_EQ(scene.GetRoot().GetChildren().back()->GetName(), "After");
}

TEST_F(SceneFileDecalTest, MisplacedOrShortDecalChunksAreRefusedAndTheDocumentStays)
{
    // Makes a body that writes one float chunk with the given number of zero bytes. The count is
    // captured by value because the inner lambda is called after floatOf has returned.
    const auto floatOf = [](qint64 bytes) {
        return [bytes](SceneChunkWriter& out) {
            out.BeginChunk(0xFF000F02);
            out.WriteBytes(QByteArray(int(bytes), '\0'));
            out.EndChunkData();
            out.EndChunk();
        };
    };
    // The first two rows have valid data in the wrong kind of node. The others are in the right
    // place but stop early: 2 of the 4 bytes of a float, then 8 of the 12 bytes of a vector.
    ExpectRefusedKeepingTheDocument({
        {"decal data in a plain node", DecalFile(0xFF000401, 0xFF000401, [](SceneChunkWriter&) {}),
         "Invalid decal chunk location."},
        {"decal data in a mesh node", DecalFile(0xFF000402, 0xFF000402, [](SceneChunkWriter&) {}),
         "Invalid decal chunk location."},
        {"a scale of 2 bytes", DecalFile(0xFF000402, 0xFF000407, floatOf(2)),
         "Read float error: unexpected end of chunk data."},
        {"a point of 8 bytes",
         DecalFile(0xFF000402, 0xFF000407,
                   [](SceneChunkWriter& out) {
                       out.BeginChunk(0xFF000F04);
                       out.WriteFloat(1.0f);
                       out.WriteFloat(2.0f);
                       out.EndChunkData();
                       out.EndChunk();
                   }),
         "Read vec3 error: unexpected end of chunk data."},
    });
}

TEST_F(SceneFileDecalTest, ANonFinitePointOrDirectionLoadsAsZeroWithAWarning)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const glm::vec3 point(1.0f, 2.0f, 3.0f);
    // Already of unit length, as 0.36 + 0.64 = 1, so it is a plausible direction to expect back
    // unchanged.
    const glm::vec3 direction(0.0f, 0.6f, 0.8f);
    struct Row
    {
        const char* name;
        glm::vec3 point;
        glm::vec3 direction;
        glm::vec3 expectedPoint;
        glm::vec3 expectedDirection;
    };
    // One bad component clears its whole vector, and the other vector is kept as written.
    const Row rows[] = {
        {"NaN point", glm::vec3(0.0f, nan, 0.0f), direction, glm::vec3(0.0f), direction},
        {"infinite direction", point, glm::vec3(infinity, 0.0f, 0.0f), point, glm::vec3(0.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(Path("place.mivoScene"), DecalFile(0xFF000402, 0xFF000407, [&](SceneChunkWriter& out) {
                      // A NaN in a plain float chunk is treated differently from one in a vector:
                      // the scale stays at 1 and the chunks that follow are still read.
                      out.WriteFloatChunk(0xFF000F02, nan);
                      out.WriteFloatChunk(0xFF000F03, 12.5f);
                      out.WriteVec3Chunk(0xFF000F04, row.point);
                      out.WriteVec3Chunk(0xFF000F05, row.direction);
                  }));
        const std::unique_ptr<CoreInstance> loaded = NewInstance();
        // Must exist before the load, or the messages logged during it would be missed.
        DocumentEvents events(loaded.get(), &loaded->GetSceneImpl());
        ASSERT_TRUE(Load(*loaded, "place.mivoScene"));
        const std::vector<DecalNode*> decals = Decals(loaded->GetSceneImpl().GetRoot());
        ASSERT_EQ(decals.size(), 1u);
        EXPECT_EQ(decals[0]->GetPosition(), row.expectedPoint);
        EXPECT_EQ(decals[0]->GetDirection(), row.expectedDirection);
        EXPECT_EQ(decals[0]->DecalNodeScale::GetScaleParameter()->GetValue(), 1.0f) << "NaN ignored";
        EXPECT_EQ(decals[0]->GetAngleParameter()->GetValue(), 12.5f);
        // Exactly one, although the scale is NaN as well: ignoring that value adds no message with
        // this wording.
        EXPECT_EQ(events.Messages().filter("non-finite").size(), 1) << events.All().join('\n').toStdString();
        EXPECT_TRUE(
            events.Messages().contains("WARNING Decal 'Decal': non-finite projection point or direction, set to zero"));
    }
}
