#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "cli/command.h"
#include "platform/logging/logger.h"

namespace tremoline::cli {

/// The log of one run: a file (the launch's own under $XDG_STATE_HOME/tremoline/logs, or the one asked
/// for) that the kit, the foundation library and the platform layers all write to, and stderr at -v.
class RunLog {
 public:
  /// Lines alike beyond these are folded into one "… and N more like it".
  static constexpr std::size_t kRepeatsKept = 10;

  /// Opens the file (`path`, else a new launch log named after `appName`, whose newest 20 are kept);
  /// throws std::runtime_error naming it when it cannot be opened.
  RunLog(Verbosity verbosity, const std::optional<std::string>& path, const std::string& appName = "tremoline");
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  const std::string& path() const { return path_; }
  platform::Logger& logger() { return *logger_; }
  /// Flushes the file, then gives its failure to write ("cannot write the log file PATH: REASON")
  /// when one came that this has not given before.
  std::optional<std::string> untoldWriteFailure();

 private:
  std::string path_;
  bool failureTold_ = false;
  std::shared_ptr<platform::Logger> logger_;
};

}  // namespace tremoline::cli
