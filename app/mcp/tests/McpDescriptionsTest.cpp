/*
 * Checks the functions that describe scene objects as JSON: camera, materials, textures, nodes,
 * callout styles, snapshots and animations. Each test builds its objects in a fresh document, sets
 * a few parameters and compares the key list and selected values of the description. Comparing
 * complete key lists catches added keys as well as lost ones. Expected lists go through
 * SortedKeys, because QJsonObject returns its keys sorted. Numbers are mostly chosen to be exact
 * in single precision, so that they can be compared with plain literals.
 */
#include "McpDescriptions.h"

#include "SceneFixtures.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IBooleanParameter.h"
#include "ICalloutStyle.h"
#include "ICalloutStyleManager.h"
#include "ICamera.h"
#include "ICameraProjector.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IDecalNode.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IGeometry.h"
#include "IIndexOfRefraction.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "ISnapshot.h"
#include "ISnapshotManager.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "IVec3Parameter.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Makes gtest print a failed comparison as readable JSON. It has to stay in the global namespace,
// where QJsonObject lives, because gtest finds it through the argument's type.
inline void PrintTo(const QJsonObject& object, std::ostream* stream)
{
    *stream << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// Lets the tests list keys in a meaningful order. The result matches QJsonObject::keys(), which is
// sorted as well.
QStringList SortedKeys(QStringList keys)
{
    keys.sort();
    return keys;
}

// Gives each test its own document and temporary folder, so that no material, node or picture
// carries over.
class McpDescriptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        // Pictures are written into this folder, so a test without it could only fail in confusing
        // ways later.
        ASSERT_TRUE(m_folder.isValid());
    }

    IScene* Scene() const { return m_pDocument->GetScene(); }
    INode* Root() const { return Scene()->GetRootNode(); }

    // Loads a small picture into the texture, so that it holds one.
    void LoadPicture(ITexture* texture)
    {
        // One file serves all textures of a test; it is written at the first call and reused after
        // that.
        const QString path = m_folder.filePath("picture.png");
        if (!QFile::exists(path)) {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            ASSERT_TRUE(picture.save(path));
        }
        // Setting the file name is what makes the texture load its picture; no separate call is
        // needed.
        texture->GetFileNameParameter()->SetValue(path);
        // A fatal assertion leaves only this helper, not the calling test. The test goes on, but
        // is marked as failed.
        ASSERT_FALSE(texture->IsEmpty());
    }

    // Declared before the document and therefore destroyed after it, so the picture files outlast
    // the textures that name them.
    QTemporaryDir m_folder;
    std::unique_ptr<ICoreInstance> m_pDocument;
};

// The keys of a layer without any described picture. Texture keys are added to this list by the
// test that loads them.
const QStringList LayerKeys = SortedKeys({
    "name",
    "enabled",
    "mask",
    "bump",
    "parallax_mapping",
    "diffuse_layer",
    "diffuse",
    "diffuse_opacity",
    "emissive_layer",
    "emissive",
    "emissive_level",
    "specular_layer",
    "ior",
    "reflection",
    "reflection90",
    "reflection90_level",
    "transmission",
    "roughness",
    "anisotropy",
    "anisotropy_angle",
    "refraction_level",
    "thin_film",
});

} // namespace

// The description reads the camera's present values, and the projection appears as a word instead
// of an enum number.
TEST_F(McpDescriptionsTest, CameraHasItsThirteenKeysAndNamesTheProjection)
{
    ICamera* camera = Scene()->GetCamera();
    camera->GetSensitivityParameter()->SetValueNoUndo(100.0f);
    // 0.1 has no exact float: widened to double it is about 0.10000000149. The check below
    // therefore compares with double(0.1f) and would fail against 0.1.
    camera->GetTargetParameter()->SetValueNoUndo(glm::vec3(1.0f, 2.0f, 0.1f));
    camera->GetProjectionParameter()->SetValueNoUndo(CameraProjectionPerspective);
    const QJsonObject perspective = CameraToJson(camera);
    EXPECT_EQ(perspective.keys(), SortedKeys({"id", "type", "projection", "target", "distance", "yaw", "pitch", "roll",
                                              "fov", "aspect", "near_z", "far_z", "sensitivity"}));
    // A fixed word, not a generated id like those of nodes or materials.
    EXPECT_EQ(perspective["id"], "camera");
    EXPECT_EQ(perspective["type"], "camera");
    EXPECT_EQ(perspective["projection"], "perspective");
    // Percent, not a factor; single precision widened without rounding.
    EXPECT_EQ(perspective["sensitivity"], 100.0);
    EXPECT_EQ(perspective["target"], (QJsonArray{1.0, 2.0, double(0.1f)}));
    EXPECT_EQ(perspective["yaw"], double(camera->GetYawParameter()->GetValue()));

    // The same camera again, to cover the other projection name.
    camera->GetProjectionParameter()->SetValueNoUndo(CameraProjectionOrthographic);
    EXPECT_EQ(CameraToJson(camera)["projection"], "orthographic");
}

