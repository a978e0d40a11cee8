/*
 * Checks, through one table of rows, which program feature bits a material layer reports after a
 * given set of edits. A row holds a name, a function that edits a prepared layer, and the mask
 * expected afterwards. For each row the loop builds a fresh document, brings the floor and the
 * layer's three parts to a known off state, runs the edits and has the material recompute its
 * summary of active layers. The mask is read last, because both the edits and that summary feed
 * it.
 */
#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialManager.h"
#include "render/MaterialProgramMask.h"

#include "TestDocument.h"
#include "TextureTestSupport.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"
#include "ISceneProperties.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr uint64_t Bit(int n)
{
    // The one is widened to 64 bits before the shift, so n may run from 0 to 63; a plain int would
    // overflow from 31 on.
    return uint64_t(1) << n;
}

// What a row starts from: a listed material that is not the floor's, single-sided, with one layer whose diffuse,
// specular and emissive parts are off, in a scene that hides its floor.
struct sMaskCase
{
    Scene& scene;
    MaterialImpl* material;
    MaterialLayerImpl* layer;
};

// A usable picture (RGBA, opaque) in the texture, mapped with the UV set given.
void SetPicture(TextureImpl& texture, int mapping = 0)
{
    texture.SetImage(FilledPicture(4, 4, IImage::RGBA, IImage::Byte, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f)));
    // The mapping picks the UV set: rows that pass 1 expect the second coordinate set and a Tc1
    // bit on top of the first set's bit, while rows that leave it at 0 expect the first set alone.
    texture.GetMappingParameter()->SetValueNoUndo(mapping);
}

template <typename TParameter>
TextureImpl& TextureOf(TParameter* parameter)
{
    // The downcast is unchecked, so the parameter must have a texture and that texture must be a
    // TextureImpl. As a template it serves colour and scalar parameters alike.
    return *static_cast<TextureImpl*>(parameter->GetTexture());
}

void EnableFloor(sMaskCase& c)
{
    c.scene.GetProperties()->GetFloorEnabledParameter()->SetValueNoUndo(true);
}

// Relies on the loop having switched diffuse and emissive off beforehand; it turns nothing off
// itself.
void SpecularOnly(sMaskCase& c)
{
    c.layer->GetSpecularEnabledParameter()->SetValue(true);
}

} // namespace

