/*
 * Checks that the program cache builds one variant per mask, hands the same one back on later
 * requests, and on Clear queues the GL names for deletion.
 */
#include "GlTest.h"

#include "render/MaterialProgram.h"
#include "render/MaterialProgramCache.h"
#include "render/MaterialProgramMask.h"

#include <QOpenGLExtraFunctions>

#include <vector>

namespace {

using MaterialProgramCacheGl = GlTest;

} // namespace

TEST_F(MaterialProgramCacheGl, OneVariantPerMaskUntilClearQueuesThemAll)
{
    MaterialProgramCache cache;
    MaterialProgram* diffuse = cache.GetProgram(Context(), ProgramFeatureDiffuse);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuse->GetMask(), uint64_t(ProgramFeatureDiffuse));
    EXPECT_EQ(cache.GetProgram(Context(), ProgramFeatureDiffuse), diffuse);
    MaterialProgram* callout = cache.GetProgram(Context(), MakeSimpleProgramMask(true));
    EXPECT_NE(callout, diffuse);
    EXPECT_EQ(cache.GetSize(), 2u);

    // The names are copied out first, because the variant pointers must not be used after Clear.
    const std::vector<GLuint> names = {diffuse->GetProgram(), callout->GetProgram()};
    for (GLuint name : names)
        ASSERT_TRUE(Gl()->glIsProgram(name)) << name;

    cache.Clear();
    EXPECT_EQ(cache.GetSize(), 0u);
    // Queued, not deleted: the renderer deletes them on its GL thread between frames.
    for (GLuint name : names)
        EXPECT_TRUE(Gl()->glIsProgram(name)) << name;
    // The names are programs before this call and not after it, which places the deletion here.
    Context()->DeletePending();
    for (GLuint name : names)
        EXPECT_FALSE(Gl()->glIsProgram(name)) << name;
}
