/*
 * Turns photos, videos, albums, stacks and keywords of a source library into rows of a Capture One
 * catalog, one task per item. Most tasks work in insertSteps, which asks a CaptureOneTaskRun for
 * existing or new keys, inserts rows, and returns false when a needed step fails; the keyword and
 * removal tasks have their own run and savepoint. Tasks share the context: the keys given out,
 * each image's first folder placement, and the next collection index. Images must therefore be
 * written before the albums and stacks that list them, and a copy's removal belongs after the task
 * that wrote its rows.
 */
#include "kit/captureone/tasks/captureone_tasks.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>

#include "core/db/database.h"
#include "kit/captureone/captureone_records.h"
#include "kit/captureone/creator/captureone_catalog_template.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/photo_registry.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

using namespace captureone_detail;
using namespace captureone_tasks;
using platform::LogLevel;

namespace {

// Wall-clock time as seconds since the system clock's epoch, with the fraction kept. The
// collection rows take it for both their created and modified dates.
double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void logError(const std::string& message) { TREMOLINE_KIT_LOG(LogLevel::error, message); }

// Log text for a value that may be absent: a caption Sunset becomes Optional("Sunset"), and no
// value becomes nil.
std::string optionalText(const std::optional<std::string>& text) {
  return text ? "Optional(\"" + *text + "\")" : std::string("nil");
}

// The folder collection of the master's folder takes the master in as its member.
bool placeInFolder(CaptureOneTaskRun& run, const std::pair<GenericEntity, GenericEntity>& location,
                   const GenericEntity& image, const std::string& masterUuid) {
  // Only a membership made here can be the image's first placement: one that was there before was
  // made by an earlier placement, which recorded it.
  std::optional<std::int64_t> member;
  if (!appendMasterToCatalogObject(run, location.second.uuid, image, masterUuid, location.second, &member))
    return false;
  // The pair holds the membership row's key first and the folder collection's key second.
  // CaptureOneStackCreationTask::insertSteps reads it in that order to decide which folder a stack
  // lies in.
  if (member) run.context.folderPlacementOfImage.tryEmplace(image.id_local, {*member, location.second.id_local});
  return true;
}

}  // namespace

// ---- Masters and versions ------------------------------------------------------------------------

CaptureOneMasterCreationTask::CaptureOneMasterCreationTask(MasterDefinitionPtr master, VersionDefinitionPtr version,
                                                           AdjustmentConversionQuality conversionQuality,
                                                           ImportDefinitionPtr importSession,
                                                           std::string fullFolderPath, std::string fileName,
                                                           bool useIPTCStatusForVersionName, bool isPreview,
                                                           std::optional<std::string> previewOfVersionUuid)
    : master_(std::move(master)),
      version_(std::move(version)),
      conversionQuality_(conversionQuality),
      importSession_(std::move(importSession)),
      fullFolderPath_(std::move(fullFolderPath)),
      fileName_(std::move(fileName)),
      useIPTCStatusForVersionName_(useIPTCStatusForVersionName),
      isPreview_(isPreview),
      previewOfVersionUuid_(std::move(previewOfVersionUuid)) {}

std::string CaptureOneMasterCreationTask::debugDescription() const {
  return "CaptureOneMasterCreationTask for entity " + master_->uuid() + ", " + optionalText(master_->caption());
}

// The steps depend on each other: the path location gives the image its place and also the folder
// collection, the image gives the folder its member, and the variant comes last so that it can be
// added to the import session. The first step that fails ends the task with false, and the later
// ones are not tried.
bool CaptureOneMasterCreationTask::insertSteps(CaptureOneTaskRun& run) {
  // Runs before any key is asked for, so that whatever the preparation hands to the run is there
  // for the steps below.
  if (preparation_) preparation_->supply(run);
  const auto location = getAndInsertPathLocation(run, fullFolderPath_);
  if (!location) return false;
  const auto image = getAndInsertImage(run, *master_, location->first, fileName_, importSession_.get());
  if (!image) return false;
  // A master missing from its folder would be missing from the catalog's folder view.
  if (!placeInFolder(run, *location, *image, master_->uuid())) return false;
  if (!version_) {
    // Every Capture One image has a variant: a pair's second file shows the pair's version.
    if (!pairVersion_) return true;
    // The suffix keeps this variant's key apart from the one the pair's version has under its own
    // uuid: a master A1 gets the variant A1-PAIR. The same text must go to the session below, as
    // the variant is known by it.
    const std::string uuid = master_->uuid() + "-PAIR";
    // The companion does not take the task's own conversionQuality_ or isPreview_: it is written
    // as an exact, non-preview variant whatever those say.
    const auto variant = getAndInsertVariant(run, *pairVersion_, *master_, AdjustmentConversionQuality::exact,
                                             useIPTCStatusForVersionName_, false, uuid);
    if (!variant) return false;
    return !importSession_ || appendVariantToSession(run, *importSession_, uuid, *variant);
  }
  const auto variant =
      getAndInsertVariant(run, *version_, *master_, conversionQuality_, useIPTCStatusForVersionName_, isPreview_);
  if (!variant) return false;
  return !importSession_ || appendVariantToSession(run, *importSession_, version_->uuid(), *variant);
}

// The three numbers are masters, versions and previews. A master with its version gives 1, 1, 0,
// and a preview gives 0, 0, 1. A pair's second file has no version_, so the variant written for it
// adds nothing to the versions; the removal task has to allow for that when it takes the counts
// back.
BasicTaskResult CaptureOneMasterCreationTask::successResult() const {
  if (isPreview_) return BasicTaskResult::withCounts(true, 0, 0, 1);
  return BasicTaskResult::withCounts(true, countsAsMaster_ ? 1 : 0, version_ ? 1 : 0, 0);
}

std::optional<CoordinatorTask::LostOnFailure> CaptureOneMasterCreationTask::lostOnFailure() const {
  // A pair's second file and a version's preview are no photo of their own.
  if (!master_ || isPreview_ || previewOfVersionUuid_ || !countsAsMaster_) return std::nullopt;
  return LostOnFailure{master_->uuid()};
}

