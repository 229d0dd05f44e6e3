#pragma once

// The values in which a Lightroom Classic catalog's objects leave the reader. Every definition
// compares and hashes by its uuid alone.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/db/database_value.h"
#include "core/db/row.h"
#include "core/util/geometry_helpers.h"
#include "kit/lightroom/lightroom_codes.h"
#include "kit/lightroom/lightroom_records.h"
#include "kit/lightroom/lightroom_text_languages.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/metadata/xml_element.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/counted_part.h"
#include "kit/model/generic_entity.h"
#include "kit/model/heap_optional.h"
#include "kit/model/packed_optional_date.h"
#include "kit/model/packed_optional_double.h"
#include "kit/model/packed_uuid_text.h"
#include "kit/model/uuid_keyed_map.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/face_capabilities.h"

namespace tremoline::platform {
class BackgroundRelease;
}  // namespace tremoline::platform

namespace tremoline::core::db {
class Database;
class DatabaseReader;
}

namespace tremoline::kit {

struct AdobeDevelopSettings;
class LightroomDevelopInterner;
class LightroomImageAdjustmentStack;
class PrivateFolder;

inline std::optional<std::string> sharedTextValue(const std::shared_ptr<const std::string>& text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}
inline std::shared_ptr<const std::string> sharedText(std::optional<std::string> text) {
  return text ? std::make_shared<const std::string>(std::move(*text)) : nullptr;
}

/// A file's path as the text of its folder, shared by the files of that folder, and its name: a
/// whole reading keeps one path or two for each master, and a catalog's files share few folders.
class LightroomFilePath {
 public:
  /// The path as given, its folder not shared.
  explicit LightroomFilePath(std::string path) : name_(std::move(path)) {}
  /// "<folder>/<name>".
  LightroomFilePath(std::shared_ptr<const std::string> folder, std::string name)
      : folder_(std::move(folder)), name_(std::move(name)) {}
  std::string text() const { return folder_ ? *folder_ + "/" + name_ : name_; }
  /// `text()` into `out`, in the room it has.
  void textInto(std::string& out) const {
    out.clear();
    if (folder_) out.append(*folder_).append(1, '/');
    out.append(name_);
  }
  /// The part after the folder: the whole path when it has none.
  const std::string& name() const { return name_; }

 private:
  std::shared_ptr<const std::string> folder_;
  std::string name_;
};
using SharedFilePath = std::shared_ptr<const LightroomFilePath>;
/// The name without its extension: the part before the last ".", the whole name without one.
std::string_view lightroomFileStem(std::string_view name);
inline std::optional<std::string> filePathValue(const SharedFilePath& path) {
  return path ? std::optional<std::string>(path->text()) : std::nullopt;
}
/// A path not shared with others: tests and one-off copies.
inline SharedFilePath ownFilePath(std::string path) {
  return std::make_shared<const LightroomFilePath>(std::move(path));
}

/// A version's digest: the 32 hexadecimal digits a catalog gives are kept as their 16 bytes (every
/// version has one), any other text as it is.
class LightroomDigest {
 public:
  LightroomDigest() = default;
  LightroomDigest(const LightroomDigest& other);
  LightroomDigest(LightroomDigest&& other) noexcept;
  LightroomDigest& operator=(const LightroomDigest& other);
  LightroomDigest& operator=(LightroomDigest&& other) noexcept;
  ~LightroomDigest();
  LightroomDigest& operator=(std::optional<std::string> text);
  explicit operator bool() const { return form_ != Form::none; }
  /// The text as it was given.
  std::string operator*() const;

 private:
  enum class Form : std::uint8_t { none, upperHex, lowerHex, text };
  // The 16 bytes of 32 hex digits; for a text that is not (rare), the address of its own heap
  // copy. Bytes alone keep the digest unaligned, beside the version's packed uuids.
  std::array<std::uint8_t, 16> bytes_{};
  Form form_ = Form::none;
  const std::string* heldText() const;
  void release();
};
static_assert(sizeof(LightroomDigest) == 17 && alignof(LightroomDigest) == 1, "a digest is kept per version");

/// One shared copy of each text that many photos repeat (folders of their paths, the rules that
/// found their files, their import sessions). Safe to use from several threads.
class LightroomSharedTexts {
 public:
  std::shared_ptr<const std::string> text(std::string_view value);
  /// The path split at its last "/", the folder shared; the same text comes back from `text()`.
  SharedFilePath path(std::string path);
  /// The folder of `path` alone ("<folder>/"), one for all the files in it; none for a path
  /// without a folder.
  SharedFilePath folderOf(std::string_view path);

 private:
  std::mutex mutex_;
  // Keyed by views of the texts they hold.
  std::unordered_map<std::string_view, std::shared_ptr<const std::string>> texts_;
  std::unordered_map<std::string_view, SharedFilePath> folders_;
};

/// The cached value tables of one catalog: root folders, folders and the interned EXIF and IPTC
/// values. Filled once by load(); a table that cannot be read leaves its map empty.
class LightroomCatalogMetadataValuesHelper {
 public:
  /// Throws when the root folders or folders cannot be read (a catalog without them is unusable);
  /// the interned values never make it fail.
  void load(core::db::Database& db);

  std::map<std::int64_t, AgLibraryFolder> _lrFolders;
  std::map<std::int64_t, AgLibraryRootFolder> _lrRootFolder;
  std::map<std::string, std::map<std::int64_t, BaseIPTC>> internedValues;

  /// Root folders in `id_local` order.
  std::vector<AgLibraryRootFolder> allRootFolders() const;
  /// Root folder path joined with each folder's path from the root, in folder order, standardised
  /// and without a trailing separator ("/Volumes/Photos/" and "2019/June/" give "/Volumes/Photos/2019/June").
  std::vector<std::string> allFolderFullPaths() const;
  /// The interned text of a reference column, or none.
  std::optional<std::string> internedValue(const std::string& table, const std::optional<std::int64_t>& ref) const;

  using InternedTexts = std::map<std::string, std::string>;
  /// The interned texts of a photo's harvested records by key ("city", "lens" ...), none when
  /// there are none: one shared map for each distinct set of references, as many photos share
  /// their camera, lens and place. Safe to call from several threads.
  std::shared_ptr<const InternedTexts> internedTexts(const std::optional<AgHarvestedIptcMetadata>& iptc,
                                                     const std::optional<AgHarvestedExifMetadata>& exif) const;

 private:
  using InternedKey = std::array<std::int64_t, 9>;
  struct InternedKeyHash {
    std::size_t operator()(const InternedKey& key) const;
  };
  // Split by key: every master and version asks from its builder's thread, and most keys are new.
  struct InternedShard {
    std::mutex mutex;
    std::unordered_map<InternedKey, std::shared_ptr<const InternedTexts>, InternedKeyHash> cache;
  };
  static constexpr std::size_t kInternedShards = 16;
  mutable std::array<InternedShard, kInternedShards> internedShards_;
};

/// Reads the XMP packets of a loaded catalog's images back when they are asked for: a catalog has
/// one packet per image and most are read once, by the writer, so holding them all costs more
/// memory (and deflating them more time) than reading one again. Closed when its reader unloads
/// (its database, maybe a private working copy, is gone then); a packet asked for afterwards throws.
class LightroomXmpStore {
 public:
  LightroomXmpStore(std::shared_ptr<core::db::DatabaseReader> database, std::string catalogName);
  /// The packet of the first Adobe_AdditionalMetadata row of the image (its `id_local`), inflated;
  /// none without a row, for an empty packet, or for one that cannot be inflated (logged). Throws
  /// CatalogError (cannotAccessVersion) once closed or when the row cannot be read.
  std::optional<core::db::Blob> packet(std::int64_t image) const;
  /// Waits for the packets being read, then refuses every later one.
  void close();
  /// Holds the stored packets of a part's images (each image's only row) for every ask until the
  /// part is let go: a part's packets come from one statement instead of one each. Only the last
  /// few parts are held.
  void keep(std::unordered_map<std::int64_t, core::db::Blob> stored);
  /// The records of a kept image's packet, parsed once for the first two asks (the list of losses
  /// and the writer, the second waiting for the first's parse when they ask at once) and for a
  /// thread's asks in a row after them (a master's, then its own version's); none for an image of
  /// no kept part or without a packet.
  std::shared_ptr<const ParsedXmpPacket> records(std::int64_t image) const;
  /// Whether a packet was asked for yet: parts are worth keeping only for a reading that asks.
  bool asked() const { return asked_.load(std::memory_order_relaxed); }
  /// The images whose packets read so far hold texts in other languages than the one read.
  LightroomTextLanguages& textLanguages() const { return languages_; }
  static constexpr std::size_t kKeptParts = 3;

