/*
 * Checks a single layer's parameters apart from any material: their defaults, which of them are
 * visible and enabled, the change ids and undo commands an edit produces, and the answers derived
 * from them, such as transparency, refraction and the file names in use. The layer reports to a
 * RecordingOwner, which keeps the ids and an undo stack that tests can inspect. Edits go through
 * the parameters' own setters, because the dependent flags are recomputed when the layer hears of
 * a change. Pictures and measured tables come from small helpers; the tables are written to a
 * temporary folder.
 */
#include "materials/MaterialLayerImpl.h"

#include "RecordingOwner.h"
#include "TestFiles.h"
#include "TextureTestSupport.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One expected state of a parameter. The pointer is borrowed from a layer, which has to outlive
// the check.
struct sFlags
{
    const char* name;
    const IParameter* parameter;
    bool visible;
    bool enabled;
};

// The two flags are checked separately since they can differ: a parameter may be shown but greyed
// out, or hidden yet enabled. Failures are not fatal, so one run reports every wrong row under its
// name.
void ExpectFlags(const std::vector<sFlags>& rows)
{
    for (const sFlags& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.parameter->IsVisible(), row.visible);
        EXPECT_EQ(row.parameter->IsEnabled(), row.enabled);
    }
}

// A picture in the texture, reported to the layer as a change of the texture's parameter.
void SetPicture(TextureImpl& texture, float alpha = 1.0f)
{
    texture.SetImage(FilledPicture(4, 4, IImage::RGBA, IImage::Byte, glm::vec4(0.5f, 0.5f, 0.5f, alpha)));
    // Putting the image in does not by itself update the layer's flags, so this call has to follow
    // it. An alpha below 1 makes the picture count as see-through.
    texture.NotifyOwner();
}

class MaterialLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestImageManager());
        ASSERT_TRUE(m_folder.isValid());
    }

    // A measured index read from a vendor table with the same (n, k) at both ends.
    void SetMeasured(IIndexOfRefraction* index, const QByteArray& nk)
    {
        // The counter gives each table a new name, table1.txt, then table2.txt, so that a second
        // call on the same index is a real change of the file name and the new data gets read.
        const QString path = m_folder.filePath(QStringLiteral("table%1.txt").arg(++m_iTables));
        // The argument carries its own tab between n and k: "0.5\t2.5" becomes the rows 400, 0.5,
        // 2.5 and 700, 0.5, 2.5. Equal ends make the index constant over the range.
        WriteFile(path, "Wavelength(nm)\tn\tk\n400\t" + nk + "\n700\t" + nk + "\n");
        index->GetTypeParameter()->SetValue(IndexOfRefractionImpl::TypeMeasured);
        index->GetFileNameParameter()->SetValue(path);
    }

    QTemporaryDir m_folder;
    int m_iTables = 0;
    RecordingOwner m_owner;
    // Declared after the owner whose address it takes, so the owner is built first and destroyed
    // last.
    MaterialLayerImpl m_layer{&m_owner};
};

} // namespace

