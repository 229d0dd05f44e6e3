/*
 * Writes a stack of photos or videos as rows of either the folder stack tables or the collection
 * stack tables. run first drops the members whose master is not registered, then looks up the root
 * folder of each one left to choose between the two kinds. All rows go in under one savepoint: the
 * stack row, its data row, the image rows, and last an update that makes the data row agree with
 * them. Image rows must have been written and their ids registered with the coordinator before
 * this task runs, because imageId finds them there. Members that could not be placed turn the
 * result unsuccessful without undoing the others.
 */
#include "kit/lightroom/tasks/lr_stack_creation_task.h"

#include <any>
#include <optional>
#include <set>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

// Both kinds of stack use the same three sorts of row; the collection tables also carry the
// collection's id in each.
constexpr const char* kInsertFolderStack =
    "INSERT into AgLibraryFolderStack (id_local,id_global,collapsed,text)\nvalues (?,?,?,?)";
constexpr const char* kInsertFolderStackData =
    "INSERT into AgLibraryFolderStackData (stack,stackCount,stackParent)\nvalues (?,?,?)";
constexpr const char* kInsertFolderStackImage =
    "INSERT into AgLibraryFolderStackImage (id_local,collapsed,image, position,stack)\nvalues (?,?,?,?,?)";
constexpr const char* kInsertCollectionStack =
    "INSERT into AgLibraryCollectionStack (id_local,id_global,collapsed,collection,text)\nvalues (?,?,?,?,?)";
constexpr const char* kInsertCollectionStackData =
    "INSERT into AgLibraryCollectionStackData (stack,collection,stackCount,stackParent)\nvalues (?,?,?,?)";
constexpr const char* kInsertCollectionStackImage =
    "INSERT into AgLibraryCollectionStackImage (id_local,collapsed,collection,image, position,stack)\n"
    "values (?,?,?,?,?,?)";

// The image row written for a version, or none (not registered, or its rows were not written).
std::optional<std::int64_t> imageId(core::db::Database& db, const ConversionCoordinator& coordinator,
                                    const std::string& versionUuid) {
  const auto stored = coordinator.object(versionUuid);
  if (!stored) return std::nullopt;
  std::optional<std::int64_t> id;
  // any_cast on a pointer gives null for another type instead of throwing, so an id stored as
  // int64 or int is accepted and anything else counts as none.
  if (const auto* value = std::any_cast<std::int64_t>(&*stored)) id = *value;
  if (const auto* value = std::any_cast<int>(&*stored)) id = *value;
  // A registered id alone is not enough: the row itself must be in Adobe_images, or the stack
  // would name an image that is not there.
  if (!id || !db.fetchOne("SELECT 1 FROM Adobe_images WHERE id_local = ?", {*id})) return std::nullopt;
  return id;
}

}  // namespace

LRStackCreationTask::LRStackCreationTask(GenericEntity stackEntity, std::shared_ptr<const StackDefinition> stack,
                                         std::string album)
    : entity(std::move(stackEntity)), stackDefinition(std::move(stack)), collectionAlbum(std::move(album)) {}

