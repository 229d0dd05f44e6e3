/*
 * Turns signpost marks into single verbose log lines. The overloads for events, begins and ends
 * all pass through one helper, which checks that the log and level are on before it builds any
 * text. The identifier printed in hexadecimal is what ties a begin line to its end line; nothing
 * here remembers open intervals.
 */
#include "platform/signposts/signposts.h"

#include <atomic>
#include <sstream>

#include "platform/logging/logger.h"

namespace tremoline::platform {
namespace {

// fetch_add hands out the old value, so the first fresh identifier is 1 and threads asking at once
// get different ones.
std::atomic<std::uint64_t> nextSignpostId{1};

enum class Kind { event, begin, end };

std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::event:
      return "event";
    case Kind::begin:
      return "begin";
    case Kind::end:
      return "end";
  }
  return "event";
}

void emit(const SignpostLog& log, Kind kind, std::string_view name, std::uint64_t id, const std::string_view* message) {
  // Must come before the logger is used: an enabled log has a non-null logger, a disabled one may
  // not.
  if (!log.isEnabled()) return;
  Logger* logger = log.logger();
  if (!logger->wouldLog(LogLevel::verbose)) return;
  // The message goes in as text after the fixed part, never as a format.
  std::string line = "[signpost] ";
  // Subsystem "import", a begin named "decode" and identifier 26 give "[signpost] import begin
  // decode id=1a".
  line.append(log.subsystem()).append(" ").append(kindName(kind)).append(" ").append(name);
  std::ostringstream idText;
  idText << std::hex << id;
  line.append(" id=").append(idText.str());
  if (message) line.append(": ").append(*message);
  logger->log(LogLevel::verbose, std::string_view(line));
}

}  // namespace

SignpostLog::SignpostLog(std::string subsystem, Logger* logger) : subsystem_(std::move(subsystem)), logger_(logger) {}

SignpostLog& SignpostLog::disabled() {
  // It has no logger, so it stays disabled even if a caller turns it on with setEnabled(true).
  static SignpostLog log;
  return log;
}

_OSSignpostID::_OSSignpostID(const SignpostLog&) : _signpostID(nextSignpostId.fetch_add(1)) {}

// Takes nothing from the counter: the same address gives the same identifier, so a begin and an
// end can each build their own.
_OSSignpostID::_OSSignpostID(const SignpostLog&, const void* object)
    : _signpostID(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object))) {}

void signpostEvent(const SignpostLog& log, std::string_view name) {
  emit(log, Kind::event, name, kSignpostIdExclusive, nullptr);
}
void signpostBegin(const SignpostLog& log, std::string_view name) {
  emit(log, Kind::begin, name, kSignpostIdExclusive, nullptr);
}
void signpostEnd(const SignpostLog& log, std::string_view name) {
  emit(log, Kind::end, name, kSignpostIdExclusive, nullptr);
}
void signpostEvent(const SignpostLog& log, std::string_view name, const _OSSignpostID& id) {
  emit(log, Kind::event, name, id._signpostID, nullptr);
}
void signpostBegin(const SignpostLog& log, std::string_view name, const _OSSignpostID& id) {
  emit(log, Kind::begin, name, id._signpostID, nullptr);
}
void signpostEnd(const SignpostLog& log, std::string_view name, const _OSSignpostID& id) {
  emit(log, Kind::end, name, id._signpostID, nullptr);
}
void signpostEvent(const SignpostLog& log, std::string_view name, const _OSSignpostID& id, std::string_view message) {
  emit(log, Kind::event, name, id._signpostID, &message);
}
void signpostBegin(const SignpostLog& log, std::string_view name, const _OSSignpostID& id, std::string_view message) {
  emit(log, Kind::begin, name, id._signpostID, &message);
}
void signpostEnd(const SignpostLog& log, std::string_view name, const _OSSignpostID& id, std::string_view message) {
  emit(log, Kind::end, name, id._signpostID, &message);
}

}  // namespace tremoline::platform