 private:
  mutable std::shared_mutex mutex_;
  mutable std::atomic<bool> asked_{false};
  mutable std::mutex keptMutex_;
  mutable std::vector<std::unordered_map<std::int64_t, core::db::Blob>> kept_;
  // Beside each kept part: the records parsed, or being parsed, for an ask and not yet taken by the
  // next (invalid once taken), so that no parse outlives its part.
  using SharedRecords = std::shared_future<std::shared_ptr<const ParsedXmpPacket>>;
  mutable std::vector<std::unordered_map<std::int64_t, SharedRecords>> records_;
  std::shared_ptr<core::db::DatabaseReader> database_;
  std::string catalogName_;
  const std::uint64_t serial_;
  // Images whose packet was inflated once: reading it again spends no more of the run's budget.
  // A bit per image, 64 neighbouring ids to an entry: a catalog's ids are mostly dense.
  mutable std::mutex inflatedMutex_;
  mutable std::unordered_map<std::int64_t, std::uint64_t> inflated_;
  mutable LightroomTextLanguages languages_;
};

/// An XMP packet as a photo's metadata holds it: deflated where that makes it smaller, or only the
/// place in its catalog to read it back from.
class LightroomStoredXmp {
 public:
  explicit LightroomStoredXmp(core::db::Blob packet);
  /// The packet inflated from a catalog's compressed blob (a 4-byte length and a zlib stream): the
  /// blob itself is kept where it is smaller, instead of deflating the packet again.
  LightroomStoredXmp(core::db::Blob packet, core::db::Blob catalogBlob);
  /// The packet of an image, read from the store at each call.
  LightroomStoredXmp(std::shared_ptr<const LightroomXmpStore> store, std::int64_t image);
  /// The packet as it was given (empty when the store has none).
  core::db::Blob bytes() const;
  /// None for an empty packet; from the store, see LightroomXmpStore::packet (it may throw).
  std::optional<core::db::Blob> packet() const;
  /// See LightroomXmpStore::records; none for a packet held in memory.
  std::shared_ptr<const ParsedXmpPacket> sharedRecords() const { return store_ ? store_->records(image_) : nullptr; }
  /// Only a packet held in memory is known to be empty without reading it.
  bool empty() const { return !store_ && size_ == 0; }

 private:
  core::db::Blob data_;
  std::size_t size_ = 0;
  std::size_t streamStart_ = 0;  // where the zlib stream starts in a deflated `data_`
  bool deflated_ = false;
  std::shared_ptr<const LightroomXmpStore> store_;
  std::int64_t image_ = 0;
};

/// The metadata of a Lightroom image.
class LightroomPhotoMetadata final : public LightroomMetadataSource {
 public:
  LightroomPhotoMetadata(std::optional<std::string> caption, std::optional<std::string> copyright,
                         std::optional<AgHarvestedExifMetadata> exifData,
                         std::optional<AgHarvestedIptcMetadata> iptcData, std::optional<core::db::Blob> xmp,
                         const LightroomCatalogMetadataValuesHelper& helper, std::optional<Date> captureDate,
                         std::optional<Date> originalDate, std::optional<std::int64_t> rating);
  /// The metadata of a master's own version: the master's rows, shared, with the version's dates
  /// and rating.
  LightroomPhotoMetadata(const LightroomPhotoMetadata& masterRows, std::optional<Date> captureDate,
                         std::optional<Date> originalDate, std::optional<std::int64_t> rating);
  /// With an XMP packet already inflated, shared with another image's metadata.
  LightroomPhotoMetadata(std::optional<std::string> caption, std::optional<std::string> copyright,
                         std::optional<AgHarvestedExifMetadata> exifData,
                         std::optional<AgHarvestedIptcMetadata> iptcData,
                         std::shared_ptr<const LightroomStoredXmp> inflatedXmp,
                         const LightroomCatalogMetadataValuesHelper& helper, std::optional<Date> captureDate,
                         std::optional<Date> originalDate, std::optional<std::int64_t> rating);

  std::optional<std::string> title() const override { return std::nullopt; }
  std::optional<std::string> caption() const override { return rows_->caption; }
  std::optional<std::string> copyright() const override { return rows_->copyright; }
  std::optional<std::string> creator() const override { return rows_->creator; }
  std::optional<std::string> usageTerms() const override { return std::nullopt; }
  std::optional<int> starRating() const override;
  std::optional<bool> favorite() const override { return std::nullopt; }

  const std::optional<AgHarvestedExifMetadata>& exifData() const { return rows_->exifData; }
  const std::optional<AgHarvestedIptcMetadata>& iptcData() const { return rows_->iptcData; }
  /// The catalog's XMP text, inflated when the catalog stores it compressed.
  std::optional<std::vector<uint8_t>> xmp() const override;
  std::shared_ptr<const ParsedXmpPacket> sharedXmpRecords() const override {
    return rows_->xmp ? rows_->xmp->sharedRecords() : nullptr;
  }
  /// The packet parsed, none when there is none or it does not parse; parsed again at each call.
  std::optional<XMLElement> xmpDocument() const;
  /// The parsed packet written back without line feeds and tabs; none without a document.
  std::optional<std::string> xmpString() const;
  const std::shared_ptr<const LightroomStoredXmp>& inflatedXmp() const { return rows_->xmp; }
  /// Fills what the record lacks from the catalog's harvested IPTC values.
  void complete(IPTC& iptc, const KeywordList& keywords, const FaceList& faces) const override;
  /// Fills what the record lacks from the catalog's harvested EXIF values.
  void complete(EXIF& exif) const override;
  const std::optional<Date>& captureDate() const { return captureDate_; }
  const std::optional<std::int64_t>& storedRating() const { return rating_; }
  /// The UTC offsets the catalog recorded with the capture and original dates.
  void setDateOffsets(std::optional<int> captureDateOffset, std::optional<int> originalDateOffset) {
    captureDateOffset_ = captureDateOffset;
    originalDateOffset_ = originalDateOffset;
  }
  /// The image row's orientation, which the record's orientation follows.
  void setOrientation(std::optional<EXIF::EXIFOrientation> orientation) { orientation_ = orientation; }
  /// Camera model, lens and the IPTC location texts resolved from the interned tables.
  const std::map<std::string, std::string>& internedTexts() const;
  // The interned values of the harvested records, none where the record or its reference is absent.
  std::optional<std::string> iptcCreator() const { return rows_->creator; }
  std::optional<std::string> iptcCity() const { return internedText("city"); }
  std::optional<std::string> iptcCountry() const { return internedText("country"); }
  std::optional<std::string> iptcState() const { return internedText("state"); }
  std::optional<std::string> iptcIsoCountryCode() const { return internedText("isoCountryCode"); }
  std::optional<std::string> iptcLocation() const { return internedText("location"); }
  std::optional<std::string> iptcJobIdentifier() const { return internedText("jobIdentifier"); }
  std::optional<std::string> exifLens() const { return internedText("lens"); }
  std::optional<std::string> exifCameraModel() const { return internedText("cameraModel"); }
  std::optional<std::string> exifCameraSN() const { return internedText("cameraSN"); }
  /// "📸 Adobe Lightroom Metadata (Caption: ...), Creator: ..., Copyright: ..., Rating: ✪✪✪".
  std::string description() const override;

 private:
  // The image's rows: one master and its own version share them.
  struct Rows {
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    std::optional<std::string> creator;
    std::optional<AgHarvestedExifMetadata> exifData;
    std::optional<AgHarvestedIptcMetadata> iptcData;
    std::shared_ptr<const LightroomStoredXmp> xmp;
    std::shared_ptr<const LightroomCatalogMetadataValuesHelper::InternedTexts> internedTexts;
  };
  std::shared_ptr<const Rows> rows_;
  std::optional<Date> captureDate_;
  std::optional<Date> originalDate_;
  std::optional<int> captureDateOffset_;
  std::optional<int> originalDateOffset_;
  std::optional<EXIF::EXIFOrientation> orientation_;
  std::optional<std::int64_t> rating_;

