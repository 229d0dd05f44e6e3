/*
 * Writes one collection into the Lightroom catalog being created: its own row, an optional colour
 * label, a change record, and a row plus change record for each member image. Everything runs in
 * one savepoint, while local ids, the change counter and the known image rows come from the task
 * context shared with other tasks. The collection's genealogy path is left with the coordinator
 * under its uuid, where child collections look it up, so a parent has to be handled before its
 * children. Members are collected in flat value lists and inserted in batches.
 */
#include "kit/lightroom/tasks/lr_collection_creation_task.h"

#include <any>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/lightroom/tasks/lr_task_support.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

constexpr const char* kInsertCollection =
    "    INSERT into AgLibraryCollection (id_local,creationId, genealogy,imageCount,name,parent,systemOnly)\n"
    "    values (?,?,?,?,?,?,?)";
// batchText repeats whatever follows the last "values " in this text, so the placeholder list must
// stay at the very end. The same holds for the change record statement below.
constexpr const char* kInsertImage =
    "    INSERT into AgLibraryCollectionImage (id_local,collection, image,pick,positionInCollection)\n"
    "    values (?,?,?,?,?)";
constexpr const char* kInsertImageChange =
    "    INSERT into AgLibraryCollectionImageChangeCounter (collectionImage, collection, image, changeCounter)\n"
    "    values (?,?,?,?)";
// Members go in by the batch: one statement per table for this many rows.
constexpr std::size_t kMemberBatch = 64;

// The statement of one full batch: the single-row text with its values list repeated.
const std::string& batchText(const char* singleRow) {
  // The cache is keyed by the address of the text, not its content, which suits the constants of
  // this file. The returned reference outlives the lock: unordered_map does not move its elements
  // when it grows, and a text is not altered once it is filled.
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> texts;
  std::lock_guard lock(mutex);
  auto& text = texts[singleRow];
  if (text.empty()) {
    const std::string single(singleRow);
    const auto values = single.rfind("values ");
    // 7 is the length of "values ", so this is the parenthesised placeholder list alone. Repeated
    // 64 times, it makes 320 placeholders for the five-column table and 256 for the four-column
    // one.
    const std::string row = single.substr(values + 7);
    text = single;
    for (std::size_t i = 1; i < kMemberBatch; ++i) text += "," + row;
  }
  return text;
}

// Writes the rows gathered so far, full batches in one statement each, the rest row by row.
void insertRows(core::db::Database& db, const char* singleRow, std::size_t columns,
                std::vector<core::db::DatabaseValue>& values) {
  // The values lie row after row in one flat list, so its size must be a multiple of the column
  // count. 130 rows go out as two batches of 64 and two single inserts; an empty list runs
  // nothing.
  const std::size_t rows = values.size() / columns;
  std::size_t done = 0;
  for (; done + kMemberBatch <= rows; done += kMemberBatch) {
    std::vector<core::db::DatabaseValue> batch(values.begin() + done * columns,
                                               values.begin() + (done + kMemberBatch) * columns);
    db.execute(batchText(singleRow), core::db::StatementArguments(std::move(batch)));
  }
  for (; done < rows; ++done) {
    std::vector<core::db::DatabaseValue> row(values.begin() + done * columns, values.begin() + (done + 1) * columns);
    db.execute(singleRow, core::db::StatementArguments(std::move(row)));
  }
  // Emptied so that the caller can go on filling the same list without writing these rows again.
  values.clear();
}

constexpr const char* kInsertChangeCounter =
    "    INSERT into AgLibraryCollectionChangeCounter (collection, changeCounter)\n    values (?,?)";
constexpr const char* kInsertLabel =
    "    INSERT into AgLibraryCollectionLabel (id_local, id_global, collection, label, labelType)\n"
    "    values (?,?,?,?,?)";

// The coordinator hands out objects as std::any, and the id may have been stored as either integer
// type. The pointer form of any_cast gives null on a mismatch and does not throw, so another type
// simply means no id.
std::optional<std::int64_t> imageId(const std::optional<std::any>& object) {
  if (!object) return std::nullopt;
  if (const auto* id = std::any_cast<std::int64_t>(&*object)) return *id;
  if (const auto* id = std::any_cast<int>(&*object)) return *id;
  return std::nullopt;
}

}  // namespace

