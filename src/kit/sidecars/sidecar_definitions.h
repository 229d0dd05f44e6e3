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
#include "kit/metadata/iptc.h"
#include "kit/sidecars/sidecar_model.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

class XMPFile;
class DOPValue;

/// What a sidecar says about one version of an image.
struct SideCarValues {
  std::optional<std::string> title;
  std::optional<std::string> caption;
  std::optional<std::string> copyright;
  std::optional<std::string> creator;
  std::optional<std::string> usageTerms;
  std::optional<int> rating;
  /// The rating as written when it is a fraction, held in `rating` as the nearest whole stars.
  std::optional<std::string> ratingFraction;
  std::optional<std::string> label;
  /// Hierarchical keywords joined with "|".
  std::optional<std::vector<std::string>> keywords;
  /// EXIF orientation code 1-8.
  std::optional<int> orientation;
  /// The capture date as written; ON1's, whose offset stands beside it, as the wall clock with that
  /// offset in the ISO form ("2023-03-04T14:05:09+01:00").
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
  /// Whether the date above is an XMP sidecar's photoshop:DateCreated, which has no original date:
  /// it dates only a file without a date of its own.
  bool captureDateIsDateCreated = false;
  /// A date text the sidecar holds that names no moment ("1987", "1987-06"), for the report.
  std::optional<std::string> unreadDateText;
  /// The texts an XMP sidecar holds in languages beside the one read, for the report: "title in
  /// de-DE, ja-JP".
  std::vector<std::string> otherLanguageTexts;
  /// The colour labels beside `label` of a sidecar that gives several (darktable's), for the report.
  std::vector<std::string> labelsBeyondOne;
  std::optional<std::chrono::system_clock::time_point> lastEditDate;
  /// The version's edits; absent for a version without settings.
  std::shared_ptr<const ImageAdjustmentStack> adjustments;
  /// The version as its sidecar reader hands it out, to ask for anything else.
  SideCarVersion version;
};

/// The values of one sidecar version; the texts above keep only non-empty values.
SideCarValues sideCarValues(const SideCarVersion& version);

/// Sets latitude and longitude from ON1's position text, as in 48°51'24.12" N 2°21'3.00" E (seconds
/// with a fraction). Any other text changes nothing; a coordinate whose degrees do not read stays.
void setCoordinatesFromDegreesMinutesSeconds(EXIF::ExifGPS& gps, const std::string& text);

/// The position a sidecar gives: ON1's text when there is one, else both XMP coordinates (a decimal
/// or the XMP degrees-and-minutes form, each with its hemisphere letter last). Absent when the
/// sidecar gives neither latitude and longitude.
std::optional<EXIF::ExifGPS> sideCarPosition(const SideCarValues& sidecar);

/// The values of an XMP sidecar; absent when the file is unreadable or no XMP document.
std::optional<SideCarValues> readXMPSideCar(const std::string& path);

/// The values of the XMP a movie file holds inside it, read as a sidecar's; absent without one.
std::optional<SideCarValues> readMovieXMP(const std::string& moviePath);

/// The keywords of an XMP record: its keyword paths ("Places|Europe|Lisbon"), then the flat
/// keywords that are no level of any path (given without one); the flat ones alone when there
/// are no paths.
std::vector<std::string> keywordsWithHierarchy(std::vector<std::string> hierarchical, std::vector<std::string> plain);

/// The levels of a keyword path, top first: "A||B" is A|B, and a text of bars alone has none.
std::vector<std::string> keywordPathLevels(const std::string& path);

/// The reader of an XMP sidecar: one implicit version, the keys at their XMP paths, keywords from
/// the hierarchical list else "dc:subject", the flag from its marker keyword, and the camera-raw
/// develop settings as the version's edits. It is the one reader that writes.
class XmpSideCarDefinition final : public SideCarDefinition {
 public:
  XmpSideCarDefinition(std::string fullPath, std::shared_ptr<XMPFile> xmpFile);
  /// Null when the file cannot be read or is no XMP document.
  static std::shared_ptr<XmpSideCarDefinition> fromFile(const std::string& path);