// The brief form is for lists and holds just what is needed to ask for the full one. The full form
// adds the double-sided flag and the layers in their order.
TEST_F(McpDescriptionsTest, BriefMaterialHasOnlyItsIdAndNameTheFullOneItsLayers)
{
    IMaterialManager* materials = Scene()->GetMaterialManager();
    IMaterial* material = materials->CreateMaterial("Red");
    // Set to true so that the full form has something to show, while the brief form must still
    // leave it out.
    material->GetDoubleSidedParameter()->SetValueNoUndo(true);

    for (IMaterial* described : {materials->GetMaterial(0), material}) {
        SCOPED_TRACE(described->GetName().toStdString());
        // The whole object is compared, so any additional key in the brief form fails the test.
        EXPECT_EQ(MaterialToJson(described, true),
                  (QJsonObject{{"id", described->GetGuid()}, {"name", described->GetName()}}));
    }
    material->GetLayer(0)->GetNameParameter()->SetValueNoUndo("Base");
    // A new material already has layer 0; this adds a second one behind it, and the array must
    // keep that order.
    material->CreateLayer(1)->GetNameParameter()->SetValueNoUndo("Coat");
    const QJsonObject full = MaterialToJson(material, false);
    EXPECT_EQ(full.keys(), QStringList({"double_sided", "id", "layers", "name"}));
    EXPECT_EQ(full["double_sided"], true);
    const QJsonArray layers = full["layers"].toArray();
    // Fatal, since both entries are read by index below.
    ASSERT_EQ(layers.size(), 2);
    EXPECT_EQ(layers[0].toObject()["name"], "Base");
    EXPECT_EQ(layers[1].toObject()["name"], "Coat");
}

// The type number selects the name by position: 0 is scalar, 1 complex, 2 measured. All four keys
// are there for each type, with an empty filename as long as no file is set.
TEST_F(McpDescriptionsTest, IndexOfRefractionNamesItsType)
{
    IIndexOfRefraction* ior =
        Scene()->GetMaterialManager()->CreateMaterial("Glass")->GetLayer(0)->GetIndexOfRefraction();
    // 1.5 and 0.25 are exact in binary, so the float values equal the double literals below.
    ior->GetNParameter()->SetValueNoUndo(1.5f);
    ior->GetKParameter()->SetValueNoUndo(0.25f);
    const char* const names[] = {"scalar", "complex", "measured"};
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(names[type]);
        ior->GetTypeParameter()->SetValueNoUndo(type);
        EXPECT_EQ(IndexOfRefractionToJson(ior),
                  (QJsonObject{{"type", names[type]}, {"n", 1.5}, {"k", 0.25}, {"filename", ""}}));
    }
}

