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

void BackgroundRelease::gather(std::shared_ptr<const void> object) {
  if (object) gathered_.push_back(std::move(object));
}

void BackgroundRelease::handOver() {
  if (gathered_.empty()) return;
  if (!queue_) {
    try {
      queue_ = std::make_unique<SerialQueue>(label_);
    } catch (const std::exception&) {
      // No thread to be had: the objects are freed here, as they would be without one.
      gathered_.clear();
      return;
    }
  }
  queue_->drain();
  auto batch = std::make_shared<std::vector<std::shared_ptr<const void>>>(std::move(gathered_));
  gathered_.clear();
  queue_->async([batch] { batch->clear(); });
}

void BackgroundRelease::wait() {
  if (queue_) queue_->drain();
}

}  // namespace tremoline::platform
