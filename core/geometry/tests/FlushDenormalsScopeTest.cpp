#include "geometry/FlushDenormalsScope.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>

namespace {

constexpr unsigned FlushModes = 0x8040; // flush-to-zero and denormals-are-zero
constexpr unsigned PrecisionFlag = 0x0020;
constexpr unsigned RoundTowardZero = 0x6000;
constexpr unsigned Default = 0x1f80; // every exception masked, round to nearest

// Restores the test thread's register whatever a case leaves in it.
class SavedControl
{
public:
    SavedControl() : m_saved(_mm_getcsr()) {}
    ~SavedControl() { _mm_setcsr(m_saved); }

private:
    unsigned m_saved;
};

// Volatile, so that the compiler cannot fold the sums at build time under its own rules.
volatile float g_smallestNormal = FLT_MIN;
volatile float g_denormal = std::numeric_limits<float>::denorm_min();

// The smallest normal float plus the smallest denormal: the next float up, unless denormal inputs read as 0.
bool DenormalInputsReadAsZero()
{
    return g_smallestNormal + g_denormal == g_smallestNormal;
}

// Half the smallest normal float: a denormal, unless denormal results are flushed to 0.
bool DenormalResultsFlushed()
{
    return g_smallestNormal * 0.5f == 0.0f;
}

} // namespace

TEST(FlushDenormalsScope, FlushesInsideAndRestoresTheWholeRegisterAfter)
{
    struct Row
    {
        const char* name;
        unsigned control;
    };
    const Row rows[] = {
        {"Default", Default},
        {"AlreadyFlushing", Default | FlushModes},
        {"RoundTowardZeroWithAFlagRaised", Default | RoundTowardZero | PrecisionFlag},
    };
    const SavedControl saved;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        _mm_setcsr(row.control);
        {
            const FlushDenormalsScope scope;
            EXPECT_EQ(_mm_getcsr() & FlushModes, FlushModes);
            EXPECT_EQ(_mm_getcsr() & RoundTowardZero, row.control & RoundTowardZero) << "rounding is kept";
            EXPECT_TRUE(DenormalInputsReadAsZero());
            EXPECT_TRUE(DenormalResultsFlushed());
        }
        EXPECT_EQ(_mm_getcsr(), row.control);
    }
    _mm_setcsr(Default);
    EXPECT_FALSE(DenormalInputsReadAsZero());
    EXPECT_FALSE(DenormalResultsFlushed());
}

TEST(FlushDenormalsScope, NestedScopesLeaveTheOuterOneFlushing)
{
    const SavedControl saved;
    _mm_setcsr(Default);
    {
        const FlushDenormalsScope outer;
        {
            const FlushDenormalsScope inner;
        }
        EXPECT_TRUE(DenormalResultsFlushed());
    }
    EXPECT_EQ(_mm_getcsr(), Default);
}
#else
TEST(FlushDenormalsScope, DoesNothingOffX86)
{
    const FlushDenormalsScope scope;
    GTEST_SKIP() << "the floating-point mode is only set on x86-64";
}
#endif
