#pragma once

// Scripts that drive a Mac application: a handler of a script called by name, with its arguments
// as data. Nothing here runs a script on this platform; the shared runner answers that the
// application is not installed, and tests put a recording runner in its place.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::platform {

/// An argument of a script handler: a text, a Boolean, or a list of arguments.
struct ScriptValue {
  static ScriptValue text(std::string value);
  static ScriptValue boolean(bool value);
  static ScriptValue list(std::vector<ScriptValue> items);

  bool isList = false;
  bool isBoolean = false;
  bool booleanValue = false;
  std::string textValue;
  std::vector<ScriptValue> items;

  bool operator==(const ScriptValue&) const = default;
};

/// One call of a named handler: the AppleScript subroutine event (class 'ascr', id 'psbr', no
/// target, return id -1, transaction id 0) whose 'snam' parameter is the handler's name and whose
/// direct object is the argument list, sent to the script compiled from `source`. The arguments
/// never become part of the script's text.
struct ScriptHandlerCall {
  static constexpr std::string_view eventClass = "ascr";
  static constexpr std::string_view eventID = "psbr";
  static constexpr int returnID = -1;
  static constexpr int transactionID = 0;

  /// The bundle identifier of the application the script addresses.
  std::string application;
  std::string source;
  std::string handler;
  std::vector<ScriptValue> arguments;
};

/// How a call ended.
struct ScriptRunResult {
  enum class Status { completed, applicationNotInstalled, compileFailed, scriptError };
  Status status = Status::applicationNotInstalled;
  /// The compiler's or the script's error, for the two failures.
  std::string errorDescription;
};

/// Sends handler calls to scripts.
class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;
  virtual ScriptRunResult run(const ScriptHandlerCall& call) = 0;

  /// The runner of the process: on this platform one that answers `applicationNotInstalled`.
  static ScriptRunner& shared();
  /// Puts `runner` in place of the shared one (tests); null puts the platform's own back.
  static void setShared(std::shared_ptr<ScriptRunner> runner);
};

/// `text` as an AppleScript text literal: in double quotes, with backslashes and quotes escaped and
/// line breaks and tabs as escapes, so that it stays one literal whatever it holds.
std::string appleScriptLiteral(std::string_view text);

/// The call as one AppleScript statement, "handler(\"a\", true, {\"b\", \"c\"})", every text a literal;
/// for runners that take nothing but script text.
std::string appleScriptCallText(const ScriptHandlerCall& call);

}  // namespace tremoline::platform