// Does nothing for an ordinary master. For a preview it tells the coordinator how the write ended,
// so that the version the preview belongs to is listed either as having one or as lacking one.
void CaptureOneMasterCreationTask::finished(ConversionCoordinator& coordinator, bool succeeded) {
  if (!previewOfVersionUuid_) return;
  // Only a preview that is in the catalog marks its version as having one.
  if (succeeded) {
    coordinator.addVersionWithMigratedPreview(*previewOfVersionUuid_);
  } else {
    coordinator.addVersionWithMissingPreview(*previewOfVersionUuid_);
  }
}

CaptureOneVersionCreationTask::CaptureOneVersionCreationTask(MasterDefinitionPtr master, VersionDefinitionPtr version,
                                                             AdjustmentConversionQuality conversionQuality,
                                                             ImportDefinitionPtr importSession,
                                                             bool useIPTCStatusForVersionName)
    : master_(std::move(master)),
      version_(std::move(version)),
      conversionQuality_(conversionQuality),
      importSession_(std::move(importSession)),
      useIPTCStatusForVersionName_(useIPTCStatusForVersionName) {}

// Adds one more variant for a master. It makes no path, image or folder membership itself; those
// come from CaptureOneMasterCreationTask, and only the variant and its place in the import session
// are written here.
bool CaptureOneVersionCreationTask::insertSteps(CaptureOneTaskRun& run) {
  if (preparation_) preparation_->supply(run);
  const auto variant =
      getAndInsertVariant(run, *version_, *master_, conversionQuality_, useIPTCStatusForVersionName_, false);
  if (!variant) return false;
  return !importSession_ || appendVariantToSession(run, *importSession_, version_->uuid(), *variant);
}

// ---- Videos --------------------------------------------------------------------------------------

CaptureOneVideoCreationTask::CaptureOneVideoCreationTask(VideoMasterDefinitionPtr video,
                                                         std::vector<VideoVersionDefinitionPtr> versions,
                                                         ImportDefinitionPtr importSession, std::string fullFolderPath,
                                                         std::string fileName)
    : video_(std::move(video)),
      versions_(std::move(versions)),
      importSession_(std::move(importSession)),
      fullFolderPath_(std::move(fullFolderPath)),
      fileName_(std::move(fileName)) {}

// Only the last part of the video's path goes into the text, so the folder is not in it. A video
// without a path shows as nil.
std::string CaptureOneVideoCreationTask::debugDescription() const {
  const auto path = video_->videoPath();
  return "CaptureOneVideoCreationTask for entity " + video_->uuid() + ", " +
         optionalText(path ? std::optional<std::string>(std::filesystem::path(*path).filename().string())
                           : std::nullopt);
}

// Follows the order of the master task, but one video can bring several variants. They are written
// one after the other on the same image, and the first that fails ends the loop with false.
bool CaptureOneVideoCreationTask::insertSteps(CaptureOneTaskRun& run) {
  const auto location = getAndInsertPathLocation(run, fullFolderPath_);
  if (!location) return false;
  const auto image = getAndInsertImage(run, *video_, location->first, fileName_, importSession_.get());
  if (!image) return false;
  if (!placeInFolder(run, *location, *image, video_->uuid())) {
    logError("Failed to add the master " + optionalText(video_->videoPath()) + " to the folder collection " +
             optionalText(location->second.data));
    return false;
  }
  for (const auto& version : versions_) {
    // A null entry is passed over and does not fail the video.
    if (!version) continue;
    const auto variant = getAndInsertVideoVariant(run, *version, *video_);
    if (!variant) return false;
    if (importSession_ && !appendVariantToSession(run, *importSession_, version->uuid(), *variant)) return false;
  }
  return true;
}

// A video that is not to be counted reports success with zeros, though its rows were written. The
// removal task returns zeros for such a video too, so the totals stay level.
BasicTaskResult CaptureOneVideoCreationTask::successResult() const {
  if (!countsAsVideo_) return BasicTaskResult::withVideoCounts(true, 0, 0);
  return BasicTaskResult::withVideoCounts(true, 1, static_cast<std::int64_t>(versions_.size()));
}

// ---- Collections ---------------------------------------------------------------------------------

CaptureOneCollectionCreationTask::CaptureOneCollectionCreationTask(std::shared_ptr<const Organizable> catalogObject,
                                                                   bool isOriginalAlbum, bool isExtra,
                                                                   std::int64_t zCollectionOffset,
                                                                   std::optional<std::string> parentUuid)
    : catalogObject_(std::move(catalogObject)),
      isOriginalAlbum_(isOriginalAlbum),
      isExtra_(isExtra),
      zCollectionOffset_(zCollectionOffset),
      parentUuid_(std::move(parentUuid)) {}

std::string CaptureOneCollectionCreationTask::debugDescription() const {
  return "CaptureOneCollectionCreationTask for entity " + (catalogObject_ ? catalogObject_->description() : "") + " ";
}

// The two flags are independent: a collection can add to the original albums, to the extras, to
// both or to neither.
BasicTaskResult CaptureOneCollectionCreationTask::successResult() const {
  return BasicTaskResult::withAlbumCounts(true, isOriginalAlbum_ ? 1 : 0, isExtra_ ? 1 : 0);
}

