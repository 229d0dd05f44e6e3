#pragma once

// What the Luminar reader hands out: one master and one version per image of the `images` table,
// the albums of `filters`, the import sessions and the volumes of the catalog.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/imaging/image_properties.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/luminar/luminar_layer_identifier.h"
#include "kit/luminar/luminar_photo_metadata.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/model/catalog_definitions.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// The generation of a Luminar catalog; its file extension names it.
enum class LuminarAppVersion { luminar4, luminarAI, luminarNeo };
/// "Luminar 4", "LuminarAI", "Luminar Neo".
std::string_view displayName(LuminarAppVersion version);
/// "luminar", "luminarai" and "luminarneo", exactly (case-sensitive).
std::optional<LuminarAppVersion> luminarAppVersionFromExtension(std::string_view extension);
const CatalogType& catalogType(LuminarAppVersion version);

/// The errors of the Luminar readers.
class LuminarError : public KitError {
 public:
  enum class Case {
    cannotReadPreviewCache,
    cannotWriteStateHistory,
    inconsistentDatabaseContent,
    unsupportedDatabaseVersion
  };
  LuminarError(Case errorCase, std::string reason, std::string message)
      : KitError(std::move(message)), case_(errorCase), reason_(std::move(reason)) {}
  /// `unsupportedDatabaseVersion` of the catalog at `path`.
  static LuminarError unsupportedDatabaseVersion(const std::string& path, const std::string& detail);
  Case errorCase() const { return case_; }
  int code() const { return static_cast<int>(case_); }
  const std::string& reason() const { return reason_; }
  /// The string table's text of the case, with the reason after it.
  std::string errorDescription() const;
  std::string localizedDescription() const override;

 private:
  Case case_;
  std::string reason_;
};

/// The identity of the version of a master: the master's guid with "-MV".
std::string luminarVersionUuid(const std::string& masterUuid);
/// The identity of the import session of an import date: "L4Import_" and the date's seconds.
std::string luminarImportUuid(std::uint64_t importDate);
/// The instant of a column of seconds since 1970; none beyond what a date holds (a damaged row, or
/// milliseconds), which the clock would overflow.
std::optional<Date> luminarDateOfSeconds(std::int64_t seconds);

class LuminarNativeAdjustment;

/// The neutral adjustments of one version: its geometry, and what its edit state gives.
class LuminarImageAdjustmentStack final : public ImageAdjustmentStack {
 public:
  /// Where a state file stands in for a version that has none.
  static constexpr const char* NO_STATE_ID = "__NO_STATE_ID__";

  DataOrigin origin_ = DataOrigin::unspecified;
  std::string stateId = NO_STATE_ID;
  bool hasNonSupportedAdjustments_ = false;
  bool hasStandardAdjustmentsAppliedLocally_ = false;
  core::CGSize originalImageSize_;
  bool originalImageIsRaw_ = false;
  std::int64_t originalImageRotation_ = 0;
  std::int64_t combinedRotation_ = 0;
  std::optional<CropAdjustment> cropAdjustment_;
  std::optional<StraightenAdjustment> straightenAdjustment_;
  /// A state whose orientation mirrors the image: the flip that, with the rotation, makes it.
  std::optional<FlipAdjustment> flipAdjustment_;
  // On the heap: most versions of a catalog have no edits, and the settings are large.
  std::unique_ptr<PhotoDevelopmentAdjustment> developAdjustment_;
  /// The Luminar-only tools of the state (their layer identifiers), carried beside the neutral
  /// adjustments: a writer to another kind counts them as losses.
  std::vector<std::string> nativeLayers;
  std::int64_t layerCount = 0;
  /// The Luminar-only adjustments by their layer; none until the first is stored.
  std::optional<std::map<LayerStateIdentifier, std::shared_ptr<const LuminarNativeAdjustment>>> nativeAdjustments;
  /// Some stored adjustment is limited by a mask.
  bool hasMasks = false;
  /// Stores (or replaces) the adjustment of a layer.
  void setNativeAdjustment(LayerStateIdentifier key, LuminarNativeAdjustment value);

