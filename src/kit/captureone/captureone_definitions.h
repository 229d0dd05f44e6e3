#pragma once

// The values in which the Capture One reader hands a catalog's objects to the rest of the kit:
// masters, versions (variants), videos and their versions, projects, groups, albums, volumes and
// import sessions.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/captureone/captureone_constants.h"
#include "kit/captureone/captureone_records.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/heap_optional.h"
#include "kit/model/packed_optional_date.h"
#include "kit/model/packed_optional_double.h"
#include "kit/model/packed_uuid_text.h"
#include "kit/model/smart_album_rules.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

class CaptureOnePhotoSource;
namespace captureone_detail {
struct LayerRows;

/// The folder texts of a reading, one per folder, shared by the paths below them.
using FolderTexts = std::map<std::string, std::shared_ptr<const std::string>, std::less<>>;

/// A file's path, optional, held as its folder (a text shared by the files of the folder) and the
/// rest after the last slash: the masters of a large catalog held their paths whole, twice each.
class FolderSharedPath {
 public:
  FolderSharedPath() = default;
  FolderSharedPath(std::nullopt_t) {}                                               // NOLINT: as an optional is
  FolderSharedPath(std::string path) : folder_(nullptr), rest_(std::move(path)) {}  // NOLINT
  FolderSharedPath(std::optional<std::string> path)                                 // NOLINT
      : folder_(path ? nullptr : absent()), rest_(path ? std::move(*path) : std::string()) {}
  /// The path with its folder taken from (or added to) `folders`.
  FolderSharedPath(std::string_view path, FolderTexts& folders) : folder_(nullptr) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) {
      rest_ = path;
      return;
    }
    const auto folder = path.substr(0, slash);
    auto it = folders.find(folder);
    if (it == folders.end()) it = folders.emplace(folder, std::make_shared<const std::string>(folder)).first;
    folder_ = it->second;
    rest_ = path.substr(slash + 1);
  }

  bool has_value() const { return folder_.get() != absent().get(); }
  explicit operator bool() const { return has_value(); }
  std::optional<std::string> text() const {
    if (!has_value()) return std::nullopt;
    if (!folder_) return rest_;
    std::string path;
    path.reserve(folder_->size() + 1 + rest_.size());
    path.append(*folder_).append(1, '/').append(rest_);
    return path;
  }

 private:
  // No path is a folder pointer of no owner at one marker text (a flag beside the folder took 8
  // bytes of every master), never destroyed: a path held at exit still compares against it.
  static const std::shared_ptr<const std::string>& absent() {
    static const auto* none =
        new std::shared_ptr<const std::string>(std::shared_ptr<const std::string>(), new std::string);
    return *none;
  }
  std::shared_ptr<const std::string> folder_ = absent();
  std::string rest_;
};

/// The longest of `roots` that holds `path` at a folder boundary (the path itself, or a folder of
/// it with or without its final slash: /A/Photos holds /A/Photos/x, not /A/Photos2/x); null when
/// none does. Empty roots hold nothing.
const std::string* longestRootHolding(const std::set<std::string>& roots, const std::string& path);
}  // namespace captureone_detail

/// One still image of a catalog (a ZIMAGE row that is no movie).
class CaptureOneMasterDefinition final : public HasMasterFileProperties, public Editable, public MetaSourceDefinition {
 public:
  /// Texts most masters of a reading have alike with many others, held once for them.
  struct SharedTexts {
    std::optional<std::string> format;
    std::optional<std::string> pathResolution;
    std::optional<std::string> copyright;
  };
  using SharedTextSets =
      std::map<std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>>,
               std::shared_ptr<const SharedTexts>>;
  /// The texts of a location, held once for its masters: kept apart from the texts above, whose
  /// every combination with each folder was a set of its own.
  struct LocationTexts {
    /// The folder of the location below its root, as recorded.
    std::optional<std::string> relativeFolder;
    /// The recorded folder of a file found in another folder under the same name.
    std::optional<std::string> recordedFolder;
  };
  using LocationTextSets =
      std::map<std::pair<std::int64_t, std::optional<std::string>>, std::shared_ptr<const LocationTexts>>;

