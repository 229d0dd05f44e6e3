#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tremoline::kit {

class CatalogApp;
enum class DesktopCatalogType;

/// The kind numbers of the catalog kinds. Not contiguous: 0 to 14, 200 to 203, 1000 and 1100.
enum class CatalogTypeID : std::int64_t {
  Unknown = 0,
  Aperture = 1,
  Lightroom = 2,
  PhotosLegacy = 3,
  NewApplePhotos = 4,
  DXO = 5,
  ACDSee = 6,
  Luminar2018 = 7,
  CaptureOne = 8,
  CaptureOneSession = 9,
  Luminar3 = 10,
  Luminar4 = 11,
  LuminarAI = 12,
  LuminarNeo = 13,
  MigratedAperture = 14,
  FileSystem = 200,
  GooglePhotos = 201,
  iViewMedia = 202,
  MediaPro = 203,
  Instagram = 1000,
  LightroomCloud = 1100,
};

/// The 21 ids in declaration order.
const std::vector<CatalogTypeID>& allCatalogTypeIDs();
std::int64_t rawValue(CatalogTypeID id);
/// Accepts exactly the 21 kind numbers.
std::optional<CatalogTypeID> catalogTypeIDFromRawValue(std::int64_t raw);

/// The two folder-based kinds.
enum class FSType { Finder, GooglePhoto };

/// One kind of catalog. Identity, hashing and order are the raw value alone, so a bare value read
/// back from storage (raw value only) equals the full constant of the same number; get the full
/// constant with `CatalogType::fromRawValue`.
class CatalogType {
 public:
  /// A bare unknown kind (raw value 0, no names).
  CatalogType() = default;
  /// Stores the fields unchanged (short name and name come before the extensions).
  CatalogType(std::int64_t rawValue, std::string shortName, std::string name,
              std::optional<std::string> searchableExtension = std::nullopt,
              std::optional<std::set<std::string>> alternateExtensions = std::nullopt,
              std::optional<std::string> type = std::nullopt,
              std::optional<std::string> UTTypeIdentifier = std::nullopt,
              std::optional<std::string> appName = std::nullopt, const CatalogApp* appType = nullptr,
              std::optional<std::string> key = std::nullopt);
  CatalogType(CatalogTypeID id, std::string shortName, std::string name,
              std::optional<std::string> searchableExtension = std::nullopt,
              std::optional<std::set<std::string>> alternateExtensions = std::nullopt,
              std::optional<std::string> type = std::nullopt,
              std::optional<std::string> UTTypeIdentifier = std::nullopt,
              std::optional<std::string> appName = std::nullopt, const CatalogApp* appType = nullptr,
              std::optional<std::string> key = std::nullopt);

  /// A bare value: the number only (what decoding and the catalog cache make).
  static CatalogType bare(std::int64_t rawValue);
  /// The full constant of a kind number; absent for numbers that are no kind.
  static std::optional<CatalogType> fromRawValue(std::int64_t rawValue);
  static CatalogType fromID(CatalogTypeID id);
  static CatalogType fromDesktopCatalogType(DesktopCatalogType type);
  static CatalogType fromFSType(FSType type);
  /// Exact, case-sensitive lookup of a whole path extension (see the kind table in the source).
  static std::optional<CatalogType> fromPathExtension(std::string_view extension);
  /// Kind of a path: a path ending in "/" names a folder (a package is recognised by its extension,
  /// a plain folder is a Capture One session folder or a folder tree); any other path is a file,
  /// recognised by its extension.
  static std::optional<CatalogType> fromURL(std::string_view path);

  std::int64_t rawValue() const { return rawValue_; }
  std::optional<CatalogTypeID> id() const { return catalogTypeIDFromRawValue(rawValue_); }
  const std::optional<std::string>& searchableExtension() const { return fields().searchableExtension; }
  const std::optional<std::set<std::string>>& alternateExtensions() const { return fields().alternateExtensions; }
  const std::string& shortName() const { return fields().shortName; }
  const std::string& name() const { return fields().name; }
  /// The localised search-type label.
  const std::optional<std::string>& type() const { return fields().type; }
  const std::optional<std::string>& UTTypeIdentifier() const { return fields().UTTypeIdentifier; }
  const std::optional<std::string>& appName() const { return fields().appName; }
  /// The record of the owning application; null when the kind has none or its record is not
  /// registered in this build.
  const CatalogApp* appType() const;
  const std::optional<std::string>& key() const { return fields().key; }

  /// Whether a file extension belongs to this kind: the searchable extension compared without case,
  /// then the alternates compared exactly.
  bool matches(std::string_view fileExtension) const;

  /// Names of the kind's images in the resource bundle; absent where the kind has none.
  std::optional<std::string> catalogImageName() const;
  std::optional<std::string> smallCatalogImageName() const;
  std::optional<std::string> monochromeImageName() const;
  std::optional<std::string> twoLetterCode() const;
  std::pair<std::string, bool> versionsLabelPrefix() const;
  bool enablesExtendedFolderExportOptions() const;
  bool isFolderTree() const;
  bool isInstagram() const;