namespace {

// The members of a collection: each version's variant (v23) and its master's image. False when a
// member's rows were not written (the membership insert says why).
bool populateCollection(CaptureOneTaskRun& run, const std::string& collectionUuid,
                        const std::vector<std::string>& versionUuids, const GenericEntity& collection) {
  // A reader without one of these capabilities gives a null pointer here. The lookups below test
  // for that and go on to the next way of finding the master.
  auto* versions = capability<HasVersions>(run.coordinator.readerPointer());
  auto* videoVersions = capability<HasVideoVersions>(run.coordinator.readerPointer());
  for (const auto& uuid : versionUuids) {
    // The master is looked for in a fixed order: the reader's version, a variant already written,
    // an image of that very uuid, then a video version. The first that matches decides. If none
    // does, masterUuid stays empty and the member is logged and left out.
    std::optional<std::string> masterUuid;
    if (const auto version = versions ? versions->version(uuid) : nullptr) {
      masterUuid = version->masterUuid();
    } else if (const auto variant = run.existingId(uuid, "ZVARIANT")) {
      // A version forgotten once its part was written: its variant lies in its master's image, or a
      // pair companion's in the pair's. The rank noted when it was written saves a search of the rows.
      if (const auto* rank = run.context.imageRankOfVariant.find(*variant)) {
        masterUuid = run.coordinator.photoRegistry().masterUuid(*rank).text();
      } else {
        masterUuid = run.db.fetchValue<std::string>(
            "SELECT ZIMAGEUUID FROM ZIMAGE WHERE Z_PK = (SELECT ZIMAGE FROM ZVARIANT WHERE Z_PK = ?)", {*variant});
      }
    } else if (run.existing(uuid, "ZIMAGE")) {
      // The member is named by a master's uuid and not by a version's, so it stands for its own
      // image.
      masterUuid = uuid;
    } else if (const auto video = videoVersions ? videoVersions->videoVersion(uuid) : nullptr) {
      masterUuid = video->masterUuid();
    }
    const auto master = masterUuid ? run.existing(*masterUuid, "ZIMAGE") : std::nullopt;
    if (!master) {
      // A member whose photo was not written (left out, or its task failed) is not in the catalog.
      logError("Failed to lookup the C1 master for version UUID: " + uuid);
      continue;
    }
    // A uuid with no variant of its own, such as one that names a master, still gets its image
    // into the collection; only the variant's membership is left out.
    if (const auto variant = run.existing(uuid, "ZVARIANT"))
      appendVariantToCatalogObject(run, collectionUuid, uuid, variant, collection);
    if (!appendMasterToCatalogObject(run, collectionUuid, master, *masterUuid, collection)) return false;
  }
  return true;
}

// Turns an exception from the insert into a logged message and false, so that insertSteps can end
// the task by its return value.
bool insertCollectionRow(CaptureOneTaskRun& run, const ZCOLLECTION& row) {
  try {
    row.insert(run.db);
    return true;
  } catch (const std::exception& error) {
    logError(std::string("Failed to write collection info in CaptureOne->doExport->CaptureOneCollectionCreationTask "
                         "because of error ") +
             error.what());
    return false;
  }
}

// These three uuids are placeholders for top levels and have no collection row. A collection whose
// parent is one of them is treated like one without a parent and gets ZPARENT 1.
bool isSyntheticRootUuid(const std::string& uuid) {
  return uuid == "__ALBUMS__" || uuid == "__PROJECTS__" || uuid == "__UNSET__";
}

}  // namespace