TEST(MaterialLayerProgramMask, EachPartTextureAndFlagSetsItsFeatures)
{
    struct Row
    {
        const char* name;
        std::function<void(sMaskCase&)> setUp;
        uint64_t expected;
        // True runs the row on the manager's own floor material instead of a newly inserted one.
        // The default lets ordinary rows leave the field out.
        bool floorMaterial = false;
    };
    const uint64_t diffuse = ProgramFeatureDiffuse;
    const uint64_t specular = ProgramFeatureSpecular;
    // A bump picture is sampled with texture coordinates, so its mask carries the coordinate bit
    // as well as the bump bit.
    const uint64_t bumped = ProgramFeatureDiffuse | ProgramFeatureBump | ProgramFeatureTexCoord0;
    const auto diffuseOn = [](sMaskCase& c) { c.layer->GetDiffuseEnabledParameter()->SetValue(true); };
    // Picture and amount are set separately so that a row can keep the picture and pass 0; the
    // bump bit and the coordinate bit must then both be gone.
    const auto bumpTexture = [diffuseOn](sMaskCase& c, float amount) {
        diffuseOn(c);
        SetPicture(TextureOf(c.layer->GetBumpParameter()));
        c.layer->GetBumpParameter()->SetValue(amount);
    };
    // Roughness stays untouched here, yet the rows built on this expect its bit too: anisotropy
    // brings roughness with it.
    const auto anisotropic = [](sMaskCase& c) {
        SpecularOnly(c);
        c.layer->GetAnisotropyParameter()->SetValue(50.0f);
    };
    // The first rows spell their masks as plain numbers and bit positions, which ties the test to
    // the numeric values of the features. Rows written with the named constants would follow a
    // renumbering without failing.
    const Row rows[] = {
        {"NothingOn", [](sMaskCase&) {}, 0},
        {"DiffuseOnly", diffuseOn, 0x2},
        {"DiffuseTextureWithUv1",
         [diffuseOn](sMaskCase& c) {
             diffuseOn(c);
             SetPicture(TextureOf(c.layer->GetDiffuseColorParameter()), 1);
         },
         Bit(1) | Bit(6) | Bit(30) | Bit(0) | Bit(27)},
        {"DiffuseTextureTurnedOffByItsEnable",
         [diffuseOn](sMaskCase& c) {
             diffuseOn(c);
             TextureImpl& texture = TextureOf(c.layer->GetDiffuseColorParameter());
             SetPicture(texture, 1);
             // The picture stays in place, but a texture switched off must contribute neither its
             // own bits nor the coordinate bits of its UV set.
             texture.GetEnabledParameter()->SetValue(false);
         },
         diffuse},
        {"DiffuseTextureAlphaAsLayerMask",
         [diffuseOn](sMaskCase& c) {
             diffuseOn(c);
             TextureImpl& texture = TextureOf(c.layer->GetDiffuseColorParameter());
             // vec4(0.5f) fills alpha as well, unlike SetPicture, whose alpha is 1. The layer mask
             // feature reads that alpha, so an opaque picture would not do.
             texture.SetImage(FilledPicture(4, 4, IImage::RGBA, IImage::Byte, glm::vec4(0.5f)));
             // SetImage alone does not go through the parameter, so the layer is told of the
             // picture before the flag that depends on it is set.
             texture.NotifyOwner();
             c.layer->GetDiffuseAlphaLayerMaskParameter()->SetValue(true);
         },
         diffuse | ProgramFeatureDiffuseTexture | ProgramFeatureDiffuseTextureLayerMask | ProgramFeatureTexCoord0},
        {"MaskTextureWithUv1", [](sMaskCase& c) { SetPicture(TextureOf(c.layer->GetMaskParameter()), 1); },
         ProgramFeatureMask | ProgramFeatureMaskTc1 | ProgramFeatureTexCoord0 | ProgramFeatureTexCoord1},
        {"EmissiveWithTexture",
         [](sMaskCase& c) {
             c.layer->GetEmissiveEnabledParameter()->SetValue(true);
             SetPicture(TextureOf(c.layer->GetEmissiveColorParameter()));
         },
         ProgramFeatureEmissive | ProgramFeatureEmissiveTexture | ProgramFeatureTexCoord0},
        {"EmissiveAtLevelZero",
         [](sMaskCase& c) {
             c.layer->GetEmissiveEnabledParameter()->SetValue(true);
             // The part is still switched on, but at level 0 it would add no light, so its bit is
             // dropped.
             c.layer->GetEmissiveLevelParameter()->SetValue(0.0f);
         },
         0},
        {"AnisotropyWithoutRoughness", anisotropic, specular | ProgramFeatureRoughness | ProgramFeatureAnisotropy},
        {"AnisotropyAngle",
         [anisotropic](sMaskCase& c) {
             anisotropic(c);
             c.layer->GetAnisotropyAngleParameter()->SetValue(30.0f);
         },
         specular | ProgramFeatureRoughness | ProgramFeatureAnisotropy | ProgramFeatureAnisotropyAngle},
        {"AnisotropyAngleTexture",
         [anisotropic](sMaskCase& c) {
             anisotropic(c);
             // The angle's value is left alone: the picture by itself is enough to bring the angle
             // bit along with its texture bits.
             SetPicture(TextureOf(c.layer->GetAnisotropyAngleParameter()), 1);
         },
         specular | ProgramFeatureRoughness | ProgramFeatureAnisotropy | ProgramFeatureAnisotropyAngle |
             ProgramFeatureAnisotropyAngleTexture | ProgramFeatureAnisotropyAngleTextureTc1 | ProgramFeatureTexCoord0 |
             ProgramFeatureTexCoord1},
        {"RoughnessTextureNeedsRoughness",
         [](sMaskCase& c) {
             SpecularOnly(c);
             // Roughness keeps its default of 0, so the picture has nothing to scale and leaves no
             // trace in the mask, not even a coordinate bit. The next row differs by the value 40
             // alone and gets all three bits.
             SetPicture(TextureOf(c.layer->GetRoughnessParameter()));
         },
         specular},
        {"RoughnessWithTexture",
         [](sMaskCase& c) {
             SpecularOnly(c);
             SetPicture(TextureOf(c.layer->GetRoughnessParameter()));
             c.layer->GetRoughnessParameter()->SetValue(40.0f);
         },
         specular | ProgramFeatureRoughness | ProgramFeatureRoughnessTexture | ProgramFeatureTexCoord0},
        {"ThinFilmThicknessTexture",
         [](sMaskCase& c) {
             SpecularOnly(c);
             // Switching the film on adds no bit of its own; what shows in the mask is the
             // thickness picture and its coordinates.
             c.layer->GetThinFilmEnabledParameter()->SetValue(true);
             SetPicture(TextureOf(c.layer->GetThinFilmThicknessParameter()));
         },
         specular | ProgramFeatureThicknessTexture | ProgramFeatureTexCoord0},
        {"BumpAmountZero", [bumpTexture](sMaskCase& c) { bumpTexture(c, 0.0f); }, diffuse},
        {"Bump", [bumpTexture](sMaskCase& c) { bumpTexture(c, 1.0f); }, bumped},
        {"BumpWithoutDiffuseOrSpecularOnADoubleSidedMaterial",
         [bumpTexture](sMaskCase& c) {
             bumpTexture(c, 1.0f);
             // Leaves emissive as the sole active part. Bump and double-sidedness matter to
             // surfaces that are lit, so with diffuse and specular both off their bits must vanish
             // although both settings are still made.
             c.layer->GetDiffuseEnabledParameter()->SetValue(false);
             c.layer->GetEmissiveEnabledParameter()->SetValue(true);
             c.material->GetDoubleSidedParameter()->SetValue(true);
         },
         ProgramFeatureEmissive},
        {"DoubleSided",
         [diffuseOn](sMaskCase& c) {
             diffuseOn(c);
             c.material->GetDoubleSidedParameter()->SetValue(true);
         },
         diffuse | ProgramFeatureDoubleSided},
        {"ParallaxMapping",
         [bumpTexture](sMaskCase& c) {
             bumpTexture(c, 1.0f);
             // Clearing the flag turns the picture from a normal map into a height map, which
             // parallax mapping needs. The row after this one sets the flag and loses the parallax
             // bit while keeping the bump.
             TextureOf(c.layer->GetBumpParameter()).GetNormalMapParameter()->SetValue(false);
             c.layer->GetParallaxMappingParameter()->SetValue(true);
         },
         bumped | ProgramFeatureParallaxMapping},
        {"ParallaxMappingWithANormalMap",
         [bumpTexture](sMaskCase& c) {
             bumpTexture(c, 1.0f);
             TextureOf(c.layer->GetBumpParameter()).GetNormalMapParameter()->SetValue(true);
             c.layer->GetParallaxMappingParameter()->SetValue(true);
         },
         bumped},
        {"ClipPlaneWhileTheFloorShows",
         [diffuseOn](sMaskCase& c) {
             diffuseOn(c);
             EnableFloor(c);
         },
         diffuse | ProgramFeatureClipPlane},
        {"FloorMaterialNeverClipsNorRefracts",
         [](sMaskCase& c) {
             SpecularOnly(c);
             c.layer->GetRefractionLevelParameter()->SetValue(100.0f);
             // The same two settings give an ordinary material the refraction and clip plane bits,
             // as other rows show. On the floor material they add nothing beyond its floor bit.
             EnableFloor(c);
         },
         specular | ProgramFeatureFloor, true},
        {"FloorMaterialWithTheFloorHidden", [](sMaskCase& c) { SpecularOnly(c); }, specular | ProgramFeatureFloor,
         true},
        {"Refraction",
         [](sMaskCase& c) {
             SpecularOnly(c);
             c.layer->GetRefractionLevelParameter()->SetValue(100.0f);
         },
         specular | ProgramFeatureRefraction},
        {"NoRefractionBehindAnOpaqueLayer",
         [](sMaskCase& c) {
             SpecularOnly(c);
             c.layer->GetRefractionLevelParameter()->SetValue(100.0f);
             // A new layer has diffuse on and a full mask, so it is opaque without further edits.
             // Placed at index 1, it takes the refraction bit away from layer 0.
             auto* opaque = new MaterialLayerImpl(c.material);
             c.material->InsertLayer(opaque, 1);
             c.material->UpdateActiveLayers(false);
         },
         specular},
        {"TintedTransmission",
         [](sMaskCase& c) {
             SpecularOnly(c);
             c.layer->GetTransmissionParameter()->SetValue(glm::vec4(1.0f, 0.5f, 0.5f, 1.0f));
         },
         specular | ProgramFeatureTransmission},
        {"TransmissionTexture",
         [](sMaskCase& c) {
             SpecularOnly(c);
             // The transmission colour is still white here, so the bit comes from the picture and
             // not from a tint.
             SetPicture(TextureOf(c.layer->GetTransmissionParameter()), 1);
         },
         specular | ProgramFeatureTransmission | ProgramFeatureTransmissionTexture |
             ProgramFeatureTransmissionTextureTc1 | ProgramFeatureTexCoord0 | ProgramFeatureTexCoord1},
        {"TransmissionTextureOfADisabledParameter",
         [](sMaskCase& c) {
             SpecularOnly(c);
             c.layer->GetTransmissionParameter()->SetValue(glm::vec4(1.0f, 0.5f, 0.5f, 1.0f));
             SetPicture(TextureOf(c.layer->GetTransmissionParameter()));
             // This switches off the parameter's texture use, not the texture's own enable flag.
             // The texture and coordinate bits go, while the tint set above keeps the transmission
             // bit.
             c.layer->Transmission().SetEnabled(false);
         },
         specular | ProgramFeatureTransmission},
        {"NoTransmissionWithDiffuse",
         [diffuseOn](sMaskCase& c) {
             SpecularOnly(c);
             // With diffuse at full opacity nothing is seen through the layer, so the tint below
             // must not reach the mask.
             diffuseOn(c);
             c.layer->GetTransmissionParameter()->SetValue(glm::vec4(1.0f, 0.5f, 0.5f, 1.0f));
         },
         diffuse | specular},
    };
    // A fatal failure here leaves the test before a row runs.
    ASSERT_TRUE(TestImageManager());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new document per row keeps the edits of one row, including those to scene properties,
        // out of the next.
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        auto& manager = *qobject_cast<MaterialManager*>(scene.GetMaterialManager());
        MaterialImpl* material = manager.GetFloorMaterial();
        if (!row.floorMaterial) {
            material = new MaterialImpl(&manager, QStringLiteral("Surface"));
            // The material count used as the index appends the material at the end of the list.
            manager.InsertMaterial(material, manager.GetMaterialCount());
        }
        MaterialLayerImpl* layer = material->GetLayerImpl(0);
        ASSERT_TRUE(layer);
        // A new layer starts with diffuse and specular on, so without this reset the NothingOn row
        // could not expect 0. It has to come before setUp, or it would undo the row's own
        // switches.
        scene.GetProperties()->GetFloorEnabledParameter()->SetValueNoUndo(false);
        layer->GetDiffuseEnabledParameter()->SetValue(false);
        layer->GetSpecularEnabledParameter()->SetValue(false);
        layer->GetEmissiveEnabledParameter()->SetValue(false);
        sMaskCase c{scene, material, layer};
        row.setUp(c);
        // The end of an edit's scene lock recomputes the material's summary before the renderer asks.
        material->UpdateActiveLayers(false);
        // A mismatch is not fatal, so the remaining rows still run, and both masks are printed as
        // feature names.
        EXPECT_EQ(layer->GetProgramMask(&scene), row.expected)
            << GetProgramFeatureNames(layer->GetProgramMask(&scene)).toStdString() << " instead of "
            << GetProgramFeatureNames(row.expected).toStdString();
    }
}
