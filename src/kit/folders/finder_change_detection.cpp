// Change detection of a folder catalog: the records of the current scan against the snapshot the
// last sync saved. Masters are media files, albums are folders; the ids are the record uuids.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/metadata/file_types.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

using Date = CatalogHelperChangeComparable::Date;

std::int64_t wholeSeconds(Date date) {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::floor<std::chrono::seconds>(date).time_since_epoch())
      .count();
}

// "2024-05-01 09:30:00 +0000"
std::string logDate(Date date) {
  const std::time_t seconds = static_cast<std::time_t>(wholeSeconds(date));
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d +0000", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::string describe(const FinderFile& record) {
  return "FinderFile(uuid: " + record.uuid + ", nodeUuid: " + record.nodeUuid +
         ", parentNodeUuid: " + record.parentNodeUuid.value_or("nil") + ", name: " + record.name +
         ", type: " + std::to_string(static_cast<int>(record.type)) +
         ", contentModificationDate: " + logDate(record.contentModificationDate) +
         ", attributeModificationDate: " + logDate(record.attributeModificationDate) + ")";
}

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool isMediaName(const std::string& name) {
  const std::string extension = pathExtension(name);
  if (imageTypeFromFileExtension(extension) != ImageType::Unknown) return true;
  return videoTypeFromFileExtension(extension) != VideoType::Unknown;
}

bool isSideCarName(const std::string& name) { return sideCarTypeFromExtension(lower(pathExtension(name))).has_value(); }

// Snapshots keep whole seconds: records are equal when their fields are, dates to the second.
bool sameRecord(const FinderFile& a, const FinderFile& b) {
  return a.uuid == b.uuid && a.nodeUuid == b.nodeUuid && a.parentNodeUuid == b.parentNodeUuid && a.name == b.name &&
         a.type == b.type && a.status == b.status && wholeSeconds(a.creationDate) == wholeSeconds(b.creationDate) &&
         wholeSeconds(a.attributeModificationDate) == wholeSeconds(b.attributeModificationDate) &&
         wholeSeconds(a.contentModificationDate) == wholeSeconds(b.contentModificationDate);
}

// The record change test: a second of margin on the dates, and the place of the record.
bool hasChanged(const FinderFile& record, Date since, const FinderFile* earlier) {
  using std::chrono::seconds;
  if (record.contentModificationDate - since >= seconds(1)) return true;
  if (record.attributeModificationDate - since >= seconds(1)) return true;
  if (!earlier) return true;
  return record.name != earlier->name || record.parentNodeUuid != earlier->parentNodeUuid;
}

// The key media files and their sidecars share: the path without its extensions.
std::string mediaKey(const std::string& path) {
  const fs::path p(path);
  return (p.parent_path() / p.stem()).string();
}

std::string sideCarKey(const std::string& path) {
  fs::path shortened = fs::path(path).parent_path() / fs::path(path).stem();
  const std::string extension = pathExtension(shortened.string());
  if (!extension.empty() && (imageTypeFromFileExtension(extension) != ImageType::Unknown ||
                             videoTypeFromFileExtension(extension) != VideoType::Unknown)) {
    shortened = shortened.parent_path() / shortened.stem();
  }
  return shortened.string();
}

}  // namespace

const FinderFile* FinderCatalogHelper::snapshotRecordMatching(const FinderFile& record, const std::string& path) const {
  if (!integritySnapshot_) return nullptr;
  const auto relative = integrity_.relativePathOf(path);
  if (!relative) return nullptr;
  if (record.type == FinderFile::FileType::folder) {
    if (relative->empty()) return &integritySnapshot_->rootFolder();
    if (const auto* found = integritySnapshot_->folder(*relative)) return found;
    return integritySnapshot_->folderWithNodeUuid(record.nodeUuid);
  }
  return integritySnapshot_->file(*relative);
}

