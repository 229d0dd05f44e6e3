// The Lightroom reader's change detection and metadata write-back.

#include "core/db/database_writer.h"
#include "core/util/time_tracker.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/sync/lightroom_change_detection.h"

namespace tremoline::kit {

namespace {

// Collects album ids, album names with their parents, and folders keyed by id, as the structural
// half of a fingerprint. Albums and folders that the reader cannot supply are skipped, although
// such an album's id still stays in `albumIds`.
LightroomStructureSnapshot structureOf(LightroomCatalogHelper& reader) {
  LightroomStructureSnapshot structure;
  structure.albumIds = reader.albumIds();
  for (const auto& album : reader.albums()) {
    if (album) structure.albumLabels.emplace_back(album->name(), album->parentUuid());
  }
  for (const auto& id : reader.folderIds()) {
    if (const auto folder = reader.folder(id)) structure.folders[id] = {folder->name(), folder->parentUuid()};
  }
  return structure;
}

}  // namespace

CatalogChangeDetectionCapability LightroomCatalogHelper::changeDetectionCapabilities() const {
  return {LightroomChangeDetection::kCapability};
}

// Null when the catalog's info cannot be read; the methods below that need a fresh fingerprint
// turn that into an exception. Every call walks all albums and folders again, so it is not a cheap
// getter.
std::shared_ptr<CatalogQuickFingerprint> LightroomCatalogHelper::fingerPrint() {
  const auto info = getInfo();
  if (!info) return nullptr;
  return LightroomChangeDetection(dbQueue().get()).fingerPrint(info, structureOf(*this));
}

// Turns the false result of a failable load into an exception, so returning normally means that
// the load succeeded.
void LightroomCatalogHelper::loadForChangeDetection() {
  // The base's load registers the folders and albums even when nothing could be loaded.
  if (!load(CatalogLoadingHint::failable)) {
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToLoadTheCatalog);
  }
}

// Compares the catalog as it is now with the earlier fingerprint `with`. The detector is built on
// the queue's raw pointer and used within the same expression, so it keeps no state between calls.
NeedSyncResult LightroomCatalogHelper::needsSync(Date since, const FingerprintPtr& with) {
  const auto fresh = fingerPrint();
  if (!fresh) throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToComputeFingerprint);
  return LightroomChangeDetection(dbQueue().get()).needsSync(since, *fresh, with);
}

// The date plays no part: the answer comes from the two fingerprints alone, which is why the
// detector's function is static and gets no database.
bool LightroomCatalogHelper::hasModifiedStructure(Date, const FingerprintPtr& with) {
  const auto fresh = fingerPrint();
  if (!fresh) throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToComputeFingerprint);
  return LightroomChangeDetection::hasModifiedStructure(*fresh, with);
}

// Like `hasModifiedStructure`, this works from a fresh fingerprint and the earlier one, and throws
// when the fresh one cannot be made.
std::optional<ChangedEntities> LightroomCatalogHelper::deletedAlbums(Date, const FingerprintPtr& with) {
  const auto fresh = fingerPrint();
  if (!fresh) throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToComputeFingerprint);
  return LightroomChangeDetection::deletedAlbums(*fresh, with);
}

// Goes by the date alone; the earlier fingerprint is ignored and no fresh one is computed.
std::optional<std::set<std::string>> LightroomCatalogHelper::addedMasters(Date since, const FingerprintPtr&) {
  return LightroomChangeDetection(dbQueue().get()).addedMasters(since);
}

// Gives no value for any input. That differs from an empty set of changes, which would state that
// nothing was deleted.
std::optional<ChangedEntities> LightroomCatalogHelper::deletedMasters(Date, const FingerprintPtr&) {
  return std::nullopt;
}

// The one query here that hands both the date and the earlier fingerprint to the detector without
// computing a fresh fingerprint first.
std::optional<std::set<std::string>> LightroomCatalogHelper::mastersWithModifiedVersions(Date since,
                                                                                         const FingerprintPtr& with) {
  return LightroomChangeDetection(dbQueue().get()).mastersWithModifiedVersions(since, with);
}

// No value whatever the date, as with `deletedMasters`.
std::optional<std::set<std::string>> LightroomCatalogHelper::deletedVersions(Date) { return std::nullopt; }

// Ignores the date and passes the detector the earlier fingerprint together with the database
// queue; no fresh fingerprint is built here, unlike in `deletedAlbums`.
std::optional<ChangedEntities> LightroomCatalogHelper::addedAlbums(Date, const FingerprintPtr& with) {
  return LightroomChangeDetection(dbQueue().get()).addedAlbums(with);
}

std::optional<ChangedEntities> LightroomCatalogHelper::modifiedAlbums(Date, const FingerprintPtr& with) {
  return LightroomChangeDetection(dbQueue().get()).modifiedAlbums(with);
}

// ---- Metadata write-back -------------------------------------------------------------------

MetadataWriteOutcome LightroomCatalogHelper::writeMetadataOutcome(const VersionDefinition& version,
                                                                  const MetadataUpdates& metadataUpdates) {
  core::TimeTracker tracker("*** LightroomCatalogHelper writeMetadata");
  tracker.start();
  // Stops and logs the timer in its destructor. The return expression below is evaluated before
  // `end` is destroyed, so the whole write is timed, and an exception that unwinds this function
  // is timed as well.
  struct End {
    core::TimeTracker& tracker;
    ~End() {
      tracker.stop();
      tracker.logDuration(platform::LogLevel::debug);
    }
  } end{tracker};
  // The master is looked up through a callback, which captures `this` and so must not be kept
  // beyond the life of this reader.
  return writeVersionMetadata(
      version, metadataUpdates, [this](const std::string& uuid) { return master(uuid); }, mustWriteInNonRawFiles_,
      "*** LightroomCatalogHelper writeMasterVersionMetadataInsideXMP");
}

// Reduces the outcome to a yes or no. A version that is not the master version counts as success
// although nothing was written for it, and it is not logged; every other unwritten outcome is
// logged with its reason and gives false.
bool LightroomCatalogHelper::writeMetadata(const VersionDefinition& version, const MetadataUpdates& metadataUpdates) {
  const auto outcome = writeMetadataOutcome(version, metadataUpdates);
  if (outcome != MetadataWriteOutcome::written && outcome != MetadataWriteOutcome::notMasterVersion) {
    TREMOLINE_KIT_LOG(platform::LogLevel::info,
                      "Metadata of version " + version.uuid() + " not written: " + text(outcome));
  }
  return outcome == MetadataWriteOutcome::written || outcome == MetadataWriteOutcome::notMasterVersion;
}

// Writes a single value by file path, with no version at hand. `writesIntoImageFile` decides
// between the image file itself and its existing XMP, using the same non-raw setting as the
// version-based write. Only `written` counts as success here, and a failure is not logged in this
// method.
bool LightroomCatalogHelper::writeMetadata(const std::string& masterPath, const std::string& metadataType,
                                           const std::string& value) {
  if (writesIntoImageFile(masterPath, mustWriteInNonRawFiles_)) {
    return writeMetadataInsideImageFile(masterPath, {{metadataType, value}}) == MetadataWriteOutcome::written;
  }
  return fastWriteMasterVersionMetadataInsideExistingXMP(masterPath, metadataType, value) ==
         MetadataWriteOutcome::written;
}

}  // namespace tremoline::kit
