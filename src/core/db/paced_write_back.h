#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tremoline::core::db {

/// Hands a file's written pages to the disk at a steady pace while it grows, on a thread of its
/// own, so that the sync that ends the writing waits only for the last of them. Only a head start:
/// it never syncs, and a failure to open or write back the file is none.
class PacedWriteBack {
 public:
  PacedWriteBack() = default;
  PacedWriteBack(const PacedWriteBack&) = delete;
  PacedWriteBack& operator=(const PacedWriteBack&) = delete;
  ~PacedWriteBack();

  /// Starts writing back `path` every `interval`; a pacer already running is stopped first.
  void start(const std::string& path, std::chrono::milliseconds interval);
  /// Stops and waits for the thread; nothing when none runs.
  void stop();
  bool running() const { return thread_.joinable(); }
  /// How many write-backs were started so far (for tests).
  std::uint64_t rounds() const;

 private:
  void run(std::string path, std::chrono::milliseconds interval);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::uint64_t rounds_ = 0;
  std::thread thread_;
};

}  // namespace tremoline::core::db