std::optional<std::string> FinderCatalogHelper::snapshotPath(const FinderFile& record) const {
  if (!integritySnapshot_) return std::nullopt;
  const auto& snapshot = *integritySnapshot_;
  const bool placed = !record.parentNodeUuid || *record.parentNodeUuid == snapshot.rootFolder().nodeUuid ||
                      snapshot.folderWithNodeUuid(*record.parentNodeUuid) != nullptr;
  if (!placed) return std::nullopt;
  return (fs::path(snapshot.rootFolderUrl()) / snapshot.relativePath(record)).lexically_normal().string();
}

std::optional<FinderFile> FinderCatalogHelper::currentFolderRecord(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (const auto* found = integrity_.folderAtPath(path)) return *found;
  if (!integrity_.relativePathOf(path)) return std::nullopt;
  auto record = integrityRecord(path, FinderFile::FileType::folder);
  if (!record) return std::nullopt;
  integrity_.addFolder(*record);
  return record;
}

std::optional<FinderFile> FinderCatalogHelper::currentFileRecord(const std::string& path) {
  std::lock_guard lock(mutex_);
  const auto relative = integrity_.relativePathOf(path);
  if (!relative) return std::nullopt;
  if (const auto* found = integrity_.file(*relative)) return *found;
  if (!currentFolderRecord(fs::path(path).parent_path().string())) return std::nullopt;
  auto record = integrityRecord(path, FinderFile::FileType::file);
  if (!record) return std::nullopt;
  integrity_.addFile(*record);
  return record;
}

bool FinderCatalogHelper::isCompatible(Date date) const {
  if (!integritySnapshot_) return true;
  const std::int64_t t = wholeSeconds(date);
  const std::int64_t lower = wholeSeconds(integritySnapshot_->snapshotDate) - 1;
  const std::int64_t upper = wholeSeconds(integrity_.snapshotDate) + 1;
  const auto compare = [](std::int64_t a, std::int64_t b) { return a < b ? -1 : (a == b ? 0 : 1); };
  return compare(lower, t) * compare(t, upper) >= 0;
}

bool FinderCatalogHelper::hasStructuralModifications() {
  const auto log = [](const std::string& text) { TREMOLINE_KIT_LOG(platform::LogLevel::debug, text); };
  if (!integritySnapshot_) {
    log("[hasStructuralModifications] catalog has no snapshot");
    return true;
  }
  if (integritySnapshot_->folders().size() != foldersUrls_.size()) {
    log("[hasStructuralModifications] folders counts are not equal");
    return true;
  }
  if (integritySnapshot_->files().size() != filesUrls_.size()) {
    log("[hasStructuralModifications] files counts are not equal");
    return true;
  }
  for (const auto& record : integritySnapshot_->folders()) {
    const auto path = snapshotPath(record);
    if (!path || !foldersUrls_.count(*path)) {
      log("[hasStructuralModifications] new folder url " + describe(record));
      return true;
    }
  }
  for (const auto& record : integritySnapshot_->files()) {
    const auto path = snapshotPath(record);
    if (!path || !filesUrls_.count(*path)) {
      log("[hasStructuralModifications] new file url " + describe(record));
      return true;
    }
  }
  return false;
}

bool FinderCatalogHelper::hasModifiedFiles(Date since) {
  if (!isCompatible(since)) return false;
  if (!integritySnapshot_) return true;
  if (integritySnapshot_->files().size() != filesUrls_.size()) return true;
  for (const auto& path : filesUrls_) {
    const auto current = currentFileRecord(path);
    if (!current) continue;
    const auto* earlier = snapshotRecordMatching(*current, path);
    if (!earlier || !hasChanged(*current, since, earlier)) continue;
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[NeedsSync] file has changed since " + logDate(since));
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, describe(*current));
    return true;
  }
  return false;
}

CatalogChangeDetectionCapability FinderCatalogHelper::changeDetectionCapabilities() const {
  return CatalogChangeDetectionCapability{191};
}

void FinderCatalogHelper::loadForChangeDetection() {
  if (!load(CatalogLoadingHint::failable)) {
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToLoadTheCatalog);
  }
}

