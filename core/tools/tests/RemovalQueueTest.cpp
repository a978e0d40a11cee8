#include "tools/RemovalQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> PopAll(RemovalQueue& queue)
{
    std::vector<uint32_t> vertices;
    while (!queue.Empty())
        vertices.push_back(queue.Pop().vertex);
    return vertices;
}

} // namespace

// Ten entries fill more than one level of the four-way heap; keys 3, 7 and 9 come twice.
TEST(RemovalQueueTest, PopsTheLowestKeyFirstAndEqualKeysOldestFirst)
{
    const uint32_t keys[] = {7, 3, 9, 3, 1, 7, 5, 0, 9, 2};
    RemovalQueue queue(10);
    uint64_t sequence = 0;
    for (uint32_t vertex = 0; vertex < 10; ++vertex)
        queue.Set({keys[vertex], vertex, sequence++});
    EXPECT_EQ(PopAll(queue), (std::vector<uint32_t>{7, 4, 9, 1, 3, 6, 0, 5, 2, 8}));
}

// A vertex set again keeps one entry, moved down, up or behind an older entry of its new key.
TEST(RemovalQueueTest, SettingAVertexAgainMovesItsOneEntry)
{
    RemovalQueue queue(6);
    uint64_t sequence = 0;
    for (uint32_t vertex = 0; vertex < 6; ++vertex)
        queue.Set({10 * vertex, vertex, sequence++});
    queue.Set({45, 0, sequence++});
    queue.Set({5, 5, sequence++});
    queue.Set({20, 3, sequence++});
    EXPECT_EQ(PopAll(queue), (std::vector<uint32_t>{5, 1, 2, 3, 4, 0}));
}
