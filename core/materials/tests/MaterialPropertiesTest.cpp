/*
 * Checks how a material is built from a map of named properties, as ReadProperties takes it. The
 * fixture's Read makes a material from a map and returns its single layer, and the tests compare
 * that layer's values and textures with tables of expected results. The keys overlap, so much of
 * this is about precedence: a slot, which is a nested map, wins over the plain key for the same
 * value, and "ior" is applied after the refraction and specular keys. Values that cannot be used
 * fall back to a default without making the read fail.
 */
#include "materials/MaterialProperties.h"

#include "materials/IndexOfRefractionImpl.h"
#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialManager.h"

#include "GlmPrinters.h"
#include "TestDocument.h"
#include "TextureTestSupport.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IModelLoader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Owns the document, a folder for pictures and the material under test. The material is declared
// last, so it is destroyed before the document whose manager it uses.
class MaterialPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(TestImageManager()); }

    // A material of the document (not listed) built from the map, and its only layer.
    MaterialLayerImpl& Read(const QVariantMap& properties)
    {
        // Replaces the material of the previous call. A layer reference from an earlier Read is
        // dead after this, so finish checking one layer before reading the next.
        m_material = std::make_unique<MaterialImpl>(Manager(), QStringLiteral("From properties"));
        EXPECT_TRUE(m_material->ReadProperties(properties, sModelLoadingContext()));
        EXPECT_EQ(m_material->GetLayerCount(), 1u);
        return *m_material->GetLayerImpl(0);
    }

    MaterialManager* Manager()
    {
        return qobject_cast<MaterialManager*>(m_document.GetSceneImpl().GetMaterialManager());
    }

    // A picture that exists, so that the textures load something.
    QString Picture(const QString& name) { return WritePng(m_folder.filePath(name), 4, 4); }

    TestDocument m_document;
    // The pictures are written here, and the folder is deleted with the fixture.
    QTemporaryDir m_folder;
    std::unique_ptr<MaterialImpl> m_material;
};

float N(MaterialLayerImpl& layer)
{
    return layer.IndexOfRefraction().GetNParameter()->GetValue();
}

float K(MaterialLayerImpl& layer)
{
    return layer.IndexOfRefraction().GetKParameter()->GetValue();
}

// The parameter hands out its texture as an interface, while the tests need the accessors of the
// implementation.
TextureImpl& RoughnessTexture(MaterialLayerImpl& layer)
{
    return *static_cast<TextureImpl*>(layer.GetRoughnessParameter()->GetTexture());
}

bool IsNormalMap(TextureImpl& texture)
{
    return texture.GetNormalMapParameter()->GetValue();
}

} // namespace

TEST_F(MaterialPropertiesTest, AnEmptyMapGivesOneDefaultLayerInPlaceOfTheOldOnes)
{
    m_material = std::make_unique<MaterialImpl>(Manager(), QStringLiteral("Two layers"));
    // A new material already has one layer, so this makes two. Both must give way to the single
    // new one.
    m_material->CreateLayer(1);
    // Off is not the default, so an old layer that was kept and reused would show up in the
    // diffuse check below.
    m_material->GetLayerImpl(0)->DiffuseEnabled().SetValueNoUndo(false);
    ASSERT_EQ(m_material->GetLayerCount(), 2u);

    // An empty map is no error: it succeeds and yields a layer with default values.
    ASSERT_TRUE(m_material->ReadProperties(QVariantMap(), sModelLoadingContext()));
    ASSERT_EQ(m_material->GetLayerCount(), 1u);
    MaterialLayerImpl& layer = *m_material->GetLayerImpl(0);
    EXPECT_TRUE(layer.DiffuseEnabled().GetValue());
    EXPECT_EQ(layer.DiffuseColor().GetValue(), glm::vec4(0.8f, 0.8f, 0.8f, 1.0f));
    EXPECT_TRUE(layer.SpecularEnabled().GetValue());
    EXPECT_FALSE(layer.EmissiveEnabled().GetValue());
    EXPECT_EQ(layer.IndexOfRefraction().GetType(), IndexOfRefractionImpl::TypeScalar);
    EXPECT_FLOAT_EQ(N(layer), 1.5f);
    EXPECT_FLOAT_EQ(layer.Mask().GetValue(), 100.0f);
    // The layer is in the material's render summary.
    ASSERT_EQ(m_material->GetActiveLayers().size(), 1u);
    EXPECT_EQ(m_material->GetActiveLayers()[0], &layer);
}

