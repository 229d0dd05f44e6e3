#pragma once

// What every sidecar reader shares: the kinds of sidecar files, the metadata keys a reader can be
// asked for, the reader protocol and the versions a sidecar describes, the pick/reject marker
// keywords, and the IPTC record built from one version.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/metadata/iptc.h"

namespace tremoline::kit {

class ImageAdjustmentStack;
class VersionPreview;
enum class PhotoStatusFlag : int;

/// Kinds of sidecar files. The raw values are stored: 3 is no kind.
enum class SideCarType : int { noneOrUnmanaged = 0, xmp = 1, on1 = 2, dxo = 4 };
int rawValue(SideCarType type);
std::optional<SideCarType> sideCarTypeFromRawValue(int raw);
/// In declaration order.
const std::vector<SideCarType>& allSideCarTypes();
/// "xmp", "on1", "dop"; empty for noneOrUnmanaged.
std::string fileExtension(SideCarType type);
/// True for the files of one application (ON1, DxO), false for XMP.
bool isAppSpecific(SideCarType type);
/// From a path's extension, any letter case.
std::optional<SideCarType> sideCarTypeFromExtension(const std::string& extension);

/// The metadata keys a sidecar reader answers, in their stored order (`IntelectuelGenre` is so
/// spelled).
enum class SideCarMetadata : int {
  Label,
  Rating,
  Flag,
  ContactCreator,
  Title,
  Copyright,
  Description,
  UsageTerms,
  CopyrightInfoUrl,
  Headline,
  JobIdentifier,
  Instructions,
  CreditLine,
  Source,
  DescriptionWriter,
  JobTitle,
  ImageCity,
  ImageState,
  ImageCountry,
  IntelectuelGenre,
  ImageLocation,
  ImageCountryCode,
  ContactCity,
  ContactState,
  ContactPostalCode,
  ContactCountry,
  ContactPhone,
  ContactEmail,
  ContactWebSite,
  CaptureDateUpdatedByUser,
  Favorite,
  LastEditDate,
  GPSCoordinate,
  GPSCoordinateLong,
  GPSCoordinateLat,
  Orientation,
  Keywords,
  // Kept in XMP only: DxO and ON1 have no place known for them.
  Category,
  SupplementalCategories,
  Scene,
  SubjectCode,
  ContactAddress,
};
const std::vector<SideCarMetadata>& allSideCarMetadata();
/// The case name ("Label", "IntelectuelGenre" ...).
std::string_view name(SideCarMetadata key);
std::optional<SideCarMetadata> sideCarMetadataFromName(std::string_view name);

/// Where each reader finds a key; empty where the format has no place for it. XMP: a property
/// path below the description ("@name" last names an attribute of the element before it). DxO:
/// keys walked from the version's item. ON1: members of the version's metadata object.
const std::vector<std::string>& xmpPath(SideCarMetadata key);
const std::vector<std::string>& dxoPath(SideCarMetadata key);
const std::vector<std::string>& on1Path(SideCarMetadata key);

/// The marker keywords that carry a pick or a reject where a format has no flag of its own.
inline constexpr std::string_view kPickedFlagKeyword = "Picked in Dravon";
inline constexpr std::string_view kRejectedFlagKeyword = "Rejected in Dravon";
/// The keywords without any marker, then the flag's marker (none for PhotoStatusFlag::none).
std::vector<std::string> replacingFlagKeyword(PhotoStatusFlag flag,
                                              const std::optional<std::vector<std::string>>& keywords);

class SideCarDefinition;

/// One version (edit state) of an image that a sidecar describes.
struct SideCarVersion {
  /// The version's identifier in its sidecar; absent for the single implicit version of an XMP file.
  std::optional<std::string> uuid;
  std::shared_ptr<SideCarDefinition> sideCarDef;

  std::optional<std::string> getStringValue(SideCarMetadata key) const;
  std::optional<std::vector<std::string>> getArrayValue(SideCarMetadata key) const;
  std::optional<std::chrono::system_clock::time_point> getCaptureDate() const;
  std::optional<std::chrono::system_clock::time_point> getLastEditDate() const;
  std::optional<PhotoStatusFlag> getFlag() const;
  std::optional<std::vector<std::string>> getKeywords() const;
  std::shared_ptr<const ImageAdjustmentStack> getImageAdjustmentStack() const;
  bool isMasterVersion() const;
};

/// A reader of one sidecar file. Reads never fail: a missing value is absent. Only the XMP reader
/// writes; the others accept the writes and do nothing.
class SideCarDefinition : public std::enable_shared_from_this<SideCarDefinition> {
 public:
  virtual ~SideCarDefinition() = default;
  virtual SideCarType sideCarType() const = 0;
  virtual const std::string& fullPath() const = 0;
  /// Each carries a definition sharing this one's document.
  virtual std::vector<SideCarVersion> getVersions() = 0;
  virtual std::optional<std::string> getStringValue(const SideCarVersion& version, SideCarMetadata key) const = 0;
  virtual std::optional<std::vector<std::string>> getArrayValue(const SideCarVersion& version,
                                                                SideCarMetadata key) const = 0;
  virtual std::optional<std::chrono::system_clock::time_point> getCaptureDate(const SideCarVersion& version) const = 0;
  virtual std::optional<std::chrono::system_clock::time_point> getLastEditDate(const SideCarVersion& version) const = 0;
  virtual std::optional<PhotoStatusFlag> getFlag(const SideCarVersion& version) const = 0;
  virtual std::vector<VersionPreview> getPreviews(const SideCarVersion& version) const;
  /// Hierarchical keywords, levels joined with "|".
  virtual std::optional<std::vector<std::string>> getKeywords(const SideCarVersion& version) const = 0;
  virtual std::shared_ptr<const ImageAdjustmentStack> getImageAdjustmentStack(const SideCarVersion& version) const = 0;
  virtual void setKeywords(const SideCarVersion&, const std::vector<std::string>&) {}
  virtual void setFlag(const SideCarVersion&, PhotoStatusFlag) {}
  virtual void setStringValue(const SideCarVersion&, SideCarMetadata, const std::string&) {}
  virtual void save() {}
  virtual bool isMasterVersion(const SideCarVersion& version) const = 0;
};

/// The largest sidecar file read. The settings of a photo take a few KB, a sidecar of many virtual copies a few
/// hundred: anything beyond this is no sidecar an application wrote, and reading it would hold the run.
inline constexpr std::uint64_t kMaximumSideCarFileSize = 8u << 20;

/// Why a sidecar file is not read: it is no regular file (a folder, a pipe, a device) or it is larger than
/// kMaximumSideCarFileSize. Absent for a file that can be read; the file itself is not opened.
std::optional<std::string> sideCarRefusal(const std::string& path);

/// The bytes of a sidecar file, read in bounded steps; absent when it cannot be opened, is refused (see
/// sideCarRefusal) or grows beyond the bound while read.
std::optional<std::string> readSideCarFile(const std::string& path);

/// The text of a DxO or ON1 sidecar file as UTF-8: a byte order mark decides UTF-8 or UTF-16 (as Windows
/// tools save), and bytes that are no UTF-8 read as Windows Latin-1, as XMP sidecars are read. Absent as
/// readSideCarFile is.
std::optional<std::string> readSideCarText(const std::string& path);

/// The IPTC record of a version, every field asked from its definition: contact, status, copyright,
/// content (keywords split into their levels, first occurrence kept) and image parts.
IPTC iptcFromSideCarVersion(const SideCarVersion& version);

}  // namespace tremoline::kit
