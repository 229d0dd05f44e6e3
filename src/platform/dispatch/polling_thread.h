#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tremoline::platform {

/// A thread that calls `tick` at once and then every `interval` until `tick` answers false or the
/// object ends. Ending waits for a tick that is running, never for the rest of an interval.
class PollingThread {
 public:
  PollingThread(std::chrono::milliseconds interval, std::function<bool()> tick);
  ~PollingThread();
  PollingThread(const PollingThread&) = delete;
  PollingThread& operator=(const PollingThread&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace tremoline::platform
