#pragma once

#include <QString>

#include <cstdint>

// Feature bits of a material program variant: bit n compiles the define "Dn" into the material shader. The web
// exporter writes these masks and the web player compiles the same sources, so no bit may move.
enum eProgramFeature : uint64_t
{
    ProgramFeatureTexCoord0 = uint64_t(1) << 0,
    ProgramFeatureDiffuse = uint64_t(1) << 1,
    ProgramFeatureSpecular = uint64_t(1) << 2,
    ProgramFeatureEmissive = uint64_t(1) << 3,
    ProgramFeatureMask = uint64_t(1) << 4,
    ProgramFeatureBump = uint64_t(1) << 5,
    ProgramFeatureDiffuseTexture = uint64_t(1) << 6,
    ProgramFeatureEmissiveTexture = uint64_t(1) << 7,
    ProgramFeatureReflectionTexture = uint64_t(1) << 8,
    ProgramFeatureRoughness = uint64_t(1) << 9,
    ProgramFeatureRoughnessTexture = uint64_t(1) << 10,
    ProgramFeatureAnisotropy = uint64_t(1) << 11,
    ProgramFeatureAnisotropyTexture = uint64_t(1) << 12,
    ProgramFeatureAnisotropyAngle = uint64_t(1) << 13,
    ProgramFeatureAnisotropyAngleTexture = uint64_t(1) << 14,
    ProgramFeatureThicknessTexture = uint64_t(1) << 15,
    ProgramFeatureClipPlane = uint64_t(1) << 16,
    ProgramFeatureFloor = uint64_t(1) << 17,
    ProgramFeatureRefraction = uint64_t(1) << 18,
    ProgramFeatureTransmission = uint64_t(1) << 19,
    ProgramFeatureTransmissionTexture = uint64_t(1) << 20,
    ProgramFeatureCallout = uint64_t(1) << 21,
    ProgramFeatureEmulateHdr = uint64_t(1) << 22,   // web player only: RGBE environment cube maps
    ProgramFeatureHighlighting = uint64_t(1) << 23, // web player only
    ProgramFeatureDoubleSided = uint64_t(1) << 24,
    ProgramFeatureLightmap = uint64_t(1) << 25, // added for a layer's lightmap variant
    ProgramFeatureDiffuseTextureLayerMask = uint64_t(1) << 26,
    ProgramFeatureTexCoord1 = uint64_t(1) << 27,
    ProgramFeatureMaskTc1 = uint64_t(1) << 28,
    ProgramFeatureBumpTc1 = uint64_t(1) << 29,
    ProgramFeatureDiffuseTextureTc1 = uint64_t(1) << 30,
    ProgramFeatureEmissiveTextureTc1 = uint64_t(1) << 31,
    ProgramFeatureReflectionTextureTc1 = uint64_t(1) << 32,
    ProgramFeatureRoughnessTextureTc1 = uint64_t(1) << 33,
    ProgramFeatureAnisotropyTextureTc1 = uint64_t(1) << 34,
    ProgramFeatureAnisotropyAngleTextureTc1 = uint64_t(1) << 35,
    ProgramFeatureThicknessTextureTc1 = uint64_t(1) << 36,
    ProgramFeatureTransmissionTextureTc1 = uint64_t(1) << 37,
    ProgramFeatureEnvironmentCrossfade = uint64_t(1) << 38, // web player only
    ProgramFeatureParallaxMapping = uint64_t(1) << 39,
    ProgramFeatureSkinning = uint64_t(1) << 40, // added for a layer's skinned variant
};

// Bits 0 to 40 have names; higher bits compile their define all the same and print as "x".
constexpr int ProgramFeatureNamedCount = 41;
// The features that read texture coordinates of UV set 0 (0x10D5F0) and of UV set 1 (bits 28 to 37).
constexpr uint64_t ProgramFeaturesReadingTexCoord0 =
    ProgramFeatureMask | ProgramFeatureBump | ProgramFeatureDiffuseTexture | ProgramFeatureEmissiveTexture |
    ProgramFeatureReflectionTexture | ProgramFeatureRoughnessTexture | ProgramFeatureAnisotropyTexture |
    ProgramFeatureAnisotropyAngleTexture | ProgramFeatureThicknessTexture | ProgramFeatureTransmissionTexture;
constexpr uint64_t ProgramFeaturesReadingTexCoord1 = ((uint64_t(1) << 38) - 1) & ~((uint64_t(1) << 28) - 1);

// The bit's name in log lines ("DIFFUSE"), "x" for bits above 40; bit in [0, 63].
const char* GetProgramFeatureName(int bit);
// "( " then each set bit's name and a space, lowest first, then ")": "( DIFFUSE SPECULAR )" for 0x6, "( )" for 0.
QString GetProgramFeatureNames(uint64_t mask);

// The text put before the material sources for the mask: the prologue ("precision mediump float;\n" on OpenGL ES,
// "#define highp\n" on desktop GL, which has no precision qualifiers), then "#define Dn\n" per set bit, lowest
// first.
QString MakeMaterialDefines(uint64_t mask, bool openGLES);

// The variant of flat, screen-aligned quads (callout labels and leaders): a colour, times a picture when
// textured. 0x200002, or 0x200042 when textured.
uint64_t MakeSimpleProgramMask(bool textured);