NeedSyncResult FinderCatalogHelper::needsSync(Date since, const FingerprintPtr&) {
  const auto log = [](const std::string& text) { TREMOLINE_KIT_LOG(platform::LogLevel::debug, text); };
  log("[NeedsSync] since " + logDate(since) + " for '" + fs::path(rootPath_).filename().string() + "'");
  if (!isCompatible(since)) {
    log("[NeedsSync] incompatible date => false");
    return NeedSyncResult::notRequired();
  }
  if (!integritySnapshot_) {
    log("[NeedsSync] empty snapshot => true");
    return NeedSyncResult::required();
  }
  if (hasStructuralModifications()) {
    log("[NeedsSync] has structural modification => true");
    return NeedSyncResult::required();
  }
  if (hasModifiedFiles(since)) {
    log("[NeedsSync] has modified files => true");
    return NeedSyncResult::required();
  }
  return NeedSyncResult::notRequired();
}

std::set<std::string> FinderCatalogHelper::currentMediaUuids() {
  std::set<std::string> uuids;
  for (const auto& path : filesUrls_) {
    if (!isMediaName(path)) continue;
    if (auto record = currentFileRecord(path)) uuids.insert(record->uuid);
  }
  return uuids;
}

std::set<std::string> FinderCatalogHelper::currentFolderUuids() {
  std::set<std::string> uuids;
  for (const auto& path : foldersUrls_) {
    if (auto record = currentFolderRecord(path)) uuids.insert(record->uuid);
  }
  return uuids;
}

std::optional<std::set<std::string>> FinderCatalogHelper::addedMasters(Date since, const FingerprintPtr&) {
  if (!isCompatible(since)) return std::nullopt;
  auto current = currentMediaUuids();
  if (!integritySnapshot_) return current;
  for (const auto& record : integritySnapshot_->files()) {
    if (isMediaName(record.name)) current.erase(record.uuid);
  }
  return current;
}

std::optional<ChangedEntities> FinderCatalogHelper::deletedMasters(Date since, const FingerprintPtr&) {
  if (!isCompatible(since) || !integritySnapshot_) return std::nullopt;
  const auto current = currentMediaUuids();
  std::set<std::string> deleted;
  for (const auto& record : integritySnapshot_->files()) {
    if (isMediaName(record.name) && !current.count(record.uuid)) deleted.insert(record.uuid);
  }
  return ChangedEntities::exact(std::move(deleted));
}

bool FinderCatalogHelper::recordHasChanged(const FinderFile& record, const std::string& path, Date since) {
  if (record.contentModificationDate > since || record.attributeModificationDate > since) return true;
  const auto folder = currentFolderRecord(fs::path(path).parent_path().string());
  if (!folder) return true;
  const auto* earlier = snapshotRecordMatching(record, path);
  if (!earlier) return true;
  if (sameRecord(record, *earlier)) return false;
  return folder->contentModificationDate > since || folder->attributeModificationDate > since;
}

std::optional<std::set<std::string>> FinderCatalogHelper::mastersWithModifiedVersions(Date since,
                                                                                      const FingerprintPtr&) {
  if (!isCompatible(since)) return std::nullopt;
  std::map<std::string, FinderFile> current;
  for (const auto& path : filesUrls_) {
    if (auto record = currentFileRecord(path)) current.emplace(path, *record);
  }
  std::set<std::string> answer;
  if (!integritySnapshot_) {
    for (const auto& [path, record] : current) {
      if (isMediaName(path)) answer.insert(record.uuid);
    }
    return answer;
  }
  std::set<std::string> changedSideCars;
  for (const auto& [path, record] : current) {
    if (isSideCarName(path) && recordHasChanged(record, path, since)) changedSideCars.insert(path);
  }
  std::map<std::string, std::set<std::string>> snapshotSideCars;
  for (const auto& record : integritySnapshot_->files()) {
    if (!isSideCarName(record.name)) continue;
    if (auto path = snapshotPath(record)) snapshotSideCars[sideCarKey(*path)].insert(*path);
  }
  for (const auto& [path, record] : current) {
    if (!isMediaName(path)) continue;
    if (recordHasChanged(record, path, since)) {
      answer.insert(record.uuid);
      continue;
    }
    std::set<std::string> sidecars;
    if (auto found = sideCarsByMediaPath_.find(path); found != sideCarsByMediaPath_.end()) {
      sidecars.insert(found->second.begin(), found->second.end());
    }
    bool changed = false;
    for (const auto& sidecar : sidecars) changed = changed || changedSideCars.count(sidecar) > 0;
    const auto earlier = snapshotSideCars.find(mediaKey(path));
    if (changed || sidecars != (earlier == snapshotSideCars.end() ? std::set<std::string>{} : earlier->second)) {
      answer.insert(record.uuid);
    }
  }
  return answer;
}

