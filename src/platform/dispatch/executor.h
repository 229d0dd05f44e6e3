#pragma once

#include <functional>
#include <string>

namespace tremoline::platform {

/// Anything that runs work items later: serial queues, thread pools.
class Executor {
 public:
  virtual ~Executor() = default;
  /// Schedules the work item and returns at once.
  virtual void async(std::function<void()> work) = 0;
  /// The label given at creation, for logs and thread names.
  virtual const std::string& label() const = 0;
};

}  // namespace tremoline::platform
