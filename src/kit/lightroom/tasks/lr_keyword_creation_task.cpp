/*
 * Turns one node of the keyword tree into a keyword row, or merges it into a row already written
 * for the same folded name and parent. The coordinator's data store carries the state between
 * tasks: one entry per dedup key for the first keyword, and one per keyword id for the row that
 * stands for it. Parents have to run before their children, because a child takes its parent and
 * genealogy from those entries. Export choices and synonyms follow in separate statements once the
 * row exists.
 */
#include "kit/lightroom/tasks/lr_keyword_creation_task.h"

#include <any>
#include <set>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/tasks/lr_task_support.h"

namespace tremoline::kit {
namespace {

constexpr const char* kInsertKeyword =
    "    INSERT into AgLibraryKeyword "
    "(id_local,id_global,dateCreated,genealogy,keywordType,lc_name,name,parent,imageCountCache)\n"
    "    values (?,?,?,?,?,?,?,?,NULL)";

// Lightroom's own columns for what the row's statement leaves at their defaults.
constexpr const char* kUpdateExportChoices =
    "UPDATE AgLibraryKeyword SET includeOnExport = ?, includeParents = ?, includeSynonyms = ? WHERE id_local = ?";
// The NULL test leaves a row that already has a type as it is.
constexpr const char* kMakePerson =
    "UPDATE AgLibraryKeyword SET keywordType = 'person' WHERE id_local = ? AND keywordType IS NULL";
constexpr const char* kInsertSynonym =
    "INSERT INTO AgLibraryKeywordSynonym (id_local, keyword, lc_name, name) VALUES (?,?,?,?)";
constexpr const char* kSynonymsOfKeyword = "SELECT lc_name FROM AgLibraryKeywordSynonym WHERE keyword = ?";

std::string nameOrUnknown(const std::optional<std::string>& name) { return name ? *name : "???"; }

// The pointer form of dynamic_cast gives null for another context type, which becomes a task error
// here. It is called only when synonyms must be written, as only they need newly drawn ids.
LRTaskContext& lightroomContext(CoordinatorTaskContext& context, const std::string& task) {
  auto* lightroom = dynamic_cast<LRTaskContext*>(&context);
  if (!lightroom || !lightroom->entityGenerator)
    throw CatalogCreatorError::failedToRunTask(task, "Bad DB context was supplied");
  return *lightroom;
}

// A spelling merged into the row gives it its synonyms; Lightroom folds a row's synonyms as it
// folds names, so one of them spelled twice is written once.
void addMergedSynonyms(core::db::Database& db, LRTaskContext& context, std::int64_t row,
                       const std::vector<std::string>& synonyms) {
  // Starts with the folded synonyms already stored for the row, so several merges into one row do
  // not repeat them.
  std::set<std::string> present;
  for (const auto& stored : db.fetchAll(kSynonymsOfKeyword, {row}))
    if (const auto name = stored.get<std::string>("lc_name")) present.insert(*name);
  for (const auto& synonym : synonyms) {
    std::string folded = lightroomLowercased(synonym);
    // insert reports false for a stored synonym and for a repeat within this list: of "Car" and
    // "car" only the first spelling is written.
    if (!present.insert(folded).second) continue;
    db.execute(kInsertSynonym, {context.entityGenerator->nextLocalId(), row, folded, synonym});
  }
}

}  // namespace

std::string keywordDedupKey(std::optional<std::int64_t> parent, const std::optional<std::string>& name) {
  return "K" + std::to_string(parent.value_or(0)) + "|" + lightroomLowercased(nameOrUnknown(name));
}

std::string personIdKey(const std::string& name) { return "PersonId_" + lightroomLowercased(name); }

std::string keywordRowIdKey(std::int64_t keywordId) { return "LRKeywordRowId_" + std::to_string(keywordId); }

// A value of any type other than std::int64_t also counts as not written.
std::optional<std::int64_t> writtenKeywordId(const ConversionCoordinator& coordinator, std::int64_t keywordId) {
  const auto stored = coordinator.data(keywordRowIdKey(keywordId));
  if (!stored) return std::nullopt;
  if (const auto* id = std::any_cast<std::int64_t>(&*stored)) return *id;
  return std::nullopt;
}

// A top node with id 7 above a node with id 123 gives "/17/3123": one digit, then 7; three digits,
// then 123.
std::optional<std::string> lightroomGenealogy(const CatalogKeywordTreeNode& node,
                                              const std::function<std::int64_t(std::int64_t)>& mapId) {
  std::vector<std::int64_t> ids;
  for (const CatalogKeywordTreeNode* current = &node; current;) {
    if (!current->value()) return std::nullopt;
    ids.push_back(mapId(current->value()->id));
    const auto parent = current->parent();
    current = parent.get();
    // Parents are owned by the tree; the raw pointer stays valid while `node` is alive.
  }
  std::string genealogy;
  // The ids were collected from the node upwards, so they are read backwards to put the top
  // ancestor first.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const std::string digits = std::to_string(*it);
    genealogy += "/" + std::to_string(digits.size()) + digits;
  }
  return genealogy;
}

