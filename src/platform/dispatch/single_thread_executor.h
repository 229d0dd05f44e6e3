#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tremoline::platform {

/// Runs work items one at a time on one dedicated, named thread, and makes each submitter wait until
/// its own item has run.
class SingleThreadExecutor {
 public:
  /// Starts the worker thread and gives it the name (Linux keeps the first 15 characters).
  explicit SingleThreadExecutor(std::string name);
  /// Ends the worker thread once the item running (if any) is done.
  ~SingleThreadExecutor();
  SingleThreadExecutor(const SingleThreadExecutor&) = delete;
  SingleThreadExecutor& operator=(const SingleThreadExecutor&) = delete;

  const std::string& name() const;

  /// Runs the item on the worker thread and returns when it has run; its exception is rethrown here.
  /// Called from an item of this executor, the nested item runs inline rather than deadlocking.
  void execute(const std::function<void()>& work);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// The name of the calling thread: the full name given by our queues and executors, else the name
/// the system knows (which Linux cuts to 15 characters), else "".
std::string currentThreadName();

/// Names the calling thread (the system keeps the first 15 characters; `currentThreadName` all).
void setCurrentThreadName(const std::string& name);

}  // namespace tremoline::platform
