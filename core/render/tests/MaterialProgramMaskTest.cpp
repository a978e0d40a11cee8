/*
 * Pins the bit layout of the program masks and the text made from them, so a moved bit or a
 * changed name fails here. Literal masks fix the numbers, while the name lookups tie bit positions
 * to strings.
 */
#include "render/MaterialProgramMask.h"

#include <gtest/gtest.h>

// The web player reads these masks as they are: their bits must not move.
TEST(MaterialProgramMask, SimpleVariantsAreCalloutDiffuseAndOptionallyTextured)
{
    EXPECT_EQ(MakeSimpleProgramMask(false), 0x200002u);
    // 0x200042 is bits 1, 6 and 21; the texture adds only bit 6 (0x40) to the plain variant.
    EXPECT_EQ(MakeSimpleProgramMask(true), 0x200042u);
}

TEST(MaterialProgramMask, NameListsGoLowestBitFirstAndUnnamedBitsPrintX)
{
    struct Row
    {
        uint64_t mask;
        const char* names;
    };
    // Bits 45 and 63 have no name; the cast to uint64_t comes before the shift because a 32-bit
    // int cannot be shifted that far.
    const Row rows[] = {
        {0x0, "( )"},
        {0x2, "( DIFFUSE )"},
        {0x6, "( DIFFUSE SPECULAR )"},
        {0x200042, "( DIFFUSE DIFFUSE_TEXTURE CALLOUT )"},
        {ProgramFeatureTexCoord0 | ProgramFeatureSkinning, "( TEXCOORD0 SKINNING )"},
        {(uint64_t(1) << 45) | ProgramFeatureDiffuse, "( DIFFUSE x )"},
        {uint64_t(1) << 63, "( x )"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GetProgramFeatureNames(row.mask).toStdString(), row.names) << std::hex << row.mask;
}

TEST(MaterialProgramMask, EveryNamedBitHasItsOwnName)
{
    EXPECT_STREQ(GetProgramFeatureName(0), "TEXCOORD0");
    EXPECT_STREQ(GetProgramFeatureName(20), "TRANSMISSION_TEXTURE");
    EXPECT_STREQ(GetProgramFeatureName(26), "DIFFUSE_TEXTURE_LAYER_MASK");
    EXPECT_STREQ(GetProgramFeatureName(37), "TRANSMISSION_TEXTURE_TC1");
    EXPECT_STREQ(GetProgramFeatureName(40), "SKINNING");
    // Bit 41 is already unnamed, so the loop fails if ProgramFeatureNamedCount exceeds 41.
    EXPECT_STREQ(GetProgramFeatureName(41), "x");
    for (int bit = 0; bit < ProgramFeatureNamedCount; ++bit) {
        EXPECT_STRNE(GetProgramFeatureName(bit), "x") << bit;
        // Stopping below bit compares each pair once.
        for (int other = 0; other < bit; ++other)
            EXPECT_STRNE(GetProgramFeatureName(bit), GetProgramFeatureName(other)) << bit << " " << other;
    }
    EXPECT_EQ(ProgramFeaturesReadingTexCoord0, 0x10D5F0u);
    // Bits 28 to 37, ending at TRANSMISSION_TEXTURE_TC1.
    EXPECT_EQ(ProgramFeaturesReadingTexCoord1, 0x3FF0000000u);
}
