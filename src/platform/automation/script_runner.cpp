#include "platform/automation/script_runner.h"

#include <mutex>

namespace tremoline::platform {
namespace {

// No Mac application runs here: every call finds its application missing.
class UnavailableScriptRunner final : public ScriptRunner {
 public:
  ScriptRunResult run(const ScriptHandlerCall&) override {
    return {ScriptRunResult::Status::applicationNotInstalled, {}};
  }
};

std::mutex& runnerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<ScriptRunner>& installedRunner() {
  static std::shared_ptr<ScriptRunner> runner = std::make_shared<UnavailableScriptRunner>();
  return runner;
}

// The boolean flag is tested first, then the list flag; a value with neither is text. Lists call
// this function again for their items, so nested lists come out as nested braces.
void appendValue(std::string& out, const ScriptValue& value) {
  if (value.isBoolean) {
    out += value.booleanValue ? "true" : "false";
    return;
  }
  if (!value.isList) {
    out += appleScriptLiteral(value.textValue);
    return;
  }
  out += '{';
  for (std::size_t i = 0; i < value.items.size(); ++i) {
    if (i > 0) out += ", ";
    appendValue(out, value.items[i]);
  }
  out += '}';
}

}  // namespace

ScriptValue ScriptValue::text(std::string value) {
  ScriptValue v;
  v.textValue = std::move(value);
  return v;
}

ScriptValue ScriptValue::boolean(bool value) {
  ScriptValue v;
  v.isBoolean = true;
  v.booleanValue = value;
  return v;
}

ScriptValue ScriptValue::list(std::vector<ScriptValue> items) {
  ScriptValue v;
  v.isList = true;
  v.items = std::move(items);
  return v;
}

// The lock covers the lookup alone, not the use of the runner. The reference does not keep the
// runner alive: it holds only while that runner stays installed or has another owner.
ScriptRunner& ScriptRunner::shared() {
  std::lock_guard lock(runnerMutex());
  return *installedRunner();
}

void ScriptRunner::setShared(std::shared_ptr<ScriptRunner> runner) {
  std::lock_guard lock(runnerMutex());
  // A null pointer brings the default runner back, so shared() has an object to return at all
  // times.
  installedRunner() = runner ? std::move(runner) : std::make_shared<UnavailableScriptRunner>();
}

std::string appleScriptLiteral(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

// A handler "f" with the text "a" and a list of true and "b" gives f("a", {true, "b"}). The
// handler name is copied without escaping.
std::string appleScriptCallText(const ScriptHandlerCall& call) {
  std::string out = call.handler + "(";
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    if (i > 0) out += ", ";
    appendValue(out, call.arguments[i]);
  }
  out += ')';
  return out;
}

}  // namespace tremoline::platform
