/*
 * Runs the dispatch tools on real threads: serial queues, a pool with task groups, parallel loops
 * and maps, batch pipelines, polling, background release, allocator arenas and address locks. Work
 * items record what they saw in locals captured by reference, so a test waits through the tool's
 * own drain, wait, collect or destructor before it reads them. Short sleeps give a wrong overlap
 * or a late item time to show. Several waits have a deadline, so that lost work fails the test
 * instead of hanging it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dispatch/address_locks.h"
#include "platform/dispatch/allocator_arena.h"
#include "platform/dispatch/background_release.h"
#include "platform/dispatch/concurrent_iteration.h"
#include "platform/dispatch/pipelined_batches.h"
#include "platform/dispatch/polling_thread.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/dispatch/single_thread_executor.h"
#include "platform/dispatch/task_group.h"
#include "platform/dispatch/thread_pool.h"

namespace tremoline::platform {
namespace {

using namespace std::chrono_literals;

TEST(SerialQueue, RunsAsyncWorkInSubmissionOrderOneAtATime) {
  SerialQueue queue("test.order");
  std::vector<int> seen;
  // Only this counter is atomic, as it has to notice a second item entering while one is inside.
  // The vector and the flag are plain because the queue itself must keep items apart.
  std::atomic<int> inside{0};
  bool overlapped = false;
  for (int i = 0; i < 500; ++i) {
    queue.async([&, i] {
      if (inside.fetch_add(1) != 0) overlapped = true;
      seen.push_back(i);
      inside.fetch_sub(1);
    });
  }
  // Nothing may be read before this: drain returns once the queued items have run.
  queue.drain();
  ASSERT_EQ(seen.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(queue.label(), "test.order");
}

TEST(SerialQueue, SyncWaitsForEarlierWorkAndReturnsTheResult) {
  SerialQueue queue("test.sync");
  std::vector<int> seen;
  queue.async([&] {
    // Keeps the first item unfinished while syncResult is called; a sync that overtook it would
    // give {2, 1}.
    std::this_thread::sleep_for(20ms);
    seen.push_back(1);
  });
  int result = queue.syncResult([&] {
    seen.push_back(2);
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(SerialQueue, ReentrantSyncRunsInlineInsteadOfDeadlocking) {
  SerialQueue a("test.a");
  SerialQueue b("test.b");
  std::vector<std::string> steps;
  // Directly nested, from a sync caller and from the worker; and a chain a -> b -> a.
  a.sync([&] {
    EXPECT_TRUE(a.isCurrent());
    // Queued behind the item that is waiting for it, this would never run, so a sync from inside
    // the queue has to run in place.
    a.sync([&] { steps.push_back("inner"); });
  });
  a.async([&] { a.sync([&] { steps.push_back("worker inner"); }); });
  a.drain();
  // Here the innermost queue is b, but a is still held further out in the same chain. A check of
  // the innermost queue alone would miss that and deadlock.
  a.sync([&] { b.sync([&] { a.sync([&] { steps.push_back("chain"); }); }); });
  EXPECT_EQ(steps, (std::vector<std::string>{"inner", "worker inner", "chain"}));
  EXPECT_FALSE(a.isCurrent());
}

TEST(SerialQueue, SyncPassesExceptionsAndAsyncFailuresDoNotStopTheQueue) {
  SerialQueue queue("test.errors");
  EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
  // No caller waits for an async item, so its exception has nowhere to go; the queue must drop it
  // and still run the next item.
  queue.async([] { throw std::runtime_error("ignored"); });
  int after = queue.syncResult([] { return 7; });
  EXPECT_EQ(after, 7);
}

TEST(SerialQueue, ConcurrentSyncCallersAreExclusive) {
  SerialQueue queue("test.excl");
  // Deliberately not atomic: 8 threads times 200 calls reach 1600 only if no two increments
  // overlap.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) queue.sync([&] { ++counter; });
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 1600);
}

TEST(ThreadPoolAndTaskGroup, EveryItemRunsOnceUnderLoad) {
  ThreadPool pool("test.pool", 4);
  EXPECT_EQ(pool.threadCount(), 4u);
  TaskGroup group;
  std::mutex mutex;
  // A multiset, so that an item run twice is counted twice rather than hidden.
  std::multiset<int> seen;
  for (int i = 0; i < 2000; ++i) {
    pool.async(group, [&, i] {
      std::lock_guard lock(mutex);
      seen.insert(i);
    });
  }
  ASSERT_TRUE(group.waitFor(10s));
  ASSERT_EQ(seen.size(), 2000u);
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(seen.count(i), 1u) << i;
}

TEST(ThreadPoolAndTaskGroup, NotifyRunsOnceWhenTheCountReachesZero) {
  ThreadPool pool("test.notify", 2);
  SerialQueue queue("test.notifyq");
  TaskGroup group;
  std::atomic<int> notified{0};
  std::atomic<int> done{0};
  // This manual enter holds the count above zero, so the callback cannot run before leave(), even
  // if all 50 items have already finished.
  group.enter();
  group.notify(queue, [&] { notified.fetch_add(1); });
  for (int i = 0; i < 50; ++i) pool.async(group, [&] { done.fetch_add(1); });
  EXPECT_EQ(notified.load(), 0);
  group.leave();
  group.wait();
  // The wait covers the group's items; the callback runs on the queue and needs its own drain.
  queue.drain();
  EXPECT_EQ(done.load(), 50);
  EXPECT_EQ(notified.load(), 1);
  // A notify on an idle group runs at once.
  bool immediate = false;
  group.notify([&] { immediate = true; });
  EXPECT_TRUE(immediate);
}

TEST(ThreadPoolAndTaskGroup, AnInlineNotifyCallbackMayWaitOnItsGroup) {
  TaskGroup group;
  bool ran = false;
  group.enter();
  // Without a queue the callback runs inside the leave() that brings the count to zero, here on
  // the leaver thread. A lock of the group still held at that point would deadlock with the wait
  // inside.
  group.notify([&] {
    group.wait();  // the count is zero again: returns at once
    ran = true;
  });
  std::thread leaver([&] { group.leave(); });
  leaver.join();
  EXPECT_TRUE(ran);
}

TEST(ThreadPool, AtLeastTwoThreadsEvenWhenOneIsAsked) {
  ThreadPool pool("test.small", 1);
  EXPECT_GE(pool.threadCount(), 2u);
  // One item waits for another queued after it: needs two threads.
  std::atomic<bool> second{false};
  TaskGroup group;
  pool.async(group, [&] {
    // The item gives up after 5 s, before the 10 s the group is given.
    auto until = std::chrono::steady_clock::now() + 5s;
    while (!second.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  });
  pool.async(group, [&] { second.store(true); });
  ASSERT_TRUE(group.waitFor(10s));
  EXPECT_TRUE(second.load());
}

TEST(ConcurrencyWidth, IsAtLeastOneAndBoundedByElements) {
  struct Case {
    std::size_t elements, limit, expected;
  };
  // The width is the smaller of the two numbers: 20 elements with limit 8 give 8, 3 elements give
  // 3. No elements need no worker at all, hence 0.
  for (auto c : {Case{0, 8, 0}, Case{20, 8, 8}, Case{3, 8, 3}, Case{5, 1, 1}, Case{1, 2, 1}, Case{10, 2, 2}}) {
    EXPECT_EQ(concurrencyWidth(c.elements, c.limit), c.expected) << c.elements << "/" << c.limit;
  }
  // A limit of 0 must not mean that nobody works.
  EXPECT_GE(concurrencyWidth(10, 0), 1u);
  EXPECT_GE(processorCount(), 1u);
}

TEST(ConcurrentForEach, NeverRunsMoreThanTheLimitAndRunsEachOnce) {
  for (std::size_t limit : {1u, 2u, 8u}) {
    std::vector<int> items(20);
    for (int i = 0; i < 20; ++i) items[i] = i;
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::mutex mutex;
    std::multiset<int> seen;
    ConcurrentOptions options;
    options.maxConcurrency = limit;
    concurrentForEach(
        items,
        [&](int v) {
          int now = running.fetch_add(1) + 1;
          int p = peak.load();
          // Raises the peak to this item's count. A failed exchange reloads p, so the loop ends as
          // soon as another thread has stored a value at least as high.
          while (now > p && !peak.compare_exchange_weak(p, now)) {
          }
          // Keeps the item in flight long enough for others to overlap with it.
          std::this_thread::sleep_for(2ms);
          {
            std::lock_guard lock(mutex);
            seen.insert(v);
          }
          running.fetch_sub(1);
        },
        options);
    EXPECT_LE(peak.load(), static_cast<int>(limit));
    // Only the upper bound is strict: how many items really overlap is up to the scheduler.
    EXPECT_GE(peak.load(), 1);
    ASSERT_EQ(seen.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(seen.count(i), 1u);
  }
}

TEST(ConcurrentForEach, EmptyInputCallsNothingAndSetsWork) {
  std::vector<int> empty;
  bool called = false;
  concurrentForEach(empty, [&](int) { called = true; });
  EXPECT_FALSE(called);
  // A set has no access by index and its elements are const, so the loop may rely on neither.
  std::set<std::string> names{"a", "b", "c"};
  std::atomic<int> count{0};
  concurrentForEach(names, [&](const std::string&) { count.fetch_add(1); });
  EXPECT_EQ(count.load(), 3);
}

TEST(ConcurrentForEach, FirstFailureStopsNewWorkAndIsRethrown) {
  std::vector<int> items(100);
  for (int i = 0; i < 100; ++i) items[i] = i;
  std::atomic<int> started{0};
  std::atomic<bool> stopSeen{false};
  ConcurrentOptions options;
  options.maxConcurrency = 2;
  try {
    concurrentForEach(
        items,
        [&](int v, std::stop_token token) {
          started.fetch_add(1);
          if (v == 3) throw std::runtime_error("element 3 failed");
          auto until = std::chrono::steady_clock::now() + 2s;
          // Items after the failing one stay busy until they are told to stop, so their threads
          // cannot run through the rest of the list meanwhile. The 2 s limit ends them even if no
          // stop comes.
          while (v > 3 && !token.stop_requested() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(1ms);
          }
          if (token.stop_requested()) stopSeen.store(true);
        },
        options);
    FAIL() << "expected the failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "element 3 failed");
  }
  // Items 0 to 2 return at once, 3 throws, and with two at a time few others can have started. The
  // bound leaves some slack for scheduling.
  EXPECT_LT(started.load(), 10);
}

// The caller's own work runs on the caller while helpers take the items, with or without items;
// when it fails, items not started never start and the failure is what the caller gets.
TEST(ConcurrentForEach, WorkAlongsideRunsOnTheCallerAndItsFailureStopsTheRun) {
  const auto caller = std::this_thread::get_id();
  for (const std::size_t count : {0u, 1u, 40u}) {
    std::vector<int> items(count, 0);
    std::atomic<int> ran{0};
    std::thread::id ranOn;
    ConcurrentOptions options;
    // Must run even when there are no items, where a loop that returns early would skip it.
    options.alongside = [&] { ranOn = std::this_thread::get_id(); };
    concurrentForEach(
        items, [&](int) { ran.fetch_add(1); }, options);
    EXPECT_EQ(ranOn, caller) << count;
    EXPECT_EQ(ran.load(), static_cast<int>(count));
  }
  // Whichever fails first is what the caller gets: the caller's work, or an item before it.
  for (const bool itemFailsFirst : {false, true}) {
    std::vector<int> items(1000, 0);
    std::atomic<int> ran{0};
    std::atomic<bool> itemFailed{false};
    ConcurrentOptions options;
    options.maxConcurrency = 2;
    // Waits until an item has run, so the failure falls in the middle of the run. When the item is
    // to fail first, it also waits for that failure and 20 ms more, so that the item's error is
    // recorded before this one is thrown.
    options.alongside = [&] {
      while (ran.load() == 0 || (itemFailsFirst && !itemFailed.load())) std::this_thread::sleep_for(1ms);
      if (itemFailsFirst) std::this_thread::sleep_for(20ms);
      throw std::runtime_error("stepping failed");
    };
    try {
      concurrentForEach(
          items,
          [&](int) {
            // fetch_add returns the count before it, so the sixth item to run fails, whichever
            // thread has it.
            if (ran.fetch_add(1) == 5 && itemFailsFirst) {
              itemFailed.store(true);
              throw std::runtime_error("item failed");
            }
            // At 1 ms each and two at a time, 1000 items take about half a second, which leaves
            // plenty unstarted when the stop comes.
            std::this_thread::sleep_for(1ms);
          },
          options);
      FAIL() << "expected the failure";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), itemFailsFirst ? "item failed" : "stepping failed");
    }
    // Read after the call has returned: a helper still at work would raise the count during the
    // sleep below.
    const int stoppedAt = ran.load();
    EXPECT_LT(stoppedAt, 1000);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ran.load(), stoppedAt) << "an item ran after the run returned";
  }
}

TEST(ConcurrentForEach, CancelledCallerFailsBeforeMoreWorkStarts) {
  std::vector<int> items(50, 0);
  std::atomic<int> ran{0};
  ConcurrentOptions options;
  options.maxConcurrency = 1;
  // The count is exact because one item runs at a time and the check comes between items: after
  // the fifth it reports true and the sixth never starts.
  options.isCancelled = [&] { return ran.load() >= 5; };
  EXPECT_THROW(concurrentForEach(
                   items, [&](int) { ran.fetch_add(1); }, options),
               CancellationError);
  EXPECT_EQ(ran.load(), 5);
}

// The helpers stand between runs and are shared: a run whose helpers are all busy in other runs
// (here blocked until released) is done by its caller alone, never waits for helpers that have not
// started, and none of its work runs after it returned. Runs nested in items end the same way.
TEST(ConcurrentForEach, ARunEndsWhileEveryHelperIsBusyElsewhere) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  const auto blockUntilReleased = [&] {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return release; });
  };
  const std::size_t width = processorCount();
  // Enough blocking items to hold every helper: with 8 processors, 36 in each run and 72 in both.
  std::vector<int> blockers(4 * width + 4);
  auto first = std::async(std::launch::async, [&] { concurrentForEach(blockers, [&](int) { blockUntilReleased(); }); });
  auto second =
      std::async(std::launch::async, [&] { concurrentForEach(blockers, [&](int) { blockUntilReleased(); }); });
  std::this_thread::sleep_for(50ms);

  std::vector<int> items(200);
  // Shared with the items rather than a local captured by reference, so a late one would still
  // count into live memory and show in the last check.
  auto ran = std::make_shared<std::atomic<int>>(0);
  auto run = std::async(std::launch::async, [&items, ran] {
    concurrentForEach(items, [ran](int) {
      std::vector<int> inner(8);
      concurrentForEach(inner, [ran](int) { ran->fetch_add(1); });
    });
  });
  // The result is only noted here and asserted after the release. The futures of std::async wait
  // for their runs when destroyed, so leaving the test now would hang on the blocked items.
  const bool ended = run.wait_for(10s) == std::future_status::ready;
  const int afterReturn = ran->load();
  {
    // Set under the mutex, so that no waiter can miss the wake-up between testing the flag and
    // going to sleep.
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  first.get();
  second.get();
  ASSERT_TRUE(ended);
  run.get();
  EXPECT_EQ(afterReturn, 200 * 8);
  // The helpers asked for it start only now, and find it ended.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ran->load(), 200 * 8);
}

// Many small batches on the same standing threads: every input built once, taken on the gathering
// thread in the order added, with a partial last batch and inputs dropped before they are built.
TEST(PipelinedBatches, TakesEveryInputInOrderAcrossManyBatches) {
  struct Item {
    int value = 0;
    // The test never resets this, so finding 1 when taken also shows that add() gave a fresh Item;
    // one left over from an earlier batch would show 2.
    int built = 0;
  };
  std::vector<int> taken;
  std::atomic<int> builds{0};
  const auto gatherer = std::this_thread::get_id();
  bool takenElsewhere = false;
  {
    // A batch size of 7 does not divide the 900 inputs that are kept: 128 full batches leave 4,
    // which only finish() can bring through.
    PipelinedBatches<Item> batches(
        7,
        [&](Item& item) {
          ++item.built;
          builds.fetch_add(1);
        },
        [&](Item& item) {
          if (std::this_thread::get_id() != gatherer) takenElsewhere = true;
          EXPECT_EQ(item.built, 1);
          taken.push_back(item.value);
        });
    for (int i = 0; i < 1000; ++i) {
      batches.add().value = i;
      // Each add() is settled either by addedOne() or by dropLast(). Inputs 9, 19, 29 and so on
      // are dropped, 100 in all, and must be neither built nor taken.
      if (i % 10 == 9) {
        batches.dropLast();
        continue;
      }
      batches.addedOne();
    }
    batches.finish();
    batches.finish();  // nothing left: a second finish takes nothing
  }
  std::vector<int> expected;
  for (int i = 0; i < 1000; ++i)
    if (i % 10 != 9) expected.push_back(i);
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(builds.load(), 900);
  EXPECT_FALSE(takenElsewhere);
}

TEST(PipelinedBatches, AFailingBuildIsRethrownAndTheBatchIsNotTaken) {
  std::vector<int> taken;
  // With batches of 4, input 6 falls in the second one (4 to 7). Inputs 4, 5 and 7 are lost with
  // it even where they were built, so only 0 to 3 are taken.
  PipelinedBatches<int> batches(
      4,
      [](int& value) {
        if (value == 6) throw std::runtime_error("input 6 failed");
      },
      [&](int& value) { taken.push_back(value); });
  // Adding stays inside the try as well, because a failed build may surface while later inputs are
  // added and not only in finish().
  try {
    for (int i = 0; i < 20; ++i) {
      batches.add() = i;
      batches.addedOne();
    }
    batches.finish();
    FAIL() << "expected the failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "input 6 failed");
  }
  EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ConcurrentMap, YieldsEveryResultThenEnds) {
  auto stream = concurrentMap(std::vector<int>{1, 2, 3, 4, 5}, [](const int& v) { return v * 10; });
  auto results = stream->collect();
  // Results come in the order they are finished, so they are compared without regard to order.
  std::multiset<int> got(results.begin(), results.end());
  EXPECT_EQ(got, (std::multiset<int>{10, 20, 30, 40, 50}));
}

TEST(ConcurrentMap, FailingTransformEndsTheStreamWithoutTheError) {
  ConcurrentOptions options;
  // One at a time makes the end predictable: 1 and 2 are yielded, 3 throws, and 4 and 5 never
  // appear. The reader sees a shorter stream and no exception.
  options.maxConcurrency = 1;
  auto stream = concurrentMap(
      std::vector<int>{1, 2, 3, 4, 5},
      [](const int& v) {
        if (v == 3) throw std::runtime_error("no");
        return v;
      },
      options);
  auto results = stream->collect();
  EXPECT_EQ(results, (std::vector<int>{1, 2}));
}

TEST(SingleThreadExecutor, RunsItemsOnItsNamedThreadOneAtATime) {
  SingleThreadExecutor executor("com.tremoline.Core.SingleThread");
  std::string name;
  // The label is longer than the 15 characters Linux keeps as a thread's name, so
  // currentThreadName must return the whole text and not the shortened one.
  executor.execute([&] { name = currentThreadName(); });
  EXPECT_EQ(name, "com.tremoline.Core.SingleThread");
  SerialQueue queue("com.tremoline.Sync.LightroomCatalogHelper");
  queue.async([&] { name = currentThreadName(); });
  queue.drain();
  EXPECT_EQ(name, "com.tremoline.Sync.LightroomCatalogHelper");

  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::set<std::thread::id> threads;
  std::mutex mutex;
  std::vector<std::thread> submitters;
  for (int t = 0; t < 4; ++t) {
    submitters.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        bool ran = false;
        // The item may use this loop's locals by reference because execute does not return before
        // it has run.
        executor.execute([&] {
          if (inside.fetch_add(1) != 0) overlapped = true;
          std::lock_guard lock(mutex);
          threads.insert(std::this_thread::get_id());
          ran = true;
          inside.fetch_sub(1);
        });
        EXPECT_TRUE(ran);  // returned only after its own item ran
      }
    });
  }
  for (auto& t : submitters) t.join();
  EXPECT_FALSE(overlapped.load());
  // 100 items from four submitters, all on one thread.
  EXPECT_EQ(threads.size(), 1u);
}

TEST(SingleThreadExecutor, NestedExecuteRunsInlineAndErrorsReachTheCaller) {
  SingleThreadExecutor executor("stx-nested");
  int steps = 0;
  executor.execute([&] {
    ++steps;
    // Already on the executor's thread: waiting for a queued item here would be waiting for
    // itself.
    executor.execute([&] { ++steps; });
  });
  EXPECT_EQ(steps, 2);
  EXPECT_THROW(executor.execute([] { throw std::logic_error("bad"); }), std::logic_error);
  // The thread must survive an item that threw.
  executor.execute([&] { ++steps; });
  EXPECT_EQ(steps, 3);
}

// A poll stops when its tick says so, and ending it waits for a running tick, not for the interval.
TEST(PollingThread, TicksAtOnceUntilToldToStopAndEndsWithoutWaitingOutTheInterval) {
  std::atomic<int> ticks{0};
  {
    // Ticks 1 and 2 return true and the third returns false, which ends the polling. The 20 ms
    // sleep below is many intervals long, so a fourth tick would show.
    PollingThread polling(1ms, [&] { return ++ticks < 3; });
    for (auto until = std::chrono::steady_clock::now() + 5s; ticks < 3 && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(ticks.load(), 3);

  std::atomic<int> slow{0};
  const auto start = std::chrono::steady_clock::now();
  {
    // The first tick must not wait for the interval, and the destructor must interrupt a wait of
    // one hour.
    PollingThread polling(1h, [&] {
      ++slow;
      return true;
    });
    while (slow.load() == 0) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(slow.load(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}


// A helper thread takes the arena it is given for the scope only, nested scopes unwind in order,
// and no arena changes nothing.
// Records on which thread it was freed.
struct FreedOn {
  FreedOn(std::mutex& mutex, std::vector<std::thread::id>& threads) : mutex(mutex), threads(threads) {}
  // Held by reference, so the mutex and the list must outlive every object; the test declares them
  // before the release.
  std::mutex& mutex;
  std::vector<std::thread::id>& threads;
  ~FreedOn() {
    std::lock_guard lock(mutex);
    threads.push_back(std::this_thread::get_id());
  }
};

TEST(BackgroundRelease, FreesEachBatchOffTheCallerAndNothingIsLostAtTheEnd) {
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  const auto freedCount = [&] {
    std::lock_guard lock(mutex);
    return threads.size();
  };
  {
    BackgroundRelease release("test.release");
    // The test keeps a second reference, so releasing the batch does not destroy this one.
    auto kept = std::make_shared<FreedOn>(mutex, threads);
    for (int i = 0; i < 3; ++i) release.gather(std::make_shared<FreedOn>(mutex, threads));
    release.gather(kept);
    // A null pointer is accepted and frees nothing.
    release.gather(nullptr);
    release.handOver();
    release.wait();
    EXPECT_EQ(freedCount(), 3u) << "an object still shared elsewhere outlives its batch";
    {
      std::lock_guard lock(mutex);
      for (const auto& thread : threads) EXPECT_NE(thread, std::this_thread::get_id());
    }
    // A batch handed over while one is being freed waits for it: never two piles at once.
    auto slow = std::make_shared<std::promise<void>>();
    // Its destructor waits for the promise, which holds the releasing thread inside a batch for as
    // long as the test wants.
    struct Blocks {
      explicit Blocks(std::shared_future<void> go) : go(std::move(go)) {}
      std::shared_future<void> go;
      ~Blocks() { go.wait(); }
    };
    release.gather(std::make_shared<Blocks>(slow->get_future().share()));
    release.handOver();
    release.gather(std::make_shared<FreedOn>(mutex, threads));
    // Called from another thread because it has to block until the first batch is freed; the
    // timeout below shows that it does.
    auto second = std::async(std::launch::async, [&] { release.handOver(); });
    EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
    slow->set_value();
    second.get();
    release.wait();
    EXPECT_EQ(freedCount(), 4u);
    // The last reference goes here, so this object is freed at once on the test's own thread: the
    // fifth.
    kept.reset();
    EXPECT_EQ(freedCount(), 5u);
    // Gathered and never handed over: freed when the release ends.
    release.gather(std::make_shared<FreedOn>(mutex, threads));
  }
  EXPECT_EQ(freedCount(), 6u);
}

TEST(AllocatorArenaScope, TakesTheGivenArenaForItsScopeOnly) {
  if (!currentAllocatorArena()) GTEST_SKIP() << "this allocator has no arena a thread can choose";
  // A thread of its own, so the arena of the thread that runs the tests is never touched.
  std::thread([] {
    const auto own = currentAllocatorArena();
    {
      const AllocatorArenaScope first(0u);
      EXPECT_EQ(currentAllocatorArena(), 0u);
      {
        const AllocatorArenaScope second(1u);
        EXPECT_EQ(currentAllocatorArena(), 1u);
        // An empty choice must leave arena 1 in place, rather than fall back to a default or to
        // the outer scope's arena.
        const AllocatorArenaScope none(std::nullopt);
        EXPECT_EQ(currentAllocatorArena(), 1u);
      }
      EXPECT_EQ(currentAllocatorArena(), 0u);
    }
    EXPECT_EQ(currentAllocatorArena(), own);
  }).join();
}

// Photos are blocks of one size class, made one after the other: their locks must spread.
TEST(AddressLock, SpreadsBlocksOfOneSizeAndKeepsEachUseApart) {
  // Declared but never defined: the types only tell one use of an address from another.
  struct Photos;
  struct Properties;
  for (const std::size_t stride : {std::size_t{64}, std::size_t{256}, std::size_t{4096}}) {
    std::vector<char> blocks(stride * 512);
    std::set<const std::mutex*> taken;
    for (std::size_t i = 0; i < 512; ++i) {
      // Only the address counts; the memory is never read. Blocks one stride apart share their low
      // bits (12 of them at 4096), so a lock picked from those alone would be the same for every
      // block.
      const void* block = blocks.data() + i * stride + 16;
      auto& lock = addressLock<Photos>(block);
      // The same address must give the same lock each time, or two threads could change one object
      // at once.
      EXPECT_EQ(&lock, &addressLock<Photos>(block));
      taken.insert(&lock);
    }
    EXPECT_GE(taken.size(), 28u) << "blocks " << stride << " bytes apart";
  }
  // One lock of each use at once, for the same object.
  const int object = 0;
  // Code that holds an object's lock for one use may need its lock for another; if both were one
  // mutex, it would block on itself.
  const std::lock_guard photo(addressLock<Photos>(&object));
  EXPECT_TRUE(addressLock<Properties>(&object).try_lock());
  addressLock<Properties>(&object).unlock();
}

}  // namespace
}  // namespace tremoline::platform
