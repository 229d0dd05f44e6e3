#pragma once

// A script runner for the tests of what the kit asks of an application: it records every handler
// call and answers each with one set result.

#include <memory>
#include <utility>
#include <vector>

#include "platform/automation/script_runner.h"

namespace tremoline::tests {

/// Stands in for the shared script runner while it lives; the platform's own comes back afterwards.
class RecordingScriptRunner {
 public:
  explicit RecordingScriptRunner(platform::ScriptRunResult answer)
      : recorder_(std::make_shared<Recorder>(std::move(answer))) {
    platform::ScriptRunner::setShared(recorder_);
  }
  ~RecordingScriptRunner() { platform::ScriptRunner::setShared(nullptr); }
  RecordingScriptRunner(const RecordingScriptRunner&) = delete;
  RecordingScriptRunner& operator=(const RecordingScriptRunner&) = delete;

  /// The calls made so far, in their order.
  const std::vector<platform::ScriptHandlerCall>& calls() const { return recorder_->calls; }

 private:
  class Recorder final : public platform::ScriptRunner {
   public:
    explicit Recorder(platform::ScriptRunResult answer) : answer_(std::move(answer)) {}
    platform::ScriptRunResult run(const platform::ScriptHandlerCall& call) override {
      calls.push_back(call);
      return answer_;
    }
    std::vector<platform::ScriptHandlerCall> calls;

   private:
    platform::ScriptRunResult answer_;
  };

  std::shared_ptr<Recorder> recorder_;
};

}  // namespace tremoline::tests
