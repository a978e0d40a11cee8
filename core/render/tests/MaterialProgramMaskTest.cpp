#include "render/MaterialProgram.h"

#include <gtest/gtest.h>

// The web player reads these masks as they are: their bits must not move.
TEST(MaterialProgramMask, SimpleVariantsAreCalloutDiffuseAndOptionallyTextured)
{
    EXPECT_EQ(MakeSimpleProgramMask(false), 0x200002u);
    EXPECT_EQ(MakeSimpleProgramMask(true), 0x200042u);
}