TEST_F(MaterialLayerTest, ANewLayerShowsAndEnablesWhatItsDefaultsUse)
{
    MaterialLayerImpl& layer = m_layer;
    EXPECT_EQ(layer.GetNameParameter()->GetValue(), "Layer");
    EXPECT_EQ(layer.GetDiffuseColorParameter()->GetValue(), glm::vec4(0.8f, 0.8f, 0.8f, 1.0f));
    EXPECT_TRUE(layer.GetDiffuseEnabledParameter()->GetValue());
    EXPECT_TRUE(layer.GetSpecularEnabledParameter()->GetValue());
    EXPECT_FALSE(layer.GetEmissiveEnabledParameter()->GetValue());
    EXPECT_EQ(layer.GetMaskParameter()->GetValue(), 100.0f);
    EXPECT_EQ(layer.GetIndexOfRefraction()->GetNParameter()->GetValue(), 1.5f);
    EXPECT_EQ(layer.GetThinFilmIndexOfRefraction()->GetNParameter()->GetValue(), 2.5f);
    EXPECT_EQ(layer.GetReflectanceTexture(), 0u);
    EXPECT_EQ(layer.GetProgram(nullptr), nullptr);

    // Rows that are visible but not enabled wait for another value: parallax mapping for a height
    // map and a bump amount, the alpha layer mask for a diffuse picture with alpha, reflection-90
    // for its level, the anisotropy angle for some anisotropy. Rows with neither flag belong to
    // the emissive part and the film, which start switched off.
    ExpectFlags({
        {"name", layer.GetNameParameter(), true, true},
        {"enabled", layer.GetEnabledParameter(), true, true},
        {"mask", layer.GetMaskParameter(), true, true},
        {"bump", layer.GetBumpParameter(), true, true},
        {"parallax mapping", layer.GetParallaxMappingParameter(), true, false},
        {"diffuse", layer.GetDiffuseEnabledParameter(), true, true},
        {"diffuse colour", layer.GetDiffuseColorParameter(), true, true},
        {"diffuse opacity", layer.GetDiffuseOpacityParameter(), true, true},
        {"alpha layer mask", layer.GetDiffuseAlphaLayerMaskParameter(), true, false},
        {"emissive", layer.GetEmissiveEnabledParameter(), true, true},
        {"emissive colour", layer.GetEmissiveColorParameter(), false, false},
        {"emissive level", layer.GetEmissiveLevelParameter(), false, false},
        {"specular", layer.GetSpecularEnabledParameter(), true, true},
        {"reflection", layer.GetReflectionParameter(), true, true},
        {"transmission", layer.GetTransmissionParameter(), true, true},
        {"index", layer.GetIndexOfRefraction()->GetTypeParameter(), true, true},
        {"reflection-90 level", layer.GetReflection90LevelParameter(), true, true},
        {"reflection-90", layer.GetReflection90Parameter(), true, false},
        {"roughness", layer.GetRoughnessParameter(), true, true},
        {"anisotropy", layer.GetAnisotropyParameter(), true, true},
        {"anisotropy angle", layer.GetAnisotropyAngleParameter(), true, false},
        {"refraction level", layer.GetRefractionLevelParameter(), true, true},
        {"thin film", layer.GetThinFilmEnabledParameter(), true, true},
        {"thickness", layer.GetThinFilmThicknessParameter(), false, false},
        {"minimum thickness", layer.GetThinFilmMinThicknessParameter(), false, false},
        {"film index", layer.GetThinFilmIndexOfRefraction()->GetTypeParameter(), false, false},
    });
}

TEST_F(MaterialLayerTest, MeasuredDataHidesTheColoursItBringsAndGatesRefractionByItsTransmission)
{
    // Gold-like: strongly absorbing, so nothing passes.
    SetMeasured(m_layer.GetIndexOfRefraction(), "0.5\t2.5");
    // Measured data replaces the reflection and transmission colours, so those are hidden, while
    // roughness and the film apply to measured surfaces too and stay.
    ExpectFlags({
        {"index", m_layer.GetIndexOfRefraction()->GetTypeParameter(), true, true},
        {"reflection", m_layer.GetReflectionParameter(), false, false},
        {"transmission", m_layer.GetTransmissionParameter(), false, false},
        {"reflection-90 level", m_layer.GetReflection90LevelParameter(), false, false},
        {"reflection-90", m_layer.GetReflection90Parameter(), false, false},
        {"refraction level", m_layer.GetRefractionLevelParameter(), false, false},
        {"roughness", m_layer.GetRoughnessParameter(), true, true},
        {"thin film", m_layer.GetThinFilmEnabledParameter(), true, true},
    });
    EXPECT_EQ(m_layer.GetTransmissionColor(), glm::vec3(0.0f));

    // A clear measured glass passes everything: the hidden refraction level is enabled again.
    SetMeasured(m_layer.GetIndexOfRefraction(), "1.5\t0");
    // The colour now comes from the index's absorption and no longer from the transmission
    // parameter. With k = 0 nothing is absorbed, so it is close to white.
    EXPECT_EQ(m_layer.GetTransmissionColor(), m_layer.IndexOfRefraction().GetAbsorptionColor());
    EXPECT_GT(m_layer.GetTransmissionColor().g, 0.9f);
    // Visibility follows the type of index, enabling follows whether light gets through, so here
    // the two flags part.
    EXPECT_FALSE(m_layer.GetRefractionLevelParameter()->IsVisible());
    EXPECT_TRUE(m_layer.GetRefractionLevelParameter()->IsEnabled());

    // Going back to a scalar index brings the colours back, and the transmission is again the
    // parameter's own white.
    m_layer.GetIndexOfRefraction()->GetTypeParameter()->SetValue(IndexOfRefractionImpl::TypeScalar);
    EXPECT_TRUE(m_layer.GetReflectionParameter()->IsVisible());
    EXPECT_TRUE(m_layer.GetReflection90Parameter()->IsVisible());
    EXPECT_EQ(m_layer.GetTransmissionColor(), glm::vec3(1.0f));
}

