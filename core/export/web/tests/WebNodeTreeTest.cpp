/*
 * Builds small scenes, exports the whole node tree and looks up the resulting child maps by node
 * name. The tests cover which nodes are written at all, which geometries and boxes they carry, how
 * skins that can't be stored are dropped, and the extra keys of pictures, notes and callouts.
 * Export runs through the session shared by the fixture, and the geometry counters and material
 * dictionary are read from that same session afterwards. Scenes must therefore be complete before
 * Export is called, and the dictionary is asked for after it.
 */
#include "export/web/WebMaterials.h"
#include "export/web/WebNodeTree.h"

#include "scene/MeshNode.h"
#include "scene/annotations/DecalNode.h"
#include "scene/annotations/ImageNode.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/NoteNode.h"

#include "LogCapture.h"
#include "MeshTestScene.h"
#include "WebNodeTestSession.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IImageManager.h"
#include "IImageNode.h"
#include "IMaterialManager.h"
#include "INoteNode.h"
#include "IScalarParameter.h"
#include "ISkeleton.h"
#include "ISnapshotManager.h"
#include "IStringParameter.h"
#include "IVec3Parameter.h"
#include "IVec2Parameter.h"

#include <gtest/gtest.h>

namespace {

class WebNodeTreeTest : public ::testing::Test, public WebNodeTestSession
{
protected:
    Node& Root() { return scene.GetRoot(); }
    // The cast is unchecked, so the type passed must be one that creates a Node. Tests needing a
    // more specific class cast the result further.
    Node* AddNode(const char* name, eSceneElementType type, bool visible = true)
    {
        return static_cast<Node*>(Root().CreateChildNode(QString::fromLatin1(name), type, visible));
    }
    // As the driver does: draw chunks and labels made anew without a GL context.
    QVariantMap Export()
    {
        // The order matters: the context is cleared first, then the boxes are brought up to date,
        // and only then is the tree written, because "bb" depends on a valid box.
        scene.SetRenderContext(nullptr, false);
        Root().UpdateBoundingBoxes();
        return ExportWebNodeTree(session);
    }
};

TEST_F(WebNodeTreeTest, AHiddenNodeGoesOutWithItsSubtreeUnlessASnapshotShowsIt)
{
    AddNode("Shown", SceneElementNode);
    AddNode("Mirrored", SceneElementNode)->GetScaleParameter()->SetValue(glm::vec3(-1.0f, 1.0f, 1.0f));
    Node* hidden = AddNode("Hidden", SceneElementNode);
    // This node is hidden from its creation, so the snapshot taken below never shows it. Its child
    // is visible itself but has to disappear along with it.
    Node* gone = AddNode("Gone", SceneElementNode, false);
    gone->CreateChildNode(QStringLiteral("Inner"), SceneElementNode, true);
    // Has to lie between the two steps around it: "Hidden" is still visible when the snapshot is
    // taken and is switched off afterwards, so the snapshot is the one place that shows it.
    ASSERT_NE(scene.GetSnapshotManager()->AddSnapshot(), nullptr);
    hidden->GetVisibilityParameter()->SetValue(false);

    const QVariantMap root = Export();
    EXPECT_EQ(root.value(QStringLiteral("id")).toString(), session.rootId);
    // Shown, Mirrored and Hidden; "Gone" is the fourth and is left out.
    EXPECT_EQ(root.value(QStringLiteral("children")).toList().size(), 3);
    EXPECT_EQ(Child(root, QStringLiteral("Shown")).value(QStringLiteral("f")).toInt(), 1);
    // A visible node has 1, and the negative X scale adds 2.
    EXPECT_EQ(Child(root, QStringLiteral("Mirrored")).value(QStringLiteral("f")).toInt(), 1 | 2);
    const QVariantMap shownBySnapshot = Child(root, QStringLiteral("Hidden"));
    ASSERT_FALSE(shownBySnapshot.isEmpty());
    // The node is written for the snapshot's sake, but without the visible flag, as it is hidden
    // at the moment of export.
    EXPECT_EQ(shownBySnapshot.value(QStringLiteral("f")).toInt(), 0);
    EXPECT_EQ(shownBySnapshot.value(QStringLiteral("id")).toString(), hidden->GetId());
    EXPECT_TRUE(Child(root, QStringLiteral("Gone")).isEmpty());
    // The predicate has to agree with the tree that was written, for a kept node and for a dropped
    // one.
    EXPECT_TRUE(IsWebNodeExported(scene, *hidden));
    EXPECT_FALSE(IsWebNodeExported(scene, *gone));
}

// Mesh and decal nodes: which geometries are written, and "bb" only over a valid box.
TEST_F(WebNodeTreeTest, MeshAndDecalNodesWriteTheirCountedGeometriesOverAValidBox)
{
    struct sCase
    {
        const char* name;
        eSceneElementType type;
        int quads;
        bool emptyGeometry;
        bool doubleSided;
        int geometries; // 0: neither "bb" nor "geometries"
    };
    // Both decals get two quads, and the single-sided one writes just one of them. "EmptyBox" has
    // a geometry without vertices, hence no valid box and nothing in its node.
    const sCase cases[] = {
        {"Quad", SceneElementMeshNode, 1, false, false, 1},
        {"EmptyBox", SceneElementMeshNode, 0, true, false, 0},
        {"SingleSidedDecal", SceneElementDecalNode, 2, false, false, 1},
        {"DoubleSidedDecal", SceneElementDecalNode, 2, false, true, 2},
    };
    IMaterial* paint = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Paint"));
    for (const sCase& c : cases) {
        auto* mesh = static_cast<MeshNode*>(AddNode(c.name, c.type));
        // The index serves as depth, so the second quad of a decal lies at 1 and the first at 0.
        for (int quad = 0; quad < c.quads; ++quad)
            AddQuad(*mesh, paint, float(quad), eQuadFacing::FrontTowardsEye);
        // Left out of the node map but not of the session's counter, which is why the sum checked
        // at the end is 5: one for the quad, one and two for the decals, and this one.
        if (c.emptyGeometry)
            mesh->AddGeometry(paint);
        // The node is held as a MeshNode, so the decal interface is reached by a dynamic cast,
        // which throws if the node is no decal.
        if (c.doubleSided)
            dynamic_cast<IDecalNode&>(*mesh).GetDoubleSidedParameter()->SetValue(true);
    }

    const QVariantMap root = Export();
    const QVariantMap dictionary = WebMaterialsDict(session);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap node = Child(root, QString::fromLatin1(c.name));
        const QVariantList geometries = node.value(QStringLiteral("geometries")).toList();
        EXPECT_EQ(geometries.size(), c.geometries);
        // The box and the geometries come together or not at all.
        EXPECT_EQ(node.contains(QStringLiteral("bb")), c.geometries > 0);
        // Each geometry refers to its material by key, and that key must resolve in the
        // dictionary, or the reader of the export could not find the material.
        for (const QVariant& geometry : geometries)
            EXPECT_TRUE(dictionary.contains(geometry.toMap().value(QStringLiteral("material")).toString()));
    }
    const QVariantMap quad = Child(root, QStringLiteral("Quad"));
    const QVariantList box = quad.value(QStringLiteral("bb")).toList();
    // Lowest corner first, then the highest. The quad is flat, so both have a depth of 0.
    const double corners[] = {-1.0, -1.0, 0.0, 1.0, 1.0, 0.0};
    ASSERT_EQ(box.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(box[i].toDouble(), corners[i], 1e-5) << i; // the scene widens boxes by a hair
    EXPECT_TRUE(quad.value(QStringLiteral("geometries"))
                    .toList()
                    .value(0)
                    .toMap()
                    .value(QStringLiteral("data"))
                    .toMap()
                    .contains(QStringLiteral("vertices")));
    // The empty geometry is still written and counted.
    EXPECT_EQ(session.geometry.GetCounters().geometries, 1 + 0 + 1 + 2 + 1);
    // The geometries share one material, and it is listed once.
    EXPECT_EQ(WebMaterialsList(session), QVariantList{QStringLiteral("Paint")});
}

// A skin naming a joint past one byte is left out of every part; the skeleton is warned about once.
TEST_F(WebNodeTreeTest, ASkinPastByteJointsIsLeftOutWithOneWarningPerSkeleton)
{
    MeshNode* rig = AddMeshNode(Root(), "Rig");
    ISkeleton* skeleton = rig->CreateSkeleton("bones", {"root"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)});
    sVertexSkinning far;
    // One byte holds joint indices up to 255, so 300 does not fit.
    far.joints[0] = 300;
    far.weights[0] = 1.0f;
    // Two geometries use the same skeleton, which lets the test tell one warning per skeleton from
    // one per geometry. The skin has four entries, one for each corner of the quad.
    for (float depth : {0.0f, 1.0f})
        AddQuad(*rig, nullptr, depth, eQuadFacing::FrontTowardsEye)
            ->SetSkin(std::vector<sVertexSkinning>(4, far), glm::mat4(1.0f), skeleton);