std::optional<std::set<std::string>> FinderCatalogHelper::mastersWithMetadataChanges(Date since,
                                                                                     const FingerprintPtr&) {
  if (!isCompatible(since)) return std::nullopt;
  std::set<std::string> answer;
  for (const auto& path : filesUrls_) {
    const auto record = currentFileRecord(path);
    if (!record) continue;
    if (!integritySnapshot_) {
      answer.insert(record->uuid);
      continue;
    }
    const auto* earlier = snapshotRecordMatching(*record, path);
    if (!earlier || !sameRecord(*record, *earlier)) {
      answer.insert(record->uuid);
      continue;
    }
    // A folder renamed above the file changes its path though not its record.
    for (fs::path folder = fs::path(path).parent_path();; folder = folder.parent_path()) {
      const auto relative = integrity_.relativePathOf(folder.string());
      if (!relative) break;
      const FinderFile* now = integrity_.folder(*relative);
      if (!now) break;
      const FinderFile* then =
          relative->empty() ? &integritySnapshot_->rootFolder() : integritySnapshot_->folder(*relative);
      if (!then || then->name != now->name) {
        answer.insert(record->uuid);
        break;
      }
      if (relative->empty()) break;
    }
  }
  return answer;
}

std::optional<ChangedEntities> FinderCatalogHelper::addedAlbums(Date since, const FingerprintPtr&) {
  if (!isCompatible(since)) return std::nullopt;
  auto current = currentFolderUuids();
  if (integritySnapshot_) {
    for (const auto& record : integritySnapshot_->folders()) current.erase(record.uuid);
  }
  return ChangedEntities::exact(std::move(current));
}

std::optional<ChangedEntities> FinderCatalogHelper::modifiedAlbums(Date since, const FingerprintPtr&) {
  if (!isCompatible(since)) return std::nullopt;
  std::set<std::string> modified;
  for (const auto& path : foldersUrls_) {
    const auto record = currentFolderRecord(path);
    if (record && (record->contentModificationDate >= since || record->attributeModificationDate >= since)) {
      modified.insert(record->uuid);
    }
  }
  return ChangedEntities::exact(std::move(modified));
}

std::optional<ChangedEntities> FinderCatalogHelper::deletedAlbums(Date since, const FingerprintPtr&) {
  if (!isCompatible(since) || !integritySnapshot_) return std::nullopt;
  const auto current = currentFolderUuids();
  std::set<std::string> deleted;
  for (const auto& record : integritySnapshot_->folders()) {
    if (!current.count(record.uuid)) deleted.insert(record.uuid);
  }
  return ChangedEntities::exact(std::move(deleted));
}

bool FinderCatalogHelper::hasModifiedStructure(Date since, const FingerprintPtr&) {
  if (!isCompatible(since)) return false;
  if (!integritySnapshot_) return true;
  if (integritySnapshot_->folders().size() != integrity_.folders().size()) return true;
  for (const auto& path : foldersUrls_) {
    const auto record = currentFolderRecord(path);
    if (!record) continue;
    const auto* earlier = snapshotRecordMatching(*record, path);
    if (earlier && hasChanged(*record, since, earlier)) return true;
  }
  return false;
}

}  // namespace tremoline::kit
