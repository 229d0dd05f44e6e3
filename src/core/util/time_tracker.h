#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/logging/logger.h"

namespace tremoline::core {

/// Measures the wall-clock length of one piece of work and logs it through the foundation
/// library's logger. Used by one thread at a time.
class TimeTracker {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TimeTracker(std::string label) : label(std::move(label)) {}

  void start() { startTime = Clock::now(); }
  void stop() { endTime = Clock::now(); }
  /// Seconds from start to stop; absent until both happened. Negative when the tracker was
  /// started again after it stopped.
  std::optional<double> duration() const;
  /// Logs "[<label>] elapsed time <seconds>s" at the level; nothing while duration() is absent.
  void logDuration(platform::LogLevel level) const;

  /// The seconds as the shortest text that reads back as the same double, with at least one
  /// fractional digit ("2.0", "0.25"), independent of the locale.
  static std::string secondsText(double seconds);

  std::string label;
  std::optional<Clock::time_point> startTime;
  std::optional<Clock::time_point> endTime;
};

}  // namespace tremoline::core
