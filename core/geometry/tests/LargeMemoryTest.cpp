#include "geometry/LargeMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

// Below and above the huge-page size, every element is there to write (AddressSanitizer would catch a short block);
// a count whose bytes overflow is refused rather than wrapped into a small block.
TEST(LargeMemory, ArraysHoldEveryElementAndOverflowingCountsAreRefused)
{
    for (size_t count : {size_t(2), size_t(1000), size_t(3) << 20}) {
        const auto array = MakeLargeArray<uint32_t>(count);
        ASSERT_TRUE(array) << count;
        array[0] = 1;
        array[count - 1] = 2;
        EXPECT_EQ(array[0] + array[count - 1], 3u) << count;
    }
    EXPECT_FALSE(MakeLargeArray<uint32_t>(0));
    EXPECT_THROW(MakeLargeArray<uint64_t>(SIZE_MAX / 4), std::bad_alloc);
    EXPECT_EQ(AllocateLargeMemory(SIZE_MAX - 1), nullptr);
}