// Works in a fixed order: settle the kind, find the enclosing project, set up the common start
// index once, get keys for the collection and its parent, insert the row, then fill in members.
// Members come last because their memberships name the collection's key.
bool CaptureOneCollectionCreationTask::insertSteps(CaptureOneTaskRun& run) {
  const auto* album = dynamic_cast<const AlbumDefinition*>(catalogObject_.get());
  const auto* smart = dynamic_cast<const SmartAlbumDefinition*>(catalogObject_.get());
  const auto* project = dynamic_cast<const ProjectDefinition*>(catalogObject_.get());
  const auto* folder = dynamic_cast<const OrganizationFolder*>(catalogObject_.get());
  // An object can be of several of these types at once, and a set role picks the one to write.
  // With the project role, an object that is both a project and a folder loses its folder pointer
  // and becomes a project collection. An object that is not of the role's type is left with no
  // pointer, and the task fails below. No role keeps smart, so smart albums are found only by
  // deduction.
  if (role_ != Role::deduced) {
    if (role_ != Role::album) album = nullptr;
    if (role_ != Role::project) project = nullptr;
    if (role_ != Role::folder) folder = nullptr;
    smart = nullptr;
  }
  std::int64_t kind = 0;
  if (album) {
    kind = entity::albumCollection;
  } else if (smart) {
    kind = entity::smartCollection;
  } else if (project) {
    kind = entity::projectCollection;
  } else if (folder) {
    kind = entity::virtualFolderCollection;
  } else {
    return false;
  }
  auto& context = run.context;

  // The enclosing project of an album or folder, when the reader can tell and its collection is known.
  std::optional<std::int64_t> projectPK;
  if (!project) {
    if (const auto* resolver = run.coordinator.organizablePathResolver()) {
      // A smart album is not among the items the resolver knows: its parent's path is its own.
      auto path = catalogObject_->pathComponents(resolver, false);
      if (!path && smart)
        if (const auto parent = catalogObject_->parentUuid()) path = resolver->path(*parent, true);
      if (path) {
        TREMOLINE_KIT_LOG(LogLevel::debug, "detecting the Project parent for " + catalogObject_->description());
        for (const auto& item : *path) {
          if (!dynamic_cast<const ProjectDefinition*>(item.get())) continue;
          if (const auto known = run.existing(item->uuid(), "ZCOLLECTION")) projectPK = known->id_local;
          TREMOLINE_KIT_LOG(LogLevel::debug,
                            "found ID " +
                                (projectPK ? "Optional(" + std::to_string(*projectPK) + ")" : std::string("nil")) +
                                " and project " + item->name());
          // The search ends at the first project in the path, even when that project has no
          // collection key yet. projectPK then stays empty and the row falls back to ZPROJECT 1.
          break;
        }
      }
    }
  }

  // Zero means that no collection task has set the start yet, so this block does its work for the
  // first one and later tasks in the same context skip it. A failure returns before the index is
  // set, so the next task tries again.
  if (context.nextIndexOfUserCollection == 0) {
    if (context.nextIndexOfImportSession != 0) {
      // The system collections go behind the import sessions.
      const std::int64_t n = context.nextIndexOfImportSession;
      try {
        run.db.execute("UPDATE ZCOLLECTION SET ZCOLLECTIONINDEX = ? WHERE Z_PK = ?", {n, std::int64_t{4}});
        run.db.execute("UPDATE ZCOLLECTION SET ZCOLLECTIONINDEX = ? WHERE Z_ENT = ?", {n + 1, std::int64_t{11}});
        run.db.execute("UPDATE ZCOLLECTION SET ZCOLLECTIONINDEX = ? WHERE Z_ENT = ?", {n + 2, std::int64_t{39}});
      } catch (const std::exception& error) {
        logError(std::string("Failed to reorder the collection index in CaptureOne->doExport->getAndInsertCollection "
                             "because of an error: ") +
                 error.what());
        return false;
      }
    }
    std::optional<std::int64_t> first;
    try {
      first = run.db.fetchValue<std::int64_t>(
          "SELECT ZCOLLECTIONINDEX FROM ZCOLLECTION WHERE Z_ENT = ? ORDER BY ZCOLLECTIONINDEX", {std::int64_t{39}});
    } catch (const std::exception& error) {
      logError(std::string("Failed to get `Recent Imports` collection index because because of error ") + error.what());
      return false;
    }
    // Without a row of this kind there is no index to count from, so the task fails and does not
    // guess a start.
    if (!first) {
      logError("Failed to get `Recent Imports` collection index because collectionRow is null");
      return false;
    }
    context.nextIndexOfUserCollection = *first + 1;
    context.startingIndexOfCatalogUserCollections = *first + 1;
  }

  const std::string uuid = catalogObject_->uuid();
  const std::string reference = reference_.value_or(uuid);
  // The key may be there already, because a child's task that ran earlier made it for its parent.
  // Reusing it keeps the child's ZPARENT pointing at the row inserted below; a new key would leave
  // the child with a parent that has no row.
  auto collection = run.existing(reference, "ZCOLLECTION");
  if (!collection) collection = run.make(reference, "ZCOLLECTION");
  if (!collection) return false;

  std::optional<GenericEntity> parent;
  if (parentUuid_ && !isSyntheticRootUuid(*parentUuid_)) {
    // A parent whose task comes later gets its key now; the writer only names parents it writes.
    parent = run.existing(*parentUuid_, "ZCOLLECTION");
    if (!parent) parent = run.make(*parentUuid_, "ZCOLLECTION");
    if (!parent) return false;
  }

  const double now = nowSeconds();
  ZCOLLECTION row;
  row.Z_ENT = kind;
  row.Z_PK = collection->id_local;
  row.ZDATECREATED = now;
  row.ZDATEMODIFIED = now;
  // The position is the task's own offset on the common start, so it does not hang on the order in
  // which tasks run: start 10 and offset 3 give 13. The running nextIndexOfUserCollection is not
  // used for this row, only logged.
  row.ZCOLLECTIONINDEX = zCollectionOffset_ + context.startingIndexOfCatalogUserCollections;
  row.ZNAME = catalogObject_->name();
  row.ZSORTORDER = "filename";
  // Key 1 is the fallback for a collection with no parent or with a placeholder parent. The next
  // line uses the same key when no enclosing project was found.
  row.ZPARENT = parent ? parent->id_local : 1;
  row.ZPROJECT = projectPK.value_or(1);
  // The keywords the rule names may be spelt otherwise here.
  if (smart) row.ZSMARTCRITERIA = withWrittenKeywordNames(smart->queryString());
  TREMOLINE_KIT_LOG(LogLevel::debug, "Inserting collection #1 named " + catalogObject_->name() +
                                         " with ZINDEX: " + std::to_string(context.nextIndexOfUserCollection));
  // A collection whose row is not written fails its task: a run that said it was written would lose it.
  if (!insertCollectionRow(run, row)) return false;
  context.nextIndexOfUserCollection += 1;

  // A project's directly held versions go into an album of their own beneath it. When the reader
  // has no such album for the project, or the album is empty, nothing more is written.
  if (project) {
    if (auto* projects = capability<HasProjects>(run.coordinator.readerPointer())) {
      if (const auto content = projects->syntheticAlbum(uuid); content && !content->versionsUuids().empty()) {
        // The suffix gives the content album a key of its own beside the project's, which is kept
        // under the plain reference.
        const auto contentEntity = run.make(uuid + "||Content", "ZCOLLECTION");
        if (!contentEntity) return false;
        context.nextIndexOfUserCollection += 1;
        ZCOLLECTION contentRow;
        contentRow.Z_ENT = entity::albumCollection;
        contentRow.Z_PK = contentEntity->id_local;
        contentRow.ZDATECREATED = contentRow.ZDATEMODIFIED = nowSeconds();
        contentRow.ZCOLLECTIONINDEX = context.nextIndexOfUserCollection;
        contentRow.ZNAME = localizedString("CatalogCreator.Name.SyntheticCatalogContent", "%@ (Content)");
        // Only the first placeholder is replaced: for a project Trip, "%@ (Content)" becomes "Trip
        // (Content)". A localized text without the placeholder is kept as it is.
        if (const auto at = contentRow.ZNAME->find("%@"); at != std::string::npos)
          contentRow.ZNAME->replace(at, 2, catalogObject_->name());
        contentRow.ZSORTORDER = "filename";
        // The content album has the project's collection as both its parent and its project.
        contentRow.ZPARENT = collection->id_local;
        contentRow.ZPROJECT = collection->id_local;
        TREMOLINE_KIT_LOG(LogLevel::debug, "Inserting collection #2 named " + contentRow.ZNAME.value_or("") +
                                               " with ZINDEX: " + std::to_string(context.nextIndexOfUserCollection));
        if (!insertCollectionRow(run, contentRow)) return false;
        if (!populateCollection(run, content->uuid(), content->orderedVersionsUuids(), *contentEntity)) return false;
      }
    }
  }
  // Only albums list their members here. A smart album carries its criteria in its row, and a
  // virtual folder gets its contents through the ZPARENT of the collections under it.
  if (album && !populateCollection(run, reference, album->orderedVersionsUuids(), *collection)) {
    logError("Failed to populate the collection '" + catalogObject_->name() +
             "' in CaptureOne->doExport->CaptureOneCollectionCreationTask because of an error");
    return false;
  }
  return true;
}

