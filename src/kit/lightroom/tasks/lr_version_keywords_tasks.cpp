#include "kit/lightroom/tasks/lr_version_keywords_tasks.h"

#include <algorithm>
#include <any>
#include <optional>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/tasks/lr_keyword_creation_task.h"
#include "kit/lightroom/tasks/lr_task_support.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

constexpr const char* kInsertKeywordImage =
    "    INSERT into AgLibraryKeywordImage (id_local,image,tag)\n    values (?,?,?)";

std::optional<std::int64_t> integer(const std::optional<std::any>& value) {
  if (!value) return std::nullopt;
  if (const auto* id = std::any_cast<std::int64_t>(&*value)) return *id;
  if (const auto* id = std::any_cast<int>(&*value)) return *id;
  return std::nullopt;
}

LRTaskContext& lightroomContextOf(CoordinatorTaskContext& context, const std::string& task) {
  auto* lightroom = dynamic_cast<LRTaskContext*>(&context);
  if (!lightroom || !lightroom->entityGenerator)
    throw CatalogCreatorError::failedToRunTask(task, "The task needs the catalog's entity generator");
  return *lightroom;
}

std::optional<std::int64_t> versionImage(core::db::Database& db, LRTaskContext& context,
                                         ConversionCoordinator& coordinator, const std::string& versionUuid) {
  const auto image = integer(coordinator.object(versionUuid));
  if (image && context.knownRows.exists(db, LRKnownRows::Table::images, *image)) return image;
  KespCatalogKitModule::log(platform::LogLevel::error, [&] {
    return "Keywords could not be assigned to version " + versionUuid +
           " because the local_id of version could not be inferred from the coordinator. Maybe a missing call to "
           "register()";
  });
  return std::nullopt;
}

// Inserts the links of one image, each keyword row once and only when it exists.
void link(core::db::Database& db, LRTaskContext& context, std::int64_t image, const std::vector<std::int64_t>& tags) {
  auto& generator = *context.entityGenerator;
  // An image has a few keywords: a search of a small list costs less than a tree's nodes.
  std::vector<std::int64_t> linked;
  const auto isLinked = [&](std::int64_t tag) { return std::find(linked.begin(), linked.end(), tag) != linked.end(); };
  // Another task may have linked keywords to this image before; only then is there anything to read.
  if (context.imagesWithKeywordLinks.contains(image)) {
    core::db::Statement existing = db.cachedStatement("SELECT tag FROM AgLibraryKeywordImage WHERE image = ?");
    existing.bind(1, image);
    while (existing.step()) linked.push_back(existing.row().require<std::int64_t>(0));
  } else {
    linked.reserve(tags.size());
  }
  bool marked = false;
  for (const auto tag : tags) {
    if (isLinked(tag)) continue;
    if (!context.knownRows.exists(db, LRKnownRows::Table::keywords, tag)) {
      KespCatalogKitModule::log(platform::LogLevel::error,
                                [&] { return "No keyword row " + std::to_string(tag) + " to link an image to"; });
      continue;
    }
    db.execute(kInsertKeywordImage, {generator.nextLocalId(), image, tag});
    // Kept even if the task is rolled back: it only makes the next task read the links.
    if (!std::exchange(marked, true)) context.imagesWithKeywordLinks.insert(image);
    linked.push_back(tag);
  }
}

}  // namespace

namespace {

std::vector<LRVirtualCopyKeywordsCreationTask::KeywordReference> references(std::vector<CatalogKeyword> list) {
  std::vector<LRVirtualCopyKeywordsCreationTask::KeywordReference> result;
  result.reserve(list.size());
  for (auto& keyword : list)
    result.push_back({keyword.id, std::move(keyword._uuid), keyword.parent, std::move(keyword.name)});
  return result;
}

}  // namespace

LRVirtualCopyKeywordsCreationTask::LRVirtualCopyKeywordsCreationTask(std::vector<CatalogKeyword> list,
                                                                     std::string version)
    : keywords(references(std::move(list))), versionUuid(std::move(version)) {}

std::unique_ptr<TaskResult> LRVirtualCopyKeywordsCreationTask::run(core::db::Database& db,
                                                                   CoordinatorTaskContext& context,
                                                                   ConversionCoordinator& coordinator) {
  auto& lightroom = lightroomContextOf(context, description());
  // The task runner deletes the links of a run that fails half-way.
  const auto image = versionImage(db, lightroom, coordinator, versionUuid);
  if (!image) return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  std::vector<std::int64_t> tags;
  for (const auto& keyword : keywords) {
    if (const auto found = lightroom.keywordTagsByUuid.find(keyword.uuid);
        !keyword.uuid.empty() && found != lightroom.keywordTagsByUuid.end()) {
      tags.push_back(found->second);
      continue;
    }
    // The uuid the keyword was registered under, else the one written first for its duplicate key.
    std::optional<std::int64_t> tag = integer(coordinator.object(keyword.uuid));
    if (!tag) {
      if (const auto first = coordinator.data(keywordDedupKey(keyword.parent, keyword.name))) {
        if (const auto* uuid = std::any_cast<std::string>(&*first)) tag = integer(coordinator.object(*uuid));
      }
    }
    if (!tag) {
      KespCatalogKitModule::log(platform::LogLevel::error, [&] {
        return "Could not find keyword " + keyword.name.value_or("<no name>") + " ID:" + std::to_string(keyword.id) +
               " in the coordinator";
      });
      continue;
    }
    // A keyword merged into an earlier one of the same name links to the row that was written.
    tags.push_back(writtenKeywordId(coordinator, *tag).value_or(*tag));
    if (!keyword.uuid.empty()) lightroom.keywordTagsByUuid.emplace(keyword.uuid, tags.back());
  }
  link(db, lightroom, *image, tags);
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

LRVirtualCopyKeywordsFromIDCreationTask::LRVirtualCopyKeywordsFromIDCreationTask(std::vector<std::int64_t> ids,
                                                                                 std::string version)
    : keywordIDs(std::move(ids)), versionUuid(std::move(version)) {}

std::unique_ptr<TaskResult> LRVirtualCopyKeywordsFromIDCreationTask::run(core::db::Database& db,
                                                                         CoordinatorTaskContext& context,
                                                                         ConversionCoordinator& coordinator) {
  auto& lightroom = lightroomContextOf(context, description());
  // The task runner deletes the links of a run that fails half-way.
  if (const auto image = versionImage(db, lightroom, coordinator, versionUuid)) link(db, lightroom, *image, keywordIDs);
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

}  // namespace tremoline::kit
