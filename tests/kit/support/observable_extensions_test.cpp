/*
 * Checks the kit's stream helpers: passOutput shows each value to a callback, logError writes a
 * failure to the kit's logger, and both hand everything on to the subscriber. sinkDiscardingEvents
 * keeps a subscription alive in a store and ignores what arrives.
 */
#include "kit/support/observable_extensions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tremoline::kit {
namespace {

TEST(ObservableExtensionsTest, LogErrorAndPassOutputForwardEverything) {
  auto logger = KespCatalogKitModule::logger();
  std::vector<std::string> lines;
  logger->addCallbackDestination(platform::LogLevel::verbose,
                                 [&](platform::LogLevel, const std::string& line) { lines.push_back(line); });

  std::vector<int> seen;
  std::vector<int> received;
  std::vector<std::string> errors;
  platform::Subject<int> subject;
  auto token = logError(passOutput<int>(subject.asObservable(), [&](const int& v) { seen.push_back(v); }))
                   .subscribe([&](const int& v) { received.push_back(v); },
                              [&](std::exception_ptr e) { errors.push_back(errorDescription(e)); });
  subject.send(1);
  subject.send(2);
  subject.sendError(std::make_exception_ptr(std::runtime_error("catalog unreadable")));
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(received, (std::vector<int>{1, 2}));
  EXPECT_EQ(errors, std::vector<std::string>{"catalog unreadable"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("catalog unreadable"), std::string::npos);
  // The callback refers to the local lines, so it must leave the shared logger before this test
  // returns.
  logger->removeAllDestinations();

  std::vector<platform::AnyCancellable> store;
  platform::Subject<int> other;
  sinkDiscardingEvents(other.asObservable(), store);
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(other.subscriberCount(), 1u);
  other.send(5);
  // The store owns the subscription, so emptying the store cancels it.
  store.clear();
  EXPECT_EQ(other.subscriberCount(), 0u);
}

}  // namespace
}  // namespace tremoline::kit