  std::optional<std::string> internedText(const char* key) const {
    const auto& texts = internedTexts();
    const auto it = texts.find(key);
    return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

/// Where what the reading of versions and masters let go (develop settings, metadata) is made
/// again from, the same: a writer that takes a catalog a part at a time holds one part's instead
/// of every photo's. Closed when its reader unloads; what is asked for afterwards is none.
class LightroomPhotoSource {
 public:
  LightroomPhotoSource(std::shared_ptr<core::db::DatabaseReader> database,
                       std::shared_ptr<LightroomDevelopInterner> interner,
                       const LightroomCatalogMetadataValuesHelper& helper,
                       std::shared_ptr<const LightroomXmpStore> xmpStore, bool skipReadMetadataFromDisk);
  /// The develop record the reading found first for the image; none without a row, once closed,
  /// or when it cannot be read (logged).
  std::optional<Adobe_imageDevelopSettings> record(std::int64_t image) const;
  /// The metadata of the image's rows (`hasXmp`: it has an XMP row); none once closed or when a
  /// row cannot be read (logged).
  std::shared_ptr<LightroomPhotoMetadata> metadata(std::int64_t image, bool hasXmp, std::optional<Date> captureDate,
                                                   std::optional<Date> originalDate, std::int64_t rating) const;
  LightroomDevelopInterner* interner() const { return interner_.get(); }
  bool skipsReadingMetadataFromDisk() const { return skipReadMetadataFromDisk_; }
  /// Reads the rows `record` and `metadata` ask for these images with one scan of each table and
  /// gives them from memory until `letHeldRowsGo`: a writer's part is made again with a few
  /// statements instead of four for every image. A failed reading leaves the rows to their queries.
  /// Without `withDevelop`, the develop rows are left to their query: versions made just now from
  /// their own reading of those rows do not ask for them again.
  void holdRows(std::vector<std::int64_t> images, bool withDevelop = true);
  void letHeldRowsGo();
  /// Waits for what is being read, then refuses every later reading.
  void close();

 private:
  struct HeldRows {
    std::optional<core::db::Row> develop, iptc, harvestedIptc, harvestedExif;
    bool developTaken = false;
  };
  // None when the image is not held: its queries answer. A develop row is given away, asked once by
  // its version; the metadata rows are copied, shared by a master and its own version.
  std::optional<std::optional<core::db::Row>> takeHeldDevelop(std::int64_t image) const;
  std::optional<HeldRows> heldMetadata(std::int64_t image) const;

  mutable std::mutex heldMutex_;
  mutable std::unordered_map<std::int64_t, HeldRows> held_;
  mutable std::shared_mutex mutex_;
  std::shared_ptr<core::db::DatabaseReader> database_;
  std::shared_ptr<LightroomDevelopInterner> interner_;
  const LightroomCatalogMetadataValuesHelper* helper_;
  std::shared_ptr<const LightroomXmpStore> xmpStore_;
  bool skipReadMetadataFromDisk_ = false;
};

/// What every master of one reading shares.
struct LightroomMasterFolders {
  /// The reader's private folder, where previews handed out as masters are written; gone once the
  /// reader unloads.
  std::weak_ptr<PrivateFolder> previewFolder;
  /// The smart previews folder: a master's preview path is made in it from its file uuid.
  std::string smartPreviews;
  /// Where the masters' let-go metadata is made again from; none where the reading lets none go.
  std::shared_ptr<const LightroomPhotoSource> photoSource;
  /// The same without the photo source, for the masters that hold their metadata or were written:
  /// they do not keep the source. None where it has none.
  std::shared_ptr<const LightroomMasterFolders> withoutSource;
  static std::shared_ptr<const LightroomMasterFolders> make(std::weak_ptr<PrivateFolder> previewFolder,
                                                            std::string smartPreviews,
                                                            std::shared_ptr<const LightroomPhotoSource> photoSource);
  /// The same with `source`, for the masters read before it was made: one for all of them.
  std::shared_ptr<const LightroomMasterFolders> withSource(
      const std::shared_ptr<const LightroomPhotoSource>& source) const;

 private:
  mutable std::mutex withSourceMutex_;
  mutable std::shared_ptr<const LightroomMasterFolders> withSource_;
};

/// The one lasting copy of a text naming how a file was found ("offline", the volume service's
/// rules): a few texts for all the masters of every reading.
const std::string* lightroomPathResolution(std::string_view text);

/// One image file of the catalog.
class LightroomMasterDefinition final : public MasterWithAlternate,
                                        public Editable,
                                        public HasMasterFileProperties,
                                        public CanSynthesizeMasterForVersionPreview {
 public:
  // Small fields first, in bits where they are flags, then the packed uuids: with make_shared's
  // 16 bytes a held master of a large catalog takes a block of 256 bytes from the allocator.
  std::int32_t _captureDateOffsetValue = 0;
  /// The rating of the deferred metadata: a rating beyond these 32 bits is never deferred.
  std::int32_t _deferredRating = 0;
  /// The import session's id, whose text is its uuid; 0 for none. One of 0 or beyond these 32
  /// bits is kept in `_uncommon`.
  std::uint32_t _importIdValue = 0;
  /// The file's size where `_hasFileSize`; one beyond these 32 bits is kept in `_uncommon`.
  std::uint32_t _fileSizeValue = 0;
  bool _isTrulyRaw : 1 = true;
  /// The recorded path is the master path: `recordedPath` is left out rather than a copy.
  bool _recordedPathIsMasterPath : 1 = false;
  /// Its versions were forgotten once written (`forgetWrittenVersions`): they are not asked again.
  bool _versionsForgotten : 1 = false;
  /// Whether the image has an XMP row, for its deferred metadata.
  bool _deferredHasXmp : 1 = false;
  // The flags of `_fileSizeValue`, `_changeTagValue` and `_captureDateOffsetValue`.
  bool _hasFileSize : 1 = false;
  bool _hasChangeTag : 1 = false;
  bool _hasCaptureDateOffset : 1 = false;
  /// `recordedPath` is the folder alone, shared by its files; the name is the master path's. A
  /// path of its own for each master was a block of the heap apiece.
  bool _recordedPathTakesName : 1 = false;
  /// The file is a preview written for a version (`synthesize`).
  bool fileIsPreview : 1 = false;
  /// Whether the preview path is made in the smart previews folder of `_folders`.
  bool _hasSmartPreview : 1 = false;
  /// The file's properties wait for the first request (`deferIOProperties`).
  bool _defersIOProperties : 1 = false;
  /// The colour temperature waits for the first request (`deferCCT`), or was measured at once.
  bool _defersCCT : 1 = false;
  /// The name is the master file's name without its extension (`setName`): most are, and an own
  /// copy of it was 40 bytes a master.
  bool _nameIsFileStem : 1 = false;
  /// The metadata was let go after the reading (`deferMetadata`): it is made again from the photo
  /// source of `_folders` when asked for.
  bool _metadataDeferred : 1 = false;
  /// Where the displayed sizes are: the file's sizes as they were read from the catalog, those
  /// turned a quarter, or sizes of their own in `_uncommon` (none without). Nearly every master's
  /// are the file's, and two sizes of their own were 16 bytes a master.
  enum class PixelSizes : std::uint8_t { own, asFile, turned };
  PixelSizes _pixelSizes : 2 = PixelSizes::own;
  std::optional<LRImageOrientation> lrOrientation;
  ImageType _fileFormat = ImageType::Unknown;
  PackedUuidText _uuid{std::string_view("Unset")};
  /// Copied into the pyramid uuid of versions that take it.
  PackedUuidText fileUuid;
  /// Which rule found the file here, or "offline", as its place among the few such texts
  /// (`setPathResolution`); 0 for none.
  std::uint8_t _pathResolutionIndex = 0;
  std::int64_t id_local = 0;
  PackedOptionalDate _captureDate;
  std::shared_ptr<const PhotoMetadata> _metadata;
  /// Shared with the master's versions: one copy of the path per file. Set through `setMasterPath`
  /// once the master has a name, which may be read from it.
  SharedFilePath _masterPath;
  /// The path the catalog's root folder, folder and file rows give, before mapping.
  SharedFilePath recordedPath;
  /// What the masters of the reading share: its folders and the source of let-go metadata.
  std::shared_ptr<const LightroomMasterFolders> _folders;
  PackedOptionalDate _lastEditedDate;
  std::int64_t _changeTagValue = 0;
  /// The properties of a file read only when first asked for (`deferIOProperties`); shared by the
  /// copies made of the master, which keep the original file's properties. Made on the first
  /// request or copy (`shareDeferredFile`): most masters are never asked, and a block apiece for
  /// every master of a large catalog was held to the run's end.
  struct DeferredFileProperties {
    std::once_flag once;
    SharedFilePath path;
    std::shared_ptr<const core::ImageProperties> properties;
    /// Set once `properties` is read.
    std::atomic<bool> read = false;
  };
  /// The file's properties: a `core::ImageProperties` read at once, or, where `_defersIOProperties`,
  /// the `DeferredFileProperties` made on the first request. A master has one or the other, never
  /// both: one pointer serves them.
  mutable std::shared_ptr<void> _fileProperties;
  /// The colour temperature of a raw file measured on the first request (`deferCCT`): few writers
  /// ask for it. Shared by the master's copies, which keep the original file's. One measured at
  /// once is held here too, its request already made. Made like `DeferredFileProperties`.
  struct DeferredCCT {
    std::once_flag once;
    SharedFilePath path;
    std::shared_ptr<const CCT> cct;
  };
  mutable CountedPart<DeferredCCT> _deferredCCT;
  /// What few masters have, apart from the rest.
  struct Uncommon {
    /// A name that is not the file's name without its extension.
    std::optional<std::string> name;
    /// The other file of a RAW+JPEG pair.
    std::optional<std::string> alternateMasterUuid;
    /// A rule's text beyond the places `_pathResolutionIndex` has.
    const std::string* pathResolution = nullptr;
    /// A file size or an import id that `_fileSizeValue` or `_importIdValue` cannot hold.
    std::optional<std::uint64_t> fileSize;
    std::optional<std::int64_t> importId;
    /// Displayed sizes that are not the file's (`PixelSizes::own`).
    PackedOptionalDouble pixelWidth, pixelHeight;
    bool empty() const {
      return !name && !alternateMasterUuid && !pathResolution && !fileSize && !importId && !pixelWidth && !pixelHeight;
    }
  };
  HeapOptional<Uncommon> _uncommon;

  std::string uuid() const override { return _uuid.text(); }
  /// "Lightroom Classic Master <name>" ("Unnamed" without a name).
  std::string description() const override;
  std::string debugDescription() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override;
  /// Lets the metadata go, to be made again from `source` when asked for (the photo source
  /// of `_folders` from then on).
  void deferMetadata(const std::shared_ptr<const LightroomPhotoSource>& source);
  /// Makes deferred metadata again and keeps it until the master is let go.
  void holdMetadata();
  /// Lets metadata made again by `holdMetadata` go, to be made again when asked for.
  void letHeldMetadataGo();
  /// MD5 of "LRMasterDigest" followed by the uuid.
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return filePathValue(_masterPath); }
  std::optional<std::string> recordedMasterPath() const override {
    if (recordedPath && _recordedPathTakesName && _masterPath) return recordedPath->text() + _masterPath->name();
    return recordedPath ? filePathValue(recordedPath) : masterPath();
  }
  /// Sets `recordedPath` after `_masterPath`: nothing where they are the same, the folder alone where
  /// only the folders differ (a mapped volume).
  void setRecordedPath(LightroomSharedTexts& texts, const std::string& recorded);
  std::optional<std::string> fileName() const override;
  void setName(std::optional<std::string> name);
  /// Sets `_masterPath`, the name kept as it was.
  void setMasterPath(SharedFilePath path);
  std::optional<Date> captureDate() const override { return _captureDate; }
  std::optional<int> captureDateOffset() const override {
    return _hasCaptureDateOffset ? std::optional<int>(_captureDateOffsetValue) : std::nullopt;
  }
  void setCaptureDateOffset(std::optional<int> offset) {
    _hasCaptureDateOffset = offset.has_value();
    _captureDateOffsetValue = offset.value_or(0);
  }
  std::optional<std::string> importUuid() const override {
    const auto id = importId();
    return id ? std::optional<std::string>(std::to_string(*id)) : std::nullopt;
  }
  /// The id of the import session, whose uuid is its text.
  std::optional<std::int64_t> importId() const;
  void setImportId(std::optional<std::int64_t> id);
  std::optional<std::string> projectName() const override { return std::nullopt; }
  std::optional<std::string> pathResolution() const override {
    const auto* text = pathResolutionText();
    return text ? std::optional<std::string>(*text) : std::nullopt;
  }
  /// One of the lasting texts of `lightroomPathResolution`; none for none.
  void setPathResolution(const std::string* text);
  /// The file was not found here.
  bool isOffline() const {
    const auto* text = pathResolutionText();
    return text && *text == "offline";
  }
  std::optional<std::string> copyright() const override;
  std::optional<std::string> caption() const override;
  bool fileIsReference() const override { return true; }
  // Lightroom keeps no original file name of a master: its name is a copy name or the file's base name.
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  // The catalog records no thumbnail files of its own.
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  /// "<folder>/<first character>/<first four characters>/<file uuid>.dng"; none without the folder.
  std::optional<std::string> previewPath() const override;
  std::optional<CGFloat> fileWidth() const override { return _fileWidth; }
  std::optional<CGFloat> fileHeight() const override { return _fileHeight; }
  /// Sets the file's sizes; the displayed sizes stay as they were.
  void setFileDimensions(std::optional<CGFloat> width, std::optional<CGFloat> height);
  /// The displayed sizes are the file's as they are now, turned a quarter where `turned`.
  void takePixelSizesFromFile(bool turned) { _pixelSizes = turned ? PixelSizes::turned : PixelSizes::asFile; }
  /// The EXIF orientation of the code; an absent code counts as AB (TopLeft).
  std::optional<EXIF::EXIFOrientation> orientation() const override;
  std::optional<CGFloat> pixelWidth() const override { return pixelSize(true); }
  std::optional<CGFloat> pixelHeight() const override { return pixelSize(false); }
  std::optional<CGFloat> aspectRatio() const override { return kit::aspectRatio(pixelSize(true), pixelSize(false)); }
  std::optional<std::uint64_t> fileSize() const override {
    if (!_hasFileSize) return std::nullopt;
    if (_uncommon && _uncommon->fileSize) return _uncommon->fileSize;
    return _fileSizeValue;
  }
  void setFileSize(std::optional<std::uint64_t> size);
  bool isTrulyRaw() const override { return _isTrulyRaw; }
  ImageType fileFormat() const override { return _fileFormat; }
  /// The profile name of the properties read from the file; none before they are read.
  std::optional<std::string> colorSpaceName() const override;
  /// Measured now (once, on any thread) where it was deferred.
  std::shared_ptr<const CCT> cct() const override;
  /// From the properties read at once, where their EXIF was parsed.
  std::optional<bool> holdsAsShotNeutral() const override;
  std::optional<std::string> alternateMasterUuid() const override {
    return _uncommon ? _uncommon->alternateMasterUuid : std::nullopt;
  }
  void setAlternateMasterUuid(std::optional<std::string> uuid);
  std::optional<core::ImageProperties> masterIOProperties() const override;
  /// The properties read of the file, read now (once, on any thread) where they were deferred; null
  /// when there are none.
  const core::ImageProperties* fileProperties() const;
  /// Reads the image properties of the file once. Without `force`, a master whose catalog row gives
  /// both sizes and an orientation reads nothing. Missing or zero sizes are taken from the file.
  void readIOProperties(bool force) override;
  /// The same from `fileBytes`, the whole file at `masterPath` already read (none: it could not be
  /// read): the file is not opened again.
  void readIOProperties(bool force, std::optional<std::vector<std::uint8_t>> fileBytes);
  /// Whether `readIOProperties(force)` would open the file.
  bool readsIOProperties(bool force) const;
  /// Whether the file's properties can wait until asked for: nothing made while reading needs them
  /// (the catalog gives both sizes and the orientation, and a file that is not raw gives no colour
  /// temperature). Versions that take the camera's white balance ask for them.
  bool defersIOProperties() const;
  /// The file at `masterPath` is read for its properties on the first request instead of now.
  void deferIOProperties();
  /// Stores the colour temperature measured from the raw file (none for other files).
  void readRAWProperties() override { computeCCT(); }
  void computeCCT() { setMeasuredCCT(MasterDefinition::computeCCT()); }
  void computeCCT(const std::vector<std::uint8_t>& fileBytes) {
    setMeasuredCCT(MasterDefinition::computeCCT(fileBytes));
  }
  /// The raw file at `masterPath` is measured on the first request for `cct` instead of now.
  void deferCCT();
  /// No colour temperature, deferred or measured.
  void dropCCT() {
    _deferredCCT.reset();
    _defersCCT = false;
  }
  /// Makes what waits for a first request of the file, so that a copy of the master made next
  /// shares it and keeps the original file's. Call it before copying a master.
  void shareDeferredFile() const;
  /// The same for the file's properties alone.
  void shareDeferredProperties() const { deferredFile(); }
  /// A new master whose file is the preview (its JPEG data written to a new file in the temporary
  /// folder, oriented as the master) and a new version of the Lightroom version pointing to it;
  /// nothing for a version of another master or kind. Throws CatalogError cannotCreatePreview when
  /// the preview cannot be written. The catalog and the reader are left as they are.
  std::tuple<MasterDefinitionPtr, VersionDefinitionPtr, std::optional<std::string>> synthesize(
      const VersionDefinition& forVersion, const VersionPreview& preview, const std::string& namingSuffix,
      bool applySuffixToVersionName) const override;
  std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
  std::optional<Date> lastMetadataSyncDate() const override { return std::nullopt; }
  std::optional<std::int64_t> changeTag() const override {
    return _hasChangeTag ? std::optional<std::int64_t>(_changeTagValue) : std::nullopt;
  }
  void setChangeTag(std::optional<std::int64_t> tag) {
    _hasChangeTag = tag.has_value();
    _changeTagValue = tag.value_or(0);
  }
  /// Lets go of the metadata and the file's properties once a writer wrote the master; the
  /// metadata is freed by `release` where one is given.
  void letWrittenBulkGo(platform::BackgroundRelease* release = nullptr);
  /// Keeps the reading's folders without its photo source: nothing is made again from it.
  void letPhotoSourceGo() {
    if (_folders && _folders->withoutSource) _folders = _folders->withoutSource;
  }

 private:
  PackedOptionalDouble _fileWidth, _fileHeight;

  // The displayed width, else the height.
  PackedOptionalDouble pixelSize(bool width) const {
    switch (_pixelSizes) {
      case PixelSizes::asFile:
        return width ? _fileWidth : _fileHeight;
      case PixelSizes::turned:
        return width ? _fileHeight : _fileWidth;
      case PixelSizes::own:
        break;
    }
    if (!_uncommon) return std::nullopt;
    return width ? _uncommon->pixelWidth : _uncommon->pixelHeight;
  }
  // Holds a colour temperature measured now; none for none.
  void setMeasuredCCT(std::shared_ptr<const CCT> cct);
  // What waits for a first request, made now where it was not yet; null where nothing waits.
  std::shared_ptr<DeferredFileProperties> deferredFile() const;
  // The properties read at once; null where there are none or they are deferred.
  const core::ImageProperties* propertiesReadAtOnce() const {
    return _defersIOProperties ? nullptr : static_cast<const core::ImageProperties*>(_fileProperties.get());
  }
  const std::string* pathResolutionText() const;
  // `_uncommon`, made empty where there was none.
  Uncommon& madeUncommon();
  // Drops `_uncommon` once it holds nothing.
  void dropEmptyUncommon();
  CountedPart<DeferredCCT> deferredCCT() const;
  // readIOProperties, the file opened by path unless `alreadyRead` hands over its bytes.
  void readFileProperties(bool force, std::optional<std::vector<std::uint8_t>> fileBytes, bool alreadyRead);
  std::shared_ptr<const PhotoMetadata> remadeMetadata() const;
};

// With the 16 bytes make_shared puts before it, a master fills a 256-byte block of the allocator.
static_assert(sizeof(LightroomMasterDefinition) <= 240, "a master is held for the whole reading");

/// What the versions of one reading share: the previews folder their pyramid paths are made in,
/// and where what the reading let go is made again from.
struct LightroomVersionReading {
  std::shared_ptr<const std::string> previewsFolder;
  std::shared_ptr<const LightroomPhotoSource> photoSource;
  /// The same without the photo source, for the versions a writer let go; none where it has none.
  std::shared_ptr<const LightroomVersionReading> withoutSource;
  static std::shared_ptr<const LightroomVersionReading> make(std::shared_ptr<const std::string> previewsFolder,
                                                             std::shared_ptr<const LightroomPhotoSource> photoSource);
};

/// One still-image version: a master's own version or a virtual copy.
class LightroomVersionDefinition final : public VersionDefinition, public Editable {
 public:
  LightroomVersionDefinition(std::string uuid, std::string masterUuid);