    // Must exist before the export runs, or the warning would be missed.
    LogCapture log;
    const QVariantMap node = Child(Export(), QStringLiteral("Rig"));
    EXPECT_EQ(log.Captured().filter(QStringLiteral("WARNING ") + WebSkinLeftOutWarning(QStringLiteral("bones"))).size(),
              1)
        << log.Captured().join(QLatin1Char('\n')).toStdString();
    const QVariantList geometries = node.value(QStringLiteral("geometries")).toList();
    // Just the skin is dropped; both geometries are still written.
    ASSERT_EQ(geometries.size(), 2);
    for (const QVariant& geometry : geometries)
        EXPECT_FALSE(geometry.toMap().value(QStringLiteral("data")).toMap().contains(QStringLiteral("skelId")));
    // The node keeps its skeleton even though no geometry refers to it any more.
    EXPECT_EQ(node.value(QStringLiteral("skeleton")).toMap().value(QStringLiteral("id")).toString(),
              QStringLiteral("bones"));
}

// Pictures, notes and callouts: their placement keys, flags and tap actions.
TEST_F(WebNodeTreeTest, ScreenElementsAndCalloutsWriteTheirKindsKeys)
{
    auto* empty = dynamic_cast<ImageNode*>(AddNode("NoPicture", SceneElementImageNode));
    IImageNode& emptyImage = *empty;
    emptyImage.GetResizeWithViewportParameter()->SetValue(true);
    emptyImage.GetSendToBackParameter()->SetValue(true);
    emptyImage.GetPositionParameter()->SetValue(glm::vec2(25.0f, 75.0f));
    empty->GetActionTypeParameter()->SetValue(2); // a link without address
    empty->GetLinkTargetParameter()->SetValue(QStringLiteral("  _blank "));

    auto* picture = dynamic_cast<ImageNode*>(AddNode("Picture", SceneElementImageNode));
    picture->GetPictureTexture().SetImage(TestApplicationContext()->GetImageManager()->CreateImage(8, 4, IImage::RGBA,
                                                                                                   IImage::Byte));
    // The action is set but has no target, so no "snapshot" key may appear below.
    picture->GetActionTypeParameter()->SetValue(1); // no snapshot chosen

    IMaterialManager* materials = scene.GetMaterialManager();
    materials->CreateMaterial(QStringLiteral("Swatch"));
    auto* note = dynamic_cast<NoteNode*>(AddNode("Note", SceneElementNoteNode));
    static_cast<INoteNode&>(*note).GetPositionParameter()->SetValue(glm::vec2(50.0f, 0.0f));
    note->GetActionTypeParameter()->SetValue(3); // load a picture into the last material's emissive slot
    // The parameter counts from 1: the material count itself selects the last material, here
    // "Swatch", which was created just before.
    note->GetMaterialParameter()->SetValue(int(materials->GetMaterialCount()));
    note->GetTextureSlotParameter()->SetValue(1);

    auto* wide = dynamic_cast<CalloutNode*>(AddNode("Wide", SceneElementCalloutNode));
    ICalloutNode& wideCallout = *wide;
    // A full 180 degrees and a distance of 0 mean no limit, so neither "va" nor "vd" is written
    // for this callout.
    wideCallout.GetVisibilityAngleParameter()->SetValue(180.0f);
    wideCallout.GetVisibilityDistanceParameter()->SetValue(0.0f);
    wideCallout.GetFixedSizeParameter()->SetValue(false);
    auto* narrow = dynamic_cast<CalloutNode*>(AddNode("Narrow", SceneElementCalloutNode));
    ICalloutNode& narrowCallout = *narrow;
    narrowCallout.GetVisibilityAngleParameter()->SetValue(90.0f);
    narrowCallout.GetVisibilityDistanceParameter()->SetValue(5.0f);
    narrowCallout.GetFixedSizeParameter()->SetValue(true);
    narrowCallout.GetOffsetParameter()->SetValue(glm::vec2(3.0f, -1.0f));
    // Materials for pictures and labels enter the session during the export, so the dictionary is
    // built after it.
    const QVariantMap root = Export();
    const QVariantMap dictionary = WebMaterialsDict(session);

    const QVariantMap noPicture = Child(root, QStringLiteral("NoPicture"));
    EXPECT_EQ(noPicture.value(QStringLiteral("f")).toInt(), 1 | 4 | 8 | 64);
    // Positions in percent, with Y pointing down, become -1 to 1 with Y pointing up: x = 25 / 50 -
    // 1 = -0.5 and y = 1 - 75 / 50 = -0.5.
    EXPECT_EQ(noPicture.value(QStringLiteral("p")), (QVariantList{-0.5, -0.5, 0.0}));
    EXPECT_EQ(noPicture.value(QStringLiteral("r")), (QVariantList{0.0, 0.0, 0.0}));
    EXPECT_EQ(noPicture.value(QStringLiteral("s")), (QVariantList{1.0, 1.0, 1.0}));
    // Size and geometry need a picture, and "snapshot" belongs to another action than the link
    // chosen here.
    for (const char* key : {"w", "h", "geometries", "snapshot"})
        EXPECT_FALSE(noPicture.contains(QLatin1String(key))) << key;
    EXPECT_EQ(noPicture.value(QStringLiteral("url")), QVariant(QString()));
    // The spaces around the link target are trimmed.
    EXPECT_EQ(noPicture.value(QStringLiteral("lt")).toString(), QStringLiteral("_blank"));

    const QVariantMap withPicture = Child(root, QStringLiteral("Picture"));
    EXPECT_EQ(withPicture.value(QStringLiteral("f")).toInt(), 1 | 4);
    // The size is that of the image in pixels, 8 by 4.
    EXPECT_EQ(withPicture.value(QStringLiteral("w")).toDouble(), 8.0);
    EXPECT_EQ(withPicture.value(QStringLiteral("h")).toDouble(), 4.0);
    EXPECT_FALSE(withPicture.contains(QStringLiteral("snapshot")));
    const QVariantList quads = withPicture.value(QStringLiteral("geometries")).toList();
    ASSERT_EQ(quads.size(), 1);
    const QVariantMap quadMaterial =
        dictionary.value(quads[0].toMap().value(QStringLiteral("material")).toString()).toMap();
    ASSERT_FALSE(quadMaterial.isEmpty());
    // The picture is drawn with a flat textured material: the flags, mask and filter are the same
    // as those the materials test expects from AddFlatMaterial.
    EXPECT_EQ(quadMaterial.value(QStringLiteral("flags")).toInt(), 3);
    const QVariantMap quadLayer = quadMaterial.value(QStringLiteral("layers")).toList().value(0).toMap();
    EXPECT_EQ(quadLayer.value(QStringLiteral("defs")).toULongLong(), 0x200042u);
    EXPECT_EQ(quadLayer.value(QStringLiteral("dcF")).toInt(), 2);

    const QVariantMap noteObject = Child(root, QStringLiteral("Note"));
    EXPECT_EQ(noteObject.value(QStringLiteral("f")).toInt(), 1 | 4);
    // From (50, 0) in percent: x = 50 / 50 - 1 = 0 and y = 1 - 0 / 50 = 1, the middle of the top
    // edge.
    EXPECT_EQ(noteObject.value(QStringLiteral("p")), (QVariantList{0.0, 1.0, 0.0}));
    EXPECT_EQ(noteObject.value(QStringLiteral("r")), (QVariantList{0.0, 0.0, 0.0}));
    EXPECT_EQ(noteObject.value(QStringLiteral("s")), (QVariantList{1.0, 1.0, 1.0}));
    EXPECT_EQ(noteObject.value(QStringLiteral("material")).toString(), QStringLiteral("Swatch"));
    EXPECT_EQ(noteObject.value(QStringLiteral("texture")).toInt(), 1);

    const QVariantMap wideObject = Child(root, QStringLiteral("Wide"));
    EXPECT_EQ(wideObject.value(QStringLiteral("f")).toInt(), 1 | 16);
    EXPECT_FALSE(wideObject.contains(QStringLiteral("va")));
    EXPECT_FALSE(wideObject.contains(QStringLiteral("vd")));
    const QVariantMap narrowObject = Child(root, QStringLiteral("Narrow"));
    EXPECT_EQ(narrowObject.value(QStringLiteral("f")).toInt(), 1 | 16 | 32);
    // The angle is set in degrees and written in radians, about 1.5708 for 90.
    EXPECT_NEAR(narrowObject.value(QStringLiteral("va")).toDouble(), 90 * 0.017453292, 1e-9);
    EXPECT_EQ(narrowObject.value(QStringLiteral("vd")).toDouble(), 5.0);
    // The offset (3, -1) is written doubled, with its signs kept.
    EXPECT_EQ(narrowObject.value(QStringLiteral("so")), (QVariantList{6.0, -2.0}));
    // Labels have to be there even though the export ran without a render context, and each one
    // needs a material that the dictionary knows.
    for (const QVariantMap& callout : {wideObject, narrowObject}) {
        const QVariantList labels = callout.value(QStringLiteral("geometries")).toList();
        ASSERT_FALSE(labels.isEmpty());
        for (const QVariant& label : labels)
            EXPECT_TRUE(dictionary.contains(label.toMap().value(QStringLiteral("material")).toString()));
    }
}

} // namespace
