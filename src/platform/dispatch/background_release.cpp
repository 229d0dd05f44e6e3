#include "platform/dispatch/background_release.h"

#include <utility>

#include "platform/dispatch/serial_queue.h"

namespace tremoline::platform {

BackgroundRelease::BackgroundRelease(std::string label) : label_(std::move(label)) {}

BackgroundRelease::~BackgroundRelease() {
  // The queue runs what it holds before its thread ends; what is gathered goes here.
  queue_.reset();
  gathered_.clear();
}

void BackgroundRelease::gather(std::shared_ptr<const void> object) noexcept {
  if (!object) return;
  try {
    gathered_.push_back(std::move(object));
  } catch (...) {
    // The object, still ours, goes at the end of this call.
  }
}

void BackgroundRelease::handOver() noexcept {
  if (gathered_.empty()) return;
  try {
    if (!queue_) queue_ = std::make_unique<SerialQueue>(label_);
    queue_->drain();
    auto batch = std::make_shared<std::vector<std::shared_ptr<const void>>>(std::move(gathered_));
    gathered_.clear();
    queue_->async([batch] { batch->clear(); });
  } catch (...) {
    // No thread or no room: what is left is freed here, as it would be without one.
  }
  gathered_.clear();
}

void BackgroundRelease::wait() {
  if (queue_) queue_->drain();
}

}  // namespace tremoline::platform