  std::int64_t modelId = 0;
  // Its "<catalog>|<entity>|<key>" text is held in 16 bytes, not on the heap for each master.
  PackedUuidText _uuid{captureone_detail::kUnsetText};
  // The small fields fill the bytes the uuid leaves before the next pointer. Those set while the
  // catalog is read share one byte; those set later (on any thread) have a byte each.
  std::optional<captureone_detail::COImageOrientation> coOrientation;
  ImageType _fileFormat = ImageType::Unknown;
  bool _isTrulyRaw : 1 = false;
  bool _fileIsReference : 1 = false;

 private:
  bool _hasOriginalVariant : 1 = false;
  bool _hasFileSize : 1 = false;
  // Where the name comes from: held, or the file's name or stem (as the catalogs name most images).
  enum class NameFrom : std::uint8_t { held, fileName, fileStem };
  std::uint8_t _nameFrom : 2 = 0;
  // Where the recorded path comes from: none, held, the path, or the shared folder and the file's name.
  enum class RecordedFrom : std::uint8_t { none, held, masterPath, sharedFolder };
  std::uint8_t _recordedFrom : 2 = 0;
  NameFrom nameFrom() const { return static_cast<NameFrom>(_nameFrom); }
  RecordedFrom recordedFrom() const { return static_cast<RecordedFrom>(_recordedFrom); }
  void setNameFrom(NameFrom from) { _nameFrom = static_cast<std::uint8_t>(from) & 3u; }
  void setRecordedFrom(RecordedFrom from) { _recordedFrom = static_cast<std::uint8_t>(from) & 3u; }
  // A raw file measured on the first request for `cct` (`deferCCT`); its state is made then.
  bool _defersCCT = false;

 public:
  /// Its versions were forgotten once written (`forgetWrittenVersions`): they are not asked again.
  bool _versionsForgotten = false;
  /// The file's properties are read on the first request (`readIOProperties`): a writer that asks
  /// for none (into Lightroom) has none held, nor anything for them, from the reading on.
  bool _defersIOProperties = false;
  /// One text for all the masters of a session.
  std::shared_ptr<const std::string> _importUuid;
  std::shared_ptr<const PhotoMetadata> _metadata;
  /// The texts of its location, shared by the masters of the location.
  std::shared_ptr<const LocationTexts> _location;
  captureone_detail::FolderSharedPath _masterPath;
  PackedOptionalDouble _fileWidth;
  PackedOptionalDouble _fileHeight;
  PackedOptionalDate _captureDate;
  struct DeferredFileProperties {
    std::once_flag once;
    std::optional<core::ImageProperties> properties;
    /// Set once `properties` is read.
    std::atomic<bool> read = false;
  };

 private:
  /// The colour temperature, given, or of a raw master measured on the first request (`deferCCT`):
  /// of the writers only some ask for it, and LibRaw opening every raw file was much of the reading.
  struct CCTState {
    std::once_flag once;
    std::shared_ptr<const CCT> cct;
    bool deferred = false;
  };
  // Both made on the first request, under a lock of the master's, behind one pointer: most runs
  // ask for neither, and every master is held for the run.
  struct FileStates {
    std::shared_ptr<DeferredFileProperties> properties;
    std::shared_ptr<CCTState> cct;
  };
  mutable HeapOptional<FileStates> _fileStates;
  FileStates& fileStates() const {
    if (!_fileStates) _fileStates = FileStates{};
    return *_fileStates;
  }

 public:
  /// Set once the reading let the metadata go: it is made again from there when asked.
  std::shared_ptr<const CaptureOnePhotoSource> _photoSource;

  /// The key of its first variant, as text.
  std::optional<std::string> originalVersionUuid() const;
  std::optional<std::int64_t> originalVariantPK() const;
  void setOriginalVariantPK(std::optional<std::int64_t> pk);
  std::optional<std::string> format() const { return _shared ? _shared->format : std::nullopt; }
  /// The format, path resolution, recorded path (set after the path, as is the name) and copyright,
  /// shared with the masters of `sets` that have the same; the recorded folder and the location's
  /// relative folder with those of `locations` at the location of key `location`.
  void setSharedTexts(std::optional<std::string> format, std::optional<std::string> resolution,
                      std::string_view recordedPath, std::optional<std::string> copyright, SharedTextSets& sets,
                      std::int64_t location, const std::optional<std::string>& relativeFolder,
                      LocationTextSets& locations);
  std::optional<std::string> name() const;
  void setName(std::optional<std::string> name);
  void setCaption(std::optional<std::string> caption);

  std::string uuid() const override { return _uuid.text(); }
  std::string description() const override { return "CaptureOne Master " + name().value_or("Unnamed"); }

