#include "cli/progress_line.h"

namespace tremoline::cli {
namespace {

std::string clock(std::chrono::seconds seconds) {
  const auto s = seconds.count();
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  }
  return text;
}

}  // namespace

std::string groupedNumber(std::int64_t value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string grouped = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::optional<std::chrono::seconds> RemainingTime::at(double fraction, Duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  if (!(fraction > 0.02) || fraction >= 1.0) {
    if (fraction >= 1.0) estimate_.reset();
    return std::nullopt;
  }
  if (fraction > fraction_ || !estimate_) {
    // The pace of the whole run so far, blended with what the last estimate has left, so that one
    // quick or slow stretch does not make the figure jump.
    const double pace = seconds * (1.0 - fraction) / fraction;
    const double left = estimate_ ? *estimate_ - std::chrono::duration<double>(elapsed - estimatedAt_).count() : pace;
    estimate_ = estimate_ && left > 0 ? (left + pace) / 2 : pace;
    estimatedAt_ = elapsed;
    fraction_ = fraction;
  }
  // While the bar stands still the estimate only counts down.
  const double left = *estimate_ - std::chrono::duration<double>(elapsed - estimatedAt_).count();
  if (left < 0.5) return std::nullopt;
  return std::chrono::seconds(static_cast<long long>(left + 0.5));
}

ProgressLine::ProgressLine(std::FILE* stream, bool enabled)
    : stream_(stream), enabled_(enabled), start_(Clock::now()) {}

std::string ProgressLine::text(const std::string& phase, std::optional<double> fraction,
                               const std::optional<Count>& count, Clock::duration elapsed,
                               std::optional<std::chrono::seconds> remaining) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  std::string line = phase;
  if (count && count->total > 0) {
    line += " \xC2\xB7 " + count->kind + " " + groupedNumber(count->done) + "/" + groupedNumber(count->total);
  }
  if (fraction) line += " \xC2\xB7 " + std::to_string(static_cast<int>(*fraction * 100.0 + 0.5)) + "%";
  line += " \xC2\xB7 " + clock(seconds);
  if (remaining) line += " \xC2\xB7 ETA " + clock(*remaining);
  return line;
}

void ProgressLine::update(const std::string& phase, std::optional<double> fraction, const std::optional<Count>& count) {
  if (!enabled_) return;
  const auto now = Clock::now();
  // Estimated on every event, drawn or not, so that the pace it sees is the run's own.
  const auto remaining = fraction ? remaining_.at(*fraction, now - start_) : std::nullopt;
  // A phase's first count is drawn at once, as a new phase is: a short run may end before the
  // next drawing and never show what it counted.
  const bool counts = count && count->total > 0;
  const bool firstCount = counts && !(phase == phase_ && counted_);
  if (drawn_ && phase == phase_ && !firstCount && now - last_ < std::chrono::milliseconds(100)) return;
  counted_ = counts || (phase == phase_ && counted_);
  phase_ = phase;
  last_ = now;
  drawn_ = true;
  std::fprintf(stream_, "\r\033[K%s", text(phase, fraction, count, now - start_, remaining).c_str());
  std::fflush(stream_);
}

void ProgressLine::cancelling() {
  if (!enabled_) return;
  enabled_ = false;
  std::fprintf(stream_, "\r\033[K");
  std::fflush(stream_);
}

void ProgressLine::finish() {
  if (!drawn_) return;
  std::fprintf(stream_, "\r\033[K");
  std::fflush(stream_);
  drawn_ = false;
  enabled_ = false;
}

}  // namespace tremoline::cli