TEST_F(MaterialPropertiesTest, ASpecularColourSetsTheIndexFromItsBrightestComponentAndTintsTheReflection)
{
    // Both colours here fit n = 1 + 3 * brightest component: 0.2 gives 1.6, and 0.5 further down
    // gives 2.5.
    MaterialLayerImpl& layer = Read({{"diffuse_color", "1 0 0"}, {"specular_color", "0.2 0.2 0.2"}});
    EXPECT_TRUE(layer.DiffuseEnabled().GetValue());
    EXPECT_EQ(layer.DiffuseColor().GetValue(), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(layer.IndexOfRefraction().GetType(), IndexOfRefractionImpl::TypeScalar);
    EXPECT_NEAR(N(layer), 1.6f, 1e-5f);
    EXPECT_EQ(layer.Reflection().GetValue(), glm::vec4(1.0f));
    EXPECT_TRUE(layer.SpecularEnabled().GetValue());

    MaterialLayerImpl& tinted = Read({{"specular_color", "0.5 0.25 0"}});
    EXPECT_NEAR(N(tinted), 2.5f, 1e-5f);
    // The reflection is the colour divided by its brightest component: (0.5, 0.25, 0) over 0.5
    // gives (1, 0.5, 0).
    EXPECT_EQ(tinted.Reflection().GetValue(), glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
}

TEST_F(MaterialPropertiesTest, ABlackSpecularColourChangesNothing)
{
    // A colour counts as black when its brightest component is 0.01 or less in these samples, so
    // tiny values are treated like zero.
    for (const char* black : {"0 0 0", "0.01 0.005 0", "#000000"}) {
        SCOPED_TRACE(black);
        // The refraction keys give an index that differs from the default. If the black colour
        // were applied, it would overwrite that index and its type.
        MaterialLayerImpl& layer = Read({{"specular_color", black}, {"refraction_n", 2.0}, {"refraction_k", 0.5}});
        // The complex index that the refraction keys made stays.
        EXPECT_EQ(layer.IndexOfRefraction().GetType(), IndexOfRefractionImpl::TypeComplex);
        EXPECT_FLOAT_EQ(N(layer), 2.0f);
        EXPECT_EQ(layer.Reflection().GetValue(), glm::vec4(1.0f));
        EXPECT_TRUE(layer.SpecularEnabled().GetValue());
    }
}

// In these rows refraction_n is used when it is finite and above 1, and refraction_k when it is
// finite and above 0. The type becomes complex only if both are usable. In "KAloneKeepsTheType"
// the n of 0.2 is dropped, so n stays 1.5 and the type scalar although k becomes 3. "ior" is less
// strict: it is stored even at 1 or below, and then turns the specular part off.
TEST_F(MaterialPropertiesTest, RefractionKeysCountOnlyWhenTheyDescribeAMedium)
{
    struct sRow
    {
        const char* name;
        QVariantMap properties;
        IndexOfRefractionImpl::eType type;
        float n;
        float k;
        bool specular;
    };
    // Numbers that are not finite must be caught explicitly, because infinity would pass a plain
    // test for being above 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // clang-format off
    const sRow rows[] = {
        {"NOfOneIsIgnored", {{"refraction_n", 1.0}}, IndexOfRefractionImpl::TypeScalar, 1.5f, 0.0f, true},
        {"NAloneStaysScalar", {{"refraction_n", 1.33}}, IndexOfRefractionImpl::TypeScalar, 1.33f, 0.0f, true},
        {"KAloneKeepsTheType", {{"refraction_n", 0.2}, {"refraction_k", 3.0}, {"specular_color", "0 0 0"}},
         IndexOfRefractionImpl::TypeScalar, 1.5f, 3.0f, true},
        {"UsableNAndK", {{"refraction_n", 2.5}, {"refraction_k", 3.0}}, IndexOfRefractionImpl::TypeComplex, 2.5f,
         3.0f, true},
        {"KOfZeroIsIgnored", {{"refraction_n", 1.0}, {"refraction_k", 0.0}}, IndexOfRefractionImpl::TypeScalar,
         1.5f, 0.0f, true},
        {"NonFiniteNumbersAreIgnored", {{"refraction_n", infinity}, {"refraction_k", nan}},
         IndexOfRefractionImpl::TypeScalar, 1.5f, 0.0f, true},
        {"IorOfOneTurnsTheSpecularPartOff", {{"ior", 1.0}}, IndexOfRefractionImpl::TypeScalar, 1.0f, 0.0f, false},
        {"IorAboveOneKeepsIt", {{"ior", 1.7}}, IndexOfRefractionImpl::TypeScalar, 1.7f, 0.0f, true},
        {"IorIsReadAfterTheRefractionKeys", {{"refraction_n", 2.0}, {"ior", 0.5}}, IndexOfRefractionImpl::TypeScalar,
         0.5f, 0.0f, false},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        MaterialLayerImpl& layer = Read(row.properties);
        EXPECT_EQ(layer.IndexOfRefraction().GetType(), row.type);
        EXPECT_NEAR(N(layer), row.n, 1e-5f);
        EXPECT_NEAR(K(layer), row.k, 1e-5f);
        EXPECT_EQ(layer.SpecularEnabled().GetValue(), row.specular);
    }
}

// A slot's value wins over the plain factor: 0.5 gives a mask of 50 although opacity_factor says
// 0.1. Roughness from a slot is scaled by a quarter as well, so 1.0 becomes 25 percent, while
// reflection_blur is taken directly and 0.3 becomes 30.
TEST_F(MaterialPropertiesTest, ScalarsTakeTheirFactorsAndTheOpacityGoesToTheMask)
{
    struct sRow
    {
        const char* name;
        QVariantMap properties;
        float mask;
        float roughness;
    };
    // clang-format off
    const sRow rows[] = {
        {"OpacitySlot", {{"opacity", QVariantMap{{"value", 0.5}}}, {"opacity_factor", 0.1}}, 50.0f, 0.0f},
        {"OpacityFactor", {{"opacity_factor", 0.25}}, 25.0f, 0.0f},
        {"RoughnessSlot", {{"roughness", QVariantMap{{"value", 1.0}}}, {"reflection_blur", 0.9}}, 100.0f, 25.0f},
        {"ReflectionBlur", {{"reflection_blur", 0.3}}, 100.0f, 30.0f},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        MaterialLayerImpl& layer = Read(row.properties);
        EXPECT_NEAR(layer.Mask().GetValue(), row.mask, 1e-4f);
        EXPECT_NEAR(layer.GetRoughnessParameter()->GetValue(), row.roughness, 1e-4f);
        // Opacity acts on the whole layer through the mask, so the diffuse part's own opacity has
        // to stay at 100.
        EXPECT_FLOAT_EQ(layer.DiffuseOpacity().GetValue(), 100.0f);
        EXPECT_FALSE(layer.Mask().GetTextureImpl().IsActive());
    }
}

TEST_F(MaterialPropertiesTest, AColourSlotWithAFileTakesItsUvSetAndWrapsByName)
{
    const QString picture = Picture("diffuse.png");
    // A slot names its UV set, and the position in this list becomes the texture's mapping:
    // "Lightmap" gives 1. A name that is not in the list gives 0, the same as no name.
    const QStringList uvSets{"UVMap", "Lightmap"};
    struct sRow
    {
        const char* name;
        QVariantMap slot;
        int uvSet;
        int wrapX;
        int wrapY;
    };
    // clang-format off
    const sRow rows[] = {
        {"SecondUvSet", {{"file", picture}, {"uvSet", "Lightmap"}, {"wrapS", "clamp"}, {"wrapT", "mirror"}}, 1, 1, 2},
        {"UnknownUvSet", {{"file", picture}, {"uvSet", "Other"}, {"wrapS", "Clamp"}, {"wrapT", "repeat"}}, 0, 0, 0},
        {"NoUvSet", {{"file", picture}, {"color", "0 1 0"}}, 0, 0, 0},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        MaterialLayerImpl& layer = Read({{"uvSets", uvSets}, {"diffuse", row.slot}});
        TextureImpl& texture = layer.DiffuseColor().GetTextureImpl();
        EXPECT_EQ(texture.GetFileName(), picture);
        EXPECT_TRUE(texture.IsActive());
        // The wrap names are matched with their case, so "Clamp" in the second row ends as 0,
        // which is repeat.
        EXPECT_EQ(texture.GetMapping(), row.uvSet);
        EXPECT_EQ(texture.GetWrapX(), row.wrapX);
        EXPECT_EQ(texture.GetWrapY(), row.wrapY);
        EXPECT_FALSE(IsNormalMap(texture));
        // The picture gives the colour; its "color" is not read.
        EXPECT_EQ(layer.DiffuseColor().GetValue(), glm::vec4(1.0f));
        EXPECT_TRUE(layer.DiffuseEnabled().GetValue());
    }
}

TEST_F(MaterialPropertiesTest, ColourSlotsAndColourTextsFallBackToTheirDefaults)
{
    // The slot's presence switches the emissive part on, even though its colour does not parse and
    // becomes white.
    MaterialLayerImpl& emissiveSlot = Read({{"emissive", QVariantMap{{"color", "not a colour"}}}});
    EXPECT_TRUE(emissiveSlot.EmissiveEnabled().GetValue());
    EXPECT_EQ(emissiveSlot.GetEmissiveColorParameter()->GetValue(), glm::vec4(1.0f));

    // The empty diffuse slot gives white and not the grey of 0.8 that a layer has when no diffuse
    // key is present.
    MaterialLayerImpl& emissiveColour = Read({{"emissive_color", "0 0.5 0"}, {"diffuse", QVariantMap{}}});
    EXPECT_TRUE(emissiveColour.EmissiveEnabled().GetValue());
    EXPECT_EQ(emissiveColour.GetEmissiveColorParameter()->GetValue(), glm::vec4(0.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(emissiveColour.DiffuseColor().GetValue(), glm::vec4(1.0f));

    // An emissive colour this dark leaves the part off. The unreadable diffuse text gives white,
    // as the empty slot does above.
    MaterialLayerImpl& dark = Read({{"emissive_color", "0.01 0.01 0.01"}, {"diffuse_color", "bad"}});
    EXPECT_FALSE(dark.EmissiveEnabled().GetValue());
    EXPECT_EQ(dark.DiffuseColor().GetValue(), glm::vec4(1.0f));
}

TEST_F(MaterialPropertiesTest, FileKeysGiveTexturesWithTheStandardSettings)
{
    const QString picture = Picture("map.png");
    // Two keys compete for the roughness texture. They name different pictures so that the loop
    // below can show that the glossiness key wins over the blur key.
    MaterialLayerImpl& layer = Read({{"diffuse_texture", picture},
                                     {"specular_texture", picture},
                                     {"ior", 1.0},
                                     {"reflection_blur_texture", Picture("blur.png")},
                                     {"glossiness_texture", picture}});
    for (TextureImpl* texture :
         {&layer.DiffuseColor().GetTextureImpl(), &layer.Reflection().GetTextureImpl(), &RoughnessTexture(layer)}) {
        EXPECT_EQ(texture->GetFileName(), picture);
        EXPECT_TRUE(texture->IsActive());
        EXPECT_EQ(texture->GetMapping(), 0);
        EXPECT_EQ(texture->GetWrapX(), 0);
        EXPECT_EQ(texture->GetFilteringParameter()->GetValue(), 1);
        EXPECT_FALSE(texture->GetInvertParameter()->GetValue()) << "a glossiness map is not inverted";
        // The flag is on in a fresh texture, so reading a colour or roughness map has to clear it.
        EXPECT_FALSE(IsNormalMap(*texture));
    }
    // The specular texture switches the part on, but "ior" comes later.
    EXPECT_FALSE(layer.SpecularEnabled().GetValue());
    // Without "ior", the part stays on, and a black colour beside the texture does not switch it
    // off.
    EXPECT_TRUE(Read({{"specular_texture", picture}, {"specular_color", "0 0 0"}}).SpecularEnabled().GetValue());
}

TEST_F(MaterialPropertiesTest, AScalarSlotWithAFileReadsTheNamedChannelAtTheFullFactor)
{
    const QString picture = Picture("mask.png");
    struct sRow
    {
        const char* source;
        int channel;
    };
    // The letters r, g, b and a select channels 0 to 3. They are matched with their case, so "A"
    // falls back to channel 0 like an empty name.
    const sRow rows[] = {{"r", 0}, {"g", 1}, {"b", 2}, {"a", 3}, {"A", 0}, {"", 0}};
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.source);
        // With a file in the slot its "value" is not used. The roughness of 0.1 would give 2.5
        // percent, but 25 is expected, the full quarter factor, and the mask stays at 100.
        MaterialLayerImpl& layer = Read({{"opacity", QVariantMap{{"file", picture}, {"source", row.source}}},
                                         {"roughness", QVariantMap{{"file", picture}, {"value", 0.1}}}});
        EXPECT_FLOAT_EQ(layer.Mask().GetValue(), 100.0f);
        EXPECT_EQ(layer.Mask().GetTextureImpl().GetFileName(), picture);
        EXPECT_EQ(layer.Mask().GetTextureImpl().GetChannelParameter()->GetValue(), row.channel);
        EXPECT_FLOAT_EQ(layer.GetRoughnessParameter()->GetValue(), 25.0f);
        // The roughness slot names no source, and channel 0 is the result in each row.
        EXPECT_EQ(RoughnessTexture(layer).GetChannelParameter()->GetValue(), 0);
    }
}

// A height map gets a strength of 0.1, or a tenth of bump_factor when that is given, so 5 becomes
// 0.5. bump_normal_map replaces the height map but keeps the 0.1, while the "normal" slot wins
// over bump_texture, uses 1 and ignores the factor.
TEST_F(MaterialPropertiesTest, BumpKeysGiveAHeightOrANormalMap)
{
    const QString height = Picture("height.png");
    const QString normal = Picture("normal.png");
    struct sRow
    {
        const char* name;
        QVariantMap properties;
        QString file;
        float strength;
        bool normalMap;
    };
    // clang-format off
    const sRow rows[] = {
        {"HeightWithoutFactor", {{"bump_texture", height}}, height, 0.1f, false},
        {"HeightWithFactor", {{"bump_texture", height}, {"bump_factor", 5.0}}, height, 0.5f, false},
        {"NormalMapKeyWins", {{"bump_texture", height}, {"bump_normal_map", normal}}, normal, 0.1f, true},
        {"NormalSlot", {{"normal", QVariantMap{{"file", normal}}}, {"bump_texture", height}, {"bump_factor", 5.0}},
         normal, 1.0f, true},
        {"FactorAlone", {{"bump_factor", 5.0}}, QString(), 0.0f, true},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        MaterialLayerImpl& layer = Read(row.properties);
        TextureImpl& texture = layer.Bump().GetTextureImpl();
        EXPECT_EQ(texture.GetFileName(), row.file);
        EXPECT_FLOAT_EQ(layer.Bump().GetValue(), row.strength);
        // With a factor alone no texture is read, so the strength stays 0 and the flag keeps the
        // value it has in a fresh texture, which is on.
        EXPECT_EQ(IsNormalMap(texture), row.normalMap);
    }
}

// Names are compared without trimming or changing their case, so " clamp" and "Mirror" are
// unknown. Unknown and empty names mean repeat, which is 0.
TEST(MaterialProperties, WrapModesAreNamedExactly)
{
    struct sRow
    {
        const char* name;
        int mode;
    };
    const sRow rows[] = {{"repeat", 0}, {"clamp", 1}, {"mirror", 2}, {"Mirror", 0}, {" clamp", 0}, {"", 0}};
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WrapModeFromName(row.name), row.mode);
    }
}