LRKeywordCreationTask::LRKeywordCreationTask(std::shared_ptr<CatalogKeywordTreeNode> node)
    : keywordNode(std::move(node)) {}

std::unique_ptr<TaskResult> LRKeywordCreationTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                       ConversionCoordinator& coordinator) {
  if (!keywordNode || !keywordNode->value())
    throw CatalogCreatorError::failedToRunTask(description(), lightroomText("Cannot find the keyword value."));
  const CatalogKeyword& keyword = *keywordNode->value();
  const bool isPerson = keyword.type == CatalogKeywordType::person;
  // Used for merged keywords too, so the totals count the keywords handled and not the rows
  // inserted.
  const auto counted = [&] {
    return std::make_unique<BasicTaskResult>(isPerson ? BasicTaskResult::withFaces(1)
                                                      : BasicTaskResult::withKeywords(1));
  };
  // Ids of keywords merged into an earlier one resolve to the row that was written.
  const auto mapId = [&](std::int64_t id) { return writtenKeywordId(coordinator, id).value_or(id); };

  std::optional<std::int64_t> parent;
  // Mapping the parent first makes children of merged duplicates share one key space. If a
  // duplicate parent had not been handled yet, its own id would be used, for which no row is
  // written.
  if (!keywordNode->isSyntheticRoot() && keywordNode->parent() && keyword.parent) parent = mapId(*keyword.parent);

  if (!keywordNode->isSyntheticRoot()) {
    const std::string key = keywordDedupKey(parent, keyword.name);
    // The stored uuid only shows that the key is taken; the row id comes from the "#id" entry.
    if (const auto first = coordinator.data(key); first && std::any_cast<std::string>(&*first)) {
      if (const auto firstId = coordinator.data(key + "#id"); firstId && std::any_cast<std::int64_t>(&*firstId)) {
        const std::int64_t row = std::any_cast<std::int64_t>(*firstId);
        // If keyword 5 "Beach" was written under parent 3, keyword 9 "beach" under 3 finds the key
        // "K3|beach" and is mapped to row 5. Children of 9 then get 5 as their parent.
        coordinator.setData(row, keywordRowIdKey(keyword.id));
        // A person of the name of a keyword written before (sources that keep people apart from
        // keywords): the one row is the person's, or the person's face regions find no person.
        if (isPerson) db.execute(kMakePerson, {row});
        if (!keyword.synonyms.empty())
          addMergedSynonyms(db, lightroomContext(context, description()), row, keyword.synonyms);
      }
      // The existing row keeps the first keyword's uuid, name and export choices.
      return counted();
    }
    coordinator.setData(keyword._uuid, key);
    coordinator.setData(keyword.id, key + "#id");
  }

  // The node's own id has no row entry yet, so mapId returns it unchanged, while merged ancestors
  // resolve to their written rows.
  const auto genealogy = lightroomGenealogy(*keywordNode, mapId);
  if (!genealogy)
    throw CatalogCreatorError::failedToRunTask(description(), lightroomText("Cannot find the keyword value."));
  const bool root = keywordNode->isSyntheticRoot();
  // The synthetic root gets NULL for type, both names and parent; other keywords get a type only
  // if they are persons.
  db.execute(kInsertKeyword, {keyword.id, keyword._uuid, lightroomNow(), *genealogy,
                              root || !isPerson ? core::db::DatabaseValue() : core::db::DatabaseValue("person"),
                              root ? core::db::DatabaseValue()
                                   : core::db::DatabaseValue(lightroomLowercased(nameOrUnknown(keyword.name))),
                              root ? core::db::DatabaseValue() : core::db::DatabaseValue(nameOrUnknown(keyword.name)),
                              root ? core::db::DatabaseValue() : core::db::DatabaseValue(parent)});
  // Recorded after the insert, so a failed statement leaves no entry pointing at a row that does
  // not exist. The root is recorded as well.
  coordinator.setData(keyword.id, keywordRowIdKey(keyword.id));
  if (!root) {
    // With all three choices on, no update is sent and the column defaults stand.
    if (!keyword.includeOnExport || !keyword.includeParents || !keyword.includeSynonyms) {
      db.execute(kUpdateExportChoices, {keyword.includeOnExport ? 1 : 0, keyword.includeParents ? 1 : 0,
                                        keyword.includeSynonyms ? 1 : 0, keyword.id});
    }
    if (!keyword.synonyms.empty()) {
      auto& lightroom = lightroomContext(context, description());
      for (const auto& synonym : keyword.synonyms) {
        db.execute(kInsertSynonym,
                   {lightroom.entityGenerator->nextLocalId(), keyword.id, lightroomLowercased(synonym), synonym});
      }
    }
  }
  return counted();
}

}  // namespace tremoline::kit
