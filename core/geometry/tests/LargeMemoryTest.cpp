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

// A record aligned beyond malloc's keeps its alignment on either side of the huge-page size, and a vector that
// cannot be had throws as std::vector's own allocator does.
TEST(LargeMemory, VectorsKeepTheirRecordsAlignmentAndRefuseOverflowingCounts)
{
    struct alignas(64) sWide
    {
        uint32_t value;
    };
    for (size_t count : {size_t(3), size_t(40000)}) {
        LargeVector<sWide> wide(count);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.data()) % 64, 0u) << count;
        wide.back().value = 7;
        EXPECT_EQ(wide.back().value, 7u);
    }
    EXPECT_THROW(LargeAllocator<uint64_t>().allocate(SIZE_MAX / 4), std::bad_alloc);
}
