/*
 * Turns the values gathered by the export into coordinator tasks, and reads the template's
 * collections out of the new catalog's database. The creation functions only build a task and
 * return it, so nothing is queued until the caller submits it, while the functions that begin with
 * "add" submit to the coordinator themselves. Face tasks take one of two paths, chosen by the
 * reader's concrete type, and both end in the same task class, made either with a person or as an
 * unnamed region. The template queries look into the database only for a Lightroom source and
 * otherwise return empty containers.
 */
#include "kit/lightroom/creator/lightroom_export_tasks.h"

#include <set>
#include <tuple>

#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/tasks/lr_detected_face_creation_task.h"
#include "kit/lightroom/tasks/lr_import_session_tasks.h"
#include "kit/lightroom/tasks/lr_master_xmp_file_creation_task.h"
#include "kit/lightroom/tasks/lr_smart_collection_creation_task.h"
#include "kit/lightroom/tasks/lr_stack_creation_task.h"
#include "kit/lightroom/tasks/lr_update_adobe_variable_task.h"
#include "kit/lightroom/tasks/lr_version_xmp_compute_task.h"
#include "kit/lightroom/tasks/lr_video_virtual_copy_creation_task.h"
#include "kit/lightroom/tasks/lr_virtual_copy_creation_task.h"
#include "kit/lightroom/tasks/lr_virtual_copy_preview_creation_task.h"

namespace tremoline::kit::lightroom_export_tasks {
namespace {

// The Lightroom reader's people and regions, seen through the face protocols the face task reads.
class LightroomPerson final : public FaceDefinition {
 public:
  // Copies uuid and name, so the adapter does not depend on the list of people it was made from.
  explicit LightroomPerson(const LightroomFaceDefinition& face) : uuid_(face.uuid), name_(face.name) {}
  std::string uuid() const override { return uuid_; }
  std::string name() const override { return name_; }

 private:
  std::string uuid_;
  std::string name_;
};

// Forwards each call to the reader's face. Shared ownership keeps that face alive for as long as a
// task holds the adapter, even after the reader's list is gone.
class LightroomRegion final : public DetectedFaceInVersion {
 public:
  explicit LightroomRegion(std::shared_ptr<const LightroomDetectedFace> face) : face_(std::move(face)) {}
  std::string faceUuid() const override { return face_->faceUuid(); }
  core::CGRect rect() const override { return face_->rect(); }
  std::optional<double> confidence() const override { return face_->confidence(); }
  int rotation() const override { return face_->rotation(); }
  bool mirrored() const override { return face_->mirrored(); }
  std::string versionId() const override { return face_->versionId(); }