// ---- Stacks --------------------------------------------------------------------------------------

CaptureOneStackCreationTask::CaptureOneStackCreationTask(std::string stackUuid, std::vector<std::string> masterUuids,
                                                         bool isExpanded)
    : stackUuid_(std::move(stackUuid)), masterUuids_(std::move(masterUuids)), isExpanded_(isExpanded) {}

// First narrows the wanted masters to distinct images that share one folder, then writes one stack
// row and a link for each image. Nothing is written until the list is complete, because the stack
// row needs both the folder and the picked image.
bool CaptureOneStackCreationTask::insertSteps(CaptureOneTaskRun& run) {
  // The folder collection an image was placed in: where its task placed it first, while that
  // membership is there (a write that did not commit took it back), else the first one written.
  const auto folderOf = [&](const GenericEntity& image) -> std::optional<std::int64_t> {
    if (const auto* placed = run.context.folderPlacementOfImage.find(image.id_local)) {
      const auto [member, collection] = *placed;
      // If the membership is gone, the query gives no value, which equals no collection key, and
      // the search goes on to the query below. The image is tested along with the key, so a
      // membership row that now belongs to another image does not count.
      if (run.db.fetchValue<std::int64_t>("SELECT ZCOLLECTION FROM ZIMAGEINCOLLECTION WHERE Z_PK = ? AND ZIMAGE = ?",
                                          {member, image.id_local}) == collection)
        return collection;
    }
    return run.db.fetchValue<std::int64_t>(
        "SELECT ic.ZCOLLECTION FROM ZIMAGEINCOLLECTION ic JOIN ZCOLLECTION c ON c.Z_PK = ic.ZCOLLECTION "
        "WHERE ic.ZIMAGE = ? AND c.Z_ENT = ? ORDER BY ic.Z_PK LIMIT 1",
        {image.id_local, entity::catalogFolderCollection});
  };
  std::vector<GenericEntity> images;
  std::optional<std::int64_t> folder;
  for (const auto& uuid : masterUuids_) {
    const auto image = run.existing(uuid, "ZIMAGE");
    // A member whose master was not written is not in the catalog to stack.
    if (!image) continue;
    // The same image may be listed twice. The first mention keeps its place in the order, and the
    // later one would otherwise give the stack two links to one image.
    if (std::any_of(images.begin(), images.end(), [&](const auto& e) { return e.id_local == image->id_local; }))
      continue;
    const auto in = folderOf(*image);
    // An image in no folder collection cannot join, and it must not set the stack's folder either.
    if (!in) continue;
    // A stack lies in one folder: the pick's.
    if (!folder) folder = in;
    // The first image that passes the tests sets the folder. With A in folder 20, B in 21 and C in
    // 20, the stack lies in 20, holds A and C, and has A as its pick.
    if (*in != *folder) continue;
    images.push_back(*image);
  }
  // Fewer than two images make no stack. That counts as success, since members may be left out for
  // good reasons above.
  if (images.size() < 2) return true;
  const auto stackEntity = run.make("Stack|" + stackUuid_, "ZSTACK");
  if (!stackEntity) return false;
  ZSTACK stack;
  stack.Z_ENT = entity::stack;
  stack.Z_PK = stackEntity->id_local;
  stack.ZOUTLINE = isExpanded_ ? "Expanded" : "Collapsed";
  stack.ZSORTORDER = "filename";
  stack.ZCOLLECTION = *folder;
  // The first image kept is the pick. It need not be the first of masterUuids_, as that one may
  // have been left out.
  stack.ZPICKEDIMAGE = images.front().id_local;
  stack.insert(run.db);
  for (std::size_t i = 0; i < images.size(); ++i) {
    ZSTACKIMAGELINK link;
    link.Z_ENT = entity::stackImageLink;
    // A link is not looked up by a uuid later, so it takes a bare key from the generator, without
    // an entity.
    link.Z_PK = run.generator.nextKey("ZSTACKIMAGELINK");
    // The links get 127, 254, 381 and so on, in the order of the images. The removal task sorts by
    // this column to find the next pick, so the values must rise with the order.
    link.ZINDEX = static_cast<std::int64_t>(127 * (i + 1));
    link.ZIMAGE = images[i].id_local;
    link.ZSTACK = stackEntity->id_local;
    link.insert(run.db);
  }
  return true;
}

// ---- Copies that did not arrive ------------------------------------------------------------------