// A texture key appears only when the slot holds a picture and is one of those the description
// covers. The key is the slot's name followed by "_texture".
TEST_F(McpDescriptionsTest, LayerHasItsValuesAndATextureKeyOnlyForDescribedSlotsHoldingAPicture)
{
    IMaterialLayer* layer = Scene()->GetMaterialManager()->CreateMaterial("Layered")->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    layer->GetMaskParameter()->SetValueNoUndo(100.0f);
    // Expected as "#FF800080": red, green, blue, then alpha. 0.5 times 255 is 127.5, which is
    // rounded up to 128, or 80 in hex. Qt's own ARGB notation would put the alpha first.
    layer->GetDiffuseColorParameter()->SetValueNoUndo(glm::vec4(1.0f, 0.5f, 0.0f, 0.5f));

    const QJsonObject plain = MaterialLayerToJson(layer);
    EXPECT_EQ(plain.keys(), LayerKeys);
    EXPECT_EQ(plain["mask"], 100.0);
    EXPECT_EQ(plain["diffuse"], "#FF800080");
    // Index of refraction and thin film are nested objects, present even when nothing was set on
    // them.
    EXPECT_EQ(plain["ior"].toObject().keys(), QStringList({"filename", "k", "n", "type"}));
    EXPECT_EQ(plain["thin_film"].toObject().keys(), QStringList({"enabled", "ior", "min_thickness", "thickness"}));

    // Pictures in the mask and the thin-film thickness are not described.
    LoadPicture(layer->GetMaskParameter()->GetTexture());
    LoadPicture(layer->GetThinFilmThicknessParameter()->GetTexture());
    // Both slots hold a picture now, yet the key list must be the same as before.
    EXPECT_EQ(MaterialLayerToJson(layer).keys(), LayerKeys);

    LoadPicture(layer->GetDiffuseColorParameter()->GetTexture());
    LoadPicture(layer->GetAnisotropyAngleParameter()->GetTexture());
    const QJsonObject textured = MaterialLayerToJson(layer);
    EXPECT_EQ(textured.keys(), SortedKeys(LayerKeys + QStringList{"diffuse_texture", "anisotropy_angle_texture"}));
    // The nested object is exactly what TextureToJson gives for the same texture, so its details
    // are tested only once, in the next test.
    EXPECT_EQ(textured["diffuse_texture"].toObject(), TextureToJson(layer->GetDiffuseColorParameter()->GetTexture()));
}

// A null texture and one without a picture both give an empty object, so callers can test for
// emptiness alone. A loaded one has all its keys, with options written as words.
TEST_F(McpDescriptionsTest, TextureWithoutAPictureIsEmptyAndALoadedOneNamesItsOptions)
{
    ITexture* texture = Scene()
                            ->GetMaterialManager()
                            ->CreateMaterial("Textured")
                            ->GetLayer(0)
                            ->GetDiffuseColorParameter()
                            ->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(TextureToJson(nullptr), QJsonObject());
    EXPECT_EQ(TextureToJson(texture), QJsonObject());

    LoadPicture(texture);
    texture->GetMappingParameter()->SetValueNoUndo(1);
    // The two directions get different values, 2 for mirror and 1 for clamp, so a mix-up of X and
    // Y would show.
    texture->GetWrapXParameter()->SetValueNoUndo(2);
    texture->GetWrapYParameter()->SetValueNoUndo(1);
    // Channel 3 is written as "a" and filtering 0 as "nearest", while the mapping number is passed
    // on unchanged as uv_set.
    texture->GetChannelParameter()->SetValueNoUndo(3);
    texture->GetFilteringParameter()->SetValueNoUndo(0);
    const QJsonObject description = TextureToJson(texture);
    EXPECT_EQ(description.keys(),
              SortedKeys({"enabled", "filename", "normal_map", "invert", "uv_set", "repeat", "offset", "rotation",
                          "crop", "wrap_x", "wrap_y", "brightness", "contrast", "gamma", "channel", "filtering"}));
    EXPECT_EQ(description["uv_set"], 1);
    EXPECT_EQ(description["wrap_x"], "mirror");
    EXPECT_EQ(description["wrap_y"], "clamp");
    EXPECT_EQ(description["channel"], "a");
    EXPECT_EQ(description["filtering"], "nearest");
    EXPECT_EQ(description["filename"], texture->GetFileNameParameter()->GetValue());
    EXPECT_EQ(description["crop"].toArray().size(), 4);
    EXPECT_EQ(description["repeat"].toArray().size(), 2);
}

