#pragma once

// The reader of the iView MediaPro / MediaPro catalog file: one file holding a record per media file
// (properties, IPTC, EXIF, thumbnail, preview), the folder tree, catalog sets, keyword trees and the
// user-field definitions. Both layouts are read: "025i" (32-bit offsets) and "030i" (64-bit).
// Every field found goes to a delegate, one call per field; the parser keeps nothing. Set and
// keyword paths join names with "/", each "/" or "\" inside a name kept behind a "\"; every set's
// path, with members or without, also arrives once as "PATH_Set" of record 0, and every keyword's
// as "PATH_Keyword". A set named as an
// earlier one under the same parent has kIVNamesakeMark and its occurrence number after its name
// component, so that its path stays its own; a set without a name has the mark and its occurrence
// number alone. Each parse is
// an object of its own, and every length, count, offset and depth is checked against its container
// before anything is read or allocated.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tremoline::kit {

/// Follows a set's name in its path component when a set of that name came before under the same
/// parent; a name's own character of this code is kept behind a "\".
inline constexpr char kIVNamesakeMark = '\x1F';

/// A rational of the catalog: numerator and denominator as the file records them.
struct IVRational {
  std::int32_t num = 0;
  std::int32_t dent = 0;
  bool operator==(const IVRational&) const = default;
  /// Absent for a zero denominator.
  std::optional<double> value() const;
};

/// Degrees, minutes and seconds of a GPS coordinate.
struct Rational3 {
  IVRational value1;
  IVRational value2;
  IVRational value3;
  bool operator==(const Rational3&) const = default;
  /// "%d/%d %d/%d %d/%d".
  std::string text() const;
  /// degrees + minutes / 60 + seconds / 3600; absent when a denominator is 0.
  std::optional<double> degrees() const;
};

/// The bytes of a thumbnail or preview JPEG, kept undecoded.
struct IVJPEG {
  std::vector<std::uint8_t> bytes;
  /// Where the bytes begin in the catalog file, so a reader may keep only their place.
  std::uint64_t offset = 0;
  bool operator==(const IVJPEG&) const = default;
};

/// Field type codes as the catalog's reader names them.
enum class IVFieldType : std::uint8_t { text = 0, int32 = 1, uint32 = 3, rational = 4, rational3 = 5, jpeg = 7 };

/// One delivered value: text (UTF-8), i32, u32, rational, three rationals, or JPEG bytes.
using IVFieldValue = std::variant<std::string, std::int32_t, std::uint32_t, IVRational, Rational3, IVJPEG>;
IVFieldType fieldType(const IVFieldValue& value);

class IVParserDelegate {
 public:
  virtual ~IVParserDelegate() = default;
  /// One field of the record `uid` (0 for the user-field definitions and the list of sets).
  virtual void parsedElement(std::uint32_t uid, std::string_view fieldName, const IVFieldValue& value) = 0;
};

/// The outcome of opening or walking a catalog.
enum class IVParseStatus : int {
  ok = 0,
  cannotOpen = 1,
  badTrailer = 2,
  shortRead = 3,
  badSeek = 4,
  noFolderTag = 6,
  noMemory = 7,
  badRecordTable = 8,
  notCatalog = 9,
  /// A length or count runs past the structure that holds it.
  overrun = 10,
  /// The folder tree revisits a node or nests deeper than allowed.
  badNesting = 11,
  /// A folder, file or set path is longer than allowed.
  pathTooLong = 12,
  /// A folder or file is named "." or "..".
  badName = 13,
};

/// The record count and format tag of a catalog, read without the records.
struct IVCInfo {
  std::int16_t fileCount = 0;
  std::uint32_t format = 0;
  /// The tag as four characters ("025i", "030i"); empty for 0.
  std::string formatText() const;
};

struct IVParseResult {
  IVParseStatus status = IVParseStatus::ok;
  /// What was wrong and where, for a status other than ok.
  std::string flaw;
  bool ok() const { return status == IVParseStatus::ok; }
};

class IVParser {
 public:
  /// Deepest folder nesting and tree level accepted.
  static constexpr int kMaximumDepth = 256;
  /// Longest folder, file or set path accepted, in bytes.
  static constexpr std::size_t kMaximumPathLength = 10240;

  IVParser(std::string path, bool wantInfo, bool wantIptc, bool wantExif, bool wantPict);

  /// The summary; fileCount 0 and format 0 when the file is no readable catalog.
  IVCInfo getInfo() const;
  /// Walks the whole catalog, delivering every field; stops at the first structure flaw.
  IVParseResult parse(IVParserDelegate& delegate) const;

  /// True for the names that may arrive many times for one record, one list element each.
  static bool isRepeatingField(std::string_view fieldName);
  /// The name of an IPTC or EXIF field code; "<?>" for a code not in the table.
  static std::string_view iptcFieldName(std::uint16_t code);
  static std::string_view exifFieldName(std::uint32_t code);
  /// Every name a parse may deliver, each once.
  static const std::vector<std::string_view>& fieldNames();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool wantInfo_;
  bool wantIptc_;
  bool wantExif_;
  bool wantPict_;
};

/// Text conversions of the catalog, each to UTF-8.
std::string macRomanToUTF8(std::string_view bytes);
/// Byte order by byte-order mark, big-endian without one; a broken pair becomes U+FFFD.
std::string utf16ToUTF8(std::string_view bytes);
/// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string validUTF8(std::string_view bytes);

/// The text form of a status, for messages.
std::string_view describe(IVParseStatus status);

}  // namespace tremoline::kit
