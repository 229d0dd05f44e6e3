#pragma once

#include <filesystem>
#include <string>

namespace tremoline::testing {

/// DxO PhotoLab's four cache folders pointed at a test's own folder for the fixture's lifetime
/// (the kit's settings are restored after). The caches are made empty; `addCacheEntry` fills them.
class DxOCaches {
 public:
  explicit DxOCaches(const std::filesystem::path& base);
  ~DxOCaches();
  DxOCaches(const DxOCaches&) = delete;
  DxOCaches& operator=(const DxOCaches&) = delete;

  enum class Cache { photoLab6Previews, photoLab6Thumbnails, photoLab7Previews, photoLab7Thumbnails };
  /// A file named `name` in the folder PhotoLab keeps the uuid's entries in ("A/1" for a uuid A1...).
  std::filesystem::path addCacheEntry(Cache cache, const std::string& uuid, const std::string& name);
  std::filesystem::path folder(Cache cache) const;

 private:
  std::filesystem::path base_;
  std::filesystem::path saved_[4];
};

/// Builds below `folder` the image "IMG_7.jpg" and its settings file "IMG_7.jpg.dop", written by
/// PhotoLab `photoLabVersion` ("18.2" for PhotoLab 7, "17.5" for 6), with three versions:
///   A1 edited and processed: two exports beside the image, "IMG_7_A1.jpg" (newer, on disk) and
///      "IMG_7_A1_old.jpg" (older); its status is `processingStatus` (3 means processed)
///   B2 edited, never processed
///   C3 unedited
void buildDxOPreviewFolder(const std::filesystem::path& folder, const std::string& photoLabVersion,
                           const std::string& processingStatus = "3");

}  // namespace tremoline::testing