  std::int64_t modelId = 0;
  // The uuids, flags and small numbers side by side, where they take no padding: a reading holds
  // every version of the catalog while it waits for its part.
  PackedUuidText _uuid;
  /// None where it is the version's own uuid, as for every master's own version (`masterUuidIsOwn`).
  PackedUuidText _masterUuid;
  PackedUuidText pyramidUuid;
  LightroomDigest _digest;
  bool _masterUuidIsOwn : 1 = false;
  bool _isMasterVersion : 1 = false;
  bool hasAdjustments : 1 = false;
  bool hasEnabledAdjustments : 1 = false;
  bool _hasRawMaster : 1 = false;
  bool _developIsRaw : 1 = false;
  /// The stack was let go after the reading: it is decoded again from the photo source when asked for.
  bool _adjustmentsDeferred : 1 = false;
  /// The metadata was let go after the reading: it is made again from the photo source when asked for.
  bool _metadataDeferred : 1 = false;
  /// Whether the image has an XMP row, for its deferred metadata.
  bool _deferredHasXmp : 1 = false;
  bool _hasCaptureDateOffset : 1 = false;
  bool _hasChangeTag : 1 = false;
  // Set where a value did not fit its 32 bits here: the whole one is in `_rare`.
  bool _changeTagIsWide : 1 = false;
  bool _masterFileSizeIsWide : 1 = false;
  bool _hasMasterFileWidth : 1 = false;
  bool _hasMasterFileHeight : 1 = false;
  /// The pyramid path is made in the reading's previews folder from `pyramidUuid` and `_digest`.
  bool _pyramidInPreviewsFolder : 1 = false;
  std::optional<LRImageOrientation> lrOrientation;
  // `flagStatus()` and `colorTag()` in a byte each (their values are -1 to 10).
  std::int8_t _flagStatusValue = 0;
  std::int8_t _colorTagValue = 0;
  /// -1, or 0 for a copy made for a preview.
  std::int8_t _versionNumber = -1;
  /// Its value and flag side by side with the others, where an optional would take padding.
  std::int32_t _captureDateOffsetValue = 0;
  /// The rating of the deferred metadata (a rating beyond 32 bits keeps its metadata).
  std::int32_t _deferredRating = 0;
  std::int32_t _changeTagValue = 0;
  // The file's size as the version's row gives it: whole pixels, nearly always.
  std::uint32_t _masterFileWidthValue = 0, _masterFileHeightValue = 0;
  void setCaptureDateOffset(std::optional<int> offset) {
    _hasCaptureDateOffset = offset.has_value();
    _captureDateOffsetValue = offset.value_or(0);
  }
  void setFlagStatus(PhotoStatusFlag flag) { _flagStatusValue = static_cast<std::int8_t>(flag); }
  void setColorTag(PhotoColorTag tag) { _colorTagValue = static_cast<std::int8_t>(tag); }
  /// The master's uuid, the version's own where it is the master's own version.
  std::string masterUuidText() const { return _masterUuidIsOwn ? _uuid.text() : _masterUuid.text(); }
  /// The held form of `masterUuidText()`, to order and group versions by master without spelling it.
  const PackedUuidText& masterUuidHeld() const { return _masterUuidIsOwn ? _uuid : _masterUuid; }
  /// The ids of its keywords, for a version read a part of the catalog at a time (the reader keeps
  /// those of the versions it keeps); none otherwise.
  const std::vector<std::int64_t>* keywordTags() const { return _rare ? _rare->keywordTags.get() : nullptr; }
  void setKeywordTags(std::vector<std::int64_t> tags);
  PackedOptionalDate _captureDate;
  /// Set for virtual copies alone.
  void setVersionName(std::shared_ptr<const std::string> name);
  std::shared_ptr<const PhotoMetadata> _metadata;
  PackedOptionalDouble _pixelWidth, _pixelHeight;
  void setMasterFileSize(std::optional<CGFloat> width, std::optional<CGFloat> height);
  /// Preview paths a catalog recorded; rarely given (previews are found through the previews
  /// folders).
  void setFullSizePreviewPath(std::optional<std::string> path);
  void setPyramidPreviewPath(std::optional<std::string> path);
  /// The previews folder a pyramid path is made in, where no pyramid path is recorded; none without.
  void setPreviewsFolder(std::shared_ptr<const std::string> folder);
  PackedOptionalDate _lastEditedDate;
  PackedOptionalDate _lastMetadataSyncDate;
  std::shared_ptr<LightroomImageAdjustmentStack> _adjustments;
  /// What the versions of one reading share, held by each rather than a pointer apiece.
  std::shared_ptr<const LightroomVersionReading> _reading;
  /// Where what was let go after the reading (the stack, the metadata) is made again from: one
  /// source for both; none when nothing was let go.
  const std::shared_ptr<const LightroomPhotoSource>& photoSource() const;
  /// The master it was read with, none without one: its path, pixel size, orientation and whether
  /// its file is offline are the version's master's, and the dates of deferred metadata are its.
  /// Held rather than copied: the reader keeps its masters as long as their versions anyway.
  std::shared_ptr<const LightroomMasterDefinition> _master;
  /// The master's path, shared; none without a master or path.
  const SharedFilePath* masterFilePath() const;
  /// The master's file was not found here: it is never opened.
  bool masterFileIsOffline() const;

