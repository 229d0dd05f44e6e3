#pragma once

// The volume a folder-tree catalog lies on, and the catalog's own marker file ".kesp-uuid.json" in
// its root folder, which a folder catalog may carry but this system never writes.

#include <optional>
#include <string>

#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_sidecar.h"

namespace tremoline::kit {

class FSFileVolume final : public FileVolume {
 public:
  FSFileVolume(std::string uuid, bool isOnline, std::string baseURL)
      : uuid_(std::move(uuid)), isOnline_(isOnline), baseURL_(std::move(baseURL)) {}
  explicit FSFileVolume(const CatalogVolume& volume)
      : FSFileVolume(volume.volumeUUID(), volume.isOnline(), volume.volumeURL()) {}

  std::string uuid() const override { return uuid_; }
  bool isOnline() const override { return isOnline_; }
  std::string url() const override { return baseURL_; }
  /// "FSFileVolume\nuuid:<uuid>\nisOnline:<true|false>\nbaseURL:<url>".
  std::string description() const override {
    return "FSFileVolume\nuuid:" + uuid_ + "\nisOnline:" + (isOnline_ ? "true" : "false") + "\nbaseURL:" + baseURL_;
  }

 private:
  std::string uuid_;
  bool isOnline_;
  std::string baseURL_;
};

/// ".kesp-uuid.json".
inline constexpr const char* kCatalogMarkerFileName = ".kesp-uuid.json";

/// The marker file of a catalog folder.
std::string sidecarFilePath(const std::string& catalogFolder);
bool sidecarFileExists(const std::string& catalogFolder);
/// The marker's record; none when there is no marker or its text is no UTF-8. Throws
/// std::runtime_error when it cannot be read, DecodingError when it is no record.
std::optional<CatalogSidecar> readSidecarFile(const std::string& catalogFolder);

}  // namespace tremoline::kit
