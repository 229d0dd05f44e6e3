#pragma once

// What the readers of plain folder trees (the folder reader, the Google Photos takeout reader) share:
// the catalog folder and its volume, the read switches of the configuration, the image and video
// files and the folders found by the last scan, and the counts, summary and signature made from
// them. A reader derives from it and replaces what it knows better.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_helper_configuration.h"

namespace tremoline::kit {

class FSCatalogHelper : public virtual CatalogHelper {
 public:
  /// Whether a folder-tree reader can be made for the path: an existing folder on a known volume.
  static bool canRead(const std::string& path);

  /// Scans the folder: keeps its image and video files and every folder; the hint is not used.
  bool load(CatalogLoadingHint hint) override;
  std::optional<CatalogInfo> getInfo() override;
  /// "Catalog" of subtype "FileSystem", version "0", masters and versions the scanned files.
  std::shared_ptr<CatalogSignature> signature() override;
  CatalogType getCatalogType() const override { return CatalogType::fileSystem(); }
  /// The folder's name without its extension ("Trips 2019.folder" gives "Trips 2019").
  std::string getCatalogName() const override;
  std::string getCatalogURL() const override { return url_; }
  const CatalogHelperConfiguration& configuration() const override { return configuration_; }

  const std::optional<CatalogVolume>& catalogVolume() const { return volume_; }
  /// Raw (the raw-file table's extensions), JPEG and other images of the scanned files.
  CatalogPhotoCount photoCount() const;
  CatalogVideoCount videoCount() const;
  /// The sizes of the scanned files; an unreadable file counts 0.
  std::uint64_t sizeOnDisk() const;
  const std::set<std::string>& filesUrls() const { return filesUrls_; }
  const std::set<std::string>& foldersUrls() const { return foldersUrls_; }
  bool skipReadRAWDataFromDisk() const { return skipReadRAWDataFromDisk_; }
  bool skipReadMetadataFromDisk() const { return skipReadMetadataFromDisk_; }

 protected:
  FSCatalogHelper(const std::string& path, CatalogHelperConfiguration configuration);
  std::set<std::string> filesUrls_;
  std::set<std::string> foldersUrls_;
  bool masterFullyLoaded_ = false;
  bool videoMasterFullyLoaded_ = false;

 private:
  std::string url_;
  std::optional<CatalogVolume> volume_;
  CatalogHelperConfiguration configuration_;
  bool skipReadRAWDataFromDisk_ = false;
  bool skipReadMetadataFromDisk_ = false;
};

}  // namespace tremoline::kit