  std::shared_ptr<const PhotoMetadata> metadata() const override;
  /// Lets the metadata go, to be made again from `source`.
  void deferMetadata(std::shared_ptr<const CaptureOnePhotoSource> source);
  /// Whether the metadata is let go and made again at each ask (`holdMetadata` would keep it).
  bool remakesMetadata() const;
  /// Keeps `made` as the metadata let go, unless it is kept already. Safe beside readers of the
  /// master on other threads.
  void holdMetadata(std::shared_ptr<const PhotoMetadata> made);
  /// Lets go of what only the writing of its rows needed; nothing is made again afterwards.
  void letWrittenBulkGo();
  /// MD5 of "CaptureOneMasterDigest" and the uuid.
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return _masterPath.text(); }
  std::optional<std::string> recordedMasterPath() const override;
  std::optional<std::string> pathResolution() const override {
    return _shared ? _shared->pathResolution : std::nullopt;
  }
  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override { return _captureDate; }
  std::optional<std::string> importUuid() const override {
    return _importUuid ? std::optional<std::string>(*_importUuid) : std::nullopt;
  }
  std::optional<std::string> projectName() const override { return std::nullopt; }
  std::optional<std::string> copyright() const override { return _shared ? _shared->copyright : std::nullopt; }
  std::optional<std::string> caption() const override { return _rare ? _rare->caption : std::nullopt; }
  bool fileIsReference() const override { return _fileIsReference; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<CGFloat> fileWidth() const override { return _fileWidth; }
  std::optional<CGFloat> fileHeight() const override { return _fileHeight; }
  std::optional<EXIF::EXIFOrientation> orientation() const override {
    return captureone_detail::masterExifOrientation(coOrientation);
  }
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  /// 0 when a size is unknown or the height is not positive; never absent.
  std::optional<CGFloat> aspectRatio() const override;
  std::optional<std::uint64_t> fileSize() const override;
  void setFileSize(std::optional<std::uint64_t> size);
  bool isTrulyRaw() const override { return _isTrulyRaw; }
  ImageType fileFormat() const override { return _fileFormat; }
  std::optional<std::string> colorSpaceName() const override;
  std::shared_ptr<const CCT> cct() const override;
  /// The raw file at `masterPath` is measured on the first request for `cct` instead of now.
  void deferCCT();

  std::optional<core::ImageProperties> masterIOProperties() const override;
  /// The file's properties, read now when they were deferred; null when there are none.
  const core::ImageProperties* fileProperties() const;
  /// The state of the deferred properties, made now; null when they are not deferred.
  std::shared_ptr<DeferredFileProperties> deferredIOProperties() const;
  void readIOProperties(bool force) override;
  void readRAWProperties() override;

  /// The modification date of the master's XMP sidecar.
  std::optional<Date> lastEditedDate() const override { return xmpSidecarModificationDate(); }
  std::optional<Date> lastMetadataSyncDate() const override { return xmpSidecarModificationDate(); }
  std::optional<std::int64_t> changeTag() const override { return std::nullopt; }

  MetaSourceDefinitionKind metaSourceKind() const override { return MetaSourceDefinitionKind::captureOneMaster; }

 private:
  // What few masters have (a caption, a name not made of the file's, a recorded path other than the
  // found one), behind one pointer: every master is held for the run.
  struct Rare {
    std::optional<std::string> caption, name;
    std::optional<std::string> recordedMasterPath;
    // A key or size too wide for its place in the master.
    std::optional<std::int64_t> wideVariantPK;
    std::optional<std::uint64_t> wideFileSize;
    bool empty() const { return !caption && !name && !recordedMasterPath && !wideVariantPK && !wideFileSize; }
  };
  Rare& rare();
  void dropRareIfEmpty();

  HeapOptional<Rare> _rare;
  std::shared_ptr<const SharedTexts> _shared;
  // The first variant's key and the file's size in 32 bits each, as nearly all are; a wider value
  // lies in `_rare`, its place holding the widest value.
  static constexpr std::int32_t kWideKey = INT32_MIN;
  static constexpr std::uint32_t kWideSize = UINT32_MAX;
  std::int32_t _originalVariantPK = 0;
  std::uint32_t _fileSize = 0;
};

// With the 16 bytes make_shared puts before it, a master fills a 256-byte block of the allocator;
// every one is held until its part is written.
static_assert(sizeof(CaptureOneMasterDefinition) <= 240, "a master is held for the whole reading");