TEST_F(MaterialLayerTest, RoughnessAndAnisotropyAreUsedSquared)
{
    m_layer.GetRoughnessParameter()->SetValue(50.0f);
    m_layer.GetAnisotropyParameter()->SetValue(10.0f);
    // The squared value is not part of the public interface, hence the casts to the implementation
    // type.
    auto& roughness = static_cast<TextureRoughnessParameter&>(*m_layer.GetRoughnessParameter());
    auto& anisotropy = static_cast<TextureRoughnessParameter&>(*m_layer.GetAnisotropyParameter());
    // Percent are turned into a fraction and then squared: 50 gives 0.5^2 = 0.25 and 10 gives
    // 0.1^2 = 0.01. The parameter itself keeps reporting 50.
    EXPECT_FLOAT_EQ(roughness.GetInternalValue(), 0.25f);
    EXPECT_FLOAT_EQ(anisotropy.GetInternalValue(), 0.01f);
    EXPECT_EQ(roughness.GetValue(), 50.0f);

    // At its defaults only with the value and a texture at theirs, like any texture scalar.
    EXPECT_FALSE(roughness.IsDefault());
    m_layer.GetRoughnessParameter()->SetValue(0.0f);
    EXPECT_FALSE(roughness.IsDefault()) << "a fresh texture has its normal-map flag set";
    // With the value at 0 and this flag cleared, nothing differs from the defaults any more.
    roughness.GetTexture()->GetNormalMapParameter()->SetValue(false);
    EXPECT_TRUE(roughness.IsDefault());
}

TEST_F(MaterialLayerTest, EachEditReachesTheMaterialWithItsOwnId)
{
    m_layer.GetNameParameter()->SetValue("Coat");
    m_layer.GetRoughnessParameter()->SetValue(30.0f);
    m_layer.GetReflection90Parameter()->SetValue(glm::vec4(0.5f));
    m_layer.GetIndexOfRefraction()->GetNParameter()->SetValue(1.7f);
    m_layer.GetThinFilmIndexOfRefraction()->GetKParameter()->SetValue(0.1f);
    // From here on the edits go to parameters inside a texture. They must arrive under the id of
    // the layer parameter that holds the texture, as the edits to n and k above arrive under the
    // id of their index.
    m_layer.DiffuseColor().GetTextureImpl().GetInvertParameter()->SetValue(true);
    m_layer.Bump().GetTextureImpl().GetNormalMapParameter()->SetValue(false);

    // The ids stand in the order of the seven edits, so moving an edit means moving its id.
    EXPECT_EQ(m_owner.ChangedIds(), (std::vector<int>{176, 193, 192, 190, 202, 180, 194}));
    // Every edit is one command on the material's stack, so undo reaches the layer's parameters.
    EXPECT_EQ(m_owner.Stack().count(), 7);
    // Takes back the last edit, the bump texture's flag. The undo is reported as well, under the
    // same id as the edit.
    m_owner.Stack().undo();
    EXPECT_TRUE(m_layer.Bump().GetTextureImpl().GetNormalMapParameter()->GetValue());
    EXPECT_EQ(m_owner.ChangedIds().back(), 194);
}

