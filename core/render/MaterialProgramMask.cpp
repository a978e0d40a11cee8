/*
 * Turns a 64-bit feature mask into readable names for logs and into the defines that select code
 * in the material shader, and composes the mask of the simple quads. Both texts come from a walk
 * over the bits from lowest to highest, so equal masks give equal text. The defines use the bit
 * number alone and never consult the name table: changing a name alters log lines only, while
 * moving a bit alters what the shader compiles.
 */
#include "render/MaterialProgramMask.h"

namespace {

// In bit order; the web player prints the same names.
const char* const FeatureNames[ProgramFeatureNamedCount] = {"TEXCOORD0",
                                                            "DIFFUSE",
                                                            "SPECULAR",
                                                            "EMISSIVE",
                                                            "MASK",
                                                            "BUMP",
                                                            "DIFFUSE_TEXTURE",
                                                            "EMISSIVE_TEXTURE",
                                                            "REFLECTION_TEXTURE",
                                                            "ROUGHNESS",
                                                            "ROUGHNESS_TEXTURE",
                                                            "ANISOTROPY",
                                                            "ANISOTROPY_TEXTURE",
                                                            "ANISOTROPY_ANGLE",
                                                            "ANISOTROPY_ANGLE_TEXTURE",
                                                            "THICKNESS_TEXTURE",
                                                            "CLIP_PLANE",
                                                            "FLOOR",
                                                            "REFRACTION",
                                                            "TRANSMISSION",
                                                            "TRANSMISSION_TEXTURE",
                                                            "CALLOUT",
                                                            "EMULATE_HDR",
                                                            "HIGHLIGHTING",
                                                            "DOUBLE_SIDED",
                                                            "LIGHTMAP",
                                                            "DIFFUSE_TEXTURE_LAYER_MASK",
                                                            "TEXCOORD1",
                                                            "MASK_TC1",
                                                            "BUMP_TC1",
                                                            "DIFFUSE_TEXTURE_TC1",
                                                            "EMISSIVE_TEXTURE_TC1",
                                                            "REFLECTION_TEXTURE_TC1",
                                                            "ROUGHNESS_TEXTURE_TC1",
                                                            "ANISOTROPY_TEXTURE_TC1",
                                                            "ANISOTROPY_ANGLE_TEXTURE_TC1",
                                                            "THICKNESS_TEXTURE_TC1",
                                                            "TRANSMISSION_TEXTURE_TC1",
                                                            "ENVIRONMENT_CROSSFADE",
                                                            "PARALLAX_MAPPING",
                                                            "SKINNING"};

} // namespace

// The table's size is fixed at 41, so a name left out would shift the later ones and leave a null
// pointer at the end, while a surplus name fails to compile. Bits 41 to 63 and negative values
// take the fallback instead of reading outside the table.
const char* GetProgramFeatureName(int bit)
{
    return bit >= 0 && bit < ProgramFeatureNamedCount ? FeatureNames[bit] : "x";
}

QString GetProgramFeatureNames(uint64_t mask)
{
    // The opening space and the space after each name keep the list evenly spaced: bits 0 and 41
    // together give "( TEXCOORD0 x )".
    QString names = QStringLiteral("( ");
    for (int bit = 0; bit < 64; ++bit) {
        // The one must be 64 bits wide before the shift, because shifting a 32-bit value by 32 or
        // more, as bit 40 needs, is undefined.
        if (mask & (uint64_t(1) << bit)) {
            names += QLatin1String(GetProgramFeatureName(bit));
            names += QLatin1Char(' ');
        }
    }
    names += QLatin1Char(')');
    return names;
}

QString MakeMaterialDefines(uint64_t mask, bool openGLES)
{
    // The empty define erases the word highp from the sources on desktop GL. A mask of 0x6 there
    // yields "#define highp", "#define D1" and "#define D2", each on its own line, so the text can
    // stand directly before the sources.
    QString defines = openGLES ? QStringLiteral("precision mediump float;\n") : QStringLiteral("#define highp\n");
    for (int bit = 0; bit < 64; ++bit) {
        if (mask & (uint64_t(1) << bit))
            defines += QStringLiteral("#define D%1\n").arg(bit);
    }
    return defines;
}

uint64_t MakeSimpleProgramMask(bool textured)
{
    // Bit 21 gives 0x200000 and bit 1 gives 0x2, together 0x200002; the texture adds bit 6, 0x40.
    uint64_t mask = ProgramFeatureCallout | ProgramFeatureDiffuse;
    if (textured)
        mask |= ProgramFeatureDiffuseTexture;
    return mask;
}
