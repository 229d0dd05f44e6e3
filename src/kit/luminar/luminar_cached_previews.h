#pragma once

// Luminar's own preview cache, outside the catalog: an entity map ("EntitiesStorage.map") and one
// keyed archive per rendered preview, under "<Application Support>/<bundle>/Entities". On this side
// the Application Support folder is a copy of a Mac's, named by $TREMOLINE_MAC_APPLICATION_SUPPORT.
// The cache is only read.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/luminar/luminar_definitions.h"
#include "kit/model/version_preview.h"

namespace tremoline::platform {
class PlistValue;
}

namespace tremoline::kit {

/// CoreFoundation's hash of a string (its UTF-16 units), as Luminar names its preview folders.
std::uint64_t coreFoundationStringHash(std::string_view utf8);
/// The decimal image key of a master uuid.
std::string luminarImageKey(const std::string& masterUuid);

enum class MPEntitiesQuality { unknown = 0, preview = 1, original = 2, galery = 3, galeryHigh = 4, single = 5 };
std::string_view displayName(MPEntitiesQuality quality);

/// One entry of the entity map.
struct MPEntitiesStorageMapUnit {
  std::optional<std::uint64_t> _size;
  std::optional<std::string> _mapKey;
  /// The preview file below the cache root.
  std::optional<std::string> _subpath;
  std::optional<std::string> _uuid;
  std::optional<std::string> _stateID;
  MPEntitiesQuality _quality = MPEntitiesQuality::unknown;

  /// Decodes a unit of the map from its archived fields.
  static MPEntitiesStorageMapUnit fromArchive(const platform::PlistValue& object);
  /// Image key and state id of a map key for the marker of its kind; both none when it does not parse.
  static std::pair<std::optional<std::string>, std::optional<std::string>> parseMapKey(const std::string& key,
                                                                                       const std::string& marker);
  std::string description() const;
};

/// A preview file: its size key, its JPEG, and for a processed result the state it was rendered for.
struct MPPreviewResult {
  std::string className;
  std::optional<std::string> _sizeKey;
  std::optional<std::vector<std::uint8_t>> _thumb;
  std::optional<std::string> _processingID;
  bool isProcessed() const { return className == "MPProcessedResult"; }
};

class LuminarCatalogCachedPreviewsHelper {
 public:
  /// The bundle folder of the generation; the root is under `applicationSupport` (none: the
  /// environment's, else no cache).
  explicit LuminarCatalogCachedPreviewsHelper(LuminarAppVersion appVersion,
                                              std::optional<std::string> applicationSupport = std::nullopt);

  /// Reads the entity map once; throws LuminarError cannotReadPreviewCache.
  void load();
  bool isLoaded() const;
  const std::optional<std::string>& rootFolder() const { return rootFolder_; }

  /// Decodes a preview file; throws on a malformed archive.
  static std::optional<MPPreviewResult> unarchivePreviewResult(const std::vector<std::uint8_t>& bytes);
  void registerUnit(const std::shared_ptr<MPEntitiesStorageMapUnit>& unit);
  std::optional<VersionPreview> preview(const VersionDefinition& version, PreviewQuality quality);
  bool hasPreviews(const VersionDefinition& version);
  /// The path of an existing preview file of the image, preferring the state's previews.
  std::optional<std::string> cachedPreviewPath(const std::optional<std::string>& stateId, const std::string& uuid);

 private:
  using Table = std::map<std::string, std::shared_ptr<MPEntitiesStorageMapUnit>>;
  /// The file of a subpath, only when it stays inside the cache root.
  std::optional<std::string> fileOf(const MPEntitiesStorageMapUnit& unit) const;
  std::optional<VersionPreview> previewFromUnit(const MPEntitiesStorageMapUnit& unit, const std::string& uuid,
                                                PreviewQuality quality) const;
  std::optional<std::string> existingPath(const std::vector<std::pair<const Table*, std::string>>& lookups) const;
  void scanImageFolder(const std::string& uuid, const std::optional<std::string>& stateId);
  std::optional<std::string> imageFolder(const std::string& uuid) const;

  LuminarAppVersion appVersion_;
  std::optional<std::string> rootFolder_;
  mutable std::mutex mutex_;
  bool isLoaded_ = false;
  Table galeryPreviews_, galeryHighPreviews_, singleImagePreviews_, originalImagePreviews_;
};

/// The state id a version's edits were read from; none for "__NO_STATE_ID__" or no Luminar stack.
std::optional<std::string> luminarStateId(const VersionDefinition& version);

}  // namespace tremoline::kit