TEST_F(MaterialLayerTest, FlagsFollowTheSwitchesAndLevelsTheyDependOn)
{
    // The spy has to exist before the switch is thrown, since it counts only signals sent after
    // its creation. Visible and enabled both flip, which makes two.
    QSignalSpy emissiveColourChanged(m_layer.GetEmissiveColorParameter(), &IParameter::changed);
    m_layer.GetEmissiveEnabledParameter()->SetValue(true);
    EXPECT_TRUE(m_layer.GetEmissiveColorParameter()->IsVisible());
    EXPECT_TRUE(m_layer.GetEmissiveColorParameter()->IsEnabled());
    EXPECT_EQ(emissiveColourChanged.count(), 2) << "one changed() per flag";
    // At level 0 the colour has no effect and is disabled, but the level must stay enabled or it
    // could not be raised again.
    m_layer.GetEmissiveLevelParameter()->SetValue(0.0f);
    EXPECT_FALSE(m_layer.GetEmissiveColorParameter()->IsEnabled());
    EXPECT_TRUE(m_layer.GetEmissiveLevelParameter()->IsEnabled());

    m_layer.GetDiffuseEnabledParameter()->SetValue(false);
    ExpectFlags({
        {"diffuse colour", m_layer.GetDiffuseColorParameter(), false, false},
        {"diffuse opacity", m_layer.GetDiffuseOpacityParameter(), false, false},
        {"alpha layer mask", m_layer.GetDiffuseAlphaLayerMaskParameter(), false, false},
    });
    m_layer.GetDiffuseEnabledParameter()->SetValue(true);
    // An alpha of 0.5 gives the layer mask something to read; that, with diffuse back on, is what
    // enables the flag.
    SetPicture(m_layer.DiffuseColor().GetTextureImpl(), 0.5f);
    EXPECT_TRUE(m_layer.GetDiffuseAlphaLayerMaskParameter()->IsEnabled());

    m_layer.GetReflection90LevelParameter()->SetValue(30.0f);
    EXPECT_TRUE(m_layer.GetReflection90Parameter()->IsEnabled());
    m_layer.GetAnisotropyParameter()->SetValue(20.0f);
    EXPECT_TRUE(m_layer.GetAnisotropyAngleParameter()->IsEnabled());
    // Black lets nothing through, so there is nothing to refract. The parameter is disabled but
    // not hidden, as the specular part is still on.
    m_layer.GetTransmissionParameter()->SetValue(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(m_layer.GetRefractionLevelParameter()->IsEnabled());
    EXPECT_TRUE(m_layer.GetRefractionLevelParameter()->IsVisible());

    // Without the specular part its whole block goes, and comes back as it was.
    m_layer.GetSpecularEnabledParameter()->SetValue(false);
    ExpectFlags({
        {"index", m_layer.GetIndexOfRefraction()->GetTypeParameter(), false, false},
        {"reflection", m_layer.GetReflectionParameter(), false, false},
        {"reflection-90", m_layer.GetReflection90Parameter(), false, false},
        {"roughness", m_layer.GetRoughnessParameter(), false, false},
        {"anisotropy angle", m_layer.GetAnisotropyAngleParameter(), false, false},
        {"refraction level", m_layer.GetRefractionLevelParameter(), false, false},
        {"thin film", m_layer.GetThinFilmEnabledParameter(), false, false},
    });
    m_layer.GetSpecularEnabledParameter()->SetValue(true);
    // The flags are worked out anew from values that survived the switch: the level of 30 and the
    // anisotropy of 20 enable their partners, and the black transmission still disables
    // refraction.
    ExpectFlags({
        {"reflection-90", m_layer.GetReflection90Parameter(), true, true},
        {"anisotropy angle", m_layer.GetAnisotropyAngleParameter(), true, true},
        {"refraction level", m_layer.GetRefractionLevelParameter(), true, false},
    });
}

TEST_F(MaterialLayerTest, TheFilmShowsItsBlockOnlyWhileOnAndItsMinimumOnlyWithAThicknessMap)
{
    m_layer.GetThinFilmEnabledParameter()->SetValue(true);
    ExpectFlags({
        {"thickness", m_layer.GetThinFilmThicknessParameter(), true, true},
        {"minimum thickness", m_layer.GetThinFilmMinThicknessParameter(), true, false},
        {"film index", m_layer.GetThinFilmIndexOfRefraction()->GetTypeParameter(), true, true},
    });
    // The minimum is the thickness at the dark end of a map, so it has no use until a picture is
    // present.
    SetPicture(static_cast<TextureScalarParameterImpl&>(*m_layer.GetThinFilmThicknessParameter()).GetTextureImpl());
    EXPECT_TRUE(m_layer.GetThinFilmMinThicknessParameter()->IsEnabled());

    // The film is still on here, but it belongs to the specular part and is hidden with it.
    m_layer.GetSpecularEnabledParameter()->SetValue(false);
    EXPECT_FALSE(m_layer.GetThinFilmThicknessParameter()->IsVisible());
    EXPECT_FALSE(m_layer.GetThinFilmIndexOfRefraction()->GetTypeParameter()->IsVisible());
    m_layer.GetSpecularEnabledParameter()->SetValue(true);
    EXPECT_TRUE(m_layer.GetThinFilmThicknessParameter()->IsVisible());

    // The reverse case: bringing the specular part back must not reveal a block whose own switch
    // is off.
    m_layer.GetThinFilmEnabledParameter()->SetValue(false);
    m_layer.GetSpecularEnabledParameter()->SetValue(false);
    m_layer.GetSpecularEnabledParameter()->SetValue(true);
    EXPECT_FALSE(m_layer.GetThinFilmThicknessParameter()->IsVisible());
}

TEST_F(MaterialLayerTest, ParallaxMappingNeedsAHeightMapAndABumpStrength)
{
    TextureImpl& bump = m_layer.Bump().GetTextureImpl();
    SetPicture(bump);
    m_layer.GetBumpParameter()->SetValue(1.0f);
    // A fresh texture is flagged as a normal map, so neither the picture nor the bump amount
    // suffices yet.
    EXPECT_FALSE(m_layer.GetParallaxMappingParameter()->IsEnabled()) << "normal map";

    bump.GetNormalMapParameter()->SetValue(false);
    EXPECT_TRUE(m_layer.GetParallaxMappingParameter()->IsEnabled());

    // The height map is still there; the strength alone now decides.
    m_layer.GetBumpParameter()->SetValue(0.0f);
    EXPECT_FALSE(m_layer.GetParallaxMappingParameter()->IsEnabled()) << "bump 0";
}

TEST_F(MaterialLayerTest, TransparencyFollowsMaskDiffuseSpecularAndTransmissionInThatOrder)
{
    struct sCase
    {
        const char* name;
        std::function<void(MaterialLayerImpl&)> setUp;
        bool transparent;
    };
    const auto diffuseOff = [](MaterialLayerImpl& layer) { layer.GetDiffuseEnabledParameter()->SetValue(false); };
    const auto black = [](MaterialLayerImpl& layer) {
        layer.GetTransmissionParameter()->SetValue(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    };
    // Read the rows as a chain of decisions. A mask below 100, a mask picture or a diffuse picture
    // with alpha makes the layer transparent at once. Otherwise a fully opaque diffuse part makes
    // it opaque. Past that, a missing specular part or a reflection picture with alpha means
    // transparent, and what remains is decided by whether the transmission is black.
    const std::vector<sCase> cases = {
        {"new layer", [](MaterialLayerImpl&) {}, false},
        {"opaque diffuse whatever the specular part",
         [](MaterialLayerImpl& layer) { layer.GetSpecularEnabledParameter()->SetValue(false); }, false},
        {"mask below 100", [](MaterialLayerImpl& layer) { layer.GetMaskParameter()->SetValue(99.0f); }, true},
        {"mask map", [](MaterialLayerImpl& layer) { SetPicture(layer.Mask().GetTextureImpl()); }, true},
        {"diffuse map with alpha",
         [&](MaterialLayerImpl& layer) { SetPicture(layer.DiffuseColor().GetTextureImpl(), 0.5f); }, true},
        {"diffuse and specular off",
         [&](MaterialLayerImpl& layer) {
             // With neither part on, nothing covers what lies behind, so the layer counts as
             // transparent.
             diffuseOff(layer);
             layer.GetSpecularEnabledParameter()->SetValue(false);
         },
         true},
        {"clear specular", [&](MaterialLayerImpl& layer) { diffuseOff(layer); }, true},
        {"black transmission",
         [&](MaterialLayerImpl& layer) {
             diffuseOff(layer);
             black(layer);
         },
         false},
        {"half-opaque diffuse over black transmission",
         [&](MaterialLayerImpl& layer) {
             // An opacity of 50 no longer settles the matter, so the decision falls to the
             // specular part, where black transmission blocks the view.
             layer.GetDiffuseOpacityParameter()->SetValue(50.0f);
             black(layer);
         },
         false},
        {"reflection map with alpha",
         [&](MaterialLayerImpl& layer) {
             diffuseOff(layer);
             black(layer);
             // The alpha in the reflection picture leaves holes in the specular part, which
             // outweighs the black transmission set before.
             SetPicture(layer.Reflection().GetTextureImpl(), 0.5f);
         },
         true},
        {"measured metal",
         [&](MaterialLayerImpl& layer) {
             diffuseOff(layer);
             SetMeasured(layer.GetIndexOfRefraction(), "0.5\t2.5");
         },
         false},
        {"measured glass over black transmission",
         [&](MaterialLayerImpl& layer) {
             diffuseOff(layer);
             black(layer);
             // The measured index supplies its own transmission, so the black parameter is
             // ignored. The metal above works the same way with the opposite result.
             SetMeasured(layer.GetIndexOfRefraction(), "1.5\t0");
         },
         true},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new layer per row keeps edits from adding up; the owner is shared, which does no harm
        // because its record is not read here.
        MaterialLayerImpl layer(&m_owner);
        row.setUp(layer);
        EXPECT_EQ(layer.IsTransparent(), row.transparent);
    }
}

TEST_F(MaterialLayerTest, RefractionAndTintedTransmissionNeedAClearSpecularLayer)
{
    m_layer.GetRefractionLevelParameter()->SetValue(100.0f);
    EXPECT_FALSE(m_layer.IsRefractive()) << "diffuse on";
    // Refraction was already at 100; taking the opaque diffuse part away is what lets it count.
    m_layer.GetDiffuseEnabledParameter()->SetValue(false);
    EXPECT_TRUE(m_layer.IsRefractive());
    EXPECT_FALSE(m_layer.HasTintedTransmission()) << "white";

    // Near white there is a tolerance: blue at 0.98 is 0.02 away and counts as a tint, while 0.995
    // below is 0.005 away and does not.
    m_layer.GetTransmissionParameter()->SetValue(glm::vec4(1.0f, 1.0f, 0.98f, 1.0f));
    EXPECT_TRUE(m_layer.HasTintedTransmission());
    m_layer.GetTransmissionParameter()->SetValue(glm::vec4(1.0f, 1.0f, 0.995f, 1.0f));
    EXPECT_FALSE(m_layer.HasTintedTransmission());
    // The colour is still the near-white that was just rejected, so the picture alone makes the
    // transmission tinted.
    SetPicture(m_layer.Transmission().GetTextureImpl());
    EXPECT_TRUE(m_layer.HasTintedTransmission()) << "transmission map";

    // There is a tolerance near black as well: 0.01 counts as letting nothing through. It
    // overrides both the refraction level of 100 and the picture still in place.
    m_layer.GetTransmissionParameter()->SetValue(glm::vec4(0.01f, 0.01f, 0.01f, 1.0f));
    EXPECT_FALSE(m_layer.IsRefractive());
    EXPECT_FALSE(m_layer.HasTintedTransmission());
}

TEST_F(MaterialLayerTest, FileNamesCoverEveryTextureSlotAndBothMeasuredIndices)
{
    IFileNameParameter* mask = m_layer.Mask().GetTextureImpl().GetFileNameParameter();
    IFileNameParameter* thickness = m_layer.GetThinFilmThicknessParameter()->GetTexture()->GetFileNameParameter();
    IFileNameParameter* film = m_layer.GetThinFilmIndexOfRefraction()->GetFileNameParameter();
    // The test writes no such picture; the collection works on names and does not need the files
    // to exist.
    mask->SetValue(m_folder.filePath("mask.png"));
    thickness->SetValue(m_folder.filePath("thickness.png"));
    SetMeasured(m_layer.GetThinFilmIndexOfRefraction(), "2.0\t0");
    // A file kept by an index that is not measured is not in use.
    m_layer.GetIndexOfRefraction()->GetFileNameParameter()->SetValue(m_folder.filePath("unused.txt"));

    QSet<QString> names;
    m_layer.CollectTextureFileNames(names);
    // Texture slots without a file contribute an empty name, which the set keeps once. The scalar
    // index's unused.txt must be absent, while the film's table is in, because that index is
    // measured.
    EXPECT_EQ(names, (QSet<QString>{QString(), mask->GetValue(), thickness->GetValue(), film->GetValue()}));

    // Copied before the update so that the last check compares with the earlier value and not with
    // the parameter itself.
    const QString oldThickness = thickness->GetValue();
    const QString renamedMask = m_folder.filePath("renamed.png");
    const QString renamedFilm = m_folder.filePath("film.txt");
    // The map goes from old to new names. Its third entry matches no slot and must have no effect,
    // and the thickness name, which is not a key, must stay as it is.
    m_layer.UpdateTextureFileNames(
        {{mask->GetValue(), renamedMask}, {film->GetValue(), renamedFilm}, {"other.png", "x.png"}});
    EXPECT_EQ(mask->GetValue(), renamedMask);
    EXPECT_EQ(film->GetValue(), renamedFilm);
    EXPECT_EQ(thickness->GetValue(), oldThickness);
}
