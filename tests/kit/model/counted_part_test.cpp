#include "kit/model/counted_part.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace tremoline::kit {
namespace {

// Counts the values that went, to see each one deleted once and only by its last holder.
struct Tracked {
  static inline std::atomic<int> gone{0};
  int value = 0;
  ~Tracked() { ++gone; }
};

TEST(CountedPartTest, HoldersShareOneValueThatGoesWithTheLast) {
  Tracked::gone = 0;
  {
    CountedPart<Tracked> none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(none.holders(), 0u);

    auto first = CountedPart<Tracked>::made();
    first->value = 7;
    CountedPart<Tracked> copy(first);
    CountedPart<Tracked> assigned;
    assigned = copy;
    EXPECT_EQ(copy.get(), first.get());
    EXPECT_EQ(assigned.get(), first.get());
    EXPECT_EQ(first.holders(), 3u);

    CountedPart<Tracked> moved(std::move(copy));
    EXPECT_FALSE(copy);  // NOLINT: what a move leaves is part of the contract
    EXPECT_EQ(moved->value, 7);
    EXPECT_EQ(first.holders(), 3u);

    const auto& self = assigned;
    assigned = self;
    EXPECT_EQ(first.holders(), 3u);

    first.reset();
    moved.reset();
    EXPECT_EQ(Tracked::gone, 0);
    EXPECT_EQ(assigned->value, 7);
    // Taking another value lets the last hold of the old one go.
    assigned = CountedPart<Tracked>::made();
    EXPECT_EQ(Tracked::gone, 1);
    EXPECT_EQ(assigned->value, 0);
  }
  EXPECT_EQ(Tracked::gone, 2);
}

// Masters sharing a part are copied and let go on the worker pool's threads.
TEST(CountedPartTest, HoldersOnManyThreadsLetTheValueGoOnce) {
  Tracked::gone = 0;
  {
    auto shared = CountedPart<Tracked>::made();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([shared] {
        for (int i = 0; i < 10000; ++i) {
          CountedPart<Tracked> copy(shared);
          CountedPart<Tracked> other;
          other = copy;
        }
      });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shared.holders(), 1u);
    EXPECT_EQ(Tracked::gone, 0);
  }
  EXPECT_EQ(Tracked::gone, 1);
}

}  // namespace
}  // namespace tremoline::kit