namespace {

// The variant was written saying its preview came across; it did not: its keyword text says it is
// missing instead, in the place the other keyword took.
void markPreviewMissing(core::db::Database& db, const CaptureOneTaskContext& context, const std::string& versionUuid) {
  // The generator is not tested here: the removal task's run checks it before it gets this far.
  const auto& generator = *context.entityGenerator;
  const auto variant = context.variantKeys.find(versionUuid);
  const auto has = generator.existingEntity(CaptureOneSpecialKeywords::uuidOfHasPreviewFlagKeyword(), "ZKEYWORD");
  const auto missing =
      generator.existingEntity(CaptureOneSpecialKeywords::uuidOfMissingPreviewFlagKeyword(), "ZKEYWORD");
  // The entities' data are the keyword texts searched for below. If the variant or either keyword
  // is unknown, the text cannot be changed and is left alone.
  if (!variant || !has || !has->data || !missing || !missing->data) return;
  constexpr const char* kMetadataOfVariant = "(SELECT ZMETADATA FROM ZVARIANTLAYER WHERE ZVARIANT = ?)";
  const auto text = db.fetchValue<std::string>(
      std::string("SELECT ZCONTENT_KEYWORDS FROM ZVARIANTMETADATA WHERE Z_PK IN ") + kMetadataOfVariant + " LIMIT 1",
      {*variant});
  if (!text) return;
  auto paths = keywordTextPaths(*text);
  if (std::find(paths.begin(), paths.end(), *has->data) == paths.end()) return;
  const bool missingThere = std::find(paths.begin(), paths.end(), *missing->data) != paths.end();
  std::vector<std::string> changedPaths;
  for (auto& path : paths) {
    // The other keyword may be in the text already; then the old one is dropped so that it does
    // not appear twice. Otherwise it is replaced where it stands: A, has, B becomes A, missing, B.
    if (path == *has->data && missingThere) continue;
    changedPaths.push_back(path == *has->data ? *missing->data : std::move(path));
  }
  // Written afresh, so that the entries stay numbered in order and a parent the other keyword
  // needs comes first.
  const std::string changed = keywordEntriesText(changedPaths);
  if (changed == *text) return;
  db.execute(std::string("UPDATE ZVARIANTMETADATA SET ZCONTENT_KEYWORDS = ? WHERE Z_PK IN ") + kMetadataOfVariant,
             {changed, *variant});
}

// The helper indexes are named apart from the catalog's own, so that only they are dropped.
constexpr const char* kRemovalIndexPrefix = "TREMOLINE_UNARRIVED_";

// The tables whose rows name a variant or an image in a column of that name (the schema says which),
// each such column given an index when none starts with it: the removals of a run delete by these
// columns once per copy that did not arrive, and without an index each would read the whole table.
// The layers' metadata and the stacks' links are deleted by their layer and stack, whose indexes the
// catalog's own are, set aside while it is written.
const CaptureOneTaskContext::UnarrivedRemovalSchema& unarrivedRemovalSchema(core::db::Database& db,
                                                                            CaptureOneTaskContext& context) {
  if (context.unarrivedRemovalSchema) return *context.unarrivedRemovalSchema;
  CaptureOneTaskContext::UnarrivedRemovalSchema schema;
  // These three columns go by other names than ZVARIANT and ZIMAGE, so the loop below cannot find
  // them. They are listed for their indexes only and do not join the tables to delete from.
  std::vector<std::pair<std::string, std::string>> columns{
      {"ZSTACK", "ZPICKEDIMAGE"}, {"ZVARIANTMETADATA", "ZLAYER"}, {"ZSTACKIMAGELINK", "ZSTACK"}};
  for (const auto& row : db.fetchAll("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    const auto table = row.require<std::string>("name");
    // ZVARIANT is kept out of this list because the removals find an image's variants by reading
    // it. It has a ZIMAGE column, so it lands in ofImage and is emptied later. ZIMAGE is left out
    // of ofImage for its part, as its row is deleted by its own key.
    if (table != "ZVARIANT" && db.hasColumn(table, "ZVARIANT")) {
      schema.ofVariant.push_back(table);
      columns.emplace_back(table, "ZVARIANT");
    }
    if (table != "ZIMAGE" && db.hasColumn(table, "ZIMAGE")) {
      schema.ofImage.push_back(table);
      columns.emplace_back(table, "ZIMAGE");
    }
  }
  for (const auto& [table, column] : columns) {
    if (!db.hasTable(table) || !db.hasColumn(table, column)) continue;
    bool indexed = false;
    for (const auto& index : db.fetchAll("SELECT name FROM pragma_index_list(?)", {table})) {
      // Only the leading column counts: an index on (A, B) helps a search by A, but not one by B
      // alone.
      const auto first = db.fetchValue<std::string>("SELECT name FROM pragma_index_info(?) WHERE seqno = 0",
                                                    {index.require<std::string>("name")});
      if (first == column) indexed = true;
    }
    if (indexed) continue;
    // For the picked image of a stack this gives TREMOLINE_UNARRIVED_ZSTACK_ZPICKEDIMAGE.
    // dropUnarrivedRemovalIndexes finds the indexes by this prefix.
    const std::string name = kRemovalIndexPrefix + table + "_" + column;
    db.execute("CREATE INDEX IF NOT EXISTS \"" + name + "\" ON \"" + table + "\" (\"" + column + "\")");
  }
  context.unarrivedRemovalSchema = std::move(schema);
  return *context.unarrivedRemovalSchema;
}

}  // namespace

// To be called once the removals are over, as they search by these indexes. The prefix is compared
// with substr because LIKE would read its underscores as wildcards. The names are gathered first,
// so the list is complete before the first index is dropped.
void dropUnarrivedRemovalIndexes(core::db::Database& db) {
  std::vector<std::string> names;
  for (const auto& row : db.fetchAll(
           "SELECT name FROM sqlite_master WHERE type = 'index' AND substr(name, 1, ?) = ?",
           {static_cast<std::int64_t>(std::string_view(kRemovalIndexPrefix).size()), std::string(kRemovalIndexPrefix)}))
    names.push_back(row.require<std::string>("name"));
  for (const auto& name : names) db.execute("DROP INDEX IF EXISTS \"" + name + "\"");
}

// Takes back what an image's task wrote when its file copy did not arrive. It returns negative
// counts that cancel those the task reported, and it can run for a copy that did arrive or a
// master never written, where it changes no rows.
std::unique_ptr<TaskResult> CaptureOneUnarrivedCopyRemovalTask::run(core::db::Database& db,
                                                                    CoordinatorTaskContext& context,
                                                                    ConversionCoordinator& coordinator) {
  if (coordinator.wasWrittenByRun(copyPath_)) return std::make_unique<BasicTaskResult>(BasicTaskResult(true));
  // The counts of its image are taken back here, with the rows.
  coordinator.forgetCountsAwaiting(copyPath_);
  auto* coContext = dynamic_cast<CaptureOneTaskContext*>(&context);
  if (!coContext || !coContext->entityGenerator) {
    return std::make_unique<BasicTaskResult>(
        BasicTaskResult::failure(description(), CaptureOneDatabaseTask::kWrongContext, std::nullopt));
  }
  // A photo or video whose copy did not arrive is not converted: the report lists no loss of it.
  if (!previewOfVersionUuid_) coordinator.noteDroppedMaster(masterUuid_);
  const auto image = coContext->imageKeys.find(masterUuid_);
  // Its task failed: nothing was written for it.
  if (!image) return std::make_unique<BasicTaskResult>(BasicTaskResult(true));
  const std::int64_t pk = *image;
  // Counted before the deletes, while the variants are still there; the result at the end needs
  // the number.
  const auto variants = db.fetchValue<std::int64_t>("SELECT count(*) FROM ZVARIANT WHERE ZIMAGE = ?", {pk}).value_or(0);
  constexpr const char* kVariantsOfImage = "(SELECT Z_PK FROM ZVARIANT WHERE ZIMAGE = ?)";
  // The deletes and the keyword change stand or fall together: an error halfway would otherwise
  // leave variants without layers or an image without variants.
  db.execute("SAVEPOINT unarrived");
  try {
    const auto& schema = unarrivedRemovalSchema(db, *coContext);
    // Goes from the innermost rows outwards. Metadata is found through its layer and layers
    // through their variant, so each must be deleted while the rows its subquery reads still
    // exist.
    db.execute(std::string("DELETE FROM ZVARIANTMETADATA WHERE ZLAYER IN (SELECT Z_PK FROM ZVARIANTLAYER WHERE "
                           "ZVARIANT IN ") +
                   kVariantsOfImage + ")",
               {pk});
    for (const auto& table : schema.ofVariant)
      db.execute("DELETE FROM \"" + table + "\" WHERE ZVARIANT IN " + kVariantsOfImage, {pk});
    // A stack it picks keeps the images left in it, picked by the next one, while two or more are left.
    db.execute(
        "UPDATE ZSTACK SET ZPICKEDIMAGE = (SELECT l.ZIMAGE FROM ZSTACKIMAGELINK l WHERE l.ZSTACK = ZSTACK.Z_PK AND "
        "l.ZIMAGE <> ?1 ORDER BY l.ZINDEX LIMIT 1) WHERE ZPICKEDIMAGE = ?1 AND (SELECT count(*) FROM ZSTACKIMAGELINK l "
        "WHERE l.ZSTACK = ZSTACK.Z_PK AND l.ZIMAGE <> ?1) >= 2",
        {pk});
    // Stacks that still pick this image had fewer than two others left. Images 5, 6 and 7 with
    // pick 5 become a stack of 6 and 7 with pick 6, while a stack of 5 and 6 keeps its pick and is
    // deleted here. The links go first, since they are found through the stack.
    db.execute("DELETE FROM ZSTACKIMAGELINK WHERE ZSTACK IN (SELECT Z_PK FROM ZSTACK WHERE ZPICKEDIMAGE = ?)", {pk});
    db.execute("DELETE FROM ZSTACK WHERE ZPICKEDIMAGE = ?", {pk});
    // This also deletes the variants themselves, and the image's links in stacks that live on. It
    // has to follow the deletes above, which look the variants up by image.
    for (const auto& table : schema.ofImage) db.execute("DELETE FROM \"" + table + "\" WHERE ZIMAGE = ?", {pk});
    db.execute("DELETE FROM ZIMAGE WHERE Z_PK = ?", {pk});
    if (previewOfVersionUuid_) markPreviewMissing(db, *coContext, *previewOfVersionUuid_);
  } catch (const std::exception& error) {
    logError(std::string("Failed to remove the rows of a copy that did not arrive: ") + error.what());
    // The rollback may take back indexes made in it: the next removal looks again.
    coContext->unarrivedRemovalSchema.reset();
    // In SQLite, rolling back to a savepoint undoes the changes but leaves the savepoint open, so
    // it still has to be released.
    db.execute("ROLLBACK TRANSACTION TO SAVEPOINT unarrived");
    db.execute("RELEASE SAVEPOINT unarrived");
    return std::make_unique<BasicTaskResult>(
        BasicTaskResult::failure(description(), CaptureOneDatabaseTask::kRolledBack, std::nullopt));
  }
  db.execute("RELEASE SAVEPOINT unarrived");
  // Cancels the single preview that the master task's successResult added.
  if (previewOfVersionUuid_) return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, 0, 0, -1));
  if (isVideo_)
    return std::make_unique<BasicTaskResult>(countsAsMaster_ ? BasicTaskResult::withVideoCounts(true, -1, -variants)
                                                             : BasicTaskResult::withVideoCounts(true, 0, 0));
  // A pair companion's variant was written but never counted as a version, so it must not be taken
  // back. Three variants of which one is such a companion's give 2, and that one alone gives 0.
  // The lower bound keeps the number from turning negative when no variant was found.
  const auto counted = std::max<std::int64_t>(0, variants - (showsUncountedPairVariant_ ? 1 : 0));
  return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, countsAsMaster_ ? -1 : 0, -counted, 0));
}

