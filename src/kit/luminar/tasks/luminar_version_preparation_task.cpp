#include "kit/luminar/tasks/luminar_version_preparation_task.h"

#include <filesystem>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/luminar/creator/luminar_task_context.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/keyword_capabilities.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

void removeFiles(const LuminarPreparedHistory& history) {
  for (const auto& file : history.files) {
    std::error_code ignored;
    fs::remove(file, ignored);
  }
}

}  // namespace

std::optional<std::string> luminarIptcText(const std::shared_ptr<MetaContainer>& given,
                                           const std::function<std::shared_ptr<MetaContainer>()>& make) {
  try {
    const auto container = given || !make ? given : make();
    if (container && container->iptc) return container->iptc->toJSON();
  } catch (const std::exception&) {
    // A version whose metadata cannot be built is recorded without IPTC.
  }
  return std::nullopt;
}

LuminarVersionMetadata luminarVersionMetadata(const ConversionCoordinator& coordinator,
                                              const VersionDefinition& version) {
  LuminarVersionMetadata metadata;
  if (auto* keywords = capability<HasKeywords>(coordinator.readerPointer())) {
    try {
      metadata.keywords = keywords->keywords(&version);
    } catch (const std::exception&) {
      metadata.keywords.reset();
    }
  }
  try {
    metadata.container = MetaUtilities::makeMetaContainer(version, false, metadata.keywords, std::nullopt);
  } catch (const std::exception&) {
    metadata.container.reset();
  }
  return metadata;
}

std::unique_ptr<TaskResult> LuminarVersionPreparationTask::run(CoordinatorTaskContext& context,
                                                               ConversionCoordinator& coordinator) {
  // The folder comes first: the version's copy goes into it once its image task has run.
  std::unique_ptr<TaskResult> folderFailure;
  for (const auto& task : folderTasks_) {
    auto* runnable = dynamic_cast<RunnableCoordinatorTask*>(task.get());
    if (!runnable) continue;
    auto result = runnable->run(context, coordinator);
    if (result && !result->success() && !folderFailure) folderFailure = std::move(result);
  }
  std::optional<LuminarVersionMetadata> metadata;
  std::optional<LuminarPreparedHistory> history;
  try {
    metadata = luminarVersionMetadata(coordinator, *version_);
    // The migration record's text too, so that its write only stores it.
    metadata->iptcText = luminarIptcText(metadata->container);
  } catch (...) {
    metadata.reset();
  }
  const auto* luminar = dynamic_cast<const LuminarTaskContext*>(&context);
  if (historyImagePath_ && luminar) {
    try {
      history = luminarPrepareHistory(*luminar, coordinator, *historyImagePath_, *version_);
    } catch (...) {
      // The history task makes the states itself and reports what fails.
      history.reset();
    }
  }
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    if (!metadataAsked_) metadata_ = std::move(metadata);
    if (!historyAsked_) {
      history_ = std::move(history);
      history.reset();
    }
  }
  // Asked for before they were ready: the history task made its own files.
  if (history) removeFiles(*history);
  if (folderFailure) return folderFailure;
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

std::optional<LuminarVersionMetadata> LuminarVersionPreparationTask::takeMetadata() {
  std::lock_guard lock(mutex_);
  metadataAsked_ = true;
  if (!finished_) return std::nullopt;
  auto taken = std::move(metadata_);
  metadata_.reset();
  return taken;
}

std::optional<LuminarPreparedHistory> LuminarVersionPreparationTask::takeHistory() {
  std::lock_guard lock(mutex_);
  historyAsked_ = true;
  if (!finished_) return std::nullopt;
  auto taken = std::move(history_);
  history_.reset();
  return taken;
}

}  // namespace tremoline::kit
