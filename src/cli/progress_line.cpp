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

ProgressLine::ProgressLine(std::FILE* stream, bool enabled)
    : stream_(stream), enabled_(enabled), start_(Clock::now()) {}

std::string ProgressLine::text(const std::string& phase, std::optional<double> fraction, Clock::duration elapsed) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  std::string line = phase;
  if (fraction) line += " \xC2\xB7 " + std::to_string(static_cast<int>(*fraction * 100.0 + 0.5)) + "%";
  line += " \xC2\xB7 " + clock(seconds);
  if (fraction && *fraction > 0.02 && *fraction < 1.0) {
    const auto remaining =
        std::chrono::seconds(static_cast<long long>(seconds.count() * (1.0 - *fraction) / *fraction));
    line += " \xC2\xB7 ETA " + clock(remaining);
  }
  return line;
}

void ProgressLine::update(const std::string& phase, std::optional<double> fraction) {
  if (!enabled_) return;
  const auto now = Clock::now();
  if (drawn_ && phase == phase_ && now - last_ < std::chrono::milliseconds(100)) return;
  phase_ = phase;
  last_ = now;
  drawn_ = true;
  std::fprintf(stream_, "\r\033[K%s", text(phase, fraction, now - start_).c_str());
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
