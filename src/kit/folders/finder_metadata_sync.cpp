// Metadata write-back of a folder catalog: into the XMP sidecar of the master (or the image file
// itself where both switches allow it), keeping the integrity record in step so a sidecar written
// here is not later taken for a new file.

#include "kit/folders/finder_catalog_helper.h"
#include "kit/reader/metadata_sync.h"
#include "kit/reader/metadata_write_back.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

bool FinderCatalogHelper::writeMetadata(const VersionDefinition& version, const MetadataUpdates& metadataUpdates) {
  const auto path = version.masterPath();
  if (writesIntoImageFile(path ? path : std::optional<std::string>("master.raw"), mustWriteInNonRawFiles_)) {
    auto found = masters_.find(version.masterUuid());
    if (found == masters_.end() || !found->second->masterPath() || !version.isMasterVersion()) return true;
    return writeMetadataInsideImageFile(*found->second->masterPath(), metadataUpdates) == MetadataWriteOutcome::written;
  }
  if (!version.isMasterVersion()) return true;
  const auto written = writeMasterVersionMetadataInsideXMP(version, metadataUpdates,
                                                           [this](const std::string& uuid) -> MasterDefinitionPtr {
                                                             std::lock_guard lock(mutex_);
                                                             auto found = masters_.find(uuid);
                                                             return found == masters_.end() ? nullptr : found->second;
                                                           });
  if (written.outcome == MetadataWriteOutcome::nothingToWrite) return true;
  if (written.outcome != MetadataWriteOutcome::written || !written.path) return false;

  std::lock_guard lock(mutex_);
  if (isPartiallyLoaded_ && !integritySnapshot_) {
    throw MetadataSyncError(MetadataSyncError::Case::oneAnnotError, "Can't find integritry SnapShot");
  }
  const FinderCatalogIntegrity& model = isPartiallyLoaded_ ? *integritySnapshot_ : integrity_;
  const auto relative = model.relativePathOf(*written.path);
  if (relative && model.file(*relative)) {
    TREMOLINE_KIT_LOG(platform::LogLevel::debug,
                      "Xmp allready present at " + *relative + ", nothing to update in json file");
    return true;
  }
  TREMOLINE_KIT_LOG(platform::LogLevel::debug, std::string("Must add new file in JSON"));
  const auto record = currentFileRecord(*written.path);
  if (record) {
    filesUrls_.insert(*written.path);
    // The sidecar now belongs to its master for change detection too.
    for (auto& [mediaPath, sidecars] : sideCarsByMediaPath_) {
      auto master = masters_.find(version.masterUuid());
      if (master != masters_.end() && master->second->masterPath() == mediaPath &&
          std::find(sidecars.begin(), sidecars.end(), *written.path) == sidecars.end()) {
        sidecars.push_back(*written.path);
      }
    }
    if (isPartiallyLoaded_ && integritySnapshot_) integritySnapshot_->addFile(*record);
  }
  return true;
}

bool FinderCatalogHelper::writeMetadata(const std::string& masterPath, const std::string& metadataType,
                                        const std::string& value) {
  if (writesIntoImageFile(masterPath, mustWriteInNonRawFiles_)) {
    return writeMetadataInsideImageFile(masterPath, {{metadataType, value}}) == MetadataWriteOutcome::written;
  }
  return fastWriteMasterVersionMetadataInsideExistingXMP(masterPath, metadataType, value) ==
         MetadataWriteOutcome::written;
}

void FinderCatalogHelper::stampIntegritySnapshot() {
  std::lock_guard lock(mutex_);
  if (!isPartiallyLoaded_ || !integritySnapshot_) return;
  FinderCatalogIntegrity copy = *integritySnapshot_;
  const auto now = std::chrono::system_clock::now();
  copy.syncDate = now;
  if (repository_) repository_->saveIntegrity(copy, now);
}

}  // namespace tremoline::kit