std::string collectionGenealogyKey(const std::string& uuid) { return "Genealogy-" + uuid; }

// Each id is preceded by its number of digits: 7 becomes "/17" and 1234 becomes "/41234".
std::string lightroomGenealogyComponent(std::int64_t id) {
  const std::string digits = std::to_string(id);
  return "/" + std::to_string(digits.size()) + digits;
}

// Appends this collection's component to the path stored by its parent: id 1234 below "/17" gives
// "/17/41234". If the parent has stored nothing yet, the path silently starts at this collection,
// which is why parents go first.
std::string shareLightroomCollectionGenealogy(ConversionCoordinator& coordinator, std::int64_t idLocal,
                                              const std::optional<std::string>& parentCollectionId,
                                              const std::string& uuid) {
  std::string genealogy = lightroomGenealogyComponent(idLocal);
  if (parentCollectionId) {
    if (const auto stored = coordinator.data(collectionGenealogyKey(*parentCollectionId))) {
      if (const auto* text = std::any_cast<std::string>(&*stored)) genealogy = *text + genealogy;
    }
  }
  // Stored as a std::string, the exact type that the any_cast above asks for when a child reads
  // it.
  coordinator.setData(genealogy, collectionGenealogyKey(uuid));
  return genealogy;
}

LRCollectionCreationTask::LRCollectionCreationTask(std::string collectionUuid, std::optional<GenericEntity> ownEntity,
                                                   std::string name, std::optional<std::string> parentId,
                                                   std::optional<GenericEntity> parent, LRCollectionType type,
                                                   std::optional<PhotoColorTag> tag, bool extra)
    : uuid(std::move(collectionUuid)),
      entity(std::move(ownEntity)),
      collectionName(std::move(name)),
      parentCollectionId(std::move(parentId)),
      parentEntity(std::move(parent)),
      collectionType(type),
      colorTag(tag),
      isExtra(extra) {}

std::shared_ptr<LRCollectionCreationTask> LRCollectionCreationTask::forAlbum(const LightroomAlbumDefinition& album,
                                                                             std::optional<std::string> parentUuid,
                                                                             std::optional<GenericEntity> parentEntity,
                                                                             bool isExtra) {
  // No entity is passed, so run() makes one from the album's name. The album's uuid is kept, as it
  // is the key for finding its members and its genealogy.
  return std::make_shared<LRCollectionCreationTask>(album.uuid(), std::nullopt, album.name(), std::move(parentUuid),
                                                    std::move(parentEntity), LRCollectionType::Collection,
                                                    album.colorTag, isExtra);
}