// Keys without content are left out instead of being empty: a node without children has no
// "children", and a mesh node without geometries no "geometries". The root has neither an id nor a
// visible flag in its description.
TEST_F(McpDescriptionsTest, NodeTreeLeavesOutWhatIsNotThere)
{
    // Created invisible, so that "visible" is seen with both values in this test.
    INode* group = Root()->CreateChildNode("Group", SceneElementNode, false);
    INode* empty = group->CreateChildNode("Empty", SceneElementMeshNode, true);
    INode* mesh = group->CreateChildNode("Mesh", SceneElementMeshNode, true);
    auto* meshNode = qobject_cast<IMeshNode*>(mesh);
    ASSERT_NE(meshNode, nullptr);
    // Added without a material of its own; the description then gives an empty material name. The
    // second geometry shows the name "Red", not an id.
    IGeometry* onDefault = meshNode->AddGeometry(nullptr);
    IGeometry* onRed = meshNode->AddGeometry(Scene()->GetMaterialManager()->CreateMaterial("Red"));

    const QJsonObject root = NodeToJson(Root());
    EXPECT_EQ(root.keys(), QStringList({"children", "name", "type"}));
    EXPECT_EQ(root["type"], "node");
    const QJsonObject groupDescription = root["children"].toArray()[0].toObject();
    // The group's children must equal the descriptions of the same nodes taken one by one, which
    // shows that the function works recursively and keeps their order.
    EXPECT_EQ(groupDescription, (QJsonObject{{"name", "Group"},
                                             {"id", group->GetId()},
                                             {"type", "node"},
                                             {"visible", false},
                                             {"children", QJsonArray{NodeToJson(empty), NodeToJson(mesh)}}}));
    EXPECT_EQ(NodeToJson(empty),
              (QJsonObject{{"name", "Empty"}, {"id", empty->GetId()}, {"type", "mesh_node"}, {"visible", true}}));
    EXPECT_EQ(NodeToJson(mesh)["geometries"],
              (QJsonArray{QJsonObject{{"id", onDefault->GetId()}, {"name", onDefault->GetName()}, {"material", ""}},
                          QJsonObject{{"id", onRed->GetId()}, {"name", onRed->GetName()}, {"material", "Red"}}}));
    EXPECT_FALSE(NodeToJson(mesh).contains("children"));
}

// The number of listed geometries follows the double-sided flag, not the number the node holds.
TEST_F(McpDescriptionsTest, DecalListsItsSecondGeometryOnlyWhenDoubleSided)
{
    INode* decal = Root()->CreateChildNode("Decal", SceneElementDecalNode, true);
    auto* meshNode = qobject_cast<IMeshNode*>(decal);
    auto* decalNode = qobject_cast<IDecalNode*>(decal);
    ASSERT_NE(meshNode, nullptr);
    ASSERT_NE(decalNode, nullptr);
    // Both geometries exist throughout the test; switching the flag alone changes the list from
    // one entry to two.
    meshNode->AddGeometry(nullptr);
    meshNode->AddGeometry(nullptr);

    decalNode->GetDoubleSidedParameter()->SetValueNoUndo(false);
    const QJsonObject single = NodeToJson(decal);
    EXPECT_EQ(single["type"], "decal_node");
    EXPECT_EQ(single["geometries"].toArray().size(), 1);
    decalNode->GetDoubleSidedParameter()->SetValueNoUndo(true);
    EXPECT_EQ(NodeToJson(decal)["geometries"].toArray().size(), 2);
}

// Font and text alignment are given as the plain parameter values, while colours become hex text.
TEST_F(McpDescriptionsTest, CalloutStyleHasItsTwentyOneKeysWithTheFontAsAnIndex)
{
    ICalloutStyle* style = Scene()->GetCalloutStyleManager()->AddStyle();
    ASSERT_NE(style, nullptr);
    // Opaque black: with alpha 1 the text has six digits, "#000000", and no alpha part.
    style->GetTextColorParameter()->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    const QJsonObject description = CalloutStyleToJson(style);
    EXPECT_EQ(description.keys(), SortedKeys({"name",
                                              "text_color",
                                              "text_alignment",
                                              "font",
                                              "font_size",
                                              "font_bold",
                                              "font_italic",
                                              "padding",
                                              "shadow_enabled",
                                              "shadow_color",
                                              "shadow_offset",
                                              "shadow_blur_radius",
                                              "shadow_outline_radius",
                                              "background_enabled",
                                              "background_opacity",
                                              "background_color",
                                              "border_radius",
                                              "border_enabled",
                                              "leader_line_enabled",
                                              "line_width",
                                              "line_color"}));
    // The name a style gets from AddStyle when nobody sets one.
    EXPECT_EQ(description["name"], "Untitled");
    EXPECT_EQ(description["text_color"], "#000000");
    EXPECT_EQ(description["font"], style->GetFontParameter()->GetValue());
    EXPECT_EQ(description["text_alignment"], style->GetTextAlignmentParameter()->GetValue());
}

