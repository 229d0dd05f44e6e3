/*
 * Checks push delivery through subjects and pull delivery through async streams. The subject tests
 * subscribe callbacks that append to locals, send values and one ending, and compare what arrived;
 * the returned token keeps each subscription alive, so it is held in a variable. The stream tests
 * feed a stream from a subject, a fixed observable or direct yields, then drain it with next(), a
 * range-for or collect(). Threads are joined before plain variables they wrote are read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/observable/async_stream.h"
#include "platform/observable/subject.h"

namespace tremoline::platform {
namespace {

using namespace std::chrono_literals;

// The callbacks capture this, so a Recorder must stay in place and outlive its subscriptions. The
// tests declare it before the token, which is therefore destroyed first.
struct Recorder {
  std::vector<int> values;
  std::string error;
  int completions = 0;
  Observer<int> observer() {
    return {[this](const int& v) { values.push_back(v); },
            [this](std::exception_ptr e) {
              // An exception_ptr can only be inspected by rethrowing it. Only types derived from
              // std::exception are caught here.
              try {
                std::rethrow_exception(e);
              } catch (const std::exception& x) {
                error = x.what();
              }
            },
            [this] { ++completions; }};
  }
};

TEST(Subject, DeliversValuesThenOneEndingAndNothingAfter) {
  Subject<int> subject;
  Recorder a, b;
  auto ta = subject.subscribe(a.observer());
  subject.send(1);
  auto tb = subject.subscribe(b.observer());
  subject.send(2);
  subject.sendCompleted();
  // Once completed, the subject ignores both further values and a second ending, so a.error stays
  // empty.
  subject.send(3);
  subject.sendError(std::make_exception_ptr(std::runtime_error("late")));
  EXPECT_EQ(a.values, (std::vector<int>{1, 2}));
  EXPECT_EQ(b.values, (std::vector<int>{2}));
  EXPECT_EQ(a.completions, 1);
  EXPECT_EQ(b.completions, 1);
  EXPECT_TRUE(a.error.empty());
  // A late subscriber learns the ending at once.
  Recorder late;
  auto tl = subject.subscribe(late.observer());
  EXPECT_EQ(late.completions, 1);
  EXPECT_TRUE(late.values.empty());
}

TEST(Subject, ErrorEndsEverySubscription) {
  Subject<int> subject;
  Recorder r;
  auto t = subject.subscribe(r.observer());
  subject.send(5);
  subject.sendError(std::make_exception_ptr(std::runtime_error("broken")));
  subject.send(6);
  EXPECT_EQ(r.values, (std::vector<int>{5}));
  EXPECT_EQ(r.error, "broken");
  EXPECT_EQ(r.completions, 0);
  // The ending itself drops the subscriptions, even though the token t is still alive.
  EXPECT_EQ(subject.subscriberCount(), 0u);
}

TEST(Subject, CancelAndDestroyingTheTokenStopDelivery) {
  Subject<int> subject;
  Recorder a, b, c;
  auto ta = subject.subscribe(a.observer());
  { auto tb = subject.subscribe(b.observer()); }
  // Declared apart from the subscription so that the callback can name it; it is assigned before
  // the first send.
  AnyCancellable tc;
  // A subscriber that cancels itself while being called.
  tc = subject.subscribe([&](const int& v) {
    c.values.push_back(v);
    tc.cancel();
  });
  subject.send(1);
  // Cancelling after the first value keeps both the 2 and the completion from a.
  ta.cancel();
  EXPECT_FALSE(ta.isActive());
  subject.send(2);
  subject.sendCompleted();
  EXPECT_EQ(a.values, (std::vector<int>{1}));
  EXPECT_TRUE(b.values.empty());
  EXPECT_EQ(c.values, (std::vector<int>{1}));
  EXPECT_EQ(a.completions, 0);
}

TEST(Subject, ACallbackMaySendOnTheSameSubject) {
  Subject<int> subject;
  std::vector<int> seen;
  // Each value below 3 sends the next one from inside the callback, so send(1) leads to 2, then 3,
  // then completion. A subject holding a plain mutex during callbacks would deadlock here.
  auto t = subject.subscribe([&](const int& v) {
    seen.push_back(v);
    if (v < 3) subject.send(v + 1);
    if (v == 3) subject.sendCompleted();
  });
  subject.send(1);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(subject.isFinished());
}

TEST(Subject, TokenOutlivingTheSubjectIsHarmless) {
  AnyCancellable token;
  {
    Subject<int> subject;
    token = subject.subscribe([](const int&) {});
  }
  // The subject is already destroyed, so cancel() must not reach into it.
  token.cancel();
  SUCCEED();
}

TEST(BehaviorSubject, NewSubscribersGetTheCurrentValueFirst) {
  BehaviorSubject<std::string> subject("start");
  std::vector<std::string> seen;
  auto t = subject.subscribe([&](const std::string& v) { seen.push_back(v); });
  subject.send("next");
  EXPECT_EQ(subject.value(), "next");
  std::vector<std::string> later;
  // This subscription is made after "next" was sent, so it starts with that value and never sees
  // "start".
  auto t2 = subject.asObservable().subscribe([&](const std::string& v) { later.push_back(v); });
  EXPECT_EQ(seen, (std::vector<std::string>{"start", "next"}));
  EXPECT_EQ(later, (std::vector<std::string>{"next"}));
}

TEST(Subject, ConcurrentSendersLoseNothing) {
  Subject<int> subject;
  std::atomic<int> sum{0};
  auto t = subject.subscribe([&](const int& v) { sum.fetch_add(v); });
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 1000; ++j) subject.send(1);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(sum.load(), 4000);
}

TEST(CombineAsyncStream, GivesValuesThenTheEnd) {
  CombineAsyncStream<int> stream(Observable<int>::just({1, 2, 3}));
  EXPECT_EQ(stream.next(), 1);
  EXPECT_EQ(stream.next(), 2);
  EXPECT_EQ(stream.next(), 3);
  EXPECT_EQ(stream.next(), std::nullopt);
  // The end is lasting: asking again gives nullopt once more instead of waiting.
  EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(CombineAsyncStream, RangeForPullsEveryValue) {
  CombineAsyncStream<int> stream(Observable<int>::just({4, 5, 6}));
  std::vector<int> seen;
  for (int v : stream) seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int>{4, 5, 6}));
  AsyncStream<std::string> strings;
  strings.yield("a");
  // The failure queues behind "a", so the loop hands out that value before it throws.
  strings.finish(std::make_exception_ptr(std::runtime_error("after a")));
  std::vector<std::string> got;
  EXPECT_THROW(
      {
        for (const auto& s : strings) got.push_back(s);
      },
      std::runtime_error);
  EXPECT_EQ(got, (std::vector<std::string>{"a"}));
}

TEST(CombineAsyncStream, GivesValuesThenTheFailure) {
  Subject<int> subject;
  // The stream subscribes when it is built, not at the first next(), which is why the value sent
  // below is not lost.
  CombineAsyncStream<int> stream(subject);
  subject.send(1);  // sent before the first next(): kept
  subject.sendError(std::make_exception_ptr(std::runtime_error("publisher failed")));
  EXPECT_EQ(stream.next(), 1);
  EXPECT_THROW(stream.next(), std::runtime_error);
}

TEST(CombineAsyncStream, CancelEndsAWaitingConsumer) {
  Subject<int> subject;
  CombineAsyncStream<int> stream(subject);
  // Starting from 99 shows that the nullopt checked below was really assigned by the consumer.
  std::optional<int> got = 99;
  std::thread consumer([&] { got = stream.next(); });
  // The pause makes it likely, not certain, that the consumer is already waiting. Either order
  // passes, since next() after cancel() also gives nullopt.
  std::this_thread::sleep_for(20ms);
  stream.cancel();
  consumer.join();
  EXPECT_EQ(got, std::nullopt);
  EXPECT_EQ(subject.subscriberCount(), 0u);
  subject.send(4);
  EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(CombineAsyncStream, TwoConsumersShareOnePosition) {
  Subject<int> subject;
  CombineAsyncStream<int> stream(subject);
  std::vector<int> a, b;
  std::thread ta([&] {
    while (auto v = stream.next()) a.push_back(*v);
  });
  std::thread tb([&] {
    while (auto v = stream.next()) b.push_back(*v);
  });
  for (int i = 0; i < 200; ++i) subject.send(i);
  // Without this ending both consumers would wait for ever and the joins would hang.
  subject.sendCompleted();
  ta.join();
  tb.join();
  // How the values split between the consumers is left to scheduling, so the lists are merged and
  // sorted; 0 to 199 must each appear once.
  std::vector<int> all = a;
  all.insert(all.end(), b.begin(), b.end());
  std::sort(all.begin(), all.end());
  // A fatal assertion, because the loop below indexes up to 199.
  ASSERT_EQ(all.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(all[i], i);
}

TEST(AsyncStream, CollectStopsOnCancellation) {
  AsyncStream<int> stream;
  for (int i = 0; i < 5; ++i) stream.yield(i);
  stream.finish();
  int asked = 0;
  // The callback answers false twice and true on the third call, so collect() throws although five
  // values and a normal end are queued.
  EXPECT_THROW(stream.collect([&] { return ++asked > 2; }), CancellationError);
}

}  // namespace
}  // namespace tremoline::platform