std::unique_ptr<TaskResult> LRCollectionCreationTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                          ConversionCoordinator& coordinator) {
  // Checked before the savepoint begins, so a wrong context or a missing generator fails without
  // having touched the database.
  auto* lightroom = dynamic_cast<LRTaskContext*>(&context);
  if (!lightroom || !lightroom->entityGenerator)
    throw CatalogCreatorError::failedToRunTask(description(), "The task needs the catalog's entity generator");
  auto& generator = *lightroom->entityGenerator;

  // A failure anywhere takes back every row of this collection.
  return db.inSavepoint([&](core::db::Database& d) -> std::unique_ptr<TaskResult> {
    const GenericEntity own = entity ? *entity : generator.makeEntity(collectionName, std::string("__Collections__"));
    const std::int64_t c = own.id_local;

    // The savepoint covers database rows only; the path stored with the coordinator here and the
    // advances of changeCount stay after a rollback.
    const std::string genealogy = shareLightroomCollectionGenealogy(coordinator, c, parentCollectionId, uuid);

    // imageCount is written as null, and so is the parent of a collection at the top level.
    d.execute(
        kInsertCollection,
        {c, std::string(rawValue(collectionType)), genealogy, core::db::DatabaseValue(), collectionName,
         parentEntity ? core::db::DatabaseValue(parentEntity->id_local) : core::db::DatabaseValue(), std::int64_t{0}});

    // No label row is written for an absent or clear tag, nor when the target is v8. The
    // collection's uuid is part of the label's name, so labels of different collections get
    // different names.
    if (colorTag && *colorTag != PhotoColorTag::clear && lightroom->targetLibraryVersion != LRLibraryVersion::v8) {
      const auto label = generator.makeEntity("ColorLabel" + own.uuid, std::string("ColorLabel"));
      // The catalogs Lightroom makes hold id_global as text, here as everywhere else.
      d.execute(kInsertLabel, {label.id_local, label.uuid, c, lightroomColorLabel(*colorTag), "Color"});
    }

    // The counter is raised before use and shared by collection and member records: from 10, this
    // row gets 11 and the first member 12.
    d.execute(kInsertChangeCounter, {c, ++lightroom->changeCount});

    // If the coordinator has no album for this uuid, the collection is written without members and
    // the task still succeeds.
    if (const auto album = coordinator.album(uuid)) {
      std::int64_t position = 0;
      std::vector<core::db::DatabaseValue> members, changes;
      // The members keep the source's own order, so a custom sort survives; they are visited in
      // place, as the writer's own collections name every version.
      album->forEachOrderedVersionUuid([&](const std::string& versionUuid) {
        // Having an id is not enough: the image row itself must be known to exist before a member
        // may refer to it.
        const auto image = imageId(coordinator.object(versionUuid));
        // A member must point at an image row that exists.
        const bool written = image && lightroom->knownRows.exists(d, LRKnownRows::Table::images, *image);
        // A member whose master the reader could not give is reported as not converted already.
        if (!written && coordinator.photoRegistry().isOfUnregisteredMaster(versionUuid)) return;
        // A skipped member uses up no id, position or change number, so positions stay without
        // gaps: if the second of three is skipped, the others get 0 and 1.
        if (!written) {
          KespCatalogKitModule::log(platform::LogLevel::error, [&] {
            return "Unexpectedly found no local-id for version in coordinator for id " + versionUuid +
                   " when creating collection " + collectionName + " [ID:" + uuid + "]";
          });
          return;
        }
        // The same id goes into the member row and its change record, which ties the two together.
        // The values must follow the column order of the insert statements.
        const std::int64_t m = generator.nextLocalId();
        for (core::db::DatabaseValue value :
             {core::db::DatabaseValue(m), core::db::DatabaseValue(c), core::db::DatabaseValue(*image),
              core::db::DatabaseValue(std::int64_t{0}), core::db::DatabaseValue(position)})
          members.push_back(std::move(value));
        for (core::db::DatabaseValue value :
             {core::db::DatabaseValue(m), core::db::DatabaseValue(c), core::db::DatabaseValue(*image),
              core::db::DatabaseValue(++lightroom->changeCount)})
          changes.push_back(std::move(value));
        ++position;
        // Both lists gain one row per member, so at 64 members they hold 320 and 256 values and
        // are written together. This also bounds the memory needed for a large album.
        if (members.size() == kMemberBatch * 5) {
          insertRows(d, kInsertImage, 5, members);
          insertRows(d, kInsertImageChange, 4, changes);
        }
      });
      // Writes the remainder of fewer than 64 rows; after an exact multiple both lists are empty
      // and nothing happens.
      insertRows(d, kInsertImage, 5, members);
      insertRows(d, kInsertImageChange, 4, changes);
    }

    // Other collection types succeed but add nothing to the album counts. A plain collection
    // counts once, as an extra or as a regular album.
    if (collectionType != LRCollectionType::Collection)
      return std::make_unique<BasicTaskResult>(BasicTaskResult::withAlbumCounts(true, 0, 0));
    return std::make_unique<BasicTaskResult>(BasicTaskResult::withAlbumCounts(true, isExtra ? 0 : 1, isExtra ? 1 : 0));
  });
}

}  // namespace tremoline::kit
