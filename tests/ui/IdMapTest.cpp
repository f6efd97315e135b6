#include "ui/IdMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int32_t> Ids(const IdMap<int>& map)
{
    std::vector<int32_t> ids;
    for (const auto& [id, record] : map)
        ids.push_back(id);
    return ids;
}
} // namespace

// Ids in any order come out in order; an id that is there already is refused and keeps its record;
// records stay where they are while the array grows and shrinks around them.
TEST(IdMap, KeepsIdOrderRefusesADuplicateAndNeverMovesARecord)
{
    IdMap<int> map;
    std::vector<std::pair<int32_t, const int*>> records;
    for (int32_t id : {5, 9, 1, 7, -3, 2147483647, -2147483647 - 1, 8})
    {
        const auto [at, added] = map.emplace(id, std::make_unique<int>(id));
        ASSERT_TRUE(added) << id;
        EXPECT_EQ(at->first, id);
        records.emplace_back(id, at->second.get());
    }
    EXPECT_EQ(Ids(map), (std::vector<int32_t>{-2147483647 - 1, -3, 1, 5, 7, 8, 9, 2147483647}));

    const auto [at, added] = map.emplace(7, std::make_unique<int>(70));
    EXPECT_FALSE(added);
    EXPECT_EQ(*at->second, 7);

    map.erase(map.find(5));
    EXPECT_EQ(map.find(5), map.end());
    EXPECT_EQ(map.find(6), map.end());
    EXPECT_EQ(map.find(10), map.end());
    EXPECT_EQ(map.size(), 7u);
    for (const auto& [id, record] : records)
        if (id != 5)
            EXPECT_EQ(map.find(id)->second.get(), record) << id;
}
