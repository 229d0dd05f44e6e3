#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/conversion/coordinator_task.h"
#include "kit/lightroom/lightroom_codes.h"
#include "kit/model/catalog_labels.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

/// The text as the content of a double-quoted Lua string: backslash, quote and control characters
/// escaped, so that a keyword name can never end the string or add to the rule around it.
std::string lightroomLuaStringContent(std::string_view text);

/// The rule of a smart collection that gathers the photos carrying every word of a keyword.
std::string lightroomKeywordCriteria(std::string_view keyword);

/// Writes one smart collection whose rule selects the photos with a keyword: its AgLibraryCollection
/// row, its colour label, its rule (AgLibraryCollectionContent) and its change counter.
class LRSmartCollectionCreationTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  LRSmartCollectionCreationTask(const std::string& keyword, std::string collectionName, std::string uuid,
                                std::optional<PhotoColorTag> colorTag, bool isExtra);

  /// A smart collection whose rule is already in Lightroom's notation (a Lightroom source's own),
  /// below an optional collection set.
  static std::shared_ptr<LRSmartCollectionCreationTask> withCriteria(std::string criteria, std::string collectionName,
                                                                     std::string uuid,
                                                                     std::optional<std::string> parentCollectionId,
                                                                     std::optional<GenericEntity> parentEntity);

  /// Needs an LRTaskContext; throws the database layer's error unchanged, leaving no row.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  /// "LRSmartCollectionCreationTask <name> for criteria <rule>".
  std::string description() const override;
  std::string debugDescription() const override { return "LRSmartCollectionCreationTask"; }

  const std::string insertQuery;
  const std::string changeContentQuery;
  const std::string changeCounterQuery;
  const std::string changeLabelQuery;
  const std::string uuid;
  const std::optional<GenericEntity> entity;
  const std::string collectionName;
  const std::string collectionCriteria;
  const std::optional<std::string> parentCollectionId;
  const std::optional<GenericEntity> parentEntity;
  const LRCollectionType collectionType = LRCollectionType::SmartCollection;
  const std::optional<PhotoColorTag> colorTag;
  const bool isExtra;

 private:
  struct RawCriteria {};
  LRSmartCollectionCreationTask(RawCriteria, std::string criteria, std::string collectionName, std::string uuid,
                                std::optional<std::string> parentCollectionId,
                                std::optional<GenericEntity> parentEntity);
};

}  // namespace tremoline::kit