// ---- Keywords ------------------------------------------------------------------------------------

std::vector<CaptureOneKeywordCreationTask::NestedNode> CaptureOneKeywordCreationTask::flattenKeywordTree(
    const CatalogKeywordTreeNode& root, std::int64_t firstLocalId) {
  // Numbers the tree as nested sets: left is taken on entering a node and right on leaving it, so
  // a node's range encloses its descendants. A with child B, then C, numbered from id 1, gives A 1
  // to 4, B 2 to 3 and C 5 to 6, with B's parent 1 and the others' 0. The root is not listed.
  // Parents come before their children, which run relies on.
  std::vector<NestedNode> nodes;
  std::int64_t counter = 0;
  std::int64_t nextId = firstLocalId - 1;
  const auto clean = [](std::string text) { return keywordNameWithoutBreaks(std::move(text)); };
  // Depth-first with an explicit stack: a catalog's tree can be deep.
  struct Frame {
    const CatalogKeywordTreeNode* node;
    std::size_t index;
    std::size_t next;
  };
  std::vector<Frame> stack;
  stack.push_back({&root, 0, 0});
  std::vector<std::size_t> open;  // index into nodes of each open frame (none for the root)
  while (!stack.empty()) {
    auto& frame = stack.back();
    const auto& children = frame.node->children();
    if (frame.next < children.size()) {
      // The position moves on before the push below, which may move the frames and leave the
      // reference to this one dangling. The child is held by the tree and not by the stack, so it
      // stays valid.
      const auto& child = children[frame.next++];
      if (!child) continue;
      NestedNode node;
      // A node without a keyword keeps its default uuid and name, but still gets an id and a
      // range, so its children have a parent to point to.
      if (const auto& keyword = child->value()) {
        node.uuid = keyword->_uuid;
        node.value = clean(keyword->name.value_or(""));
      }
      node.localId = ++nextId;
      // With more than one frame on the stack, the last open entry is the parent. With only the
      // root's frame there is no listed parent, and 0 says so.
      node.parentLocalId = stack.size() > 1 ? nodes[open.back()].localId : 0;
      node.left = ++counter;
      nodes.push_back(node);
      open.push_back(nodes.size() - 1);
      stack.push_back({child.get(), nodes.size() - 1, 0});
      continue;
    }
    // The root's frame has no entry in the list, so there is nothing to close for it.
    if (stack.size() > 1) {
      nodes[open.back()].right = ++counter;
      open.pop_back();
    }
    stack.pop_back();
  }
  return nodes;
}

