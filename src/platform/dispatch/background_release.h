#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tremoline::platform {

class SerialQueue;

/// Lets go of shared objects on a thread of its own, a batch at a time: freeing many objects then
/// costs the thread that gives them up only the hand-over. At most one batch is handed over at a
/// time; handing over the next waits for it, so what was given up is freed before more piles up.
/// Its thread is made at the first batch. One thread at a time gathers and hands over.
class BackgroundRelease {
 public:
  explicit BackgroundRelease(std::string label);
  /// Frees what was gathered or handed over, then ends the thread.
  ~BackgroundRelease();
  BackgroundRelease(const BackgroundRelease&) = delete;
  BackgroundRelease& operator=(const BackgroundRelease&) = delete;

  /// Keeps `object` for the next batch; none is ignored. Without room to keep it, it is freed here.
  void gather(std::shared_ptr<const void> object) noexcept;
  /// Waits for the batch before, then lets the thread free what was gathered since; without a
  /// thread to be had, frees it here.
  void handOver() noexcept;
  /// Returns once everything handed over is freed.
  void wait();

 private:
  std::string label_;
  std::vector<std::shared_ptr<const void>> gathered_;
  std::unique_ptr<SerialQueue> queue_;
};

}  // namespace tremoline::platform
