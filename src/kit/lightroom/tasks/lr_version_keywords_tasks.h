#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/insert_only_task.h"
#include "kit/model/keywords.h"

namespace tremoline::kit {

/// Links one version's image to the Lightroom keywords of its source keywords (AgLibraryKeywordImage
/// rows). A keyword resolves through the uuid registered for it, then through the row its duplicate
/// key was written as; only rows that exist are linked, each image and keyword once.
class LRVirtualCopyKeywordsCreationTask final : public SQLiteDatabaseCoordinatorTask, public InsertOnlyTask {
 public:
  LRVirtualCopyKeywordsCreationTask(std::vector<CatalogKeyword> keywords, std::string versionUuid);

  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRVirtualCopyKeywordsCreationTask"; }
  std::string debugDescription() const override {
    return "LRVirtualCopyKeywordsCreationTask for version " + versionUuid;
  }

  /// What the task needs of a keyword to find its row; kept for every version until the task runs.
  struct KeywordReference {
    std::int64_t id = 0;
    std::string uuid;
    std::optional<std::int64_t> parent;
    std::optional<std::string> name;
  };
  const std::vector<KeywordReference> keywords;
  const std::string versionUuid;
};

/// Links one version's image to Lightroom keyword rows given by id (the person keywords of its faces).
class LRVirtualCopyKeywordsFromIDCreationTask final : public SQLiteDatabaseCoordinatorTask, public InsertOnlyTask {
 public:
  LRVirtualCopyKeywordsFromIDCreationTask(std::vector<std::int64_t> keywordIDs, std::string versionUuid);

  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRVirtualCopyKeywordsFromIDCreationTask"; }
  std::string debugDescription() const override {
    return "LRVirtualCopyKeywordsFromIDCreationTask for version " + versionUuid;
  }

  const std::vector<std::int64_t> keywordIDs;
  const std::string versionUuid;
};

}  // namespace tremoline::kit
