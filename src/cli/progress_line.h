#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tremoline::cli {

/// The time left of a run as the progress line tells it: estimated from the run's pace when the bar
/// moves, and counted down while it stands still, so that it never grows while nothing moves.
class RemainingTime {
 public:
  using Duration = std::chrono::steady_clock::duration;
  /// The time left once `elapsed` has passed and `fraction` (0 to 1) is done; none before the bar
  /// tells enough, at its end, or once a standing bar has used up the estimate.
  std::optional<std::chrono::seconds> at(double fraction, Duration elapsed);

 private:
  double fraction_ = 0;
  std::optional<double> estimate_;
  Duration estimatedAt_{};
};

/// The one progress line on a terminal: "writing · masters 56,120/100,000 · 45% · 0:12 · ETA 0:15",
/// redrawn in place ("\r\033[K") at most ten times a second; nothing at all when stderr is not a
/// terminal.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  /// How many of one kind are done, of how many.
  struct Count {
    std::string kind;
    std::int64_t done = 0;
    std::int64_t total = 0;
  };
  /// `enabled` false draws nothing (not a terminal, or -q).
  ProgressLine(std::FILE* stream, bool enabled);
  /// Draws when the last drawing is 100 ms old, the phase changed or the phase counts for the first time.
  void update(const std::string& phase, std::optional<double> fraction, const std::optional<Count>& count = {});
  /// "cancelling…" in place of the line.
  void cancelling();
  /// Clears the line, so the summary starts on an empty one.
  void finish();
  /// The text a drawing would show.
  static std::string text(const std::string& phase, std::optional<double> fraction, const std::optional<Count>& count,
                          Clock::duration elapsed, std::optional<std::chrono::seconds> remaining);

 private:
  std::FILE* stream_;
  bool enabled_;
  bool drawn_ = false;
  Clock::time_point start_;
  Clock::time_point last_{};
  std::string phase_;
  // Whether a count of this phase was drawn.
  bool counted_ = false;
  RemainingTime remaining_;
};

/// "100,000": digits grouped by thousands.
std::string groupedNumber(std::int64_t value);

}  // namespace tremoline::cli