  /// Builds, stores and returns the stack from the develop-settings record; none without one. Its
  /// shared groups come from `interner` when given. A text that cannot be decoded leaves a partial
  /// stack carrying the reason (never throws). `masterProperties`, the master file's properties
  /// when the reader has them already, spares reading the file again.
  std::shared_ptr<LightroomImageAdjustmentStack> buildAdjustmentsFromData(
      const std::optional<Adobe_imageDevelopSettings>& record, bool isRaw, bool skipReadMetadataFromDisk,
      LightroomDevelopInterner* interner = nullptr, const core::ImageProperties* masterProperties = nullptr);
  /// For a stack that is let go after the reading and made again for its part: only whether the
  /// record's text decodes, true when it does (nothing is stored). Where it does not, the partial
  /// stack carrying the reason is built and stored, as `buildAdjustmentsFromData` does; false then
  /// and without a record.
  bool checkAdjustmentsFromData(const std::optional<Adobe_imageDevelopSettings>& record, bool isRaw,
                                bool skipReadMetadataFromDisk, LightroomDevelopInterner* interner,
                                const core::ImageProperties* masterProperties);
  /// The stack decoded from the record without storing it (see `buildAdjustmentsFromData`).
  std::shared_ptr<LightroomImageAdjustmentStack> decodeAdjustments(
      const std::optional<Adobe_imageDevelopSettings>& record, bool isRaw, bool skipReadMetadataFromDisk,
      LightroomDevelopInterner* interner, const core::ImageProperties* masterProperties) const;
  /// Lets the stack go, to be decoded again from `source` when asked for: for a stack that decoded
  /// whole, so that decoding it again gives it again.
  void deferAdjustments(std::shared_ptr<const LightroomPhotoSource> source, bool isRaw);
  /// Decodes a deferred stack again and keeps it until the version is let go.
  void holdAdjustments();
  /// The error line of a version whose develop settings could not be read, ending with `tail`.
  void logAdjustmentsFailure(const std::string& tail) const;
  /// Builds and stores the partial stack of a version whose develop-settings row cannot be read.
  std::shared_ptr<LightroomImageAdjustmentStack> buildAdjustmentsWithoutData(
      const std::string& reason, bool skipReadMetadataFromDisk,
      const core::ImageProperties* masterProperties = nullptr);

