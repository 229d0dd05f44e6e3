#include "core/db/paced_write_back.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>
#include <utility>

namespace tremoline::core::db {

PacedWriteBack::~PacedWriteBack() { stop(); }

void PacedWriteBack::start(const std::string& path, std::chrono::milliseconds interval) {
  stop();
  std::lock_guard lock(mutex_);
  stopping_ = false;
  try {
    thread_ = std::thread([this, path, interval] { run(path, interval); });
  } catch (const std::system_error&) {
    // No thread to be had: the final sync does it all.
  }
}

void PacedWriteBack::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::uint64_t PacedWriteBack::rounds() const {
  std::lock_guard lock(mutex_);
  return rounds_;
}

void PacedWriteBack::run(std::string path, std::chrono::milliseconds interval) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, interval, [this] { return stopping_; })) {
    lock.unlock();
    // Starts the write-out of the pages dirty now without waiting for it; pages written again
    // later are simply dirty once more.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    lock.lock();
    ++rounds_;
  }
  lock.unlock();
  ::close(fd);
}

}  // namespace tremoline::core::db