std::unique_ptr<TaskResult> LRStackCreationTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                     ConversionCoordinator& coordinator) {
  auto* lightroom = dynamic_cast<LRTaskContext*>(&context);
  if (!lightroom || !lightroom->entityGenerator)
    throw CatalogCreatorError::failedToRunTask(description(), "The task needs the catalog's entity generator");
  if (!stackDefinition)
    return std::make_unique<BasicTaskResult>(
        BasicTaskResult::withStacks(false, 1, description(), std::string("The stack is missing")));
  auto& generator = *lightroom->entityGenerator;
  // A member whose master the reader could not give is reported as not converted: the stack is made
  // of the others, and is none when no other is left.
  const auto& photos = coordinator.photoRegistry();
  std::vector<std::string> versions;
  for (const auto& uuid : stackDefinition->versionUuids())
    if (!photos.isOfUnregisteredMaster(uuid)) versions.push_back(uuid);
  // Only a stack emptied by the filter above ends here, as a success; one that listed no versions
  // at all goes on.
  if (versions.empty() && !stackDefinition->versionUuids().empty())
    return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  const std::int64_t stack = entity.id_local;
  const std::int64_t collapsed = stackDefinition->isExpanded() ? 0 : 1;

  // A member's version may be let go once written: its master is known for the stacks.
  const auto masterUuidOf = [&coordinator](const std::string& versionUuid) -> std::optional<std::string> {
    if (auto master = coordinator.stackVersionMaster(versionUuid)) return master;
    if (const auto version = coordinator.version(versionUuid)) return version->masterUuid();
    // Lightroom stacks a video with photos.
    if (const auto video = coordinator.videoVersion(versionUuid)) return video->masterUuid();
    return std::nullopt;
  };
  const auto pathOf = [&coordinator](const std::string& masterUuid) -> std::optional<std::string> {
    if (const auto master = coordinator.masterFacts(masterUuid, MasterFacts::kPath)) return master->masterPath;
    if (const auto video = coordinator.videoMaster(masterUuid)) return video->videoPath();
    return std::nullopt;
  };
  // Holds one entry per distinct root folder, with UNKNOWN for a version whose master, path or
  // root is not found. Two photos under /a give one entry; /a and /b, or /a and an unknown one,
  // give two.
  std::set<std::string> roots;
  for (const auto& versionUuid : versions) {
    const auto masterUuid = masterUuidOf(versionUuid);
    const auto path = masterUuid ? pathOf(*masterUuid) : std::nullopt;
    if (!path) {
      roots.insert(UNKNOWN);
      continue;
    }
    const auto root = coordinator.masterRootFolder(*path);
    KespCatalogKitModule::log(platform::LogLevel::debug, [&] {
      return "found version " + versionUuid + " with root folder " + (root ? root->path : "nil");
    });
    roots.insert(root ? root->path : UNKNOWN);
  }
  // Lightroom finds a photo's folder stack from the photo, so it can be in one only; a stack kept inside
  // one collection of the source is that collection's, not its folder's.
  const auto inAFolderStack = [&] {
    for (const auto& versionUuid : versions)
      if (const auto image = imageId(db, coordinator, versionUuid))
        if (db.fetchOne("SELECT 1 FROM AgLibraryFolderStackImage WHERE image = ?", {*image})) return true;
    return false;
  };
  // A lone UNKNOWN entry also makes the size 1, hence the second test. The database lookup stands
  // last, so it runs only when the other conditions hold.
  const bool folderStack =
      roots.size() == 1 && *roots.begin() != UNKNOWN && !stackDefinition->scope() && !inAFolderStack();

  // The album is settled before the savepoint, so a missing one is reported without any row
  // written.
  std::shared_ptr<LightroomAlbumDefinition> album;
  if (!folderStack) {
    const auto found = coordinator.albumUuids().find(collectionAlbum);
    if (found != coordinator.albumUuids().end())
      album = std::dynamic_pointer_cast<LightroomAlbumDefinition>(found->second);
    if (!album || !album->entity)
      return std::make_unique<BasicTaskResult>(BasicTaskResult::withStacks(
          false, 1, description(), "The collection " + collectionAlbum + " for complex stacks is not defined"));
  }

  bool allWritten = true;
  std::vector<std::string> added;
  // An exception in here takes back the stack, data and image rows together. The list of added
  // versions is gathered inside but applied to the album only afterwards, because the savepoint
  // cannot undo a change in memory.
  db.inSavepoint([&](core::db::Database& d) {
    if (folderStack) {
      d.execute(kInsertFolderStack, {stack, entity.uuid, collapsed, ""});
      // The stack row must come first: a trigger on it may already have made the data row, and
      // then no second one is added. The 0 and NULL are starting values that the update at the end
      // replaces.
      if (!d.fetchOne("SELECT 1 FROM AgLibraryFolderStackData WHERE stack = ?", {stack}))
        d.execute(kInsertFolderStackData, {stack, std::int64_t{0}, core::db::DatabaseValue()});
    } else {
      const std::int64_t collection = album->entity->id_local;
      d.execute(kInsertCollectionStack, {stack, entity.uuid, collapsed, collection, ""});
      if (!d.fetchOne("SELECT 1 FROM AgLibraryCollectionStackData WHERE stack = ? AND collection = ?",
                      {stack, collection}))
        d.execute(kInsertCollectionStackData, {stack, collection, std::int64_t{0}, core::db::DatabaseValue()});
    }

    std::int64_t position = 1;
    for (const auto& versionUuid : versions) {
      // A version without a master gets no row and takes no position, so the next one moves up
      // into its place.
      if (!masterUuidOf(versionUuid)) {
        allWritten = false;
        continue;
      }
      if (const auto image = imageId(d, coordinator, versionUuid)) {
        if (folderStack)
          d.execute(kInsertFolderStackImage, {generator.nextLocalId(), collapsed, *image, position, stack});
        else
          d.execute(kInsertCollectionStackImage,
                    {generator.nextLocalId(), collapsed, album->entity->id_local, *image, position, stack});
      } else {
        allWritten = false;
      }
      if (!folderStack) added.push_back(versionUuid);
      ++position;
    }

    // Whatever the catalog's triggers did, the data row ends up describing the image rows written.
    if (folderStack) {
      // The stack id is bound once and used wherever ?1 stands. With three image rows, stackCount
      // becomes 3 and stackParent the image at position 1.
      d.execute(
          "UPDATE AgLibraryFolderStackData SET stackCount = (SELECT count(*) FROM AgLibraryFolderStackImage WHERE "
          "stack = ?1), stackParent = (SELECT image FROM AgLibraryFolderStackImage WHERE stack = ?1 AND position = 1) "
          "WHERE stack = ?1",
          {stack});
    } else {
      // Here data and image rows are matched by stack and collection together, the same pair the
      // insert above checks.
      d.execute(
          "UPDATE AgLibraryCollectionStackData SET stackCount = (SELECT count(*) FROM AgLibraryCollectionStackImage "
          "WHERE stack = ?1 AND collection = ?2), stackParent = (SELECT image FROM AgLibraryCollectionStackImage "
          "WHERE stack = ?1 AND collection = ?2 AND position = 1) WHERE stack = ?1 AND collection = ?2",
          {stack, album->entity->id_local});
    }
  });
  // Only once the rows are in: the collection of complex stacks lists the stack's versions.
  for (const auto& versionUuid : added) album->addVersionUuid(versionUuid);

  if (allWritten) return std::make_unique<BasicTaskResult>(BasicTaskResult::withStacks(true, 1, description(), ""));
  // The rows already written stay: an incomplete stack is kept, and only the result says so.
  const std::string reason = folderStack ? lightroomText("LRStackCreationTask.Folder.Error")
                                         : lightroomText("LRStackCreationTask.Collection.Error");
  return std::make_unique<BasicTaskResult>(BasicTaskResult::withStacks(false, 1, description(), reason));
}

}  // namespace tremoline::kit