  std::string uuid() const override { return _uuid.text(); }
  /// "Lightroom Version-<number> <name>".
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override;
  /// Lets the metadata go, to be made again from `source` when asked for; kept without `_master`
  /// (its dates are the metadata's).
  void deferMetadata(std::shared_ptr<const LightroomPhotoSource> source);
  /// Makes deferred metadata again and keeps it until the version is let go.
  void holdMetadata();
  /// `_digest`, else the MD5 of "LightroomVersionDigest" followed by the uuid.
  std::string digest() const override;
  std::optional<std::string> masterPath() const override;
  PhotoStatusFlag flagStatus() const override { return static_cast<PhotoStatusFlag>(_flagStatusValue); }
  PhotoColorTag colorTag() const override { return static_cast<PhotoColorTag>(_colorTagValue); }
  std::string masterUuid() const override { return masterUuidText(); }
  std::optional<std::string> caption() const override;
  std::optional<std::string> copyright() const override;
  std::optional<std::string> versionName() const override {
    return _rare ? sharedTextValue(_rare->versionName) : std::nullopt;
  }
  std::int64_t versionNumber() const override { return _versionNumber; }
  bool isMasterVersion() const override { return _isMasterVersion; }
  std::optional<Date> captureDate() const override { return _captureDate; }
  std::optional<int> captureDateOffset() const override {
    return _hasCaptureDateOffset ? std::optional<int>(_captureDateOffsetValue) : std::nullopt;
  }
  std::optional<CGFloat> masterFileWidth() const override;
  std::optional<CGFloat> masterFileHeight() const override;
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override;
  std::optional<CGFloat> masterPixelWidth() const override;
  std::optional<CGFloat> masterPixelHeight() const override;
  std::optional<CGFloat> masterAspectRatio() const override {
    return kit::aspectRatio(masterPixelWidth(), masterPixelHeight());
  }
  bool hasRawMaster() const override { return _hasRawMaster; }
  std::optional<CGFloat> pixelWidth() const override { return _pixelWidth; }
  std::optional<CGFloat> pixelHeight() const override { return _pixelHeight; }
  std::optional<int> rotation() const override;
  std::optional<CGFloat> aspectRatio() const override { return kit::aspectRatio(_pixelWidth, _pixelHeight); }
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override;
  // Previews are found through the previews folders, never as recorded paths.
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<std::string> fullSizePreviewPath() const override {
    return _rare ? _rare->fullSizePreviewPath : std::nullopt;
  }
  std::optional<std::string> pyramidPreviewPath() const override;
  std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
  std::optional<Date> lastMetadataSyncDate() const override { return _lastMetadataSyncDate; }
  std::optional<std::int64_t> changeTag() const override;
  void setChangeTag(std::optional<std::int64_t> tag);
  /// Lets go of the metadata, the edits and the keyword ids once a writer wrote the version; the
  /// metadata and the edits are freed by `release` where one is given.
  void letWrittenBulkGo(platform::BackgroundRelease* release = nullptr);

 private:
  // What few versions have (a name, recorded preview paths, keywords carried along), behind one
  // pointer: every version of a reading waits for its part, most without any of them.
  struct Rare {
    std::shared_ptr<const std::string> versionName;
    std::optional<std::string> fullSizePreviewPath, pyramidPreviewPath;
    std::shared_ptr<const std::vector<std::int64_t>> keywordTags;
    // Values beyond the 32 bits kept in the version.
    std::int64_t wideChangeTag = 0;
    PackedOptionalDouble wideMasterFileWidth, wideMasterFileHeight;
    bool empty() const {
      return !versionName && !fullSizePreviewPath && !pyramidPreviewPath && !keywordTags && wideChangeTag == 0 &&
             !wideMasterFileWidth && !wideMasterFileHeight;
    }
  };
  // Copied with the version (a copy made for a preview), never shared with it.
  HeapOptional<Rare> _rare;
  // Sets `_rare` to a changed copy of itself; none once it holds nothing.
  void changeRare(const std::function<void(Rare&)>& change);
  void setPhotoSource(std::shared_ptr<const LightroomPhotoSource> source);

  void finishAdjustments(const std::shared_ptr<LightroomImageAdjustmentStack>& stack, bool skipReadMetadataFromDisk,
                         const core::ImageProperties* masterProperties) const;
  std::shared_ptr<LightroomImageAdjustmentStack> adjustmentsWithoutData(
      const std::string& reason, bool skipReadMetadataFromDisk, const core::ImageProperties* masterProperties) const;
  std::shared_ptr<LightroomImageAdjustmentStack> redecodedAdjustments() const;
  // The stack of a present record whose settings `decode` gives (or throws for).
  std::shared_ptr<LightroomImageAdjustmentStack> decodeAdjustments(
      const std::optional<Adobe_imageDevelopSettings>& record, const std::function<AdobeDevelopSettings()>& decode,
      bool isRaw, bool skipReadMetadataFromDisk, LightroomDevelopInterner* interner,
      const core::ImageProperties* masterProperties) const;
  std::shared_ptr<const PhotoMetadata> remadeMetadata() const;
};

// With the 16 bytes make_shared puts before it, a version fills a 256-byte block of the allocator.
static_assert(sizeof(LightroomVersionDefinition) <= 240, "a version is held until its part is written");

/// One video file of the catalog; a Live Photo's motion names its still.
class LightroomVideoMasterDefinition final : public VideoMasterDefinition, public VideoOfStill {
 public:
  std::int64_t modelId = 0;
  std::string _uuid;
  std::shared_ptr<const PhotoMetadata> _metadata;
  std::optional<std::string> _importUuid;
  std::optional<Date> _captureDate;
  std::optional<int> _captureDateOffset;
  bool _fileIsReference = false;
  std::optional<std::string> _name, caption, copyright, _videoPath;
  VideoType _videoFormat = VideoType::Unknown;
  std::optional<bool> _isSupportedFormat;
  std::optional<double> _duration;
  std::optional<std::uint64_t> _fileSize;
  std::optional<std::string> _projectName;
  std::optional<CGFloat> _fileWidth, _fileHeight;
  std::optional<int> _rotation;
  std::optional<std::string> imageEnclosingFolderPath, imagePath;
  /// Which rule found the video here, or "offline".
  std::optional<std::string> _pathResolution;
  std::optional<std::string> _stillMasterUuid;

