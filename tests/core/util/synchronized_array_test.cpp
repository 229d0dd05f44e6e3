/*
 * Exercises an array that several threads may read and write at once. The first tests use one
 * thread and pin down results, ignored indexes and what the completions receive. They read a
 * completion's result right after the call, so it must have run by then. The last two tests cover
 * eight threads appending together and calls made from inside the array's own callbacks, where
 * plain writes wait for the outer call and a write that must return a value throws.
 */
#include "core/util/synchronized_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace tremoline::core {
namespace {

TEST(SynchronizedArrayTest, EmptyArray) {
  SynchronizedArray<int> array;
  EXPECT_EQ(array.count(), 0u);
  EXPECT_TRUE(array.isEmpty());
  EXPECT_EQ(array.first(), std::nullopt);
  EXPECT_EQ(array.last(), std::nullopt);
  EXPECT_EQ(array.description(), "[]");
  EXPECT_EQ(array.popLast(), std::nullopt);
  // With no element to fail it, even a predicate that is false for everything is satisfied.
  EXPECT_TRUE(array.allSatisfy([](int) { return false; }));
  EXPECT_EQ(array.reduce(7, [](int a, int b) { return a + b; }), 7);
  // The optional tells a completion called with an empty list from one that was never called.
  std::optional<std::vector<int>> removed;
  array.removeAll([&](std::vector<int> r) { removed = std::move(r); });
  ASSERT_TRUE(removed);
  EXPECT_TRUE(removed->empty());
}

TEST(SynchronizedArrayTest, ReadsAndWrites) {
  SynchronizedArray<int> array({3, 1, 4});
  array.append(1);
  array.appendContentsOf({5, 9});
  array += 2;
  array.insert(0, 0);
  array.insert(99, 100);  // outside 0...count: ignored
  EXPECT_EQ(array.allElements(), (std::vector<int>{0, 3, 1, 4, 1, 5, 9, 2}));
  EXPECT_EQ(array.description(), "[0, 3, 1, 4, 1, 5, 9, 2]");
  EXPECT_EQ(array.first([](int v) { return v > 3; }), 4);
  // The search runs from the back and finds the second 1; the result is the value, not its place.
  EXPECT_EQ(array.last([](int v) { return v < 2; }), 1);
  EXPECT_EQ(array.firstIndex([](int v) { return v == 4; }), 3u);
  EXPECT_TRUE(array.contains(9));
  EXPECT_FALSE(array.contains(7));
  EXPECT_TRUE(array.contains([](int v) { return v > 8; }));
  EXPECT_EQ(array.map([](int v) { return v * 2; }).back(), 4);
  EXPECT_EQ(array.compactMap([](int v) { return v % 2 ? std::optional<int>(v) : std::nullopt; }),
            (std::vector<int>{3, 1, 1, 5, 9}));
  // Eight elements give seven, as 1 occurs twice.
  EXPECT_EQ(array.reduceInto(std::set<int>{}, [](std::set<int>& s, int v) { s.insert(v); }).size(), 7u);
  EXPECT_EQ(array[-1], std::nullopt);
  // Index 8 equals the count, one past the last element; reading outside the array gives nullopt
  // instead of failing.
  EXPECT_EQ(array[8], std::nullopt);
  EXPECT_EQ(array[1], 3);
  // Setting nullopt leaves the element as it is, and setting at an index outside the array does
  // nothing.
  array.set(1, std::nullopt);
  array.set(1, 30);
  array.set(42, 1);
  EXPECT_EQ(array[1], 30);
  EXPECT_EQ(array.popLast(), 2);

  SynchronizedArray<std::string> names({"b", "a"});
  EXPECT_EQ(names.description(), "[\"b\", \"a\"]");
}

TEST(SynchronizedArrayTest, Removals) {
  SynchronizedArray<int> array({1, 2, 3, 4, 5, 6});
  std::vector<int> got;
  array.remove([](int v) { return v % 2 == 0; }, [&](std::vector<int> r) { got = std::move(r); });
  EXPECT_EQ(got, (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(array.allElements(), (std::vector<int>{1, 3, 5}));

  // The 42 is a marker: finding the list empty afterwards shows that the completion runs even when
  // nothing matched.
  got = {42};
  array.remove([](int v) { return v > 100; }, [&](std::vector<int> r) { got = std::move(r); });
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(array.count(), 3u);

  std::optional<int> one;
  array.remove(1, [&](int v) { one = v; });
  EXPECT_EQ(one, 3);
  one.reset();
  // Unlike removal by predicate, removal at an index outside the array does not call its
  // completion.
  array.remove(7, [&](int v) { one = v; });
  EXPECT_FALSE(one);

  array.remove([](int) { return true; }, [&](std::vector<int> r) { got = std::move(r); });
  EXPECT_EQ(got, (std::vector<int>{1, 5}));
  EXPECT_TRUE(array.isEmpty());
}

TEST(SynchronizedArrayTest, DerivedArraysAreIndependent) {
  SynchronizedArray<int> array({5, 2, 8});
  auto evens = array.filter([](int v) { return v % 2 == 0; });
  auto ordered = array.sorted([](int a, int b) { return a < b; });
  array.append(4);
  // This removes by index, so the 5 goes. The filtered and sorted arrays were copied before and
  // show neither this nor the added 4.
  array.remove(0);
  EXPECT_EQ(evens->allElements(), (std::vector<int>{2, 8}));
  EXPECT_EQ(ordered->allElements(), (std::vector<int>{2, 5, 8}));
}

TEST(SynchronizedArrayTest, ConcurrentAppendsLoseAndDoubleNothing) {
  SynchronizedArray<int> array;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  // Counted by all threads at once, hence atomic, and checked after they are joined.
  std::atomic<int> ownAppendsMissing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Each thread has its own range, such as 4000 to 5999 for thread 2, so no value is
        // appended twice by design.
        const int value = t * kPerThread + i;
        if (i % 2) {
          array.append(value);
        } else {
          array += std::vector<int>{value};
        }
        // Every read after a write of this thread sees that write.
        if (i % 100 == 0 && !array.contains(value)) ownAppendsMissing++;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ownAppendsMissing.load(), 0);
  auto all = array.map([](int v) { return v; });
  ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
  std::sort(all.begin(), all.end());
  // Once sorted, position i must hold i; a lost or doubled value would shift the ones after it.
  for (int i = 0; i < kThreads * kPerThread; ++i) ASSERT_EQ(all[static_cast<size_t>(i)], i);
}

TEST(SynchronizedArrayTest, NestedCallsDoNotDeadlock) {
  SynchronizedArray<int> array({1, 2, 3});
  // A nested read answers at once under the lock already held.
  EXPECT_EQ(array.map([&](int v) { return v + static_cast<int>(array.count()); }), (std::vector<int>{4, 5, 6}));
  // A nested write is applied once the outer read is done.
  array.forEach([&](int v) { array.append(v * 10); });
  // The loop visits just 1, 2 and 3. Appended at once, the 10 could be visited in turn and add
  // 100.
  EXPECT_EQ(array.allElements(), (std::vector<int>{1, 2, 3, 10, 20, 30}));
  // The same from inside a write's predicate.
  array.remove([&](int v) {
    // The 100 is added after the removal has finished, so the predicate never sees it and it
    // survives although it is above 10.
    if (v == 1) array.append(100);
    return v >= 10 && array.contains(v);
  });
  EXPECT_EQ(array.allElements(), (std::vector<int>{1, 2, 3, 100}));
  // A completion runs after the lock is released and may use the array freely.
  array.removeAll([&](std::vector<int> former) { array.appendContentsOf(former); });
  // The completion puts the four removed elements back.
  EXPECT_EQ(array.count(), 4u);
  // A synchronous write cannot be answered from inside: it is refused, not a hang.
  EXPECT_THROW(array.forEach([&](int) { array.popLast(); }), std::logic_error);
  // The exception leaves the elements untouched and the array still usable.
  EXPECT_EQ(array.count(), 4u);
}

}  // namespace
}  // namespace tremoline::core