/// One variant of a still image.
class CaptureOneVersionDefinition final : public VersionDefinition, public Editable, public MetaSourceDefinition {
 public:
  CaptureOneVersionDefinition(std::string_view uuid, std::shared_ptr<const CaptureOneMasterDefinition> master)
      : _uuid(uuid), _master(std::move(master)) {}

  // A reading holds every version until its part is written: the fields are ordered so that none
  // pads another, and what few versions have lies behind one pointer.
  PackedUuidText _uuid;
  std::optional<captureone_detail::COImageOrientation> coOrientation;
  std::optional<captureone_detail::COImageOrientation> intrisicOrientation;
  bool _isMasterVersion : 1 = false;
  bool hasAdjustments : 1 = false;
  bool hasEnabledAdjustments : 1 = false;
  /// The master's sizes are its version's only where the reading took its default layer.
  bool _hasMasterGeometry : 1 = false;
  bool _hasRawMaster : 1 = false;
  /// The master's file is the full-size preview (a version without adjustments of no raw).
  bool _previewIsMasterFile : 1 = false;
  bool hasAdjustmentLayers : 1 = false;
  bool isAsShotWB : 1 = false;

 private:
  bool _keepsTitle : 1 = false;
  bool _hasChangeTag : 1 = false;
  bool _hasAsShotXYZ : 1 = false;
  bool _rejected : 1 = false;
  // A colour label's value fits a byte.
  std::uint8_t _colorTagValue = 0;

 public:
  /// Its place among the reading's versions (`CaptureOnePhotoSource::versionsFrom`).
  std::uint32_t _readingIndex = 0;

 private:
  // The keys, the number and the change tag in 32 bits each, as a catalog's nearly always are; a
  // wider value lies in `_rare`, its place holding `kWide`.
  enum Narrow : std::size_t { kVariant, kCombinedLayer, kDefaultLayer, kChangeTag, kVersionNumber, kNarrowCount };
  static constexpr std::int32_t kWide = INT32_MIN;
  std::array<std::int32_t, kNarrowCount> _narrow{0, 0, 0, 0, -1};
  // Most variants keep the white balance of their first layer: kept in place, not behind `_rare`.
  std::array<float, 3> _asShotXYZ{};

 public:
  /// What a version has of its master (uuid, path, date, geometry) is asked of it, not copied: a
  /// large catalog held each path three times.
  std::shared_ptr<const CaptureOneMasterDefinition> _master;
  std::shared_ptr<const PhotoMetadata> _metadata;
  std::shared_ptr<const ImageAdjustmentStack> _adjustments;
  /// Set once the reading let the metadata and stack go: they are made again from there when asked.
  std::shared_ptr<const CaptureOnePhotoSource> _photoSource;
  /// A catalog's thumbnails are all in one folder (shared), named after the variant's key; a
  /// session's each have their path (`setThumbnailPath`).
  std::shared_ptr<const std::string> _thumbnailFolder;
  PackedOptionalDouble _pixelWidth;
  PackedOptionalDouble _pixelHeight;
  PackedOptionalDate lastMetadataEditedDate;

 private:
  struct Rare {
    std::optional<std::string> thumbnailPath;
    std::array<std::int64_t, kNarrowCount> wide{};
    std::optional<std::string> styleName;
  };
  // Copied with the version, never shared with it.
  HeapOptional<Rare> _rare;
  // The name is asked far more often than the rest (every listing of the version): kept apart.
  HeapOptional<std::string> _keptTitle;
  Rare& rare() {
    if (!_rare) _rare = Rare{};
    return *_rare;
  }
  std::int64_t narrow(Narrow which) const { return _narrow[which] == kWide ? _rare->wide[which] : _narrow[which]; }
  void setNarrow(Narrow which, std::int64_t value) {
    if (value > kWide && value <= INT32_MAX) {
      _narrow[which] = static_cast<std::int32_t>(value);
    } else {
      rare().wide[which] = value;
      _narrow[which] = kWide;
    }
  }

