/*
 * Turns a tracker's two clock readings into seconds, formats them and passes the line to the core
 * module's logger; while either reading is absent, nothing is logged.
 */
#include "core/util/time_tracker.h"

#include <charconv>
#include <cmath>

#include "core/module/kesp_core_module.h"

namespace tremoline::core {

std::optional<double> TimeTracker::duration() const {
  if (!startTime || !endTime) return std::nullopt;
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(*endTime - *startTime).count();
  return static_cast<double>(nanos) / 1e9;
}

std::string TimeTracker::secondsText(double seconds) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  // A whole number leaves to_chars without a point, so 2 becomes "2.0"; "1e-07" is left alone
  // because of its exponent, and infinities and NaN stay bare.
  if (std::isfinite(seconds) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

void TimeTracker::logDuration(platform::LogLevel level) const {
  auto seconds = duration();
  if (!seconds) return;
  KespCoreModule::log(
      level, [&] { return "[" + label + "] elapsed time " + secondsText(*seconds) + "s"; },
      platform::LogSite{"logDuration(_:)", __FILE__, __LINE__});
}

}  // namespace tremoline::core
