#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace tremoline::cli {

/// The one progress line on a terminal: "phase · 45% · 0:12 · ETA 0:15", redrawn in place
/// ("\r\033[K") at most ten times a second; nothing at all when stderr is not a terminal.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  /// `enabled` false draws nothing (not a terminal, or -q).
  ProgressLine(std::FILE* stream, bool enabled);
  /// Draws when the last drawing is 100 ms old or the phase changed.
  void update(const std::string& phase, std::optional<double> fraction);
  /// "cancelling…" in place of the line.
  void cancelling();
  /// Clears the line, so the summary starts on an empty one.
  void finish();
  /// The text a drawing would show.
  static std::string text(const std::string& phase, std::optional<double> fraction, Clock::duration elapsed);

 private:
  std::FILE* stream_;
  bool enabled_;
  bool drawn_ = false;
  Clock::time_point start_;
  Clock::time_point last_{};
  std::string phase_;
};

}  // namespace tremoline::cli
