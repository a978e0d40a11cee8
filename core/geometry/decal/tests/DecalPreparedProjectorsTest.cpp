#include "geometry/decal/DecalPreparedProjectors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

uint64_t KeyOfLists(const std::vector<std::vector<uint32_t>>& lists)
{
    Decal::PreparationKey key;
    for (const std::vector<uint32_t>& list : lists)
        key.AddList(list);
    return key.Get();
}

} // namespace

// Equal inputs give equal keys; a changed word anywhere, a list cut elsewhere or a missing empty list change it.
TEST(DecalPreparationKey, FollowsEveryWordAndEveryListBoundary)
{
    std::vector<uint32_t> words(1000);
    for (size_t index = 0; index < words.size(); ++index)
        words[index] = uint32_t(index * 7919);
    const uint64_t base = KeyOfLists({words, {1, 2}, {3}});
    EXPECT_EQ(KeyOfLists({words, {1, 2}, {3}}), base);

    std::vector<uint32_t> changed = words;
    for (size_t word : {size_t(0), size_t(31), size_t(999)}) {
        changed = words;
        changed[word] ^= 1u;
        EXPECT_NE(KeyOfLists({changed, {1, 2}, {3}}), base) << word;
    }
    EXPECT_NE(KeyOfLists({words, {1}, {2, 3}}), base);
    EXPECT_NE(KeyOfLists({words, {1, 2}, {3}, {}}), base);
    EXPECT_NE(KeyOfLists({words, {1, 2, 0}, {3}}), base);
}

// The slot lends its projector to one taker at a time, only under its key, and Clear frees it.
TEST(DecalPreparedProjectors, LendTheKeptProjectorOnlyUnderItsKey)
{
    Decal::PreparedProjectors slot;
    EXPECT_EQ(slot.Take(1), nullptr);
    auto projector = std::make_unique<Decal::Projector>();
    const Decal::Projector* kept = projector.get();
    slot.Keep(1, std::move(projector));
    EXPECT_EQ(slot.Take(2), nullptr);
    std::unique_ptr<Decal::Projector> lent = slot.Take(1);
    EXPECT_EQ(lent.get(), kept);
    EXPECT_EQ(slot.Take(1), nullptr);
    slot.Keep(1, std::move(lent));
    slot.Clear();
    EXPECT_EQ(slot.Take(1), nullptr);
}
