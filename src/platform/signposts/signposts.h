#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tremoline::platform {

class Logger;

/// Where signposts go. A disabled log (the default) costs nothing per mark; an enabled one writes a
/// verbose line per mark to its logger.
class SignpostLog {
 public:
  /// A disabled log.
  SignpostLog() = default;
  /// A log writing to the logger (not owned; it must outlive the log) under the subsystem name.
  SignpostLog(std::string subsystem, Logger* logger);

  /// A process-wide disabled log.
  static SignpostLog& disabled();

  bool isEnabled() const { return logger_ != nullptr && enabled_.load(std::memory_order_relaxed); }
  void setEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }
  const std::string& subsystem() const { return subsystem_; }
  Logger* logger() const { return logger_; }

 private:
  std::string subsystem_;
  Logger* logger_ = nullptr;
  std::atomic<bool> enabled_{true};
};

/// Wraps the name of a traced item; an identifier made from a wrapper follows the wrapper object, so
/// two wrappers with the same text give two identifiers.
class SignpostObjectIdWrapper {
 public:
  explicit SignpostObjectIdWrapper(std::string objectId) : objectId(std::move(objectId)) {}
  std::string objectId;
};

/// An interval identifier shared by a begin and its end.
struct _OSSignpostID {
  /// A fresh identifier.
  explicit _OSSignpostID(const SignpostLog& log);
  /// The identifier of the object (by address): whoever holds the object can end the interval.
  _OSSignpostID(const SignpostLog& log, const void* object);
  std::uint64_t _signpostID = 0;
  bool operator==(const _OSSignpostID&) const = default;
};

/// The identifier of the exclusive form.
inline constexpr std::uint64_t kSignpostIdExclusive = 0xEEEEB0B5B2B2EEEEull;

/// Exclusive form: no identifier of one's own.
void signpostEvent(const SignpostLog& log, std::string_view name);
void signpostBegin(const SignpostLog& log, std::string_view name);
void signpostEnd(const SignpostLog& log, std::string_view name);
/// With an identifier.
void signpostEvent(const SignpostLog& log, std::string_view name, const _OSSignpostID& signpostID);
void signpostBegin(const SignpostLog& log, std::string_view name, const _OSSignpostID& signpostID);
void signpostEnd(const SignpostLog& log, std::string_view name, const _OSSignpostID& signpostID);
/// An interval begun on construction and ended however its scope is left.
class SignpostInterval {
 public:
  SignpostInterval(const SignpostLog& log, std::string_view name, const _OSSignpostID& id)
      : log_(log), name_(name), id_(id) {
    signpostBegin(log_, name_, id_);
  }
  ~SignpostInterval() { signpostEnd(log_, name_, id_); }
  SignpostInterval(const SignpostInterval&) = delete;
  SignpostInterval& operator=(const SignpostInterval&) = delete;

 private:
  const SignpostLog& log_;
  std::string name_;
  const _OSSignpostID& id_;
};
/// With a message, logged unchanged (a "%" in it is text, never a format).
void signpostEvent(const SignpostLog& log, std::string_view name, const _OSSignpostID& signpostID,
                   std::string_view message);
void signpostBegin(const SignpostLog& log, std::string_view name, const _OSSignpostID& signpostID,
                   std::string_view message);
void signpostEnd(const SignpostLog& log, std::string_view name, const _OSSignpostID& signpostID,
                 std::string_view message);

/// The format form: the callers' "%@"-style pattern filled by our own formatter, so arguments are
/// never read as formats. Builds the message before the call, as the callers expect.
template <class... Args>
void signpostBegin(const SignpostLog& log, std::string_view name, const _OSSignpostID& id, std::string_view format,
                   const Args&... args);
template <class... Args>
void signpostEnd(const SignpostLog& log, std::string_view name, const _OSSignpostID& id, std::string_view format,
                 const Args&... args);
template <class... Args>
void signpostEvent(const SignpostLog& log, std::string_view name, const _OSSignpostID& id, std::string_view format,
                   const Args&... args);

}  // namespace tremoline::platform

#include "platform/resources/string_table.h"

namespace tremoline::platform {

template <class... Args>
void signpostBegin(const SignpostLog& log, std::string_view name, const _OSSignpostID& id, std::string_view format,
                   const Args&... args) {
  static_assert(sizeof...(Args) > 0, "the format form takes arguments");
  signpostBegin(log, name, id, std::string_view(formatText(format, {FormatArg(args)...})));
}
template <class... Args>
void signpostEnd(const SignpostLog& log, std::string_view name, const _OSSignpostID& id, std::string_view format,
                 const Args&... args) {
  static_assert(sizeof...(Args) > 0, "the format form takes arguments");
  signpostEnd(log, name, id, std::string_view(formatText(format, {FormatArg(args)...})));
}
template <class... Args>
void signpostEvent(const SignpostLog& log, std::string_view name, const _OSSignpostID& id, std::string_view format,
                   const Args&... args) {
  static_assert(sizeof...(Args) > 0, "the format form takes arguments");
  signpostEvent(log, name, id, std::string_view(formatText(format, {FormatArg(args)...})));
}

}  // namespace tremoline::platform
