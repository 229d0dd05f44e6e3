// The imaging helpers' failures leave their own lines: at their level on the library's logger, or on
// the standard output where the pixel-buffer helpers write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/imaging/cg_image.h"
#include "core/imaging/image_utilities.h"
#include "core/imaging/ml_pixel_buffer.h"
#include "core/module/kesp_core_module.h"
#include "support/image_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::core {
namespace {

namespace fs = std::filesystem;
using platform::LogLevel;

// Lines written on the library's logger while it lives.
class CoreLogLines {
 public:
  // The callback holds a bare this, so the object has to stay at one address while it is
  // registered. Taking every line from verbose up lets a failed check show lines of other levels
  // too.
  CoreLogLines() : logger_(KespCoreModule::logger()) {
    logger_->addCallbackDestination(LogLevel::verbose, [this](LogLevel level, const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(level, line);
    });
  }
  // The body runs before the members are destroyed, so the callback is detached while mutex_ and
  // lines_ still exist. Without this, the shared logger would go on calling into a dead object.
  ~CoreLogLines() { logger_->removeAllDestinations(); }
  CoreLogLines(const CoreLogLines&) = delete;
  CoreLogLines& operator=(const CoreLogLines&) = delete;

  // Level and text must match in the same entry; the right text at another level does not count.
  // The text is searched for anywhere in the line, so whatever surrounds it is ignored.
  bool has(LogLevel level, const std::string& text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const auto& entry) {
      return entry.first == level && entry.second.find(text) != std::string::npos;
    });
  }
  std::string all() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const auto& [level, line] : lines_) text += std::string(platform::logLevelName(level)) + ": " + line + "\n";
    return text;
  }

 private:
  std::shared_ptr<platform::Logger> logger_;
  // Mutable because the const readers lock it too: a line may arrive from another thread while
  // they walk lines_.
  mutable std::mutex mutex_;
  std::vector<std::pair<LogLevel, std::string>> lines_;
};

struct ImagingFailure {
  const char* name;
  // Triggers the failure and checks its result with EXPECT, which does not stop the test, so the
  // written line is still looked for afterwards.
  std::function<void(const fs::path& folder)> fail;
  // The level of the logged line; absent for a line written on the standard output.
  std::optional<LogLevel> level;
  std::string text;
};

TEST(ImagingLogTexts, FailuresWriteTheirOwnLines) {
  // Twice the limit, so the width alone is enough to have the image refused.
  const double tooWide = CGImage::kMaxDimension * 2;
  const ImagingFailure cases[] = {
      {"folder for an image under a file",
       [](const fs::path& folder) {
         // The temporary stream closes at the end of this statement, leaving a regular file where
         // the next path needs a folder; no folder can be created below it.
         std::ofstream(folder / "plain.txt") << "x";
         CGImage::writeURLOnDiskIfNeeded((folder / "plain.txt" / "previews" / "a.jpg").string());
         EXPECT_FALSE(fs::exists(folder / "plain.txt" / "previews"));
       },
       LogLevel::error, "writeURLOnDisk error:  "},
      {"placeholder wider than any image",
       [tooWide](const fs::path&) {
         EXPECT_FALSE(CGImage::placeholderImage({tooWide, 10}, "Missing", CGColor::rgb(1, 1, 1, 1)));
       },
       LogLevel::error, "Failed to generate the placeholder image"},
      {"text placeholder padded beyond any image",
       [tooWide](const fs::path&) {
         // The text itself is small; only the padding, wide by tooWide, pushes the image past the
         // limit.
         EXPECT_FALSE(createImageFromText("Offline", "Helvetica", 12, std::nullopt, CGColor::rgb(1, 1, 1, 1),
                                          std::nullopt, std::nullopt, CGSize{tooWide, 0}));
       },
       LogLevel::error, "Failed to generate the placeholder image"},
      {"pixel buffer of an unknown format",
       [](const fs::path&) { EXPECT_FALSE(ml::createPixelBuffer(8, 8, 0x12345678)); }, std::nullopt,
       "Error: could not create pixel buffer "},
      {"pixel buffer too large to hold",
       [](const fs::path&) { EXPECT_FALSE(ml::createPixelBuffer(SIZE_MAX / 2, SIZE_MAX / 2)); }, std::nullopt,
       "Error: could not create pixel buffer "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    // A fresh collector for each case, so a line left by an earlier case cannot satisfy a later
    // one.
    CoreLogLines log;
    ::testing::internal::CaptureStdout();
    c.fail(folder.path());
    // Ends the capture before anything is checked. GoogleTest allows one capture of the standard
    // output at a time, so the next case could not begin its own otherwise.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    if (c.level) {
      EXPECT_TRUE(log.has(*c.level, c.text)) << log.all();
    } else {
      EXPECT_NE(printed.find(c.text), std::string::npos) << printed;
    }
  }
}

}  // namespace
}  // namespace tremoline::core