 public:
  std::int64_t variantPK() const { return narrow(kVariant); }
  void setVariantPK(std::int64_t key) { setNarrow(kVariant, key); }
  /// The combined layer (metadata, stack) and the default layer (stack) the reading took; 0 for none.
  std::int64_t combinedLayerPK() const { return narrow(kCombinedLayer); }
  void setCombinedLayerPK(std::int64_t key) { setNarrow(kCombinedLayer, key); }
  std::int64_t defaultLayerPK() const { return narrow(kDefaultLayer); }
  void setDefaultLayerPK(std::int64_t key) { setNarrow(kDefaultLayer, key); }
  void setChangeTag(std::int64_t tag) {
    setNarrow(kChangeTag, tag);
    _hasChangeTag = true;
  }
  std::optional<std::array<float, 3>> asShotXYZ() const {
    return _hasAsShotXYZ ? std::optional<std::array<float, 3>>(_asShotXYZ) : std::nullopt;
  }
  void setAsShotXYZ(const std::optional<std::array<float, 3>>& xyz) {
    _hasAsShotXYZ = xyz.has_value();
    _asShotXYZ = xyz.value_or(std::array<float, 3>{});
  }
  void setColorTag(PhotoColorTag tag) { _colorTagValue = static_cast<std::uint8_t>(tag); }
  void setRejected(bool rejected) { _rejected = rejected; }
  void setVersionNumber(std::int64_t number) { setNarrow(kVersionNumber, number); }
  /// The name of the style applied to the variant, from its style layer.
  const std::optional<std::string>& styleName() const {
    static const std::optional<std::string> none;
    return _rare ? _rare->styleName : none;
  }
  void setStyleName(std::string name) { rare().styleName = std::move(name); }
  void setThumbnailPath(std::optional<std::string> path) {
    if (path || _rare) rare().thumbnailPath = std::move(path);
  }
  /// The name kept when the metadata is let go.
  void keepTitle(std::optional<std::string> title);

  std::string uuid() const override { return _uuid.text(); }
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override;
  /// Lets the metadata and stack go, to be made again from `source` (and the master's metadata).
  void deferBulk(std::shared_ptr<const CaptureOnePhotoSource> source);
  /// Makes the metadata and stack again from the rows of its layers (by layer key) and keeps them.
  void holdBulk(const std::map<std::int64_t, captureone_detail::LayerRows>& layers);
  /// Lets go of what only the writing of its rows needed; nothing is made again afterwards.
  void letWrittenBulkGo();
  /// MD5 of "CaptureOneVersionDigest" and the uuid.
  std::string digest() const override;
  std::optional<std::string> masterPath() const override;
  /// The folder of the master's location below its root, as recorded.
  std::optional<std::string> masterPathLocation() const;
  PhotoStatusFlag flagStatus() const override { return _rejected ? PhotoStatusFlag::rejected : PhotoStatusFlag::none; }
  PhotoColorTag colorTag() const override { return static_cast<PhotoColorTag>(_colorTagValue); }
  std::string masterUuid() const override { return _master ? _master->_uuid.text() : std::string(); }
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> versionName() const override;
  std::int64_t versionNumber() const override { return narrow(kVersionNumber); }
  bool isMasterVersion() const override { return _isMasterVersion; }
  std::optional<Date> captureDate() const override;
  std::optional<CGFloat> masterFileWidth() const override;
  std::optional<CGFloat> masterFileHeight() const override;
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override;
  std::optional<CGFloat> masterPixelWidth() const override;
  std::optional<CGFloat> masterPixelHeight() const override;
  std::optional<CGFloat> masterAspectRatio() const override;
  bool hasRawMaster() const override { return _hasRawMaster; }
  std::optional<CGFloat> pixelWidth() const override { return _pixelWidth; }
  std::optional<CGFloat> pixelHeight() const override { return _pixelHeight; }
  std::optional<int> rotation() const override;
  std::optional<CGFloat> aspectRatio() const override;
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override;
  std::optional<std::string> thumbnailPath() const override;
  /// The name of a catalog's thumbnail of the variant of this key.
  static std::string thumbnailFileName(std::int64_t variantKey);
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<std::string> fullSizePreviewPath() const override {
    return _previewIsMasterFile ? masterPath() : std::nullopt;
  }
  std::optional<std::string> pyramidPreviewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return std::nullopt; }
  std::optional<Date> lastMetadataSyncDate() const override { return lastMetadataEditedDate; }
  std::optional<std::int64_t> changeTag() const override {
    return _hasChangeTag ? std::optional<std::int64_t>(narrow(kChangeTag)) : std::nullopt;
  }

  MetaSourceDefinitionKind metaSourceKind() const override { return MetaSourceDefinitionKind::captureOneVersion; }

 private:
  struct Remade {
    std::shared_ptr<const PhotoMetadata> metadata;
    std::shared_ptr<const ImageAdjustmentStack> adjustments;
  };
  /// Both made again from one reading of the layers: whoever asks for one asks for the other.
  std::shared_ptr<const Remade> remade() const;
  /// Made again for each of these versions from one reading of their layers and their masters.
  static std::vector<std::shared_ptr<const Remade>> remadeTogether(
      const std::vector<const CaptureOneVersionDefinition*>& versions, const CaptureOnePhotoSource& source);
  std::shared_ptr<const PhotoMetadata> remadeMetadata(const captureone_detail::LayerRows* combined) const;
  std::shared_ptr<const ImageAdjustmentStack> remadeAdjustments(const captureone_detail::LayerRows* combined,
                                                                const captureone_detail::LayerRows* defaultLayer) const;
};

