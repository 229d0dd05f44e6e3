/*
 * Builds the Lua rule of a smart collection and writes the collection's rows to the catalog. The
 * rule is either made from a keyword, whose text is escaped first, or taken over ready-made
 * through withCriteria; both ways fill the same fields, so run treats them alike. run draws the
 * ids from the context's entity generator, then writes the rows inside one savepoint. The change
 * count is shared through the task context, so run keeps it in step with the rows when a statement
 * fails.
 */
#include "kit/lightroom/tasks/lr_smart_collection_creation_task.h"

#include <cstdio>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/tasks/lr_collection_creation_task.h"
#include "kit/lightroom/tasks/lr_task_support.h"

namespace tremoline::kit {
namespace {

// The value lists passed to execute in run follow the column order of these statements, so a
// column and its value must move together.
constexpr const char* kInsertCollection =
    "    INSERT into AgLibraryCollection (id_local,creationId, genealogy,imageCount,name,parent,systemOnly)\n"
    "    values (?,?,?,?,?,?,?)";
constexpr const char* kInsertContent =
    "    INSERT into AgLibraryCollectionContent (id_local, collection, content, owningModule)\n"
    "    values (?,?,?,?)";
constexpr const char* kInsertChangeCounter =
    "    INSERT into AgLibraryCollectionChangeCounter (collection, changeCounter)\n    values (?,?)";
constexpr const char* kInsertLabel =
    "    INSERT into AgLibraryCollectionLabel (id_local, id_global, collection, label, labelType)\n"
    "    values (?,?,?,?,?)";

}  // namespace

std::string lightroomLuaStringContent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 would be negative, fall
    // below 0x20 and be escaped as a control character.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          // Three digits, so that a digit after it is not read as part of the escape.
          char escaped[5];
          // The buffer holds the backslash, three digits and the terminating zero. Byte 1 followed
          // by the character 2 becomes \0012, which Lua reads as byte 1 and then 2, whereas \12
          // would be a newline.
          std::snprintf(escaped, sizeof escaped, "\\%03u", static_cast<unsigned>(byte));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Only the keyword is escaped; the text around it is fixed Lua. A keyword 5" lens gives value =
// "5\" lens".
std::string lightroomKeywordCriteria(std::string_view keyword) {
  return "s = {\n{\n    criteria = \"keywords\",\n    operation = \"all\",\n    value = \"" +
         lightroomLuaStringContent(keyword) + "\",\n},\ncombine = \"intersect\",\n}";
}

LRSmartCollectionCreationTask::LRSmartCollectionCreationTask(const std::string& keyword, std::string name,
                                                             std::string collectionUuid,
                                                             std::optional<PhotoColorTag> tag, bool extra)
    : insertQuery(kInsertCollection),
      changeContentQuery(kInsertContent),
      changeCounterQuery(kInsertChangeCounter),
      changeLabelQuery(kInsertLabel),
      uuid(std::move(collectionUuid)),
      collectionName(std::move(name)),
      collectionCriteria(lightroomKeywordCriteria(keyword)),
      colorTag(tag),
      isExtra(extra) {}

// The criteria are stored as given, with no escaping, so they must already be a complete rule. The
// colour tag stays empty, so run writes no label row for such a collection.
LRSmartCollectionCreationTask::LRSmartCollectionCreationTask(RawCriteria, std::string criteria, std::string name,
                                                             std::string collectionUuid,
                                                             std::optional<std::string> parentId,
                                                             std::optional<GenericEntity> parent)
    : insertQuery(kInsertCollection),
      changeContentQuery(kInsertContent),
      changeCounterQuery(kInsertChangeCounter),
      changeLabelQuery(kInsertLabel),
      uuid(std::move(collectionUuid)),
      collectionName(std::move(name)),
      collectionCriteria(std::move(criteria)),
      parentCollectionId(std::move(parentId)),
      parentEntity(std::move(parent)),
      isExtra(false) {}

std::shared_ptr<LRSmartCollectionCreationTask> LRSmartCollectionCreationTask::withCriteria(
    std::string criteria, std::string collectionName, std::string uuid, std::optional<std::string> parentCollectionId,
    std::optional<GenericEntity> parentEntity) {
  // The constructor is private and std::make_shared could not call it, hence the plain new.
  return std::shared_ptr<LRSmartCollectionCreationTask>(
      new LRSmartCollectionCreationTask(RawCriteria{}, std::move(criteria), std::move(collectionName), std::move(uuid),
                                        std::move(parentCollectionId), std::move(parentEntity)));
}

std::string LRSmartCollectionCreationTask::description() const {
  return "LRSmartCollectionCreationTask " + collectionName + " for criteria " + collectionCriteria;
}

std::unique_ptr<TaskResult> LRSmartCollectionCreationTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                               ConversionCoordinator& coordinator) {
  auto* lightroom = dynamic_cast<LRTaskContext*>(&context);
  if (!lightroom || !lightroom->entityGenerator)
    throw CatalogCreatorError::invalidParameter("Bad DB context was supplied");
  auto& generator = *lightroom->entityGenerator;

  const GenericEntity own = entity ? *entity : generator.makeEntity(collectionName, std::string("__Collections__"));
  const GenericEntity rule = generator.makeEntity(collectionName, std::string("__SmartCollections__"));
  // This id ties the rows together: the label, content and change counter rows all name it as
  // their collection.
  const std::int64_t c = own.id_local;

  const std::string genealogy = shareLightroomCollectionGenealogy(coordinator, c, parentCollectionId, uuid);

  // A failing statement takes back the rows written before it, and the change counter with them.
  const auto changeCountBefore = lightroom->changeCount;
  try {
    db.inSavepoint([&](core::db::Database& d) {
      // imageCount is left NULL, and parent is NULL for a collection without a parent entity.
      d.execute(insertQuery,
                {c, "com.adobe.ag.library.smart_collection", genealogy, core::db::DatabaseValue(), collectionName,
                 parentEntity ? core::db::DatabaseValue(parentEntity->id_local) : core::db::DatabaseValue(),
                 std::int64_t{0}});
      if (colorTag && *colorTag != PhotoColorTag::clear && lightroom->targetLibraryVersion != LRLibraryVersion::v8) {
        const auto label = generator.makeEntity("ColorLabel" + own.uuid, std::string("ColorLabel"));
        // Stored as text, as in the collection rows and the catalogs Lightroom makes.
        d.execute(changeLabelQuery,
                  {label.id_local, label.uuid, c, lightroomLowercased(lightroomColorLabel(*colorTag)), "Color"});
      }
      d.execute(changeContentQuery, {rule.id_local, c, collectionCriteria, "ag.library.smart_collection"});
      // The count is raised first and then stored: from 7, this collection gets 8 and the next one
      // 9.
      d.execute(changeCounterQuery, {c, ++lightroom->changeCount});
    });
  } catch (...) {
    // The savepoint covers the database only. The count lives in the shared context, so it is put
    // back by hand before the same exception goes on.
    lightroom->changeCount = changeCountBefore;
    throw;
  }
  return std::make_unique<BasicTaskResult>(BasicTaskResult::withAlbumCounts(true, 0, 0));
}

}  // namespace tremoline::kit
