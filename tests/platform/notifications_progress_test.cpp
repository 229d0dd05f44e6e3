/*
 * Exercises a notification centre and a progress tree through their public calls. The notification
 * tests register callbacks that write to locals captured by reference, post, and compare what was
 * recorded, so those locals have to live until the last post. The progress tests build parent and
 * child trees and check how counts, cancellation and change calls travel between them. Where
 * several threads share one object, they are joined before the exact totals are compared.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/notifications/notification_center.h"
#include "platform/progress/progress.h"

namespace tremoline::platform {
namespace {

TEST(NotificationCenter, DeliversByNameAndSenderWithUserInfo) {
  NotificationCenter center;
  int sender = 0, other = 0;
  std::vector<std::string> seen;
  // value<int>() gives a pointer that is null when the key is absent, which the test records as
  // -1. The expected list also fixes the order: observers of one post run in the order they were
  // added.
  center.addObserver("Done", [&](const Notification& n) {
    const int* count = n.value<int>("count");
    seen.push_back("done:" + std::to_string(count ? *count : -1));
  });
  center.addObserver(
      "Done", [&](const Notification&) { seen.push_back("from sender"); }, &sender);
  center.addObserver("", [&](const Notification& n) { seen.push_back("any:" + n.name); });
  // This post comes from another sender, so the observer bound to &sender is skipped and only
  // "done:3" and "any:Done" are added.
  center.post("Done", {{"count", 3}}, &other);
  center.post("Done", {}, &sender);
  center.post("Other");
  EXPECT_EQ(seen, (std::vector<std::string>{"done:3", "any:Done", "done:-1", "from sender", "any:Done", "any:Other"}));
}

TEST(NotificationCenter, RemovedObserversAreNotCalledEvenMidPost) {
  NotificationCenter center;
  int calls = 0;
  // Declared ahead of the first observer because its callback captures the id by reference; the
  // real id is filled in before the post.
  NotificationCenter::ObserverId second = 0;
  center.addObserver("N", [&](const Notification&) { center.removeObserver(second); });
  second = center.addObserver("N", [&](const Notification&) { ++calls; });
  center.post("N");
  EXPECT_EQ(calls, 0);
  {
    // The token owns this registration, so leaving the block removes the observer and the post
    // after it is not counted.
    auto token = center.observe("N", [&](const Notification&) { ++calls; });
    center.post("N");
  }
  center.post("N");
  EXPECT_EQ(calls, 1);
  // Only the first observer is left. It has tried to remove the same id on each post, so removing
  // an id that is already gone must do nothing.
  EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenter, ConcurrentPostAndObserve) {
  NotificationCenter center;
  std::atomic<int> calls{0};
  center.addObserver("tick", [&](const Notification&) { calls.fetch_add(1); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        center.post("tick");
        // Adding and removing an unrelated observer changes the registrations while other threads
        // are delivering; 4 x 500 posts must still give exactly 2000 calls.
        auto id = center.addObserver("other", [](const Notification&) {});
        center.removeObserver(id);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(calls.load(), 2000);
}

TEST(Progress, FractionIsClampedAndIncludesChildren) {
  struct Case {
    std::int64_t total, completed;
    double expected;
  };
  // 15 of 10 is held at 1.0 and -3 of 10 at 0.0; a zero or negative total gives 0.0 instead of a
  // division.
  for (auto c : {Case{10, 5, 0.5}, Case{10, 15, 1.0}, Case{10, -3, 0.0}, Case{0, 4, 0.0}, Case{-1, 0, 0.0}}) {
    auto p = Progress::make(c.total);
    p->setCompletedUnitCount(c.completed);
    EXPECT_DOUBLE_EQ(p->fractionCompleted(), c.expected) << c.total << "/" << c.completed;
  }
  auto parent = Progress::make(10);
  parent->setCompletedUnitCount(2);
  // The second argument is the child's own total, the third the number of parent units it stands
  // for.
  auto child = Progress::makeChild(parent, 4, 4);
  child->setCompletedUnitCount(2);
  EXPECT_DOUBLE_EQ(parent->fractionCompleted(), (2 + 0.5 * 4) / 10.0);
  child->setCompletedUnitCount(4);
  // Finishing the child moves its 4 units into the parent's own count, 2 + 4 = 6; until then they
  // showed only in the fraction.
  EXPECT_EQ(parent->completedUnitCount(), 6);
  EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 0.6);
  auto grandchild = Progress::makeChild(parent, 2, 4);
  // The returned pointer is dropped at the end of this statement, yet the half-done work must
  // still count in the parent.
  Progress::makeChild(grandchild, 10, 2)->setCompletedUnitCount(5);
  // The grandchild is half done: 2 x 0.5 of its 2 units.
  EXPECT_DOUBLE_EQ(parent->fractionCompleted(), (6 + 0.5 * 4) / 10.0);
}

TEST(Progress, CancelCallsTheHandlerOnceAndReachesChildren) {
  auto parent = Progress::make(2);
  auto child = Progress::makeChild(parent, 1, 1);
  int parentCalls = 0, childCalls = 0;
  parent->setCancellationHandler([&] { ++parentCalls; });
  child->setCancellationHandler([&] { ++childCalls; });
  parent->cancel();
  parent->cancel();
  EXPECT_TRUE(parent->isCancelled());
  EXPECT_TRUE(child->isCancelled());
  EXPECT_EQ(parentCalls, 1);
  EXPECT_EQ(childCalls, 1);
  bool late = false;
  // Setting a handler on progress that is already cancelled runs it at once, so a late caller does
  // not miss the cancellation.
  parent->setCancellationHandler([&] { late = true; });
  EXPECT_TRUE(late);
  // A child added to a cancelled parent starts cancelled.
  EXPECT_TRUE(Progress::makeChild(parent, 1, 1)->isCancelled());
}

TEST(Progress, ChangeHandlerSeesChildUpdatesAndThreadsAddUp) {
  auto parent = Progress::make(1000);
  std::atomic<int> changes{0};
  parent->setChangeHandler([&](const Progress&) { changes.fetch_add(1); });
  // The child stands for 0 parent units, so its step leaves the parent's count alone but must
  // still trigger the parent's change handler.
  auto child = Progress::makeChild(parent, 1000, 0);
  child->incrementCompletedUnitCount();
  EXPECT_GE(changes.load(), 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) parent->incrementCompletedUnitCount();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(parent->completedUnitCount(), 1000);
  EXPECT_TRUE(parent->isFinished());
  EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 1.0);
}

}  // namespace
}  // namespace tremoline::platform