 private:
  std::shared_ptr<const LightroomDetectedFace> face_;
};

}  // namespace

TaskPtr importSessionCreation(std::int64_t localId, Date importDate, const std::string& uuid) {
  return std::make_shared<LRImportSessionCreationTask>(localId, importDate, uuid);
}
// Both uuids are plain strings, so swapping master and session would still compile; keep the
// order.
TaskPtr importSessionReference(std::int64_t localId, const std::string& masterUuid, const std::string& sessionUuid) {
  return std::make_shared<LRImportSessionReferenceTask>(localId, masterUuid, sessionUuid);
}
TaskPtr smartCollectionCreation(const std::string& keywordName, const std::string& collectionName,
                                const std::string& uuid, PhotoColorTag colorTag, bool isExtra) {
  return std::make_shared<LRSmartCollectionCreationTask>(keywordName, collectionName, uuid, colorTag, isExtra);
}
TaskPtr masterXmpFileCreation(const std::string& masterUuid, const std::string& path,
                              const std::optional<std::string>& copyPath) {
  return std::make_shared<LRMasterXmpFileCreationTask>(masterUuid, path, copyPath);
}
TaskPtr versionXMPCompute(const std::string& versionUuid) {
  return std::make_shared<LRVersionXMPComputeTask>(versionUuid);
}
TaskPtr virtualCopyCreation(std::int64_t masterIdLocal, const std::string& masterUuid, const std::string& uuid,
                            bool isMasterVersion, const GenericEntity& masterFileEntity) {
  return std::make_shared<LRVirtualCopyCreationTask>(masterIdLocal, masterUuid, uuid, isMasterVersion,
                                                     masterFileEntity);
}
// The local id comes third here but first in the task's constructor. The two version uuids are the
// same type side by side: the original one goes before the new one.
TaskPtr virtualCopyPreviewCreation(const MasterDefinitionPtr& previewMaster, const VersionDefinitionPtr& previewVersion,
                                   std::int64_t masterIdLocal, const std::string& originalVersionUuid,
                                   const std::string& newVersionUuid, const GenericEntity& masterForPreviewFileEntity) {
  return std::make_shared<LRVirtualCopyPreviewCreationTask>(
      masterIdLocal, previewMaster, previewVersion, originalVersionUuid, newVersionUuid, masterForPreviewFileEntity);
}
TaskPtr videoVirtualCopyCreation(std::int64_t masterIdLocal, const std::string& masterUuid, const std::string& uuid,
                                 bool isMasterVersion, const GenericEntity& rootVideoFileEntity, bool countedAsVideo) {
  return std::make_shared<LRVideoVirtualCopyCreationTask>(masterIdLocal, masterUuid, uuid, isMasterVersion,
                                                          rootVideoFileEntity, countedAsVideo);
}
TaskPtr stackCreation(const GenericEntity& entity, const StackDefinitionPtr& stack,
                      const std::string& collectionAlbum) {
  return std::make_shared<LRStackCreationTask>(entity, stack, collectionAlbum);
}

namespace {

// Every other reader with faces: its people and their detections through the generic face
// capability. A detection of nobody, or of a person without a name, stays an unnamed region.
void addNeutralDetectedFaceTasks(ConversionCoordinator& coordinator) {
  // Faces are required, people are not: a reader without HasPeople skips the first pass, "named"
  // stays empty and each region is submitted as unnamed.
  if (!capability<HasFaces>(coordinator.readerPointer())) return;
  // Uuids of the people whose regions the first pass has covered. The second pass skips these, so
  // no region is submitted both with a name and without. With p1 "Ann", p2 without a name and one
  // region each, the first pass submits p1's region and the second submits only p2's.
  std::set<std::string> named;
  if (auto* source = capability<HasPeople>(coordinator.readerPointer())) {
    std::vector<FaceDefinitionPtr> people;
    try {
      people = source->people();
    } catch (const std::exception&) {
      // no list of people: every region is an unnamed one
    }
    for (const auto& person : people) {
      if (!person || person->name().empty()) continue;
      const auto regions = coordinator.detectedFaces(person->uuid());
      if (!regions) continue;  // this person's regions cannot be read; the others still can
      // Recorded only after the regions were read. A person whose regions could not be read stays
      // out of the set, so their regions still come through as unnamed if the full list below
      // holds them.
      named.insert(person->uuid());
      for (const auto& region : *regions) {
        if (region)
          coordinator.addTask(std::make_shared<LRDetectedFaceCreationTask>(region, person),
                              CoordinatorTaskType::coreTask);
      }
    }
  }
  // The call without a person covers the detections of the whole source. If it gives nothing, the
  // named tasks already submitted stay.
  const auto all = coordinator.detectedFaces();
  if (!all) return;
  for (const auto& region : *all) {
    if (region && !named.count(region->faceUuid()))
      coordinator.addTask(LRDetectedFaceCreationTask::unnamed(region), CoordinatorTaskType::coreTask);
  }
}

}  // namespace

void addDetectedFaceTasks(ConversionCoordinator& coordinator) {
  // The Lightroom reader names its people apart from the generic face capability.
  auto* lightroom = dynamic_cast<LightroomCatalogHelper*>(&coordinator.reader());
  if (!lightroom) {
    addNeutralDetectedFaceTasks(coordinator);
    return;
  }
  std::vector<LightroomFaceDefinition> people;
  try {
    // Read before any task is submitted, so a failure here leaves the export without face tasks.
    // The generic path differs: it carries on with unnamed regions.
    people = lightroom->faces();
  } catch (const std::exception&) {
    return;  // no list of people: no regions
  }
  // Regions nobody was named for stay regions of their photos.
  try {
    // A failure part way keeps the unnamed regions submitted so far and goes on to the people.
    for (const auto& region : lightroom->unnamedDetectedFaces()) {
      const auto lightroomRegion = std::dynamic_pointer_cast<const LightroomDetectedFace>(region);
      if (!lightroomRegion) continue;
      coordinator.addTask(LRDetectedFaceCreationTask::unnamed(std::make_shared<LightroomRegion>(lightroomRegion)),
                          CoordinatorTaskType::coreTask);
    }
  } catch (const std::exception&) {
    // the named regions below are read apart
  }
  for (const auto& person : people) {
    std::vector<DetectedFacePtr> regions;
    // The try covers only the reading, so an exception from submitting a task below is not
    // swallowed as an unreadable person.
    try {
      regions = lightroom->detectedFaces(person);
    } catch (const std::exception&) {
      continue;  // this person's regions cannot be read; the others still can
    }
    // One adapter is shared by all of this person's region tasks.
    const auto face = std::make_shared<LightroomPerson>(person);
    for (const auto& region : regions) {
      const auto lightroomRegion = std::dynamic_pointer_cast<const LightroomDetectedFace>(region);
      if (!lightroomRegion) continue;
      coordinator.addTask(
          std::make_shared<LRDetectedFaceCreationTask>(std::make_shared<LightroomRegion>(lightroomRegion), face),
          CoordinatorTaskType::coreTask);
    }
  }
}

void addEntityCounterTask(ConversionCoordinator& coordinator, std::shared_ptr<AdobeLREntityGenerator> generator) {
  // Post-file tasks run last of all: collection members and interned values draw identifiers while
  // the core and post tasks run.
  coordinator.addTask(LRUpdateAdobeVariableTask::entityCounter(std::move(generator)),
                      CoordinatorTaskType::postFileTask);
}

// The tuple order is parent, name, rules, and a lookup has to match all three. Being a set, it
// folds identical rows into one.
std::set<std::tuple<std::int64_t, std::string, std::string>> templateSmartCollections(
    DatabaseCatalogCreator& creator, const ConversionCoordinator& coordinator) {
  std::set<std::tuple<std::int64_t, std::string, std::string>> found;
  if (coordinator.sourceCatalogType().rawValue() != rawValue(CatalogTypeID::Lightroom)) return found;
  // A Lightroom source whose reader offers no smart albums leaves the set empty without opening
  // the database.
  if (!capability<HasSmartAlbums>(coordinator.readerPointer())) return found;
  // The handles live in the if statement's scope, so they stay open for the whole read; without a
  // main database the result is empty.
  if (const auto databases = creator.openDatabases(); databases.main) {
    databases.main->read([&](core::db::Database& db) {
      // The left join keeps a collection that has no content row: "Recent" under set 12 gives (12,
      // "Recent", ""). A collection with two content rows gives two tuples that differ in the
      // rules. A null parent becomes 0, the value for the top level.
      for (const auto& row :
           db.fetchAll("SELECT coalesce(c.parent, 0) AS parent, c.name AS name, coalesce(cc.content, '') AS content "
                       "FROM AgLibraryCollection c "
                       "LEFT JOIN AgLibraryCollectionContent cc ON cc.collection = c.id_local "
                       "WHERE c.creationId = 'com.adobe.ag.library.smart_collection'")) {
        found.insert({row.get<std::int64_t>("parent").value_or(0), row.get<std::string>("name").value_or(""),
                      row.get<std::string>("content").value_or("")});
      }
    });
  }
  return found;
}

std::map<std::string, TemplateCollectionSet> templateTopCollectionSets(DatabaseCatalogCreator& creator,
                                                                       const ConversionCoordinator& coordinator) {
  std::map<std::string, TemplateCollectionSet> found;
  if (coordinator.sourceCatalogType().rawValue() != rawValue(CatalogTypeID::Lightroom)) return found;
  // Unlike the smart collection query, this one does not ask whether the reader has smart albums;
  // a Lightroom source is enough.
  if (const auto databases = creator.openDatabases(); databases.main) {
    databases.main->read([&](core::db::Database& db) {
      // The name filter is what lets the name be read as required below, while a null genealogy
      // becomes an empty string.
      for (const auto& row : db.fetchAll("SELECT id_local, coalesce(genealogy, '') AS genealogy, name FROM "
                                         "AgLibraryCollection WHERE creationId = 'com.adobe.ag.library.group' AND "
                                         "parent IS NULL AND name IS NOT NULL ORDER BY id_local")) {
        // try_emplace keeps the first entry for a name, and the rows come in id order, so the
        // lowest id wins: of two sets "Trips" with ids 40 and 55, 40 is kept. Dropping the ORDER
        // BY would leave the choice to the database.
        found.try_emplace(row.require<std::string>("name"),
                          TemplateCollectionSet{row.require<std::int64_t>("id_local"),
                                                row.get<std::string>("genealogy").value_or("")});
      }
    });
  }
  return found;
}

// Does not look at versions, so the caller has to establish that the master has none before
// reading the answer as corruption.
bool isCorruptedApertureMaster(const CatalogType& source, const MasterDefinition& master) {
  const bool aperture = source.rawValue() == rawValue(CatalogTypeID::Aperture) ||
                        source.rawValue() == rawValue(CatalogTypeID::MigratedAperture);
  // The cast gives null for a master that cannot have an alternate, and such a master is never
  // reported, even from an Aperture source.
  const auto* pair = dynamic_cast<const MasterWithAlternate*>(&master);
  return aperture && pair && !pair->alternateMasterUuid();
}

}  // namespace tremoline::kit::lightroom_export_tasks