  const std::shared_ptr<XMPFile>& xmpFile() const { return xmpFile_; }
  SideCarType sideCarType() const override { return SideCarType::xmp; }
  const std::string& fullPath() const override { return fullPath_; }
  std::vector<SideCarVersion> getVersions() override;
  std::optional<std::string> getStringValue(const SideCarVersion& version, SideCarMetadata key) const override;
  std::optional<std::vector<std::string>> getArrayValue(const SideCarVersion& version,
                                                        SideCarMetadata key) const override;
  /// "exif:DateTimeOriginal" with milliseconds and its offset.
  std::optional<std::chrono::system_clock::time_point> getCaptureDate(const SideCarVersion& version) const override;
  /// The file's modification date.
  std::optional<std::chrono::system_clock::time_point> getLastEditDate(const SideCarVersion& version) const override;
  /// XMP has no flag: a marker keyword (written by our own writers) carries it.
  std::optional<PhotoStatusFlag> getFlag(const SideCarVersion& version) const override;
  std::optional<std::vector<std::string>> getKeywords(const SideCarVersion& version) const override;
  /// The "crs:" develop settings a Lightroom-written sidecar holds; null without any.
  std::shared_ptr<const ImageAdjustmentStack> getImageAdjustmentStack(const SideCarVersion& version) const override;
  /// Without repeats, ascending by lower-case form, as the hierarchical list and their last levels.
  void setKeywords(const SideCarVersion& version, const std::vector<std::string>& keywords) override;
  void setFlag(const SideCarVersion& version, PhotoStatusFlag flag) override;
  void setStringValue(const SideCarVersion& version, SideCarMetadata key, const std::string& value) override;
  /// Writes the document to fullPath through a temporary file; throws std::system_error.
  void save() override;
  bool isMasterVersion(const SideCarVersion&) const override { return true; }

  // The metadata write-back's own rules.
  /// The hierarchical keywords, else "dc:subject".
  std::vector<std::string> keywords() const;
  /// Duplicates removed, sorted by lower-case form from z to a, as the hierarchical keywords and
  /// their leaves as "dc:subject".
  void setKeywords(const std::vector<std::string>& keywords);
  /// Replaces the pick and reject marker keywords of the current keywords.
  void setFlag(PhotoStatusFlag flag);
  /// Stores the text at the place of the key named `field`; false for keys a sidecar has no place for.
  bool setValue(const std::string& field, const std::string& value);

 private:
  std::string fullPath_;
  std::shared_ptr<XMPFile> xmpFile_;
};

/// The reader of a DxO PhotoLab settings file: one version per item with a "Uuid".
class DxoSideCarDefinition final : public SideCarDefinition {
 public:
  /// Null when a master path is given that the settings path does not begin with, or when the
  /// file does not parse; an unreadable file gives a reader without versions.
  static std::shared_ptr<DxoSideCarDefinition> make(SideCarType type, const std::string& path,
                                                    const std::optional<std::string>& masterPath);
  SideCarType sideCarType() const override { return type_; }
  const std::string& fullPath() const override { return fullPath_; }
  std::vector<SideCarVersion> getVersions() override;
  std::optional<std::string> getStringValue(const SideCarVersion& version, SideCarMetadata key) const override;
  std::optional<std::vector<std::string>> getArrayValue(const SideCarVersion& version,
                                                        SideCarMetadata key) const override;
  /// "ShotDate", only when the image's XMP sidecar holds an original date.
  std::optional<std::chrono::system_clock::time_point> getCaptureDate(const SideCarVersion& version) const override;
  /// The sidecars the folder scan paired with the image: one of them named "<stem>.xmp" but for the
  /// case or Unicode form of its name is the image's XMP sidecar when no file has the exact name.
  void setImageSideCars(std::vector<std::string> sideCars) { imageSideCars_ = std::move(sideCars); }
  std::optional<std::chrono::system_clock::time_point> getLastEditDate(const SideCarVersion& version) const override;
  /// "ShouldProcess": "0" picked, "1" rejected, "2" none.
  std::optional<PhotoStatusFlag> getFlag(const SideCarVersion& version) const override;
  std::vector<VersionPreview> getPreviews(const SideCarVersion& version) const override;
  std::optional<std::vector<std::string>> getKeywords(const SideCarVersion& version) const override;
  std::shared_ptr<const ImageAdjustmentStack> getImageAdjustmentStack(const SideCarVersion& version) const override;
  /// The earliest made of the items with a creation date.
  bool isMasterVersion(const SideCarVersion& version) const override;

 private:
  DxoSideCarDefinition() = default;
  const DOPValue* item(const SideCarVersion& version) const;
  SideCarType type_ = SideCarType::dxo;
  std::string fullPath_;
  std::shared_ptr<const DOPValue> root_;
  std::vector<std::string> imageSideCars_;
};

