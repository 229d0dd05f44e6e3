#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/coordinator_task.h"
#include "kit/model/keywords.h"

namespace tremoline::kit {

/// "K<parent id or 0>|<lower-cased name or ???>": keywords with this key under one parent are one row.
std::string keywordDedupKey(std::optional<std::int64_t> parent, const std::optional<std::string>& name);
/// "PersonId_<lower-cased name>": where the export keeps a person keyword's id_local. Case-merged,
/// like the keyword rows themselves, so that every caller finds the same person.
std::string personIdKey(const std::string& name);
/// Where the id_local that stands for a keyword id is kept (itself, or the first keyword written
/// for its duplicate key).
std::string keywordRowIdKey(std::int64_t keywordId);
/// The id_local a keyword id was written as, or none while it has not been handled.
std::optional<std::int64_t> writtenKeywordId(const ConversionCoordinator& coordinator, std::int64_t keywordId);

/// "/<digit count><id>" for every node from the top ancestor down to the node; ids are the values'
/// ids mapped through `mapId`. None when a node on the way has no keyword value.
std::optional<std::string> lightroomGenealogy(const CatalogKeywordTreeNode& node,
                                              const std::function<std::int64_t(std::int64_t)>& mapId);

/// Writes the AgLibraryKeyword row of one node of the numbered keyword tree: the synthetic root
/// becomes the nameless root keyword; keywords with the same lower-cased name under one parent are
/// written once, the first one standing for all (their children hang under that one).
class LRKeywordCreationTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  explicit LRKeywordCreationTask(std::shared_ptr<CatalogKeywordTreeNode> keywordNode);

  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "Lightroom Keyword Creation"; }
  std::string debugDescription() const override { return "LRKeywordCreationTask"; }

  const std::shared_ptr<CatalogKeywordTreeNode> keywordNode;
};

}  // namespace tremoline::kit
