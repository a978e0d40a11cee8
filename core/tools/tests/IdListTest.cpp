/*
 * Runs a table of cases against the id list's replace-or-erase call: each row's ids are appended
 * one at a time, the call is made once, and both its answer and the ids left are compared.
 */
#include "tools/IdList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

IdList ListOf(const std::vector<uint32_t>& ids)
{
    IdList list;
    for (uint32_t id : ids)
        list.Append(id);
    return list;
}

} // namespace

// Short lists and lists past the room kept in place behave alike; the rest keeps its order.
TEST(IdListTest, ReplaceOrEraseReplacesUnlessTheNewIdIsListed)
{
    struct sCase
    {
        const char* name;
        std::vector<uint32_t> ids;
        uint32_t id, by;
        bool replaced;
        std::vector<uint32_t> after;
    } const cases[] = {
        {"Replaced", {4, 7, 9}, 7, 5, true, {4, 5, 9}},
        {"ErasedWhenListed", {4, 7, 9}, 7, 9, false, {4, 9}},
        {"ErasedWhenListedBefore", {9, 4, 7, 1}, 7, 9, false, {9, 4, 1}},
        {"OnlyTheFirstReplaced", {7, 3, 7}, 7, 5, true, {5, 3, 7}},
        {"AbsentLeavesTheList", {4, 9}, 7, 5, false, {4, 9}},
        {"LongListReplaced", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 8, 20, true, {1, 2, 3, 4, 5, 6, 7, 20, 9}},
        {"LongListErased", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 2, 9, false, {1, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        IdList list = ListOf(row.ids);
        // False stands for two outcomes: the id was erased because its replacement is already
        // listed, or it was not found at all. Only the comparison of the contents below tells them
        // apart.
        EXPECT_EQ(list.ReplaceOrErase(row.id, row.by), row.replaced);
        EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.end()), row.after);
    }
}
