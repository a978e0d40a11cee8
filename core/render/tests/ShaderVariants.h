#pragma once

#include "render/MaterialProgramMask.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Every program the renderer and the render context build from the shipped sources, by source name and
// defines: the GL test compiles each, the validator test checks each in both dialects.
struct sShaderVariant
{
    const char* source;
    const char* defines;
};

inline const std::vector<sShaderVariant>& ShaderVariants()
{
    static const std::vector<sShaderVariant> variants = {
        {"gizmo", ""},
        {"gizmo", "#define TEXTURE\n"},
        {"gizmo", "#define TEXTURE\n#define sRGB\n"},
        {"object", ""},
        {"line", ""},
        {"color", ""},
        {"color", "#define SKINNING\n"},
        {"blend", "#define SUB\n"},
        {"blend", "#define CLIP\n"},
        {"blend", ""},
        {"blend", "#define AREA\n"},
        {"blend", "#define BLUR\n#define LEVEL\n"},
        {"blend", "#define BLUR\n#define THRESHOLD\n"},
        {"blend", "#define GLOW\n"},
        {"blend", "#define MIX\n"},
        {"blend", "#define SPRITE\n"},
        // The background pass's define sets, then the dome and the RGBE cube map.
        {"background", ""},
        {"background", "#define D0\n"},
        {"background", "#define D1\n"},
        {"background", "#define D2\n"},
        {"background", "#define D1\n#define D2\n"},
        {"background", "#define D3\n"},
        {"background", "#define D1\n#define D3\n"},
        {"background", "#define D4\n"},
        {"background", "#define D1\n#define D4\n"},
        {"background", "#define D0\n#define D5\n"},
        {"background", "#define D0\n#define D22\n"},
    };
    return variants;
}

// The material variants the GL test builds: the layers' masks, the callouts', the floor's, one with nearly every
// sampler, and switches nested in others.
inline const std::vector<uint64_t>& MaterialVariantMasks()
{
    const uint64_t specular = ProgramFeatureSpecular;
    const uint64_t anisotropic = specular | ProgramFeatureRoughness | ProgramFeatureAnisotropy;
    const uint64_t everySpecularPart =
        anisotropic | ProgramFeatureTexCoord0 | ProgramFeatureRoughnessTexture | ProgramFeatureAnisotropyTexture |
        ProgramFeatureAnisotropyAngle | ProgramFeatureAnisotropyAngleTexture | ProgramFeatureThicknessTexture |
        ProgramFeatureReflectionTexture | ProgramFeatureRefraction | ProgramFeatureTransmission |
        ProgramFeatureTransmissionTexture | ProgramFeatureMask | ProgramFeatureBump | ProgramFeatureParallaxMapping |
        ProgramFeatureEmissive | ProgramFeatureEmissiveTexture | ProgramFeatureDoubleSided | ProgramFeatureClipPlane;
    static const std::vector<uint64_t> masks = {
        ProgramFeatureDiffuse,
        ProgramFeatureDiffuse | specular,
        // The layer mask table's outcomes.
        ProgramFeatureDiffuse | ProgramFeatureDiffuseTexture | ProgramFeatureDiffuseTextureTc1 |
            ProgramFeatureTexCoord0 | ProgramFeatureTexCoord1,
        ProgramFeatureDiffuse | ProgramFeatureDiffuseTexture | ProgramFeatureDiffuseTextureLayerMask |
            ProgramFeatureTexCoord0,
        ProgramFeatureMask | ProgramFeatureMaskTc1 | ProgramFeatureTexCoord0 | ProgramFeatureTexCoord1,
        ProgramFeatureEmissive | ProgramFeatureEmissiveTexture | ProgramFeatureTexCoord0,
        anisotropic | ProgramFeatureAnisotropyAngle,
        anisotropic | ProgramFeatureAnisotropyAngle | ProgramFeatureAnisotropyAngleTexture |
            ProgramFeatureAnisotropyAngleTextureTc1 | ProgramFeatureTexCoord0 | ProgramFeatureTexCoord1,
        specular | ProgramFeatureRoughness | ProgramFeatureRoughnessTexture | ProgramFeatureTexCoord0,
        specular | ProgramFeatureThicknessTexture | ProgramFeatureTexCoord0,
        ProgramFeatureDiffuse | ProgramFeatureBump | ProgramFeatureTexCoord0 | ProgramFeatureParallaxMapping,
        ProgramFeatureDiffuse | ProgramFeatureDoubleSided | ProgramFeatureClipPlane,
        specular | ProgramFeatureRefraction,
        specular | ProgramFeatureTransmission | ProgramFeatureTransmissionTexture |
            ProgramFeatureTransmissionTextureTc1 | ProgramFeatureTexCoord0 | ProgramFeatureTexCoord1,
        MakeSimpleProgramMask(false),
        MakeSimpleProgramMask(true),
        ProgramFeatureFloor | ProgramFeatureDiffuse | specular | ProgramFeatureRoughness,
        everySpecularPart,
        everySpecularPart | ProgramFeatureLightmap,
        ProgramFeatureDiffuse | ProgramFeatureDiffuseTexture | ProgramFeatureTexCoord0 | ProgramFeatureBump | specular |
            ProgramFeatureRoughness | ProgramFeatureSkinning,
        // The web player's own switches together, and the floor with a bump map.
        ProgramFeatureDiffuse | specular | ProgramFeatureRoughness | ProgramFeatureEmulateHdr |
            ProgramFeatureHighlighting | ProgramFeatureEnvironmentCrossfade,
        ProgramFeatureFloor | ProgramFeatureDiffuse | ProgramFeatureDiffuseTexture | ProgramFeatureBump |
            ProgramFeatureTexCoord0 | specular | ProgramFeatureRoughness,
    };
    return masks;
}

// What the shipped library materials' layers and the floor's give with the floor off and on; the GL test that loads
// them checks that this list holds each.
inline const std::vector<uint64_t>& LibraryMaterialMasks()
{
    const uint64_t specular = ProgramFeatureSpecular;
    const uint64_t plastic = ProgramFeatureDiffuse | specular | ProgramFeatureRoughness;
    static const std::vector<uint64_t> masks = {
        ProgramFeatureFloor,
        specular,
        specular | ProgramFeatureClipPlane,
        specular | ProgramFeatureRefraction,
        specular | ProgramFeatureRefraction | ProgramFeatureClipPlane,
        plastic,
        plastic | ProgramFeatureClipPlane,
    };
    return masks;
}

// The material masks the validator test checks in both dialects (defines from MakeMaterialDefines): every named
// bit and one unnamed bit alone and the library materials' masks, each also with the lightmap and with the skin,
// which add to any layer's mask; then the GL test's variants, for the switches nested in others.
inline std::vector<uint64_t> MaterialValidatorMasks()
{
    std::vector<uint64_t> masks;
    const auto add = [&masks](uint64_t mask) {
        if (std::find(masks.begin(), masks.end(), mask) == masks.end())
            masks.push_back(mask);
    };
    const auto addLayer = [&add](uint64_t mask) {
        add(mask);
        add(mask | ProgramFeatureLightmap);
        add(mask | ProgramFeatureSkinning);
    };
    for (int bit = 0; bit <= ProgramFeatureNamedCount; ++bit)
        addLayer(uint64_t(1) << (bit < ProgramFeatureNamedCount ? bit : 45));
    for (uint64_t mask : LibraryMaterialMasks())
        addLayer(mask);
    for (uint64_t mask : MaterialVariantMasks())
        add(mask);
    return masks;
}
