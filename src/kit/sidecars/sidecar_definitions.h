#pragma once

// Sidecar files kept beside images by other applications: XMP (any XMP writer) and DxO PhotoLab's
// settings files. Each reader hands out the same small set of values; an absent value means the
// sidecar says nothing about it, so it never replaces what the image file itself carries.

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/metadata/exif.h"

namespace tremoline::kit {

class ImageAdjustmentStack;
class VersionPreview;
enum class PhotoStatusFlag : int;

/// Kinds of sidecar files.
enum class SideCarType : int { noneOrUnmanaged = 0, xmp = 1, on1 = 2, dxo = 3 };
/// "xmp", "on1", "dop"; empty for noneOrUnmanaged.
std::string fileExtension(SideCarType type);
/// From a path's extension, any letter case.
std::optional<SideCarType> sideCarTypeFromExtension(const std::string& extension);

/// What a sidecar says about one version of an image.
struct SideCarValues {
  std::optional<std::string> title;
  std::optional<std::string> caption;
  std::optional<std::string> copyright;
  std::optional<std::string> creator;
  std::optional<std::string> usageTerms;
  std::optional<int> rating;
  std::optional<std::string> label;
  /// Hierarchical keywords joined with "|".
  std::optional<std::vector<std::string>> keywords;
  /// EXIF orientation code 1-8.
  std::optional<int> orientation;
  std::optional<std::string> captureDateText;
  /// ON1's position text: latitude and longitude in degrees, minutes and seconds.
  std::optional<std::string> gpsCoordinate;
  /// XMP's coordinate texts, each ending in its hemisphere letter.
  std::optional<std::string> gpsLongitude;
  std::optional<std::string> gpsLatitude;

  // What makes a version of it: DxO and ON1 sidecars hold several, XMP sidecars one without an
  // identifier of its own.
  /// The version's identifier in its sidecar (a DxO item's "Uuid", an ON1 photo's key).
  std::optional<std::string> versionUuid;
  /// Whether the sidecar names this version the first one of the image.
  bool isMasterVersion = false;
  std::optional<PhotoStatusFlag> flag;
  std::optional<std::chrono::system_clock::time_point> captureDate;
  std::optional<std::chrono::system_clock::time_point> lastEditDate;
  /// The version's edits; absent for a version without settings.
  std::shared_ptr<const ImageAdjustmentStack> adjustments;
};

/// Sets latitude and longitude from ON1's position text, as in 48°51'24.12" N 2°21'3.00" E (seconds
/// with a fraction). Any other text changes nothing; a coordinate whose degrees do not read stays.
void setCoordinatesFromDegreesMinutesSeconds(EXIF::ExifGPS& gps, const std::string& text);

/// The position a sidecar gives: ON1's text when there is one, else both XMP coordinates (a decimal
/// or the XMP degrees-and-minutes form, each with its hemisphere letter last). Absent when the
/// sidecar gives neither latitude and longitude.
std::optional<EXIF::ExifGPS> sideCarPosition(const SideCarValues& sidecar);

/// The values of an XMP sidecar; absent when the file is unreadable or no XMP document.
std::optional<SideCarValues> readXMPSideCar(const std::string& path);

/// A value of a DxO settings file.
class DOPValue {
 public:
  enum class Kind { dictionary, list, string, number, boolean };
  Kind kind = Kind::dictionary;
  std::string text;
  double number = 0;
  bool boolean = false;
  std::vector<std::pair<std::string, std::shared_ptr<DOPValue>>> entries;  // dictionary, in file order
  std::vector<std::shared_ptr<DOPValue>> items;                            // list

  /// A dictionary's last entry with the key.
  const DOPValue* value(const std::string& key) const;
  /// A string itself; a number in its shortest round-trip form, ending in ".0" when whole.
  std::optional<std::string> stringValue() const;
};

/// Error of the DxO parser: names the position of the unexpected text.
class DOPParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Parses the Lua-style table notation of DxO settings files. Nesting is bounded (64 levels) so a
/// hostile file cannot exhaust the stack; deeper files are refused with a DOPParseError.
class DOPParser {
 public:
  static constexpr int maximumDepth = 64;
  /// Throws DOPParseError.
  explicit DOPParser(const std::string& text);
  /// The file's value: for "Sidecar = {...}" a dictionary with the single key "Sidecar".
  const std::shared_ptr<DOPValue>& root() const { return root_; }

 private:
  std::shared_ptr<DOPValue> root_;
};

/// The values of each version (item) of a DxO settings file, in file order; absent when the file is
/// unreadable or does not parse, or when a master path is given and the settings file's path does
/// not begin with it (DxO names its file after the image's full name: "IMG_1.CR2.dop").
std::optional<std::vector<SideCarValues>> readDxOSideCar(const std::string& path,
                                                         const std::optional<std::string>& masterPath = std::nullopt);

/// Which generation of DxO PhotoLab wrote a settings file; it decides which caches hold its previews.
enum class DxoFileVersionNumber : int { PhotolabV6andBefore = 6, PhotolabV7 = 7 };
std::optional<DxoFileVersionNumber> dxoFileVersionNumberFromRawValue(int raw);
/// PhotoLab 7 writes "Sidecar" → "Version" 18 and later; anything else counts as PhotoLab 6 or before.
DxoFileVersionNumber dxoFileVersionNumber(const DOPValue* root);

/// The version's entry in PhotoLab's preview (or thumbnail) cache: the first file of the
/// "<first letter>/<second letter>" folder of the uuid whose name begins with the uuid. PhotoLab 7's
/// cache is searched first; a PhotoLab 6 file falls back to PhotoLab 6's.
std::optional<std::string> dxoJPGPreviewPath(const std::string& versionUuid, DxoFileVersionNumber fileVersion);
std::optional<std::string> dxoJPGThumbnailPath(const std::string& versionUuid, DxoFileVersionNumber fileVersion);

/// The previews PhotoLab made of one edited version of a settings file (an item with develop
/// overrides): its cached preview (large) and thumbnail (small), and when the version was processed
/// its newest export beside the settings file (full size). Empty for an unedited or unknown version.
std::vector<VersionPreview> readDxOPreviews(const std::string& path, const std::string& versionUuid);

/// The values of the master version of an ON1 sidecar (the photo whose "type" is 2, else the first
/// photo whose name has the master file's extension); absent when the file is unreadable, no JSON or
/// holds no such photo. ON1 writes empty texts for unset fields: those give no value.
std::optional<SideCarValues> readON1SideCar(const std::string& path, const std::string& masterPath);

/// Every version of an ON1 sidecar that belongs to the master: the photos whose name has the
/// master file's extension, in the document's order; absent when the file cannot be read.
std::optional<std::vector<SideCarValues>> readON1SideCarVersions(const std::string& path,
                                                                 const std::string& masterPath);

}  // namespace tremoline::kit
