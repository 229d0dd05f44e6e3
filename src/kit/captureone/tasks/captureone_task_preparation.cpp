#include "kit/captureone/tasks/captureone_task_preparation.h"

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/reader/keyword_capabilities.h"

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

std::optional<std::string> CaptureOneSharedMetaContainer::asShotWhiteBalance() {
  const auto* master = dynamic_cast<const MasterDefinition*>(photo_.get());
  if (!master) return std::nullopt;
  std::call_once(asShotOnce_, [&] { asShot_ = captureone_tasks::asShotWhiteBalance(*master); });
  return asShot_;
}

void CaptureOneTaskPreparation::prepare(ConversionCoordinator& coordinator, const CaptureOneTaskContext* context) {
  const auto& p = photos_;
  if (!p.master || !p.masterContainer) return;
  rows_ = std::make_unique<CaptureOneRowsAhead>();
  if (p.fileName) {
    rows_->imageOf = p.master.get();
    try {
      rows_->image = captureone_tasks::imageRowAhead(*p.master, *p.fileName, p.masterContainer->get(),
                                                     coordinator.readerPointer().get());
    } catch (...) {
      rows_->imageError = std::current_exception();
    }
  }
  if (p.version) {
    rows_->variantOf = p.version.get();
    try {
      const auto versionContainer = MetaUtilities::makeMetaContainer(*p.version, false, std::nullopt, std::nullopt);
      rows_->variant = captureone_tasks::variantRowsAhead(
          *p.version, *p.master, p.masterContainer->get(), versionContainer, p.transferDevelopSettings,
          p.useIPTCStatusForVersionName, false, context, [&p] { return p.masterContainer->asShotWhiteBalance(); });
      auto& rows = *rows_->variant;
      if (!rows.modelsMissing.empty())
        if (const auto known = coordinator.version(p.version->uuid()))
          rows.shortfallName = lossItemName(*known, coordinator);
      // Looking the keywords up in the source is the most of the keyword text.
      if (context) {
        auto& uuids = rows.keywordUuids.emplace();
        if (auto* keywords = context->readerCapabilities(&coordinator.reader()).keywords)
          if (const auto list = keywords->keywords(p.version.get()))
            for (const auto& keyword : *list) uuids.push_back(keyword._uuid);
      }
    } catch (...) {
      rows_->variantError = std::current_exception();
    }
  }
  // What the rows hold is all the task needs of the photos' metadata.
  photos_.masterContainer.reset();
}

std::unique_ptr<TaskResult> CaptureOneTaskPreparation::run(CoordinatorTaskContext& context,
                                                           ConversionCoordinator& coordinator) {
  prepare(coordinator, dynamic_cast<const CaptureOneTaskContext*>(&context));
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

void CaptureOneTaskPreparation::supply(CaptureOneTaskRun& run) {
  if (claimRun()) {
    prepare(run.coordinator, &run.context);
    endRun();
  } else {
    awaitRun();
  }
  run.rowsAhead = std::move(rows_);
  photos_ = Photos{};
}

}  // namespace tremoline::kit