  std::string uuid() const override { return _uuid; }
  std::optional<std::string> stillMasterUuid() const override { return _stillMasterUuid; }
  /// "Video '<optional name>' : format=<format> uuid=<uuid>".
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return _metadata; }
  /// MD5 of "LightroomVideoDigest" followed by the uuid.
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return _videoPath; }
  std::optional<std::string> fileName() const override;
  std::optional<Date> captureDate() const override { return _captureDate; }
  std::optional<int> captureDateOffset() const override { return _captureDateOffset; }
  std::optional<std::string> importUuid() const override { return _importUuid; }
  std::optional<std::string> projectName() const override { return _projectName; }
  std::optional<std::string> pathResolution() const override { return _pathResolution; }
  bool fileIsReference() const override { return _fileIsReference; }
  std::optional<std::string> name() const override { return _name; }
  std::optional<std::string> videoPath() const override { return _videoPath; }
  VideoType videoFormat() const override { return _videoFormat; }
  std::optional<bool> isSupportedFormat() const override { return _isSupportedFormat; }
  std::optional<double> duration() const override { return _duration; }
  std::optional<std::uint64_t> fileSize() const override { return _fileSize; }
  std::optional<std::string> originalFileName() const override { return std::nullopt; }
  std::optional<CGFloat> fileWidth() const override { return _fileWidth; }
  std::optional<CGFloat> fileHeight() const override { return _fileHeight; }
  std::optional<int> rotation() const override { return _rotation; }
  /// The file size turned by a quarter rotation.
  std::optional<CGFloat> pixelWidth() const override;
  std::optional<CGFloat> pixelHeight() const override;
  std::optional<CGFloat> aspectRatio() const override { return kit::aspectRatio(pixelWidth(), pixelHeight()); }
};

/// One version of a video: the video's own or a virtual copy.
class LightroomVideoVersionDefinition final : public VideoVersionDefinition {
 public:
  LightroomVideoVersionDefinition(std::string uuid, std::string masterUuid)
      : _masterUuid(std::move(masterUuid)), _uuid(std::move(uuid)) {}
  std::int64_t modelId = 0;
  std::string _masterUuid;
  std::string _uuid;
  std::optional<std::string> _caption, _copyright, _versionName;
  std::int64_t _versionNumber = -1;
  std::optional<std::string> versionPath;
  bool isOriginal = false;
  bool _isMasterVersion = false;
  std::shared_ptr<const PhotoMetadata> _metadata;
  std::optional<CGFloat> _pixelWidth, _pixelHeight;
  std::optional<int> _rotation;
  std::optional<CGFloat> _masterFileWidth, _masterFileHeight;
  std::optional<int> _masterRotation;
  std::optional<std::string> imageEnclosingFolderPath, _masterPath, _thumbnailPath, _miniThumbnailPath, _previewPath;
  PhotoStatusFlag _flagStatus = PhotoStatusFlag::none;
  PhotoColorTag _colorTag = PhotoColorTag::clear;
  std::optional<Date> _lastEditedDate, lastMetadataEditedDate;
  std::optional<VideoTime> _trimStart, _trimEnd, _posterFrame;

  std::string uuid() const override { return _uuid; }
  std::optional<VideoTime> trimStart() const override { return _trimStart; }
  std::optional<VideoTime> trimEnd() const override { return _trimEnd; }
  std::optional<VideoTime> posterFrame() const override { return _posterFrame; }
  /// "LightroomVideoVersion-<number> <name or ?> for master <uuid>".
  std::string description() const override;
  std::shared_ptr<const PhotoMetadata> metadata() const override { return _metadata; }
  /// MD5 of "LightroomVersionDigest" followed by the uuid, as for an image version.
  std::string digest() const override;
  std::optional<std::string> masterPath() const override { return _masterPath; }
  PhotoStatusFlag flagStatus() const override { return _flagStatus; }
  PhotoColorTag colorTag() const override { return _colorTag; }
  std::string masterUuid() const override { return _masterUuid; }
  std::optional<std::string> caption() const override { return _caption; }
  std::optional<std::string> copyright() const override { return _copyright; }
  std::optional<std::string> versionName() const override { return _versionName; }
  std::int64_t versionNumber() const override { return _versionNumber; }
  bool isMasterVersion() const override { return _isMasterVersion; }
  std::optional<CGFloat> masterFileWidth() const override { return _masterFileWidth; }
  std::optional<CGFloat> masterFileHeight() const override { return _masterFileHeight; }
  std::optional<int> masterRotation() const override { return _masterRotation; }
  std::optional<CGFloat> masterPixelWidth() const override;
  std::optional<CGFloat> masterPixelHeight() const override;
  std::optional<CGFloat> masterAspectRatio() const override {
    return kit::aspectRatio(masterPixelWidth(), masterPixelHeight());
  }
  std::optional<CGFloat> pixelWidth() const override { return _pixelWidth; }
  std::optional<CGFloat> pixelHeight() const override { return _pixelHeight; }
  std::optional<int> rotation() const override { return _rotation; }
  std::optional<CGFloat> aspectRatio() const override { return kit::aspectRatio(_pixelWidth, _pixelHeight); }
  std::optional<std::string> thumbnailPath() const override { return _thumbnailPath; }
  std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
  std::optional<std::string> previewPath() const override { return _previewPath; }
  std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
};

/// One import session; its uuid is the decimal text of its `id_local`.
class LightroomImportDefinition final : public ImportDefinition {
 public:
  std::string _uuid;
  std::int64_t id_local = 0;
  std::optional<Date> _importDate;
  std::optional<std::string> name;
  std::string uuid() const override { return _uuid; }
  std::optional<Date> importDate() const override { return _importDate; }
  /// "Adobe LR Import Session <id>: uuid=<uuid> date=<optional> name=<optional>".
  std::string description() const override;
};

/// One collection; its uuid is the decimal text of its `id_local`.
class LightroomAlbumDefinition final : public AlbumDefinition {
 public:
  LightroomAlbumDefinition(std::string uuid, std::string name, std::optional<PhotoColorTag> colorTag = std::nullopt);
  std::string _uuid;
  std::string _name;
  std::optional<PhotoColorTag> colorTag;
  // A writer's own collections name every version it writes: each uuid is kept in its 16 bytes.
  UuidKeySet _versionsUuids;
  std::optional<std::string> _parentUuid;
  /// The identity of the collection row a writer gives this album, when it made one up front.
  std::optional<GenericEntity> entity;
  void addVersionUuid(const std::string& uuid) { _versionsUuids.insert(uuid); }
  /// Takes the members `album` adds itself (not those it takes in) as members of this one too, as
  /// they are when asked: a writer's collection of everything it writes is the union of the
  /// collections it sorts the same versions into, and need not name each a second time.
  void addMembersOf(std::shared_ptr<const LightroomAlbumDefinition> album) { _membersOf.push_back(std::move(album)); }
  bool containsVersionUuid(const std::string& uuid) const;
  std::string uuid() const override { return _uuid; }
  std::string description() const override;
  std::optional<std::string> parentUuid() const override { return _parentUuid; }
  std::string name() const override { return _name; }
  std::optional<std::int64_t> orderNumber() const override { return std::nullopt; }
  std::set<std::string> versionsUuids() const override;
  /// The collection's custom order (`positionInCollection`), members without a position last.
  std::vector<std::string> orderedVersionsUuids() const override;
  void forEachOrderedVersionUuid(const std::function<void(const std::string&)>& visit) const override;
  bool keepsMemberOrder() const override { return true; }
  /// The custom order as the catalog lists it: a name of no member, or one named again, is passed
  /// over when the order is read.
  void setOrderedVersionsUuids(const std::vector<std::string>& uuids);
  void addOrderedVersionUuid(std::string_view uuid) { _orderedVersionsUuids.emplace_back(uuid); }
  void clearOrderedVersionsUuids() { _orderedVersionsUuids.clear(); }
  /// Gives back the room the listing grew beyond its members.
  void shrinkOrderedVersionsUuids() { _orderedVersionsUuids.shrink_to_fit(); }

