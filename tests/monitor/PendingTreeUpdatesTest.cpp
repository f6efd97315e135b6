// The marks of skipped tree updates: one per item however often it is skipped, taken host before
// controllers before doors, and forgotten exactly with the records they name, also at the ends of the
// id range.
#include "monitor/PendingTreeUpdates.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace
{
using Key = PendingTreeUpdates::Key;
constexpr int64_t kNone = PendingTreeUpdates::kNone;
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Every mark, in the order TakeFirst gives them.
std::vector<Key> TakeAll(PendingTreeUpdates& pending)
{
    std::vector<Key> keys;
    while (!pending.Empty())
        keys.push_back(pending.TakeFirst());
    return keys;
}

// Marks in an order unlike the one they are taken in, some twice: hosts kMax and kMin with
// controllers and doors at the ends of the id range.
PendingTreeUpdates Marked()
{
    PendingTreeUpdates pending;
    for (const Key& key :
         {Key{kMax, kMax, 0}, Key{kMax, kNone, kNone}, Key{kMin, kMax, kMin}, Key{kMin, kMax, kNone},
          Key{kMin, kMin, kMax}, Key{kMin, kMin, kNone}, Key{kMin, kNone, kNone}, Key{kMax, kMin, kNone},
          Key{kMax, kMax, 0}, Key{kMin, kMin, kMax}})
        pending.Mark(key);
    return pending;
}
} // namespace

TEST(PendingTreeUpdates, EachItemIsMarkedOnceAndTakenHostFirstThenControllerThenDoors)
{
    PendingTreeUpdates pending = Marked();
    EXPECT_EQ(pending.Size(), 8u);
    EXPECT_EQ(TakeAll(pending), (std::vector<Key>{{kMin, kNone, kNone},
                                                  {kMin, kMin, kNone},
                                                  {kMin, kMin, kMax},
                                                  {kMin, kMax, kNone},
                                                  {kMin, kMax, kMin},
                                                  {kMax, kNone, kNone},
                                                  {kMax, kMin, kNone},
                                                  {kMax, kMax, 0}}));
}

TEST(PendingTreeUpdates, ForgettingARecordDropsItsMarkAndItsDevicesMarksOnly)
{
    const struct
    {
        const char* what;
        std::function<void(PendingTreeUpdates&)> forget;
        std::vector<Key> left;
    } cases[] = {
        {"a host's devices",
         [](PendingTreeUpdates& p) { p.ForgetHost(kMin, true); },
         {{kMin, kNone, kNone}, {kMax, kNone, kNone}, {kMax, kMin, kNone}, {kMax, kMax, 0}}},
        {"a whole host",
         [](PendingTreeUpdates& p) { p.ForgetHost(kMax, false); },
         {{kMin, kNone, kNone},
          {kMin, kMin, kNone},
          {kMin, kMin, kMax},
          {kMin, kMax, kNone},
          {kMin, kMax, kMin}}},
        {"the last controller of the first host",
         [](PendingTreeUpdates& p) { p.ForgetController(kMin, kMax); },
         {{kMin, kNone, kNone},
          {kMin, kMin, kNone},
          {kMin, kMin, kMax},
          {kMax, kNone, kNone},
          {kMax, kMin, kNone},
          {kMax, kMax, 0}}},
        {"one door",
         [](PendingTreeUpdates& p) { p.ForgetDoor(kMin, kMin, kMax); },
         {{kMin, kNone, kNone},
          {kMin, kMin, kNone},
          {kMin, kMax, kNone},
          {kMin, kMax, kMin},
          {kMax, kNone, kNone},
          {kMax, kMin, kNone},
          {kMax, kMax, 0}}},
        {"a host without marks",
         [](PendingTreeUpdates& p) { p.ForgetHost(0, false); },
         {{kMin, kNone, kNone},
          {kMin, kMin, kNone},
          {kMin, kMin, kMax},
          {kMin, kMax, kNone},
          {kMin, kMax, kMin},
          {kMax, kNone, kNone},
          {kMax, kMin, kNone},
          {kMax, kMax, 0}}},
    };
    for (const auto& c : cases)
    {
        PendingTreeUpdates pending = Marked();
        c.forget(pending);
        EXPECT_EQ(TakeAll(pending), c.left) << c.what;
    }
}
