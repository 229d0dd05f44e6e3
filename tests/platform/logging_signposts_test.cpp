/*
 * Checks the Logger, the launch log path, signposts and the platform-wide logger by what they
 * write. Most tests attach a callback destination that collects finished lines in a Captured, then
 * compare their count and text. Others write real files or log from several threads at once. A
 * signpost becomes a verbose line on the Logger its log was given, and platform messages reach a
 * host Logger once one is set, so the same capture serves for both.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/logging/logger.h"
#include "platform/logging/platform_log.h"
#include "platform/signposts/signposts.h"
#include "temp_dir.h"

namespace tremoline::platform {
namespace {

using testing_support::readFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// The sink points back at this object, so it must stay alive while lines can still arrive. The
// mutex covers appending; the tests read lines directly, after their logging calls have returned.
struct Captured {
  std::vector<std::pair<LogLevel, std::string>> lines;
  std::mutex mutex;
  std::function<void(LogLevel, const std::string&)> sink() {
    return [this](LogLevel level, const std::string& line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(level, line);
    };
  }
};

TEST(LogLevel, RawValuesAndNamesOfTheTenLevels) {
  // The position in this array is the raw value, so the order matters: "verbose" is 0 and "none"
  // is 9. Each level is taken from number to name and back.
  const char* names[] = {"verbose", "debug",  "info",  "notice",    "warning",
                         "error",   "severe", "alert", "emergency", "none"};
  for (int raw = 0; raw <= 9; ++raw) {
    auto level = logLevelFromRawValue(raw);
    ASSERT_TRUE(level);
    EXPECT_EQ(rawValue(*level), raw);
    EXPECT_EQ(logLevelName(*level), names[raw]);
    EXPECT_EQ(logLevelFromName(names[raw]), level);
  }
  // Values just outside 0 to 9 and an unknown name give an empty result, not the nearest level.
  EXPECT_FALSE(logLevelFromRawValue(-1));
  EXPECT_FALSE(logLevelFromRawValue(10));
  EXPECT_FALSE(logLevelFromName("trace"));
}

TEST(Logger, FiltersByTheDestinationLevel) {
  struct Case {
    LogLevel minimum;
    LogLevel message;
    bool written;
  };
  // A message is written when its level is at least the minimum, with none as an exception. As a
  // minimum it blocks even emergency. As a message level it is not written, although its raw value
  // 9 is above verbose at 0, so comparing numbers alone would give the wrong answer.
  for (auto c : {Case{LogLevel::warning, LogLevel::info, false}, Case{LogLevel::warning, LogLevel::warning, true},
                 Case{LogLevel::warning, LogLevel::emergency, true}, Case{LogLevel::verbose, LogLevel::verbose, true},
                 Case{LogLevel::none, LogLevel::emergency, false}, Case{LogLevel::verbose, LogLevel::none, false}}) {
    Logger logger("test");
    Captured captured;
    logger.addCallbackDestination(c.minimum, captured.sink());
    logger.log(c.message, "hello", TREMOLINE_LOG_SITE);
    EXPECT_EQ(captured.lines.size(), c.written ? 1u : 0u)
        << logLevelName(c.minimum) << " / " << logLevelName(c.message);
    // wouldLog() must agree with what log() really did, so callers can use it to skip work.
    EXPECT_EQ(logger.wouldLog(c.message), c.written);
  }
}

TEST(Logger, BuildsTheMessageOnlyWhenSomethingWritesIt) {
  Logger logger("lazy");
  int built = 0;
  auto message = [&] {
    ++built;
    return std::string("expensive");
  };
  logger.log(LogLevel::error, message);  // no destination at all
  Captured captured;
  logger.addCallbackDestination(LogLevel::warning, captured.sink());
  // Debug is below the warning minimum, so the callable is not run and built is still 0 after two
  // calls.
  logger.log(LogLevel::debug, message);
  EXPECT_EQ(built, 0);
  logger.log(LogLevel::error, message);
  EXPECT_EQ(built, 1);
  // Two destinations still build it once.
  logger.addCallbackDestination(LogLevel::verbose, captured.sink());
  logger.log(LogLevel::error, message);
  EXPECT_EQ(built, 2);
  // One line from the first error, then two from the second, which both destinations write
  // although the message was built once.
  EXPECT_EQ(captured.lines.size(), 3u);
}

TEST(Logger, LinesCarryLevelFileLineAndFunction) {
  Logger logger("site");
  Captured captured;
  logger.addCallbackDestination(LogLevel::verbose, captured.sink());
  // The directory part of the path is dropped from the line. The percent signs must come through
  // untouched, which shows that the message is not used as a printf format.
  logger.log(LogLevel::notice, "100% done %s%n", LogSite{"convert", "/src/kit/x/file.cpp", 42});
  ASSERT_EQ(captured.lines.size(), 1u);
  EXPECT_EQ(captured.lines[0].second, "[notice] file.cpp:42 convert - 100% done %s%n");
}

TEST(Logger, ACallbackDestinationMayLogAgainWithoutDeadlock) {
  Logger logger("reentrant");
  std::vector<std::string> lines;
  logger.addCallbackDestination(LogLevel::verbose, [&](LogLevel level, const std::string& line) {
    lines.push_back(line);
    // The level test ends the recursion: the info line comes back into this callback but does not
    // log again. Pushing the line before logging keeps "first" ahead of "follow-up".
    if (level == LogLevel::error) logger.log(LogLevel::info, "follow-up");
  });
  logger.log(LogLevel::error, "first");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("follow-up"), std::string::npos);
}

TEST(Logger, AMessageThatFailsToBuildIsLoggedNotThrown) {
  Logger logger("throwing");
  Captured captured;
  logger.addCallbackDestination(LogLevel::verbose, captured.sink());
  // The callable throws while the logger is building the text. The exception stays inside log(),
  // and a line saying the message could not be built takes its place.
  EXPECT_NO_THROW(logger.log(LogLevel::info, []() -> std::string { throw std::runtime_error("bad"); }));
  ASSERT_EQ(captured.lines.size(), 1u);
  EXPECT_NE(captured.lines[0].second.find("could not be built"), std::string::npos);
}

TEST(Logger, FileDestinationAppendsLinesAndBadPathsAreErrors) {
  TempDir dir;
  auto file = dir / "logs/run.log";
  {
    Logger logger("file");
    // The logs folder is not created by the test, so adding the destination has to make it. The
    // enclosing block destroys the logger before the file is read, so buffered lines have been
    // written out by then.
    logger.addFileDestination(file.string(), LogLevel::info);
    logger.log(LogLevel::info, "written");
    logger.log(LogLevel::debug, "filtered");
  }
  std::string text = readFile(file);
  EXPECT_NE(text.find("[info] written"), std::string::npos) << text;
  EXPECT_EQ(text.find("filtered"), std::string::npos);
  Logger logger("bad");
  // A regular file stands where a folder would be needed, so the path cannot be created and the
  // error is thrown when the destination is added, not at the first log call.
  testing_support::writeFile(dir / "plainfile", "x");
  EXPECT_THROW(logger.addFileDestination((dir / "plainfile/sub/run.log").string(), LogLevel::info), std::runtime_error);
}

// A file that takes no more lines (a full disk) neither throws out of a log call, a flush or the
// destructor, nor goes unseen: the first failure names the file, once.
TEST(Logger, AFileThatCannotBeWrittenIsToldNotThrown) {
  // On Linux, writes to this device fail with ENOSPC, which imitates a full disk without filling
  // one.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  Captured captured;
  {
    Logger logger("full");
    logger.addFileDestination("/dev/full", LogLevel::info);
    logger.addCallbackDestination(LogLevel::info, captured.sink());
    EXPECT_TRUE(logger.writeFailures().empty());
    // More than 20,000 characters in total, so the failure may come up during logging as well as
    // at the flush.
    for (int i = 0; i < 200; ++i) logger.log(LogLevel::info, "line " + std::to_string(i) + std::string(100, 'x'));
    EXPECT_NO_THROW(logger.flush());
    logger.log(LogLevel::info, "after the flush");
    EXPECT_NO_THROW(logger.flush());
    const auto failures = logger.writeFailures();
    // One entry after 201 lines and two flushes: later failures of the same file are not added
    // again.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front(), std::string("cannot write the log file /dev/full: ") + std::strerror(ENOSPC));
  }
  // The other destinations got every line.
  EXPECT_EQ(captured.lines.size(), 201u);
}

TEST(Logger, ConcurrentWritersLoseNoLines) {
  Logger logger("threads");
  std::atomic<int> count{0};
  logger.addCallbackDestination(LogLevel::verbose, [&](LogLevel, const std::string&) { count.fetch_add(1); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) logger.log(LogLevel::info, "line");
    });
  }
  for (auto& t : threads) t.join();
  // Four threads with 500 lines each.
  EXPECT_EQ(count.load(), 2000);
}

// Capturing callbacks append to plain containers: lines from several threads come one at a time,
// and none arrives once the destinations are removed.
TEST(Logger, CallbackDestinationsGetOneLineAtATimeAndNoneOnceRemoved) {
  Logger logger("serial");
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::string> lines;
  logger.addCallbackDestination(LogLevel::verbose, [&](LogLevel, const std::string& line) {
    // fetch_add returns the earlier value, so anything but 0 means another thread is already
    // inside the callback. The yield below holds the callback open longer and makes an overlap
    // easier to catch.
    if (inside.fetch_add(1) != 0) overlapped = true;
    // A plain vector with no lock of its own: this relies on the logger calling the destination
    // for one line at a time.
    lines.push_back(line);
    std::this_thread::yield();
    inside.fetch_sub(1);
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) logger.log(LogLevel::info, "line");
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlapped.load());
  EXPECT_EQ(lines.size(), 2000u);

  std::atomic<bool> removed{false}, lateLine{false}, stop{false};
  logger.addCallbackDestination(LogLevel::verbose, [&](LogLevel, const std::string&) {
    // Set if a line is still being delivered after removeAllDestinations() has returned. For this
    // to stay false, the removal has to wait for a callback that is already running.
    if (removed.load()) lateLine = true;
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&] {
      while (!stop.load()) logger.log(LogLevel::info, "late");
    });
  }
  // Lets the writers get going, so the removal happens in the middle of their logging. The second
  // pause gives a late line time to appear.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  logger.removeAllDestinations();
  removed = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop = true;
  // Joined before the result is read and before the flags and the logger, which the threads use by
  // reference, go out of scope.
  for (auto& t : writers) t.join();
  EXPECT_FALSE(lateLine.load());
}

TEST(Logger, FoldsLinesAlikeIntoOneLineWithTheirNumberAndTheLast) {
  Logger logger("test");
  Captured captured;
  logger.addCallbackDestination(LogLevel::verbose, captured.sink());
  // The first three lines of each kind are written whole and further ones are counted. With 1200
  // of a kind, 1200 - 3 = 1197 are folded.
  logger.foldRepeats(3);
  // The two sites differ in line number alone, which is enough to keep their counts apart even
  // though their messages alternate.
  const LogSite error{"copy", "file_tasks.cpp", 40};
  const LogSite reason{"copy", "file_tasks.cpp", 41};
  for (int i = 0; i < 1200; ++i) {
    // Two kinds from two places, one after the other, each naming its own file.
    logger.log(LogLevel::error, "Error in run for file task PathCopyItemTask", error);
    // The number in the file name changes each time, yet these lines count as one kind, so
    // likeness does not require identical text.
    logger.log(LogLevel::error, "No item to copy at /Photos/2019/IMG_" + std::to_string(1000 + i) + ".jpg", reason);
    // Other words from the same place are another kind, kept whole.
    if (i == 500) logger.log(LogLevel::error, "The folder 'Trip' could not be made", reason);
  }
  logger.log(LogLevel::info, "Done", {});
  logger.flush();
  // Three whole lines from each of the two kinds, the 'Trip' line, "Done", and one summary for
  // each kind: 10 in all.
  ASSERT_EQ(captured.lines.size(), 3u + 3u + 1u + 1u + 2u);
  std::size_t folded = 0;
  for (const auto& [level, line] : captured.lines) {
    if (line.find("more like it") == std::string::npos) continue;
    ++folded;
    EXPECT_EQ(level, LogLevel::error);
    EXPECT_NE(line.find("\xE2\x80\xA6 and 1,197 more like it"), std::string::npos) << line;
  }
  EXPECT_EQ(folded, 2u);
  // The last captured line is a summary, so it was written after "Done", by the flush. It carries
  // the site of its kind and the newest message: i ends at 1199, which gives IMG_2199.
  EXPECT_NE(captured.lines.back().second.find("file_tasks.cpp:41"), std::string::npos);
  EXPECT_NE(captured.lines.back().second.find("the last: No item to copy at /Photos/2019/IMG_2199.jpg"),
            std::string::npos)
      << captured.lines.back().second;
  bool other = false;
  for (const auto& [level, line] : captured.lines) other = other || line.find("'Trip' could not") != std::string::npos;
  EXPECT_TRUE(other);
  // Once told, the count starts again.
  logger.flush();
  // Nothing was logged since the last flush, so the second one has no summary to add and the total
  // stays at 10.
  EXPECT_EQ(captured.lines.size(), 10u);
}

TEST(LaunchLogFilePath, LivesUnderXdgStateHomeWithOneNamePerLaunch) {
  TempDir dir;
  {
    ScopedEnv env("XDG_STATE_HOME", dir.path().c_str());
    std::filesystem::path first = launchLogFilePath("tremoline");
    EXPECT_EQ(first.parent_path(), dir / "tremoline/logs");
    std::string name = first.filename().string();
    EXPECT_TRUE(name.starts_with("tremoline-20")) << name;
    EXPECT_TRUE(name.ends_with(".log")) << name;
    // A second launch in the same second gets a file of its own.
    testing_support::writeFile(first, "taken");
    std::filesystem::path second = launchLogFilePath("tremoline");
    EXPECT_NE(second, first);
    EXPECT_EQ(second.parent_path(), first.parent_path());
  }
  // The XDG rules require an absolute path here, so a relative value is ignored and the folder
  // falls back to .local/state under HOME.
  ScopedEnv relative("XDG_STATE_HOME", "relative/state");
  ScopedEnv home("HOME", dir.path().c_str());
  // The folder is still tremoline/logs when the argument is "x", so that part does not come from
  // the argument.
  EXPECT_EQ(std::filesystem::path(launchLogFilePath("x")).parent_path(), dir / ".local/state/tremoline/logs");
}

TEST(Signposts, EnabledLogsWriteVerboseLinesWithMessagesAsText) {
  Logger logger("signposts");
  Captured captured;
  logger.addCallbackDestination(LogLevel::verbose, captured.sink());
  SignpostLog log("reading", &logger);
  SignpostObjectIdWrapper wrapper("masters");
  _OSSignpostID id(log, &wrapper);
  // Each %@ in the format is replaced by the text of an argument, giving "1200 rows" here.
  signpostBegin(log, "VersionsMap", id, "%@", std::string("1200 rows"));
  // Without arguments the message is taken as it stands, so %s and %n are kept.
  signpostEvent(log, "VersionsMap", id, std::string_view("100% %s%n"));
  // The %@ inside the argument must not be replaced in turn: the result is "FileName: a%@b.jpg".
  signpostEnd(log, "VersionsMap", id, "FileName: %@", "a%@b.jpg");
  // Both the identifier and the message may be left out; the event still gives a line.
  signpostEvent(log, "Running LR Export");
  ASSERT_EQ(captured.lines.size(), 4u);
  for (const auto& [level, line] : captured.lines) EXPECT_EQ(level, LogLevel::verbose);
  EXPECT_NE(captured.lines[0].second.find("begin VersionsMap"), std::string::npos);
  EXPECT_NE(captured.lines[0].second.find(": 1200 rows"), std::string::npos);
  EXPECT_NE(captured.lines[1].second.find(": 100% %s%n"), std::string::npos) << captured.lines[1].second;
  EXPECT_NE(captured.lines[2].second.find(": FileName: a%@b.jpg"), std::string::npos) << captured.lines[2].second;
}

TEST(Signposts, DisabledLogsWriteNothingAndIdentifiersFollowObjects) {
  Logger logger("quiet");
  Captured captured;
  logger.addCallbackDestination(LogLevel::verbose, captured.sink());
  SignpostLog log("writing", &logger);
  log.setEnabled(false);
  signpostBegin(log, "Masters");
  // The shared disabled log drops signposts in the same way as one switched off with
  // setEnabled(false).
  signpostBegin(SignpostLog::disabled(), "Masters");
  EXPECT_TRUE(captured.lines.empty());

  SignpostObjectIdWrapper a("same"), b("same");
  // Two wrappers with equal text get different identifiers, so an identifier follows the object
  // and not its content.
  EXPECT_NE(_OSSignpostID(log, &a), _OSSignpostID(log, &b));
  // The same object gives the same identifier on another log, even a disabled one. Without an
  // object, as in the next check, each call makes a new identifier.
  EXPECT_EQ(_OSSignpostID(log, &a), _OSSignpostID(SignpostLog::disabled(), &a));
  EXPECT_NE(_OSSignpostID(log), _OSSignpostID(log));
}

TEST(PlatformLogger, HasNoDestinationsUntilTheHostAddsOne) {
  // Even the highest message level is refused while no host is set, so platform code can log
  // before the host is ready without writing anything.
  EXPECT_FALSE(platformLogger().wouldLog(LogLevel::emergency));
  Logger host("host");
  Captured captured;
  host.addCallbackDestination(LogLevel::verbose, captured.sink());
  setPlatformHostLogger(&host);
  TREMOLINE_PLATFORM_LOG(LogLevel::info, std::string("through the host"));
  // The platform keeps using the pointer it was given and host is a local, so it is cleared before
  // host is destroyed. Doing it ahead of ASSERT_EQ also covers the early return when that check
  // fails.
  setPlatformHostLogger(nullptr);
  ASSERT_EQ(captured.lines.size(), 1u);
  EXPECT_NE(captured.lines[0].second.find("through the host"), std::string::npos);
}

}  // namespace
}  // namespace tremoline::platform
