#include "kit/captureone/tasks/captureone_task_preparation.h"

#include <optional>

#include "kit/captureone/tasks/captureone_database_task.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"

namespace tremoline::kit {

std::shared_ptr<MetaContainer> CaptureOneSharedMetaContainer::get() {
  std::call_once(once_, [this] {
    try {
      container_ = MetaUtilities::makeMetaContainer(*photo_, false, std::nullopt, std::nullopt);
    } catch (...) {
      error_ = std::current_exception();
    }
  });
  if (error_) std::rethrow_exception(error_);
  return container_;
}

CaptureOneTaskPreparation::CaptureOneTaskPreparation(std::shared_ptr<CaptureOneSharedMetaContainer> master,
                                                     std::shared_ptr<CaptureOneSharedMetaContainer> version)
    : master_(std::move(master)), version_(std::move(version)) {}

void CaptureOneTaskPreparation::prepare() {
  for (auto* shared : {master_.get(), version_.get()}) {
    if (!shared) continue;
    try {
      shared->get();
    } catch (...) {
      // Kept in the shared container: the task fails where it reads it, as it would have built it.
    }
  }
}

std::unique_ptr<TaskResult> CaptureOneTaskPreparation::run(CoordinatorTaskContext&, ConversionCoordinator&) {
  prepare();
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

void CaptureOneTaskPreparation::supply(CaptureOneTaskRun& run) {
  if (claimRun()) {
    prepare();
    endRun();
  } else {
    awaitRun();
  }
  for (auto* shared : {&master_, &version_}) {
    if (*shared) run.preparedMetaContainers.push_back(std::move(*shared));
    shared->reset();
  }
}

}  // namespace tremoline::kit