  std::string debugDescription() const override { return description(); }
  std::string description() const override;
  core::CGSize originalImageSize() const override { return originalImageSize_; }
  bool originalImageIsRaw() const override { return originalImageIsRaw_; }
  bool hasNonSupportedAdjustments() const override { return hasNonSupportedAdjustments_; }
  void setHasNonSupportedAdjustments(bool value) override { hasNonSupportedAdjustments_ = value; }
  bool hasStandardAdjustmentsAppliedLocally() const override { return hasStandardAdjustmentsAppliedLocally_; }
  void setHasStandardAdjustmentsAppliedLocally(bool value) override { hasStandardAdjustmentsAppliedLocally_ = value; }
  bool hasNativeAdjustments() const override { return nativeAdjustments && !nativeAdjustments->empty(); }
  bool hasEnabledNativeAdjustments() const override;
  std::int64_t originalImageRotation() const override { return originalImageRotation_; }
  std::int64_t combinedRotation() const override { return combinedRotation_; }
  std::optional<CropAdjustment> cropAdjustment() const override { return cropAdjustment_; }
  std::optional<StraightenAdjustment> straightenAdjustment() const override { return straightenAdjustment_; }
  std::optional<FlipAdjustment> flipAdjustment() const override { return flipAdjustment_; }
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override {
    if (!developAdjustment_) return std::nullopt;
    return *developAdjustment_;
  }
  std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return std::nullopt; }
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return std::nullopt; }
  std::optional<GradientBasedCorrections> gradientBasedCorrections() const override { return std::nullopt; }
  std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
    return std::nullopt;
  }
  std::optional<PaintBasedCorrections> paintBasedCorrections() const override { return std::nullopt; }
  std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return std::nullopt; }
  DataOrigin origin() const override { return origin_; }
};

/// One image file of the catalog, referenced in place.
class LuminarMasterDefinition final : public HasMasterFileProperties, public Editable, public MetaSourceDefinition {
 public:
  bool _isTrulyRaw = true;
  std::int64_t id_int_64 = -1;
  std::string _uuid = "Unset";
  /// The file as the catalog records it (volume mount point, folder, name).
  std::optional<std::string> path;
  std::optional<std::string> _importUuid;
  std::optional<Date> _captureDate;
  std::optional<Date> importDate;
  std::optional<Date> modificationDate;
  std::optional<Date> _lastEditedDate;
  std::shared_ptr<LuminarCatalogPhotoMetadata> _metadata;
  std::optional<std::string> name;
  /// The file here: the recorded path resolved through the volume service, else as recorded.
  std::optional<std::string> _masterPath;
  /// How `_masterPath` was found ("offline" when it was not).
  std::optional<std::string> _pathResolution;
  std::optional<std::string> _thumbnailPath;
  std::optional<std::string> _miniThumbnailPath;
  std::optional<std::string> _previewPath;
  std::optional<std::string> currentStateUuid;
  bool currentStateIsOriginal = true;
  std::optional<CGFloat> _fileWidth;
  std::optional<CGFloat> _fileHeight;
  std::optional<EXIF::EXIFOrientation> _orientation;
  std::optional<std::uint64_t> _fileSize;
  ImageType _fileFormat = ImageType::Unknown;
  std::optional<core::ImageProperties> _masterIOProperties;
  std::shared_ptr<const CCT> _cct;

  std::string uuid() const override { return _uuid; }
  /// "Luminar4/AI Master <name>".
  std::string description() const override;
  std::string debugDescription() const override;
  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override { return _captureDate; }
  std::optional<std::string> importUuid() const override { return _importUuid; }
  std::optional<std::string> projectName() const override { return std::nullopt; }
  std::optional<std::string> pathResolution() const override { return _pathResolution; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return _metadata; }
  /// MD5 of "LuminarMasterDigest" and the uuid.
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return _masterPath; }
  std::optional<std::string> copyright() const override;
  std::optional<std::string> caption() const override;
  bool fileIsReference() const override { return true; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<std::string> thumbnailPath() const override { return _thumbnailPath; }
  std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
  std::optional<std::string> previewPath() const override { return _previewPath; }
  std::optional<CGFloat> fileWidth() const override { return _fileWidth; }
  std::optional<CGFloat> fileHeight() const override { return _fileHeight; }
  std::optional<EXIF::EXIFOrientation> orientation() const override { return _orientation; }
  /// The displayed width: the file's height for the rotated orientations.
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  std::optional<CGFloat> aspectRatio() const override;
  std::optional<std::uint64_t> fileSize() const override { return _fileSize; }
  bool isTrulyRaw() const override { return _isTrulyRaw; }
  ImageType fileFormat() const override { return _fileFormat; }
  std::optional<std::string> colorSpaceName() const override;
  std::shared_ptr<const CCT> cct() const override { return _cct; }
  std::optional<core::ImageProperties> masterIOProperties() const override { return _masterIOProperties; }
  /// Reads the file's properties and orientation once, unless the sizes and orientation are known.
  void readIOProperties(bool deep) override;
  void readRAWProperties() override;
  std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
  std::optional<Date> lastMetadataSyncDate() const override { return std::nullopt; }
  std::optional<std::int64_t> changeTag() const override { return std::nullopt; }
  MetaSourceDefinitionKind metaSourceKind() const override { return MetaSourceDefinitionKind::luminarMaster; }
};