/// The reader of an ON1 sidecar: one version per photo of the master's file type; a key missing
/// from a photo's metadata reads as the empty text.
class On1SideCarDefinition final : public SideCarDefinition {
 public:
  /// Null when the file cannot be read; a file that is no JSON gives a reader without versions.
  static std::shared_ptr<On1SideCarDefinition> make(SideCarType type, const std::string& path,
                                                    const std::optional<std::string>& masterPath);
  SideCarType sideCarType() const override { return type_; }
  const std::string& fullPath() const override { return fullPath_; }
  std::vector<SideCarVersion> getVersions() override;
  std::optional<std::string> getStringValue(const SideCarVersion& version, SideCarMetadata key) const override;
  std::optional<std::vector<std::string>> getArrayValue(const SideCarVersion& version,
                                                        SideCarMetadata key) const override;
  std::optional<std::chrono::system_clock::time_point> getCaptureDate(const SideCarVersion& version) const override;
  /// The photo's "CaptureDateOffset" in seconds east of GMT, when a zone can have it.
  std::optional<int> captureDateOffset(const SideCarVersion& version) const;
  std::optional<std::chrono::system_clock::time_point> getLastEditDate(const SideCarVersion& version) const override;
  /// "UserFlag": "0" none, "2" rejected, "4" picked.
  std::optional<PhotoStatusFlag> getFlag(const SideCarVersion& version) const override;
  std::optional<std::vector<std::string>> getKeywords(const SideCarVersion& version) const override;
  std::shared_ptr<const ImageAdjustmentStack> getImageAdjustmentStack(const SideCarVersion& version) const override;
  bool isMasterVersion(const SideCarVersion& version) const override;

  struct Document;

 private:
  On1SideCarDefinition() = default;
  SideCarType type_ = SideCarType::on1;
  std::string fullPath_;
  std::optional<std::string> masterPath_;
  std::shared_ptr<const Document> document_;
};

/// Why an XMP, DxO or ON1 sidecar gives its image nothing: it cannot be opened, its text does not parse,
/// or it holds none of the versions its kind keeps (a layout this reader does not know, DxO items
/// without an identifier). Absent when it reads, when it is empty, and for the other kinds.
std::optional<std::string> sideCarReadFailure(SideCarType type, const std::string& path);

/// The reader of a sidecar file by its extension; null for other files or files that do not parse.
std::shared_ptr<SideCarDefinition> makeSideCarDefinition(const std::string& path,
                                                         const std::optional<std::string>& masterPath);

/// A value of a DxO settings file.
class DOPValue {
 public:
  enum class Kind { dictionary, list, string, number, boolean };
  Kind kind = Kind::dictionary;
  std::string text;
  double number = 0;
  bool boolean = false;
  // A dictionary, each key once, in the order keys first appear in the file.
  std::vector<std::pair<std::string, std::shared_ptr<DOPValue>>> entries;
  std::vector<std::shared_ptr<DOPValue>> items;  // list

  /// A dictionary's entry for the key; a key repeated in the file holds the value of its last pair.
  const DOPValue* value(const std::string& key) const;
  /// A string itself; a number in its shortest round-trip form, ending in ".0" when whole.
  std::optional<std::string> stringValue() const;
};

/// A text that is no DxO settings file: a syntax error names the position of the unexpected text; the
/// values that follow the grammar but cannot be converted fail with a DOPError, derived from this.
class DOPParseError : public KitError {
 public:
  using KitError::KitError;
};

/// A value of the grammar that gives no value: a number the text-to-double conversion does not take,
/// or a "\\u" escape naming no Unicode scalar value (a surrogate). Each carries the text it failed on.
class DOPError final : public DOPParseError {
 public:
  enum class Case { invalidNumber, invalidCodePoint };
  DOPError(Case which, std::string text);
  Case errorCase() const { return case_; }
  /// The number's text, or the four hexadecimal digits of the escape.
  const std::string& text() const { return text_; }

 private:
  Case case_;
  std::string text_;
};

/// Parses the Lua-style table notation of DxO settings files. Names are a letter followed by letters,
/// digits or combining marks, letters and digits in the Unicode sense. Nesting is bounded (64 levels) so
/// a hostile file cannot exhaust the stack; deeper files are refused with a DOPParseError.
class DOPParser {
 public:
  static constexpr int maximumDepth = 64;
  /// Throws DOPParseError (a syntax error) or DOPError.
  explicit DOPParser(const std::string& text);
  /// The file's value: for "Sidecar = {...}" a dictionary with the single key "Sidecar".
  const std::shared_ptr<DOPValue>& root() const { return root_; }

 private:
  std::shared_ptr<DOPValue> root_;
};

/// The values of each version (item) of a DxO settings file, in file order; absent when the file is
/// unreadable or does not parse, or when a master path is given and the settings file's path does
/// not begin with it (DxO names its file after the image's full name: "IMG_1.CR2.dop"). `imageSideCars`
/// are the sidecars the folder scan paired with the image (`DxoSideCarDefinition::setImageSideCars`).
std::optional<std::vector<SideCarValues>> readDxOSideCar(const std::string& path,
                                                         const std::optional<std::string>& masterPath = std::nullopt,
                                                         const std::vector<std::string>& imageSideCars = {});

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
