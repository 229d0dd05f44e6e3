/*
 * Checks how log lines are routed between a host's logger and the module's own, how the version
 * banner and resource folder are found, and when a time tracker reports. The tests observe the
 * result through callback destinations that collect lines in memory. Order matters for the router:
 * the first set-up decides, and the host's logger is used only while the host keeps it alive.
 */
#include "core/module/kesp_core_module.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/util/time_tracker.h"

namespace tremoline::core {
namespace {

using platform::Logger;
using platform::LogLevel;

// Collects the lines a logger writes. The callback holds the address of this object, so it must
// stay in place and outlive any logging through the loggers it was attached to.
struct Captured {
  std::vector<std::pair<LogLevel, std::string>> lines;
  void attach(Logger& logger, LogLevel minimum = LogLevel::verbose) {
    logger.addCallbackDestination(minimum,
                                  [this](LogLevel level, const std::string& text) { lines.emplace_back(level, text); });
  }
};

TEST(LoggerRouterTest, HostLoggerWhileAliveThenOwnLogger) {
  Captured own, host;
  // The router calls this function to give its own logger its destinations. It does so when there
  // is no host logger, which is why the default logger gets a callback by hand further down.
  LoggerRouter router("TestLogger", [&](Logger& logger, LogLevel level) { own.attach(logger, level); });
  auto hostLogger = std::make_shared<Logger>("Host");
  host.attach(*hostLogger);
  router.setup(LogLevel::info, hostLogger, [] { return std::string("banner"); });
  router.defaultLogger()->addCallbackDestination(
      LogLevel::verbose, [&](LogLevel l, const std::string& t) { own.lines.emplace_back(l, t); });

  // A second set-up with another logger changes nothing.
  auto other = std::make_shared<Logger>("Other");
  Captured otherLines;
  otherLines.attach(*other);
  router.setup(LogLevel::debug, other, [] { return std::string("banner"); });

  router.log(LogLevel::info, [] { return std::string("first"); }, {});
  ASSERT_EQ(host.lines.size(), 1u);
  EXPECT_TRUE(host.lines[0].second.find("first") != std::string::npos);
  EXPECT_TRUE(otherLines.lines.empty());
  EXPECT_TRUE(own.lines.empty());  // a host that passes its logger gets no banner

  // This drops the last owning pointer. The router must not hold the logger strongly, or the next
  // line would still go to the host.
  hostLogger.reset();  // the host lets go
  router.log(LogLevel::info, [] { return std::string("second"); }, {});
  // Exactly one line also shows that the router did not run its destination function for the own
  // logger: own would then be attached twice and hold "second" twice.
  ASSERT_EQ(own.lines.size(), 1u);
  EXPECT_TRUE(own.lines[0].second.find("second") != std::string::npos);
}

TEST(LoggerRouterTest, SetupWithoutHostWritesOneBannerLine) {
  Captured own;
  LoggerRouter router("TestLogger", [&](Logger& logger, LogLevel level) { own.attach(logger, level); });
  EXPECT_FALSE(router.isSetUp());
  router.setup(LogLevel::info, nullptr, [] { return std::string("KespCore banner"); });
  EXPECT_TRUE(router.isSetUp());
  ASSERT_EQ(own.lines.size(), 1u);
  EXPECT_EQ(own.lines[0].first, LogLevel::info);
  EXPECT_NE(own.lines[0].second.find("KespCore banner"), std::string::npos);
  // The set-up level was info, so a debug line is filtered out and the count stays at the banner's
  // one line.
  router.log(LogLevel::debug, [] { return std::string("below the level"); }, {});
  EXPECT_EQ(own.lines.size(), 1u);
  // A repeated set-up writes no second banner, even with a more talkative level.
  router.setup(LogLevel::verbose, nullptr, [] { return std::string("again"); });
  EXPECT_EQ(own.lines.size(), 1u);
}

TEST(KespCoreModuleTest, VersionBanner) {
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the prefix.
  EXPECT_EQ(KespCoreModule::coreVersion().rfind("KespCore Version: ", 0), 0u);
  platform::PlistDict good{{"CFBundleShortVersionString", platform::PlistValue("1.2.3")}};
  platform::PlistDict number{{"CFBundleShortVersionString", platform::PlistValue(3)}};
  platform::PlistDict missing{{"CFBundleVersion", platform::PlistValue("9")}};
  // Takes whatever follows the fixed fallback text, so the comparisons below check the version
  // part without spelling out the rest.
  const std::string suffix = KespCoreModule::versionBanner(nullptr).substr(std::string("KespCore v.?.?").size());
  EXPECT_EQ(KespCoreModule::versionBanner(&good), "KespCore Version: 1.2.3" + suffix);
  // The version must be a string under the short version key. A number there, or only the
  // CFBundleVersion key, falls back to the same text as having no dictionary.
  EXPECT_EQ(KespCoreModule::versionBanner(&number), "KespCore v.?.?" + suffix);
  EXPECT_EQ(KespCoreModule::versionBanner(&missing), "KespCore v.?.?" + suffix);
}

TEST(KespCoreModuleTest, ResourceFolderMissingIsAnError) {
  // The process id keeps test processes that run side by side out of each other's folder.
  auto empty = std::filesystem::temp_directory_path() / ("core_resources_" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  // A candidate counts only if it contains a "core" folder. One folder lacks it and the other does
  // not exist, so the search ends with an error.
  EXPECT_THROW(findCoreResourceBundle({empty, empty / "nope"}), CoreResourceBundleError);
  std::filesystem::create_directories(empty / "core");
  // A missing candidate is passed over, and the result is the "core" folder inside the candidate,
  // not the candidate itself.
  EXPECT_EQ(findCoreResourceBundle({empty / "nope", empty}), empty / "core");
  std::filesystem::remove_all(empty);
  // The test environment points at the source tree's resources, which hold the core folder.
  EXPECT_EQ(coreResourceBundle().filename(), "core");
}

TEST(TimeTrackerTest, LogsElapsedTimeOnlyOnceMeasured) {
  Captured lines;
  auto logger = KespCoreModule::logger();
  // The module's logger is shared, so the callback keeps only lines with this tracker's tag.
  logger->addCallbackDestination(LogLevel::verbose, [&](LogLevel l, const std::string& t) {
    if (t.find("[Sync]") != std::string::npos) lines.lines.emplace_back(l, t);
  });
  TimeTracker tracker("Sync");
  // Without both a start and an end there is no duration. This call comes before either is set and
  // the next one has only a start, so neither writes a line.
  tracker.logDuration(LogLevel::debug);
  tracker.start();
  tracker.logDuration(LogLevel::debug);
  EXPECT_TRUE(lines.lines.empty());
  // Setting the end by hand gives exactly 250 milliseconds, without sleeping and without depending
  // on the clock.
  tracker.endTime = *tracker.startTime + std::chrono::milliseconds(250);
  EXPECT_EQ(tracker.duration(), 0.25);
  tracker.logDuration(LogLevel::debug);
  // The callback refers to a local variable while the shared logger lives on, so it must be
  // detached before the test returns. The call removes every destination, not only this one.
  logger->removeAllDestinations();
  ASSERT_EQ(lines.lines.size(), 1u);
  EXPECT_EQ(lines.lines[0].first, LogLevel::debug);
  EXPECT_NE(lines.lines[0].second.find("[Sync] elapsed time 0.25s"), std::string::npos);
  EXPECT_NE(lines.lines[0].second.find("logDuration(_:)"), std::string::npos) << lines.lines[0].second;
  // Whole seconds keep one decimal place, and 0.1 is written without binary rounding digits.
  EXPECT_EQ(TimeTracker::secondsText(2), "2.0");
  EXPECT_EQ(TimeTracker::secondsText(0.1), "0.1");
}

}  // namespace
}  // namespace tremoline::core