/// The one version of a master: its flag, label, metadata and edits.
class LuminarVersionDefinition final : public VersionDefinition, public Editable, public MetaSourceDefinition {
 public:
  explicit LuminarVersionDefinition(std::string masterUuid);

  std::string _masterUuid;
  std::optional<std::string> _caption;
  std::optional<std::string> _copyright;
  std::optional<Date> _captureDate;
  std::optional<std::string> _versionName;
  std::optional<std::string> originalFileName;
  std::optional<CGFloat> _masterFileWidth;
  std::optional<CGFloat> _masterFileHeight;
  std::optional<EXIF::EXIFOrientation> _masterOrientation;
  std::optional<CGFloat> _masterPixelWidth;
  std::optional<CGFloat> _masterPixelHeight;
  std::optional<CGFloat> _masterAspectRatio;
  bool _hasRawMaster = false;
  std::optional<CGFloat> _pixelWidth;
  std::optional<CGFloat> _pixelHeight;
  std::optional<EXIF::EXIFOrientation> _orientation;
  std::optional<std::string> _masterPath;
  std::optional<std::string> _thumbnailPath;
  std::optional<std::string> _miniThumbnailPath;
  std::optional<std::string> _previewPath;
  std::optional<std::string> _fullSizePreviewPath;
  std::optional<std::string> _pyramidPreviewPath;
  PhotoStatusFlag _flagStatus = PhotoStatusFlag::none;
  PhotoColorTag _colorTag = PhotoColorTag::clear;
  std::optional<Date> _lastEditedDate;
  std::string _uuid;
  std::shared_ptr<LuminarCatalogPhotoMetadata> _metadata;
  std::shared_ptr<LuminarImageAdjustmentStack> _adjustments;

  std::string uuid() const override { return _uuid; }
  /// "Luminar4 Version-0 <name>".
  std::string description() const override;
  std::string debugDescription() const override { return description(); }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return _metadata; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return _masterPath; }
  PhotoStatusFlag flagStatus() const override { return _flagStatus; }
  PhotoColorTag colorTag() const override { return _colorTag; }
  std::string masterUuid() const override { return _masterUuid; }
  std::optional<std::string> caption() const override { return _caption; }
  std::optional<std::string> copyright() const override { return _copyright; }
  std::optional<std::string> versionName() const override { return _versionName; }
  std::int64_t versionNumber() const override { return 0; }
  bool isMasterVersion() const override { return true; }
  std::optional<Date> captureDate() const override { return _captureDate; }
  std::optional<CGFloat> masterFileWidth() const override { return _masterFileWidth; }
  std::optional<CGFloat> masterFileHeight() const override { return _masterFileHeight; }
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override { return _masterOrientation; }
  std::optional<CGFloat> masterPixelWidth() const override { return _masterPixelWidth; }
  std::optional<CGFloat> masterPixelHeight() const override { return _masterPixelHeight; }
  std::optional<CGFloat> masterAspectRatio() const override { return _masterAspectRatio; }
  bool hasRawMaster() const override { return _hasRawMaster; }
  std::optional<CGFloat> pixelWidth() const override { return _pixelWidth; }
  std::optional<CGFloat> pixelHeight() const override { return _pixelHeight; }
  std::optional<int> rotation() const override;
  std::optional<CGFloat> aspectRatio() const override;
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return _adjustments; }
  std::optional<std::string> thumbnailPath() const override { return _thumbnailPath; }
  std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
  std::optional<std::string> previewPath() const override { return _previewPath; }
  std::optional<std::string> fullSizePreviewPath() const override { return _fullSizePreviewPath; }
  std::optional<std::string> pyramidPreviewPath() const override { return _pyramidPreviewPath; }
  std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
  std::optional<Date> lastMetadataSyncDate() const override { return std::nullopt; }
  std::optional<std::int64_t> changeTag() const override { return std::nullopt; }
  MetaSourceDefinitionKind metaSourceKind() const override { return MetaSourceDefinitionKind::luminarVersion; }
  std::optional<EXIF::EXIFOrientation> versionOrientation() const override { return _orientation; }
};