// With the 16 bytes make_shared puts before it, a version fits a 256-byte block of the allocator,
// its white balance included.
static_assert(sizeof(CaptureOneVersionDefinition) <= 216, "a version is held until its part is written");

/// One movie of a catalog.
class CaptureOneVideoMasterDefinition final : public HasVideoMasterFileProperties,
                                              public MetaSourceDefinition,
                                              public VideoOfStill {
 public:
  std::int64_t modelId = 0;
  std::string _uuid{captureone_detail::kUnsetText};
  bool _fileIsReference = false;
  std::optional<std::string> _name;
  std::optional<std::string> _videoPath;
  std::optional<std::string> _recordedPath;
  std::optional<std::string> _pathResolution;
  std::optional<std::string> pathLocation;
  std::optional<Date> _captureDate;
  std::optional<std::string> _importUuid;
  std::shared_ptr<const PhotoMetadata> _metadata;
  std::optional<std::uint64_t> _fileSize;
  std::optional<CGFloat> _fileWidth;
  std::optional<CGFloat> _fileHeight;
  std::optional<int> _rotation;
  std::optional<std::string> originalVersionUuid;
  std::optional<double> _duration;
  std::optional<std::string> _stillMasterUuid;

  /// Reads the length of a movie that is a regular file; an unreadable movie keeps none.
  void readIOProperties() override;
  std::string uuid() const override { return _uuid; }
  /// "Video 'Optional("<name>")' : format=<format> uuid=<uuid>", nil for no name.
  std::string description() const override {
    return "Video '" + optionalName() + "' : format=" + rawValue(videoFormat()) + " uuid=" + _uuid;
  }
  std::string debugDescription() const override {
    return "C1 Video '" + optionalName() + "' : format=" + rawValue(videoFormat()) + " uuid=" + _uuid;
  }

 private:
  std::string optionalName() const { return _name ? "Optional(\"" + *_name + "\")" : std::string("nil"); }

 public:
  std::shared_ptr<const PhotoMetadata> metadata() const override { return _metadata; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return _videoPath; }
  std::optional<std::string> pathResolution() const override { return _pathResolution; }
  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override { return _captureDate; }
  std::optional<std::string> importUuid() const override { return _importUuid; }
  std::optional<std::string> projectName() const override { return std::nullopt; }
  bool fileIsReference() const override { return _fileIsReference; }
  std::optional<std::string> name() const override { return _name; }
  std::optional<std::string> videoPath() const override { return _videoPath; }
  VideoType videoFormat() const override;
  std::optional<bool> isSupportedFormat() const override { return videoFormat() != VideoType::Unknown; }
  /// The catalog keeps no length: it comes from the movie file (readIOProperties).
  std::optional<double> duration() const override { return _duration; }
  std::optional<std::uint64_t> fileSize() const override { return _fileSize; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<CGFloat> fileWidth() const override { return _fileWidth; }
  std::optional<CGFloat> fileHeight() const override { return _fileHeight; }
  std::optional<int> rotation() const override { return _rotation; }
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  std::optional<CGFloat> aspectRatio() const override;

  MetaSourceDefinitionKind metaSourceKind() const override { return MetaSourceDefinitionKind::captureOneMaster; }
  std::optional<std::string> stillMasterUuid() const override { return _stillMasterUuid; }
};

/// One variant of a movie.
class CaptureOneVideoVersionDefinition final : public VideoVersionDefinition, public MetaSourceDefinition {
 public:
  CaptureOneVideoVersionDefinition(std::string uuid, std::shared_ptr<const CaptureOneVideoMasterDefinition> master)
      : _uuid(std::move(uuid)), master_(std::move(master)) {}

  std::string _uuid;
  std::int64_t _versionNumber = -1;
  bool _isMasterVersion = false;
  std::shared_ptr<const PhotoMetadata> _metadata;
  PhotoColorTag _colorTag = PhotoColorTag::clear;
  PhotoStatusFlag _flag = PhotoStatusFlag::none;
  std::optional<int> _rotation;
  std::int64_t variantPK = 0;
  std::optional<std::int64_t> _changeTag;

  std::string uuid() const override { return _uuid; }
  std::string description() const override {
    return "C1VideoVersion-" + std::to_string(_versionNumber) + " " + versionName().value_or("?") + " for master " +
           masterUuid();
  }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return _metadata; }
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return master_->videoPath(); }
  PhotoStatusFlag flagStatus() const override { return _flag; }
  PhotoColorTag colorTag() const override { return _colorTag; }
  std::string masterUuid() const override { return master_->uuid(); }
  std::optional<std::string> caption() const override { return _metadata ? _metadata->caption() : std::nullopt; }
  std::optional<std::string> copyright() const override { return _metadata ? _metadata->copyright() : std::nullopt; }
  std::optional<std::string> versionName() const override { return _metadata ? _metadata->title() : std::nullopt; }
  std::int64_t versionNumber() const override { return _versionNumber; }
  bool isMasterVersion() const override { return _isMasterVersion; }
  std::optional<CGFloat> masterFileWidth() const override { return master_->fileWidth(); }
  std::optional<CGFloat> masterFileHeight() const override { return master_->fileHeight(); }
  std::optional<int> masterRotation() const override { return master_->rotation(); }
  std::optional<CGFloat> masterPixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> masterPixelHeight() const override { return master_->pixelHeight(); }
  std::optional<CGFloat> masterAspectRatio() const override { return master_->aspectRatio(); }
  std::optional<CGFloat> pixelWidth() const override { return master_->pixelWidth(); }
  std::optional<CGFloat> pixelHeight() const override { return master_->pixelHeight(); }
  std::optional<int> rotation() const override { return _rotation; }
  std::optional<CGFloat> aspectRatio() const override { return master_->aspectRatio(); }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return std::nullopt; }

  MetaSourceDefinitionKind metaSourceKind() const override { return MetaSourceDefinitionKind::captureOneVersion; }

 private:
  std::shared_ptr<const CaptureOneVideoMasterDefinition> master_;
};