 private:
  // Each name in its 16 bytes where it is a uuid: a writer holds every album it writes at once,
  // and a name as a string took five times the room.
  std::vector<PackedUuidText> _orderedVersionsUuids;
  std::vector<std::shared_ptr<const LightroomAlbumDefinition>> _membersOf;
  // Each member of the set and of the albums taken in, once, in the order of the texts.
  void forEachMember(const std::function<void(const PackedUuidText&)>& visit) const;
};

/// One collection set, handed out as an organisation folder.
class LightroomOrganizationFolder final : public OrganizationFolder {
 public:
  LightroomOrganizationFolder(std::string uuid, std::string name, std::optional<std::string> parentUuid)
      : _uuid(std::move(uuid)), _name(std::move(name)), _parentUuid(std::move(parentUuid)) {}
  std::string _uuid;
  std::string _name;
  std::optional<std::string> _parentUuid;
  std::string uuid() const override { return _uuid; }
  /// "Lightroom CollectionSet '<name>' : uuid=<uuid>".
  std::string description() const override;
  std::optional<std::string> parentUuid() const override { return _parentUuid; }
  std::string name() const override { return _name; }
  std::optional<std::int64_t> orderNumber() const override { return std::nullopt; }
};

/// The collection a collection stack belongs to.
class LightroomStackScope final : public StackScope {
 public:
  explicit LightroomStackScope(std::int64_t collection) : collection(collection) {}
  std::int64_t collection;
};

/// One stack, in a folder or in a collection.
class LightroomStackDefinition final : public StackDefinition {
 public:
  enum class LightroomStackType : int { FolderStack = 0, CollectionStack = 1 };
  static std::optional<LightroomStackType> stackTypeFromRawValue(int raw);

  std::string _uuid;
  std::vector<std::string> _versionUuids;
  bool _isExpanded = true;
  std::string text;
  LightroomStackType type = LightroomStackType::FolderStack;
  std::shared_ptr<const LightroomStackScope> _scope;

  std::string uuid() const override { return _uuid; }
  /// "Folder-LightroomStack (uuid = 42) of size 3".
  std::string description() const override;
  std::vector<std::string> versionUuids() const override { return _versionUuids; }
  bool isExpanded() const override { return _isExpanded; }
  std::shared_ptr<const StackScope> scope() const override { return _scope; }
};

/// A volume the catalog's root folders lie on.
class LightroomFileVolume final : public FileVolume {
 public:
  LightroomFileVolume(std::string uuid, std::string name, bool isOnline)
      : _uuid(std::move(uuid)), name(std::move(name)), _isOnline(isOnline) {}
  std::string _uuid;
  std::string name;
  bool _isOnline = false;
  std::string uuid() const override { return _uuid; }
  bool isOnline() const override { return _isOnline; }
  /// "/Volumes/<name>".
  std::string url() const override;
  std::string description() const override { return "Lightroom File Volume '" + name + "'"; }
  std::string debugDescription() const override { return description() + " with url:" + url(); }
};

/// A person: a keyword of type person.
struct LightroomFaceDefinition {
  LightroomFaceDefinition(std::string uuid, std::string name, std::optional<std::string> fullName,
                          std::optional<std::string> email, std::int64_t keywordTag)
      : uuid(std::move(uuid)),
        name(std::move(name)),
        fullName(std::move(fullName)),
        email(std::move(email)),
        keywordTag(keywordTag) {}
  std::string uuid;
  std::string name;
  std::optional<std::string> fullName;
  std::optional<std::string> email;
  std::int64_t keywordTag = 0;
  /// "Lightroom Face: uuid=<uuid> name=<name> full name=<name or Unset> email=<email or Unset>".
  std::string description() const;
  std::string debugDescription() const;
  bool operator==(const LightroomFaceDefinition& other) const { return uuid == other.uuid; }
};

/// One confirmed face region of one person in one version, in unit coordinates (y up), turned by
/// the rotation of the image's orientation.
class LightroomDetectedFace final : public DetectedFace, public CatalogObject {
 public:
  LightroomDetectedFace(std::string_view versionId, std::string_view faceUuid, core::CGRect rect, int rotation)
      : _versionId(versionId), _faceUuid(faceUuid), _rotation(rotation), _rect(rect) {}
  // The uuids as their 16 bytes: a reading holds every face of the catalog, often one or more a
  // version.
  PackedUuidText _versionId;
  PackedUuidText _faceUuid;
  int _rotation = 0;
  // A mirrored orientation code ("BA", "AD", "DC", "CB"): the turn alone would show the face on the
  // other side.
  bool _mirrored = false;
  core::CGRect _rect;
  std::optional<double> _confidence;

  std::string versionId() const { return _versionId.text(); }
  std::string faceUuid() const override { return _faceUuid.text(); }
  core::CGRect rect() const override { return _rect; }
  std::optional<double> confidence() const override { return _confidence; }
  int rotation() const override { return _rotation; }
  bool mirrored() const override { return _mirrored; }
  /// "<versionId>|<faceUuid>".
  std::string uuid() const override { return versionId() + "|" + faceUuid(); }
  /// "Lightroom Detected Face: versionId=... faceUuid=... rect=... ⦞=90 confidence=-1.0".
  std::string description() const override;
  /// The rectangle with the rotation undone.
  core::CGRect unrotatedRect() const;
};

/// A face region from its four corners and the image orientation code; none when the code is
/// unknown. The rectangle is turned counter-clockwise by the code's rotation.
std::optional<LightroomDetectedFace> makeDetectedFace(std::string versionId, std::string faceUuid, double tl_x,
                                                      double tr_x, double bl_y, double tr_y, double br_y,
                                                      const std::optional<std::string>& imageOrientation);

/// A smart collection: its search stays in Lightroom's own notation.
class LightroomSmartAlbumDefinition final : public SmartAlbumDefinition {
 public:
  LightroomSmartAlbumDefinition(std::string uuid, std::string name, std::optional<std::string> parentUuid,
                                std::string queryString)
      : _uuid(std::move(uuid)),
        _name(std::move(name)),
        _parentUuid(std::move(parentUuid)),
        _queryString(std::move(queryString)) {}
  std::string _uuid;
  std::string _name;
  std::optional<std::string> _parentUuid;
  std::string _queryString;
  std::string uuid() const override { return _uuid; }
  /// "Lightroom Smart Collection '<name>' : uuid=<uuid>".
  std::string description() const override;
  std::optional<std::string> parentUuid() const override { return _parentUuid; }
  std::string name() const override { return _name; }
  std::optional<std::int64_t> orderNumber() const override { return std::nullopt; }
  std::string queryString() const override { return _queryString; }
};

/// One row of "ImageCacheEntry" in the previews database: the preview pyramid of one image.
struct PyramidImageCacheEntry {
  static constexpr std::string_view databaseTableName = "ImageCacheEntry";
  std::int64_t imageId = 0;
  std::string uuid;
  std::string digest;
  std::optional<std::string> orientation;

  /// Throws LightroomRecordError naming the column when a required value is NULL or not convertible.
  static PyramidImageCacheEntry fromRow(const core::db::Row& row);
  /// Every row; a row that cannot be read fails the fetch.
  static std::vector<PyramidImageCacheEntry> fetchAll(core::db::Database& db);
  /// Coding keys in declaration order; `orientation` only when present.
  std::vector<std::pair<std::string, core::db::DatabaseValue>> encoded() const;
  /// The first key whose name contains a match of the pattern; none for no match or a bad pattern.
  static std::optional<std::string> codingKey(const std::string& pattern);
  bool operator==(const PyramidImageCacheEntry&) const = default;
};

/// One row of "Pyramid" in the previews database: the colour profile and digest of a pyramid.
struct PyramidPreviewData {
  static constexpr std::string_view databaseTableName = "Pyramid";
  std::string uuid;
  std::string colorProfile;
  std::string digest;

  static PyramidPreviewData fromRow(const core::db::Row& row);
  static std::vector<PyramidPreviewData> fetchAll(core::db::Database& db);
  std::vector<std::pair<std::string, core::db::DatabaseValue>> encoded() const;
  static std::optional<std::string> codingKey(const std::string& pattern);
  bool operator==(const PyramidPreviewData&) const = default;
};

/// Optional text as the descriptions write it: nil, or Optional("text").
std::string optionalDescription(const std::optional<std::string>& text);

}  // namespace tremoline::kit