/// An album: a live `filters` row with a positive `library_order`; always at the top level.
class LuminarAlbumDefinition final : public AlbumDefinition {
 public:
  explicit LuminarAlbumDefinition(const LuminarFilter& filter);
  LuminarAlbumDefinition(std::int64_t id, std::string name);

  std::int64_t _id_int_64 = 0;
  std::string _uuid;
  std::string _name;
  std::set<std::string> _versionsUuids;
  std::optional<std::int64_t> _orderNumber;
  /// The album that holds this one (`filter_system`); absent at the top.
  std::optional<std::string> _parentUuid;

  std::string uuid() const override { return _uuid; }
  std::optional<std::string> parentUuid() const override { return _parentUuid; }
  std::string name() const override { return _name; }
  std::optional<std::int64_t> orderNumber() const override { return _orderNumber; }
  std::set<std::string> versionsUuids() const override { return _versionsUuids; }
  /// "L4AlbumDefinition: name=<name> image_count=<n>".
  std::string description() const override;
  std::string debugDescription() const override;
};

/// An album that holds albums, as the folder of the tree it also is (same uuid, name and parent).
class LuminarAlbumFolder final : public OrganizationFolder {
 public:
  explicit LuminarAlbumFolder(const LuminarAlbumDefinition& album)
      : uuid_(album._uuid), name_(album._name), parentUuid_(album._parentUuid) {}
  std::string uuid() const override { return uuid_; }
  std::string description() const override { return "L4AlbumFolder: name=" + name_; }
  std::optional<std::string> parentUuid() const override { return parentUuid_; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return std::nullopt; }

 private:
  std::string uuid_;
  std::string name_;
  std::optional<std::string> parentUuid_;
};

/// An import session: the images imported at one moment.
class LuminarImportDefinition final : public ImportDefinition {
 public:
  std::string _uuid;
  std::int64_t index_local = 0;
  std::optional<Date> _importDate;
  std::string uuid() const override { return _uuid; }
  std::optional<Date> importDate() const override { return _importDate; }
  std::string description() const override;
};

/// A volume of the `volumes` table, from its JSON description.
/// `component` below `base`, one "/" between them whatever slashes either side brings.
std::string luminarJoinedPath(const std::string& base, const std::string& component);

class LuminarFileVolume final : public FileVolume {
 public:
  std::string _uuid;
  std::optional<std::string> bsdName;
  std::optional<std::string> volumeUUID;
  /// As recorded ("/Volumes/Photos").
  std::string mountPoint;
  std::optional<bool> internalDrive;
  std::optional<bool> ejectableDrive;
  bool _isOnline = true;
  std::int64_t _id_int_64 = -1;
  /// Where the mount point is here, when the volume service finds it.
  std::optional<std::string> localMountPoint;

  /// None when the info text does not describe a volume (logged).
  static std::optional<LuminarFileVolume> fromLuminarVolume(const LuminarVolume& row);

  std::string uuid() const override { return _uuid; }
  bool isOnline() const override { return _isOnline; }
  /// The mount point made absolute and standardised; a Windows drive or share keeps its own form
  /// ("C:", "//server/share").
  std::string url() const override;
  /// Whether Luminar recorded the volume on Windows: a drive letter or a share.
  bool isWindowsRoot() const;
  /// A folder of the `paths` table below this volume, standardised as `url()` is.
  std::string folderPath(const std::string& recordedFolder) const;
  std::string description() const override { return "Luminar File Volume at '" + mountPoint + "'"; }
  std::string debugDescription() const override;
};

/// The keys of a volume's JSON description.
namespace luminar_volume_keys {
inline constexpr const char* kIsInternal = "kIsInternalSerializationKey";
inline constexpr const char* kIsKeySensetive = "kIsKeySensetiveSerializationKey";
inline constexpr const char* kMountPoint = "kMountPointSerializationKey";
inline constexpr const char* kVolumeUUID = "kVolumeUUIDSerializationKey";
inline constexpr const char* kBSDName = "kBSDNameSerializationKey";
inline constexpr const char* kEjectable = "kEjectableSerializationKey";
}  // namespace luminar_volume_keys

}  // namespace tremoline::kit