/// A project of the collection tree.
class CaptureOneProjectDefinition final : public ProjectDefinition {
 public:
  CaptureOneProjectDefinition(std::string uuid, std::optional<std::string> parentUuid, std::string name,
                              std::optional<std::int64_t> orderNumber)
      : uuid_(std::move(uuid)), parentUuid_(std::move(parentUuid)), name_(std::move(name)), order_(orderNumber) {}
  std::string uuid() const override { return uuid_; }
  std::string description() const override;
  std::string debugDescription() const override;
  std::optional<std::string> parentUuid() const override { return parentUuid_; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return order_; }

 private:
  std::string uuid_;
  std::optional<std::string> parentUuid_;
  std::string name_;
  std::optional<std::int64_t> order_;
};

/// A group (a folder of the collection tree).
class CaptureOneOrganizationFolder final : public OrganizationFolder {
 public:
  CaptureOneOrganizationFolder(std::string uuid, std::string name, std::optional<std::string> parentUuid,
                               std::optional<std::int64_t> orderNumber)
      : uuid_(std::move(uuid)), name_(std::move(name)), parentUuid_(std::move(parentUuid)), order_(orderNumber) {}
  std::string uuid() const override { return uuid_; }
  std::string description() const override { return "CaptureOne Group '" + name_ + "' : uuid=" + uuid_; }
  std::optional<std::string> parentUuid() const override { return parentUuid_; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return order_; }

 private:
  std::string uuid_;
  std::string name_;
  std::optional<std::string> parentUuid_;
  std::optional<std::int64_t> order_;
};

/// An album with its member versions.
class CaptureOneAlbumDefinition final : public AlbumDefinition {
 public:
  CaptureOneAlbumDefinition(std::string name, std::string uuid, std::optional<std::string> parentUuid,
                            std::optional<std::vector<std::string>> versionUuids,
                            std::optional<std::int64_t> orderNumber);
  std::string uuid() const override { return uuid_; }
  std::string description() const override;
  std::string debugDescription() const override;
  std::optional<std::string> parentUuid() const override { return parentUuid_; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return order_; }
  std::set<std::string> versionsUuids() const override;
  void setVersionUuids(const std::vector<std::string>& uuids);