// Writes the whole keyword tree or none of it. The ids from flattenKeywordTree serve only to link
// nodes within this run; the database keys come from the generator, and pkOf translates one into
// the other.
std::unique_ptr<TaskResult> CaptureOneKeywordCreationTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                               ConversionCoordinator&) {
  auto* coContext = dynamic_cast<CaptureOneTaskContext*>(&context);
  if (!coContext || !coContext->entityGenerator) {
    logError("Failed to write master because there is no CaptureOneTaskContext.");
    return std::make_unique<BasicTaskResult>(
        BasicTaskResult::failure(description(), CaptureOneDatabaseTask::kWrongContext, std::nullopt));
  }
  auto& generator = *coContext->entityGenerator;
  if (!keywordRootNode_) return std::make_unique<BasicTaskResult>(BasicTaskResult::withKeywords(0));
  const auto nodes = flattenKeywordTree(*keywordRootNode_);
  if (nodes.empty()) return std::make_unique<BasicTaskResult>(BasicTaskResult::withKeywords(0));

  db.execute("SAVEPOINT keyword");
  std::vector<GenericEntity> made;
  std::map<std::int64_t, const NestedNode*> byId;
  std::map<std::int64_t, std::int64_t> pkOf;
  // The pointers lead into the list of nodes, which must not change while this map is in use.
  for (const auto& node : nodes) byId[node.localId] = &node;
  try {
    // The rows take their keys from the generator: above what the template holds, and known to the
    // tasks that follow.
    for (const auto& node : nodes) {
      std::vector<std::string> names{keywordRowName(node.value)};
      // Climbs from the keyword to the top and puts each ancestor in front, so the names end up
      // from the top down. The climb ends at parent 0.
      for (auto parent = node.parentLocalId; parent != 0;) {
        const auto found = byId.find(parent);
        if (found == byId.end()) break;
        names.insert(names.begin(), keywordRowName(found->second->value));
        parent = found->second->parentLocalId;
      }
      std::string path;
      // Rome under Italy under Places gives Places|Italy|Rome. The path is stored with the entity,
      // so that two keywords of the same name under different parents can be told apart by it.
      for (const auto& name : names) path += (path.empty() ? "" : "|") + name;
      const auto entity = generator.makeEntity(node.uuid, std::string("ZKEYWORD"), path);
      if (!entity) throw std::runtime_error("no entity for the keyword " + node.value);
      made.push_back(*entity);
      pkOf[node.localId] = entity->id_local;
      ZKEYWORD row;
      row.Z_ENT = entity::keyword;
      row.Z_PK = entity->id_local;
      row.ZNAME = keywordRowName(node.value);
      // The parent's key is there because parents precede their children in the list; at would
      // throw for a missing one and so undo the whole tree.
      if (node.parentLocalId != 0) row.ZPARENT = pkOf.at(node.parentLocalId);
      row.ZLEFT = node.left;
      row.ZRIGHT = node.right;
      row.ZISEXPORTABLE = true;
      row.insert(db);
    }
  } catch (const std::exception& error) {
    logError(std::string("Failed to write keyword info in CaptureOne->doExport->CaptureOneKeywordCreationTask "
                         "because of error ") +
             error.what());
    // The savepoint covers the database but not the generator's memory. Entities left there would
    // give later tasks keys of keywords that have no rows.
    for (const auto& entity : made) generator.remove(entity);
    db.execute("ROLLBACK TRANSACTION TO SAVEPOINT keyword");
    db.execute("RELEASE SAVEPOINT keyword");
    return std::make_unique<BasicTaskResult>(
        BasicTaskResult::withKeywords(false, 0, description(), std::string(CaptureOneDatabaseTask::kRolledBack)));
  }
  db.execute("RELEASE SAVEPOINT keyword");
  return std::make_unique<BasicTaskResult>(BasicTaskResult::withKeywords(static_cast<std::int64_t>(nodes.size())));
}

// ---- Document and entity maxima ------------------------------------------------------------------

bool CaptureOneDocumentTask::insertSteps(CaptureOneTaskRun& run) {
  // Gives the catalog's uuid to each document row with a key of 1 or more, without needing to know
  // how many there are.
  run.db.execute("UPDATE ZDOCUMENTCONTENT\nSET ZDOCUMENTUUID = ?\nWHERE Z_PK >= ?", {catalogUUID_, std::int64_t{1}});
  return true;
}

bool CaptureOneEntityMaximaTask::insertSteps(CaptureOneTaskRun& run) {
  // The written kinds are passed as a pointer into the context, or as null when none were set.
  const auto& kinds = run.context.writtenKinds;
  CaptureOneCatalogTemplate::refreshEntityMaxima(run.db, kinds ? &*kinds : nullptr);
  return true;
}

}  // namespace tremoline::kit
