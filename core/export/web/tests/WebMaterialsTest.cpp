/*
 * Checks how materials and their layers become maps of short keys, starting from real materials in
 * a test scene. Layer tests first switch the channels off, turn on the few they need, and then
 * look at which keys appear and which stay away. The last test works through the session instead:
 * flat materials are registered there, get a key, and are read back from the dictionary built from
 * that session. Texture entries are compared by their keys, once by way of flat materials and once
 * by way of layer slots.
 */
#include "export/web/WebMaterials.h"

#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/textures/TextureImpl.h"

#include "WebNodeTestSession.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IImageManager.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "IVec2Parameter.h"

#include <gtest/gtest.h>

namespace {

class WebMaterialsTest : public ::testing::Test, public WebNodeTestSession
{
protected:
    // The cast to a reference throws std::bad_cast if the manager returns another kind of
    // material, so callers need no null check.
    MaterialImpl& AddMaterial(const char* name)
    {
        return dynamic_cast<MaterialImpl&>(*scene.GetMaterialManager()->CreateMaterial(QString::fromLatin1(name)));
    }
    // Gives a known starting point and returns the same layer, so the call can be nested in an
    // export call. Tests enable channels after it, since it would switch them off again.
    static MaterialLayerImpl& AllOff(MaterialLayerImpl& layer)
    {
        layer.GetDiffuseEnabledParameter()->SetValue(false);
        layer.GetEmissiveEnabledParameter()->SetValue(false);
        layer.GetSpecularEnabledParameter()->SetValue(false);
        layer.GetMaskParameter()->SetValue(100.0f);
        return layer;
    }
    // Equal pixels every time.
    static std::shared_ptr<IImage> Picture()
    {
        // 4 by 4 pixels of three bytes each, 48 bytes, to match the RGB byte format passed below.
        const std::vector<uint8_t> pixels(4 * 4 * 3, 128);
        return TestApplicationContext()->GetImageManager()->CreateImageFromData(4, 4, pixels.data(), IImage::RGB,
                                                                                IImage::Byte);
    }
    // Compares with a tolerance, since the values come from float arithmetic. A wrong length ends
    // this helper early, before any element is indexed, but the calling test goes on.
    static void ExpectNumbers(const QVariant& actual, const std::vector<double>& expected)
    {
        const QVariantList values = actual.toList();
        ASSERT_EQ(size_t(values.size()), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(values[int(i)].toDouble(), expected[i], 1e-6) << i;
    }
};

TEST(WebMaterialKeyTest, TheNameElseTheDigitsAfterTheBrace)
{
    struct sCase
    {
        const char* name;
        const char* guid;
        const char* key;
    };
    // "Paint" wins over its guid. Without a name, the second case keeps just the first group of
    // the guid, "0123abcd", and drops the brace and the rest.
    for (const sCase& c : {sCase{"Paint", "{0123abcd-0000-0000-0000-000000000001}", "Paint"},
                           sCase{"", "{0123abcd-4567-89ab-cdef-0123456789ab}", "0123abcd"},
                           sCase{"", "{00000000-0000-0000-0000-000000000000}", ""}})
        EXPECT_EQ(GetMaterialKey(QLatin1String(c.name), QLatin1String(c.guid)), QLatin1String(c.key)) << c.guid;
}

TEST_F(WebMaterialsTest, AMaterialWithoutLayersAndALayerWithEveryChannelOff)
{
    MaterialImpl& bare = AddMaterial("Bare");
    // Removing index 0 moves the next layer into its place, so the loop empties the material
    // whatever number of layers it was created with.
    while (bare.GetLayerCount() > 0)
        bare.RemoveLayer(0);
    // The key has to be there with an empty list; a missing key would give an invalid QVariant
    // instead.
    EXPECT_EQ(ExportWebMaterial(session, bare).value(QStringLiteral("layers")), QVariant(QVariantList()));

    MaterialImpl& off = AddMaterial("Off");
    const QVariantMap layer = ExportWebLayer(session, AllOff(*off.GetLayerImpl(0)), false);
    // QMap returns its keys sorted, so this fixed order is reliable, and the comparison also rules
    // out any further key.
    EXPECT_EQ(layer.keys(), (QStringList{QStringLiteral("defs"), QStringLiteral("name")}));
}

TEST_F(WebMaterialsTest, MaterialFlagsAndTheSpecularKeys)
{
    MaterialImpl& shiny = AddMaterial("Shiny");
    MaterialLayerImpl& layer = AllOff(*shiny.GetLayerImpl(0));
    layer.GetDiffuseEnabledParameter()->SetValue(true);
    layer.GetSpecularEnabledParameter()->SetValue(true);
    shiny.GetDoubleSidedParameter()->SetValue(true);

    const QVariantMap material = ExportWebMaterial(session, shiny);
    EXPECT_EQ(material.value(QStringLiteral("flags")).toInt(), 1 | 4); // double-sided, specular, opaque
    const QVariantList layers = material.value(QStringLiteral("layers")).toList();
    ASSERT_EQ(layers.size(), 1);
    const QVariantMap object = layers[0].toMap();
    EXPECT_EQ(object.value(QStringLiteral("rc")), (QVariantList{1.0, 1.0, 1.0, 1.0}));
    const glm::vec3 t = layer.GetTransmissionColor();
    // The fourth number is a weighted sum of the other three. The weights add up to 1, so white
    // gives 1, while pure red would give 0.212671. The colour is read from the layer, so the check
    // doesn't depend on its default.
    ExpectNumbers(object.value(QStringLiteral("tc")), {t.r, t.g, t.b, 0.212671 * t.r + 0.71516 * t.g + 0.072169 * t.b});
    // With the remaining settings untouched, none of these keys may be written.
    for (const char* key : {"ro", "a", "aa", "eta", "o", "bl", "ec"})
        EXPECT_FALSE(object.contains(QLatin1String(key))) << key;
}

// The slot keys of a transformed diffuse picture, and roughness used squared.
TEST_F(WebMaterialsTest, DiffuseSlotKeysAndRoughness)
{
    MaterialImpl& material = AddMaterial("Tiles");
    MaterialLayerImpl& layer = AllOff(*material.GetLayerImpl(0));
    layer.GetDiffuseEnabledParameter()->SetValue(true);
    layer.GetSpecularEnabledParameter()->SetValue(true);
    layer.GetRoughnessParameter()->SetValue(50.0f);
    TextureImpl& diffuse = layer.DiffuseColor().GetTextureImpl();
    diffuse.GetRepeatParameter()->SetValue(glm::vec2(2.0f));
    diffuse.GetOffsetParameter()->SetValue(glm::vec2(0.1f, 0.0f));
    diffuse.GetRotationParameter()->SetValue(90.0f);
    diffuse.GetWrapXParameter()->SetValue(2);
    diffuse.GetWrapYParameter()->SetValue(1);
    diffuse.GetFilteringParameter()->SetValue(1);
    diffuse.SetImage(Picture());

    const QVariantMap object = ExportWebLayer(session, layer, false);
    EXPECT_FALSE(object.value(QStringLiteral("dcT")).toString().isEmpty());
    // Read as two rows of three, the numbers take the centre (0.5, 0.5) to (2 * 0.5 - 0.4, 2 * 0.5
    // - 0.5) = (0.6, 0.5), which is the centre moved by the offset (0.1, 0). The repeat of 2 is
    // the factor, and the rotation by 90 degrees puts it off the diagonal.
    ExpectNumbers(object.value(QStringLiteral("dcTM")), {0, 2, -0.4, 2, 0, -0.5});
    // Wrap settings are translated, not copied: 2 in X becomes 33648 and 1 in Y becomes 33071.
    EXPECT_EQ(object.value(QStringLiteral("dcWM")), (QVariantList{33648, 33071}));
    EXPECT_EQ(object.value(QStringLiteral("dcF")).toInt(), 1);
    // 50 percent is 0.5, and squared 0.25.
    EXPECT_NEAR(object.value(QStringLiteral("ro")).toDouble(), 0.25, 1e-6);
    // "frT" is written although the test sets no picture but the diffuse one; "roT" stays away
    // because roughness is a plain number here.
    EXPECT_FALSE(object.value(QStringLiteral("frT")).toString().isEmpty());
    EXPECT_FALSE(object.contains(QStringLiteral("roT")));
    // The exported mask has to agree with the one the layer computes for the same scene.
    EXPECT_EQ(layer.GetProgramMask(&scene), object.value(QStringLiteral("defs")).toULongLong());

    // A disabled texture takes no effect: no slot keys.
    diffuse.GetEnabledParameter()->SetValue(false);
    EXPECT_FALSE(ExportWebLayer(session, layer, false).contains(QStringLiteral("dcT")));
}

TEST_F(WebMaterialsTest, FlatMaterialsAreOneColourLayerTexturedOrNot)
{
    TextureImpl& textured = AddMaterial("Holder").GetLayerImpl(0)->DiffuseColor().GetTextureImpl();
    textured.SetImage(Picture());
    const QString plainKey = session.AddFlatMaterial(nullptr, glm::vec3(0.5f, 0.25f, 1.0f));
    const QString texturedKey = session.AddFlatMaterial(&textured, glm::vec3(1.0f));
    // For a texture already registered the colour plays no part: black after white returns the
    // existing key, and "dc" below is still white.
    EXPECT_EQ(session.AddFlatMaterial(&textured, glm::vec3(0.0f)), texturedKey);

    const QVariantMap dictionary = WebMaterialsDict(session);
    // The mask is stored as an unsigned 64-bit value. The textured layer further down has
    // 0x200042, which is this mask plus 0x40.
    const QVariantMap plainLayer{{QStringLiteral("defs"), QVariant::fromValue<quint64>(0x200002)},
                                 {QStringLiteral("dc"), QVariantList{0.5, 0.25, 1.0, 1.0}}};
    EXPECT_EQ(dictionary.value(plainKey).toMap(),
              (QVariantMap{{QStringLiteral("flags"), 3}, {QStringLiteral("layers"), QVariantList{plainLayer}}}));
    const QVariantMap texturedMaterial = dictionary.value(texturedKey).toMap();
    EXPECT_EQ(texturedMaterial.value(QStringLiteral("flags")).toInt(), 3);
    const QVariantMap texturedLayer = texturedMaterial.value(QStringLiteral("layers")).toList().value(0).toMap();
    EXPECT_EQ(texturedLayer.value(QStringLiteral("defs")).toULongLong(), 0x200042u);
    EXPECT_EQ(texturedLayer.value(QStringLiteral("dc")), (QVariantList{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(texturedLayer.value(QStringLiteral("dcF")).toInt(), 2);
    EXPECT_FALSE(texturedLayer.value(QStringLiteral("dcT")).toString().isEmpty());

    // Flat pictures join the list by identity: an equal picture of another texture gets a key of its own, where a
    // layer's slot would share it.
    TextureImpl& twin = AddMaterial("Twin").GetLayerImpl(0)->DiffuseColor().GetTextureImpl();
    twin.SetImage(Picture());
    const QString twinKey = session.AddFlatMaterial(&twin, glm::vec3(1.0f));
    const QVariantMap twinLayer =
        WebMaterialsDict(session).value(twinKey).toMap().value(QStringLiteral("layers")).toList().value(0).toMap();
    // Without this check a missing key would differ from the other one too, and the next line
    // would pass for the wrong reason.
    ASSERT_TRUE(twinLayer.contains(QStringLiteral("dcT")));
    EXPECT_NE(twinLayer.value(QStringLiteral("dcT")), texturedLayer.value(QStringLiteral("dcT")));
    // Two separate maps, because both calls write the same "dc" keys and the second would
    // overwrite the first.
    QVariantMap layerSlots[2];
    ExportWebTextureSlot(session, layerSlots[0], QStringLiteral("dc"), &textured);
    TextureImpl& third = AddMaterial("Third").GetLayerImpl(0)->DiffuseColor().GetTextureImpl();
    third.SetImage(Picture());
    ExportWebTextureSlot(session, layerSlots[1], QStringLiteral("dc"), &third);
    EXPECT_EQ(layerSlots[0].value(QStringLiteral("dcT")), layerSlots[1].value(QStringLiteral("dcT")));
}

} // namespace