 private:
  std::string uuid_;
  std::string name_;
  std::optional<std::string> parentUuid_;
  std::optional<std::int64_t> order_;
  // Every album's members stay for the run: packed, sorted and without repeats, not a set of texts.
  std::vector<PackedUuidText> versionUuids_;
};

/// A smart album: its rule in Capture One's XML form.
class CaptureOneSmartAlbumDefinition final : public SmartAlbumDefinition {
 public:
  CaptureOneSmartAlbumDefinition(std::string name, std::string uuid, std::optional<std::string> parentUuid,
                                 std::string queryString, std::optional<std::int64_t> orderNumber)
      : uuid_(std::move(uuid)),
        name_(std::move(name)),
        parentUuid_(std::move(parentUuid)),
        query_(std::move(queryString)),
        order_(orderNumber) {}
  /// The smart album of the photos that have the keyword named `criterion`.
  static std::shared_ptr<CaptureOneSmartAlbumDefinition> withKeyword(std::string name, std::string uuid,
                                                                     const std::string& criterion,
                                                                     std::optional<std::string> parentUuid,
                                                                     std::optional<std::int64_t> orderNumber);
  std::string uuid() const override { return uuid_; }
  std::string description() const override {
    return "SmartAlbum '" + name_ + "' : uuid=" + uuid_ + ", parentUuid=" + parentUuid_.value_or("unspecified");
  }
  std::string debugDescription() const override {
    return "C1 Album '" + name_ + "' : uuid=" + uuid_ + ", parentUuid=" + parentUuid_.value_or("unspecified");
  }
  std::optional<std::string> parentUuid() const override { return parentUuid_; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return order_; }
  std::string queryString() const override { return query_; }

 private:
  std::string uuid_;
  std::string name_;
  std::optional<std::string> parentUuid_;
  std::string query_;
  std::optional<std::int64_t> order_;
};

/// A stack: the variants of its images, the pick's first.
class CaptureOneStackDefinition final : public StackDefinition {
 public:
  CaptureOneStackDefinition(std::string uuid, std::vector<std::string> versionUuids, bool isExpanded)
      : uuid_(std::move(uuid)), versionUuids_(std::move(versionUuids)), expanded_(isExpanded) {}
  std::string uuid() const override { return uuid_; }
  std::string description() const override {
    return "CaptureOne Stack uuid=" + uuid_ + " size=" + std::to_string(versionUuids_.size());
  }
  std::vector<std::string> versionUuids() const override { return versionUuids_; }
  bool isExpanded() const override { return expanded_; }

 private:
  std::string uuid_;
  std::vector<std::string> versionUuids_;
  bool expanded_;
};

/// A volume that holds files of the catalog; only its name is recorded.
class CaptureOneFileVolume final : public FileVolume {
 public:
  CaptureOneFileVolume(std::string uuid, std::optional<std::string> diskUuid, std::string name, bool isOnline)
      : uuid_(std::move(uuid)), diskUuid_(std::move(diskUuid)), name_(std::move(name)), online_(isOnline) {}
  std::string uuid() const override { return uuid_; }
  std::string description() const override { return "CaptureOne File Volume '" + name_ + "'"; }
  std::string debugDescription() const override { return "CaptureOne File Volume '" + name_ + "' with url:" + url(); }
  bool isOnline() const override { return online_; }
  /// "/Volumes/<name>"; the start-up volume (named "/") is "/".
  std::string url() const override { return name_ == "/" ? std::string("/") : "/Volumes/" + name_; }
  const std::string& name() const { return name_; }

 private:
  std::string uuid_;
  std::optional<std::string> diskUuid_;
  std::string name_;
  bool online_ = false;
};

/// An import session (an album below "Recent Imports").
class CaptureOneImportDefinition final : public ImportDefinition {
 public:
  CaptureOneImportDefinition(std::string uuid, std::optional<Date> importDate, std::optional<std::string> name)
      : uuid_(std::move(uuid)), date_(importDate), name_(std::move(name)) {}
  std::string uuid() const override { return uuid_; }
  std::optional<Date> importDate() const override { return date_; }
  std::string description() const override;
  const std::optional<std::string>& name() const { return name_; }

 private:
  std::string uuid_;
  std::optional<Date> date_;
  std::optional<std::string> name_;
};

}  // namespace tremoline::kit