// The "camera" key depends on whether a camera was stored when the snapshot was made, not on the
// has_camera_state flag, which can be switched later. The two are set against each other here to
// tell them apart.
TEST_F(McpDescriptionsTest, SnapshotCarriesTheStoredCameraWhateverItsFlagSays)
{
    const QStringList flagKeys =
        SortedKeys({"name", "visible", "has_camera_state", "has_transformations", "has_visibility",
                    "has_assigned_materials", "has_lightmap", "affects_selection", "has_environment", "has_background",
                    "crossfade_duration", "crossfade_exponent", "duration"});
    ISnapshotManager* snapshots = Scene()->GetSnapshotManager();
    sSnapshotDescription stored;
    stored.name = "Stored";
    stored.hasCameraState = true;
    stored.target = glm::vec3(1.0f, 2.0f, 3.0f);
    stored.yaw = 30.0f;
    stored.nearZ = 0.5f;
    stored.farZ = 500.0f;
    ISnapshot* withCamera = snapshots->AddSnapshotFromDescription(stored);
    // The same description is used again with its camera values still filled in. Only
    // hasCameraState tells the manager not to store them.
    stored.name = "Plain";
    stored.hasCameraState = false;
    ISnapshot* withoutCamera = snapshots->AddSnapshotFromDescription(stored);
    ASSERT_NE(withCamera, nullptr);
    ASSERT_NE(withoutCamera, nullptr);
    // Now each flag says the opposite of what is stored: false with a camera, true without one.
    withCamera->GetHasCameraStateParameter()->SetValueNoUndo(false);
    withoutCamera->GetHasCameraStateParameter()->SetValueNoUndo(true);

    const QJsonObject described = SnapshotToJson(withCamera);
    EXPECT_EQ(described.keys(), SortedKeys(flagKeys + QStringList{"camera"}));
    EXPECT_EQ(described["has_camera_state"], false);
    const QJsonObject camera = described["camera"].toObject();
    // Fewer keys than the live camera has: no id, type, projection or sensitivity.
    EXPECT_EQ(camera.keys(),
              SortedKeys({"target", "yaw", "pitch", "roll", "distance", "aspect", "fov", "near_z", "far_z"}));
    EXPECT_EQ(camera["target"], (QJsonArray{1.0, 2.0, 3.0}));
    EXPECT_EQ(camera["yaw"], 30.0);
    EXPECT_EQ(camera["near_z"], 0.5);
    EXPECT_EQ(camera["far_z"], 500.0);

    const QJsonObject plain = SnapshotToJson(withoutCamera);
    // No "camera" key, although the flag reads true and the description had carried a target and a
    // yaw.
    EXPECT_EQ(plain.keys(), flagKeys);
    EXPECT_EQ(plain["name"], "Plain");
    EXPECT_EQ(plain["has_camera_state"], true);
}

// Start and end come straight from the frames the animation was created with; the tracks are not
// part of the description.
TEST_F(McpDescriptionsTest, AnimationHasItsSevenKeys)
{
    IAnimation* animation = Scene()->GetAnimationManager()->CreateAnimation(10.0f, 40.0f);
    ASSERT_NE(animation, nullptr);
    animation->GetControlsCameraParameter()->SetValueNoUndo(true);
    const QJsonObject description = AnimationToJson(animation);
    EXPECT_EQ(description.keys(),
              SortedKeys({"id", "name", "frame", "start_frame", "end_frame", "fps", "controls_camera"}));
    EXPECT_EQ(description["id"], animation->GetId());
    EXPECT_EQ(description["start_frame"], 10.0);
    EXPECT_EQ(description["end_frame"], 40.0);
    EXPECT_EQ(description["controls_camera"], true);
}