  /// lightroom, fileSystem, captureOne, luminar4, luminarAI.
  static const std::vector<CatalogType>& trackedDestinationKinds();

  /// A folder path (ending in "/") named N that holds a file N.cosessiondb.
  static bool isCaptureOneSessionFolder(std::string_view path);
  /// The package extensions: "aplibrary", "migratedaplibrary", "photoslibrary",
  /// "migratedphotolibrary", "migratedphotoslibrary", "cocatalog".
  static bool isPackageExtension(std::string_view lowerExtension);

  /// {"rawValue":N}.
  std::string encodeJSON() const;
  /// A bare value from {"rawValue":N}; throws DecodingError.
  static CatalogType decodeJSON(std::string_view json);

  bool operator==(const CatalogType& other) const { return rawValue_ == other.rawValue_; }
  auto operator<=>(const CatalogType& other) const { return rawValue_ <=> other.rawValue_; }

  // The 21 constants, each built once on first use.
  static const CatalogType& unknown();
  static const CatalogType& aperture();
  static const CatalogType& lightroom();
  static const CatalogType& photosLegacy();
  static const CatalogType& newApplePhotos();
  static const CatalogType& dxo();
  static const CatalogType& acdSee();
  static const CatalogType& luminar2018();
  static const CatalogType& captureOne();
  static const CatalogType& captureOneSession();
  static const CatalogType& luminar3();
  static const CatalogType& luminar4();
  static const CatalogType& luminarAI();
  static const CatalogType& luminarNeo();
  static const CatalogType& migratedAperture();
  static const CatalogType& fileSystem();
  static const CatalogType& googlePhotos();
  static const CatalogType& iViewMedia();
  static const CatalogType& mediaPro();
  static const CatalogType& instagram();
  static const CatalogType& lightroomCloud();

 private:
  // The texts, shared by every copy: a kind is copied into each adjustment group of each photo of
  // a catalog, and it never changes once made.
  struct Fields {
    std::optional<std::string> searchableExtension;
    std::optional<std::set<std::string>> alternateExtensions;
    std::string shortName;
    std::string name;
    std::optional<std::string> type;
    std::optional<std::string> UTTypeIdentifier;
    std::optional<std::string> appName;
    const CatalogApp* appType = nullptr;
    // Full constants whose application record is registered by its own kind's folder.
    bool resolvesAppType = false;
    std::optional<std::string> key;
  };
  const Fields& fields() const;

  std::int64_t rawValue_ = 0;
  std::shared_ptr<const Fields> fields_;

  friend struct CatalogTypeConstants;
};

/// The desktop kinds (every kind but the two online ones), coded as a one-key object named after
/// the case: {"Lightroom":{}}.
enum class DesktopCatalogType {
  Unknown,
  Aperture,
  Lightroom,
  ApplePhotos,
  NewApplePhotos,
  DXO,
  ACDSee,
  Luminar2018,
  CaptureOne,
  CaptureOneSession,
  Luminar3,
  Luminar4,
  LuminarAI,
  LuminarNeo,
  MigratedAperture,
  FileSystem,
  GooglePhotos,
  iViewMedia,
  MediaPro,
};

/// The 19 cases in declaration order.
const std::vector<DesktopCatalogType>& allDesktopCatalogTypes();
/// The case's constant.
CatalogType rawValue(DesktopCatalogType type);
/// The first case whose constant has the value's number; absent for the online kinds.
std::optional<DesktopCatalogType> desktopCatalogTypeFromRawValue(const CatalogType& type);
/// The case name ("ApplePhotos").
std::string_view caseName(DesktopCatalogType type);
std::string encodeJSON(DesktopCatalogType type);
/// Throws DecodingError: "Invalid number of keys found, expected one." when the object has no or
/// several case-name keys, or the JSON reader's own error when a value is not an object.
DesktopCatalogType decodeDesktopCatalogType(std::string_view json);

/// The application record the kind folders registered for a kind (null when none), and the record
/// of the newest installed Capture One generation (null when none is installed): what `appType()`
/// and the Capture One kinds' application name read. The kind registry defines them
/// (kit/reader/catalog_kind_registry.cpp): the kind folders fill it on first use, and the model
/// names neither them nor the registry.
const CatalogApp* registeredCatalogApp(CatalogTypeID kind);
std::shared_ptr<const CatalogApp> currentCaptureOneApp();

}  // namespace tremoline::kit

template <>
struct std::hash<tremoline::kit::CatalogType> {
  std::size_t operator()(const tremoline::kit::CatalogType& type) const noexcept {
    return std::hash<std::int64_t>()(type.rawValue());
  }
};
template <>
struct std::hash<tremoline::kit::DesktopCatalogType> {
  std::size_t operator()(tremoline::kit::DesktopCatalogType type) const noexcept {
    return std::hash<std::int64_t>()(tremoline::kit::rawValue(type).rawValue());
  }
};
