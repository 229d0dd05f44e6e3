/*
 * Reads and writes photo metadata with Exiv2. The readers that open a file set Exiv2 up first,
 * refuse anything but a regular file, let Exiv2 parse it, and turn its entries into a property
 * dictionary or small structs; an exception ends as an empty result, mostly with a line in the
 * log. imageProperties merges its sources in a fixed order: EXIF, then IIM records, then XMP, then
 * the Windows tags, each later step looking at what the earlier ones left. withProperties goes the
 * other way and puts such a dictionary into an image held in memory, sharing the name tables with
 * the reader.
 */
#include "kit/metadata/exiv/exiv_lib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "core/imaging/exiv2_setup.h"
#include "core/imaging/library_messages.h"
#include "core/util/text_encoding.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/xmp_file.h"
#include "kit/support/file_utilities.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace md = metadata_detail;
using namespace imageio;  // NOLINT(google-build-using-namespace): key table in a source file

namespace {

// A regular file, links resolved; never a pipe, device or file of the kernel's own.
bool fileExists(const std::string& path) { return isOpenableMasterFile(path); }

// Exiv2 opens what it is given: a pipe would hold the run, a device or /proc/self/mem read nonsense.
auto openFile(const std::string& path) {
  // Thrown as Exiv2's own error, so that a refused path ends in the same catch blocks as a file
  // Exiv2 cannot open.
  if (!fileExists(path)) throw Exiv2::Error(Exiv2::kerFileOpenFailed, path, "rb", "not a regular file");
  return Exiv2::ImageFactory::open(path);
}

// Byte and undefined types are left out, so numberOf answers 0 for an entry stored as bytes even
// where the bytes would make a number.
bool isNumeric(Exiv2::TypeId type) {
  switch (type) {
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
    case Exiv2::unsignedLongLong:
    case Exiv2::signedLongLong:
      return true;
    default:
      return false;
  }
}

// User comments have types of their own in Exiv2 and do not count as text here; they go through
// propertyValue instead.
bool isText(Exiv2::TypeId type) { return type == Exiv2::asciiString || type == Exiv2::string; }

// The pointer leads into `data` and holds until an entry is added or removed there. ExifKey throws
// for a key it cannot parse, so callers that pass keys from outside need a handler around the
// call.
const Exiv2::Exifdatum* findExif(const Exiv2::ExifData& data, const char* key) {
  auto it = data.findKey(Exiv2::ExifKey(key));
  return it == data.end() ? nullptr : &*it;
}

// Absent, empty and non-numeric entries all give 0, which is why callers take 0 for "not known"
// and test for a value above it. The number passes through a float, so whole numbers are exact up
// to 16777216.
double numberOf(const Exiv2::ExifData& data, const char* key) {
  const auto* datum = findExif(data, key);
  if (!datum || datum->count() == 0 || !isNumeric(datum->typeId())) return 0;
  return static_cast<double>(datum->toFloat(0));
}

// An entry that holds no characters gives an empty string, not nullopt: nullopt means that the
// entry is absent or of a type that is no text.
std::optional<std::string> textOf(const Exiv2::ExifData& data, const char* key) {
  const auto* datum = findExif(data, key);
  if (!datum || !isText(datum->typeId())) return std::nullopt;
  std::string text = datum->toString();
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // The NULs at the end go before the decoding, so that padding does not become part of the text;
  // a NUL in the middle stays.
  return core::utf8Text(text);
}

// The text of a user comment's "UNICODE" body, UTF-16 whose units follow the file's byte order.
// Exiv2 reads it as UCS-2, which holds no surrogate pair: a comment with an emoji came through as
// its raw bytes. A byte-order mark decides where there is one; some writers put little-endian text
// in a big-endian file or the other way, which their zero bytes give away when the text is Latin.
std::string unicodeCommentText(std::string_view body, Exiv2::ByteOrder order) {
  // The mark itself is cut off, as it would otherwise stay in the text as an invisible character.
  // Text that cannot be decoded becomes empty, which userCommentText turns into no comment.
  if (body.starts_with("\xFF\xFE")) return core::decodedText(body.substr(2), "UTF-16LE").value_or("");
  if (body.starts_with("\xFE\xFF")) return core::decodedText(body.substr(2), "UTF-16BE").value_or("");
  // Counts the pairs in which exactly one byte is zero, by the place of that byte. "A" is 00 41 in
  // big-endian order, an even zero, and 41 00 in little-endian order, an odd zero. A pair of two
  // zeros is padding and counts for neither.
  std::size_t evenZeros = 0, oddZeros = 0;
  // The bound is written as i + 1 < size so that an empty body does not wrap around and an odd
  // last byte is not paired with one beyond the end.
  for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
    evenZeros += body[i] == '\0' && body[i + 1] != '\0';
    oddZeros += body[i + 1] == '\0' && body[i] != '\0';
  }
  // The file's byte order is the starting assumption, and it stands when the zeros point both ways
  // or there are none, as in purely Chinese text. "Hi" stored as 48 00 69 00 in a big-endian file
  // gives oddZeros 2 and evenZeros 0, so it is read as little-endian.
  bool bigEndian = order == Exiv2::bigEndian;
  if (evenZeros > 0 && oddZeros == 0) bigEndian = true;
  if (oddZeros > 0 && evenZeros == 0) bigEndian = false;
  return core::decodedText(body, bigEndian ? "UTF-16BE" : "UTF-16LE").value_or("");
}

// A user comment: an 8-byte character-set header, then the text in that set.
std::optional<std::string> userCommentText(const std::vector<Exiv2::byte>& bytes, Exiv2::ByteOrder order) {
  // Fewer than 8 bytes cannot hold the header, and the substr calls below rely on this check.
  // Exactly 8 bytes give an empty body and end as no comment.
  if (bytes.size() < 8) return std::nullopt;
  // A view of the caller's bytes, not a copy; header and body below point into the same memory.
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string_view header = all.substr(0, 8), body = all.substr(8);
  std::string text;
  // The length is given because the name ends in a NUL: a view made from the plain literal would
  // stop after 7 characters and never equal the 8-byte header.
  if (header == std::string_view("UNICODE\0", 8)) {
    text = unicodeCommentText(body, order);
  } else if (header == std::string_view("JIS\0\0\0\0\0", 8)) {
    // JIS X 0208 comes between ISO 2022 escapes from some cameras, as Shift JIS from Japanese
    // tools; Exiv2 hands either on as bytes, which read as Latin-1 were nonsense.
    const bool escaped = body.find('\x1B') != std::string_view::npos;
    // The escape is looked for first because ISO 2022 text is made of 7-bit bytes and so passes as
    // valid UTF-8 too. Without an escape, a body that is valid UTF-8, plain ASCII included, is
    // kept as it is, and the rest is tried as Shift JIS.
    text = escaped || !core::isValidUTF8(body)
               ? core::decodedText(body, escaped ? "ISO-2022-JP" : "Shift_JIS").value_or(core::utf8Text(body))
               : std::string(body);
  } else {
    // Other headers, such as ASCII or an undefined set, are left to Exiv2, which parses header and
    // text together from the full bytes.
    Exiv2::CommentValue comment;
    if (comment.read(bytes.data(), static_cast<long>(bytes.size()), order) != 0) return std::nullopt;
    text = core::utf8Text(comment.comment());
  }
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
  // Many comments are a header followed by padding alone; they count as absent, so that no empty
  // text enters the dictionary.
  if (text.empty()) return std::nullopt;
  return text;
}

// A value of an EXIF or IPTC entry as the image reader gives it: numbers (rationals as reals),
// texts, and lists for several components.
std::optional<PropertyValue> propertyValue(const Exiv2::Metadatum& datum, bool forceList = false,
                                           Exiv2::ByteOrder order = Exiv2::littleEndian) {
  // The order of the cases below matters. Texts come first, since their count is a number of
  // characters and the limit of 64 components would drop a longer caption; the user comment comes
  // before the rule that drops longer undefined data.
  Exiv2::TypeId type = datum.typeId();
  long count = datum.count();
  if (count <= 0) return std::nullopt;
  // Gives component i alone as a property value; it is used for a single value and for the items
  // of a list.
  auto component = [&](long i) -> PropertyValue {
    switch (type) {
      case Exiv2::unsignedRational:
      case Exiv2::signedRational:
      case Exiv2::tiffFloat:
      case Exiv2::tiffDouble: {
        Exiv2::Rational r = datum.toRational(i);
        // A zero denominator gives 0.0, as a division would put infinity or NaN into the
        // dictionary. Angles are treated differently: angleOf reports an undefined first component
        // as no value.
        if ((type == Exiv2::unsignedRational || type == Exiv2::signedRational) && r.second == 0) {
          return PropertyValue(0.0);
        }
        if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
          // The division is done in double, so 28/10 gives 2.8 without the rounding of a float.
          return PropertyValue(static_cast<double>(r.first) / static_cast<double>(r.second));
        }
        return PropertyValue(static_cast<double>(datum.toFloat(i)));
      }
      default:
        // Integers of each width and single bytes all become int64, so readers of the dictionary
        // meet one integer type.
        return PropertyValue(static_cast<int64_t>(datum.toLong(i)));
    }
  };
  if (type == Exiv2::asciiString || type == Exiv2::string || type == Exiv2::comment || type == Exiv2::date ||
      type == Exiv2::time || type == Exiv2::xmpText) {
    std::string text = datum.toString();
    // The string form of a comment value may begin with a "charset=" prefix; comment() gives the
    // text without it.
    if (type == Exiv2::comment) {
      if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&datum.value())) text = comment->comment();
    }
    while (!text.empty() && text.back() == '\0') text.pop_back();
    // EXIF texts are ASCII by the standard; cameras and tools put Latin-1 in them all the same.
    text = core::utf8Text(text);
    // With forceList a text too becomes a list of one, so that the caller finds the same shape
    // whatever the entry's type.
    if (forceList) return PropertyValue(PropertyArray{PropertyValue(text)});
    return PropertyValue(text);
  }
  // Exiv2 0.27 gives the user comment as the bytes of the file: its character-set header, then the
  // text, whose UCS-2 follows the file's byte order.
  if (type == Exiv2::undefined && datum.tag() == 0x9286 && datum.groupName() == "Photo") {
    // The buffer is sized by the entry's own size, as copy writes that many bytes without knowing
    // where the buffer ends.
    std::vector<Exiv2::byte> bytes(static_cast<std::size_t>(datum.size()));
    datum.copy(bytes.data(), order);
    if (auto text = userCommentText(bytes, order)) return PropertyValue(std::move(*text));
    return std::nullopt;
  }
  // Short undefined entries still pass as numbers: an ExifVersion of "0232" becomes the list 48,
  // 50, 51, 50. Beyond 8 bytes the entry is taken for opaque data and left out.
  if (type == Exiv2::undefined && count > 8) return std::nullopt;
  // One component becomes a plain value, unless the caller wants a list even then, as for the ISO
  // speed.
  if (count == 1 && !forceList) return component(0);
  // Long tables are left out whole and not cut; 64 components are still kept.
  if (count > 64) return std::nullopt;
  PropertyArray array;
  for (long i = 0; i < count; ++i) array.push_back(component(i));
  return PropertyValue(std::move(array));
}

// None when the degrees are undefined (0/0, as receivers without a fix write them): no position, not 0.
std::optional<double> angleOf(const Exiv2::Exifdatum& datum) {
  // The first component alone decides whether there is a value at all. toRational(0) is reached
  // only after the count has been checked.
  if (datum.count() < 1 || datum.toRational(0).second == 0) return std::nullopt;
  double sum = 0;
  // Component i is divided by 60 to the power i, that is by 1, 60 and 3600; components after the
  // third are ignored. 48/1 51/1 3024/100 gives 48 + 0.85 + 0.0084 = 48.8584. A single rational,
  // such as an altitude, comes back as itself.
  for (long i = 0; i < datum.count() && i < 3; ++i) {
    Exiv2::Rational r = datum.toRational(i);
    // Undefined minutes or seconds count as 0, so the degrees are still used.
    if (r.second == 0) continue;
    sum += static_cast<double>(r.first) / r.second / std::pow(60.0, static_cast<double>(i));
  }
  return sum;
}

// Messages about the file of the current scope go to the log, never to a standard stream.
void exivMessage(platform::LogLevel level, std::string_view text) { core::logLibraryMessage("Exiv2", level, text); }

// Opens the file and reads its metadata; Exiv2 raises for files it cannot open.
auto openImage(const std::string& path) {
  // Never returns a null image: an unknown type is raised like a failed opening, so callers can
  // use the result without a check. They must run it inside a handler.
  auto image = openFile(path);
  if (image.get() == nullptr) throw Exiv2::Error(Exiv2::kerFileOpenFailed, path, "rb", "unknown image type");
  image->readMetadata();
  return image;
}

// Runs a step, turning every exception into a line of the log and the fallback.
template <typename Result, typename Step>
Result guarded(Result fallback, Step step) {
  // The result is whatever the step returned or the fallback, never something half built: what the
  // step had gathered before it threw is lost. Exiv2's errors are caught first because they carry
  // a text for the log.
  try {
    return step();
  } catch (const Exiv2::AnyError& error) {
    exivMessage(platform::LogLevel::warning, std::string("*** error exiv2 exception '") + error.what() + "' ***");
  } catch (...) {
    exivMessage(platform::LogLevel::warning, "*** error exception ***");
  }
  return fallback;
}

// Unlike textOf, spaces at the end go too and the entry's type is not looked at. The hemisphere
// letters need this: a stored "S" with a NUL or a space behind it must still equal "S".
std::string trimmedText(const Exiv2::Exifdatum& datum) {
  std::string text = datum.toString();
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
  return text;
}

// Narrower than isNumeric, with neither rationals nor floating types, which integerOf treats on
// its own. Bytes are in neither list.
bool isInteger(Exiv2::TypeId type) {
  switch (type) {
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::unsignedLongLong:
    case Exiv2::signedLongLong:
      return true;
    default:
      return false;
  }
}

// 0 stands for absent, empty and for types that are neither integer nor floating, rationals among
// them.
int64_t integerOf(const Exiv2::ExifData& data, const char* key) {
  const auto* datum = findExif(data, key);
  if (!datum || datum->count() == 0) return 0;
  if (isInteger(datum->typeId())) return datum->toLong(0);
  if (datum->typeId() == Exiv2::tiffFloat || datum->typeId() == Exiv2::tiffDouble) {
    float value = datum->toFloat(0);
    // Rounds to the nearest whole number, away from zero on both sides: 5.6 becomes 6 and -5.6
    // becomes -6. The constant is the largest float below one half; with 0.5 itself, an input of
    // 0.49999997 would add up to 1 in float arithmetic and round up.
    return static_cast<int64_t>(value + std::copysign(0.49999997F, value));
  }
  return 0;
}

// Degrees + minutes/60 + seconds/3600 of an unsigned rational entry; -1 when absent, undefined or of
// another type.
double rationalAngleOf(const Exiv2::ExifData& data, const char* key) {
  // Unsigned rationals cannot give a negative sum, so -1 cannot be mistaken for a real angle.
  // getGPSFrom reads the altitude through here as well, as an entry of one component.
  const auto* datum = findExif(data, key);
  if (!datum || datum->typeId() != Exiv2::unsignedRational) return -1;
  return angleOf(*datum).value_or(-1);
}

// The size in EXIF goes first and the decoder's size fills the gaps, each side on its own. A side
// that neither knows stays 0.
void fillPixelSize(ExivImageProperties& properties, const Exiv2::Image& image) {
  if (properties.width == 0) properties.width = image.pixelWidth();
  if (properties.height == 0) properties.height = image.pixelHeight();
}

// Tags whose dictionary key differs from Exiv2's name; a tag not listed keeps its name.
// imageProperties looks names up from Exiv2's side and withProperties searches by value, so the
// values must stay distinct.
const std::map<std::string, std::string_view>& exifNames() {
  static const std::map<std::string, std::string_view> names = {
      {"FocalLengthIn35mmFilm", kCGImagePropertyExifFocalLenIn35mmFilm},
      {"SubjectDistanceRange", kCGImagePropertyExifSubjectDistRange},
  };
  return names;
}

// With `list` set, repeated datasets are gathered in an array; without it, the first one read is
// kept.
struct IPTCName {
  std::string_view key;
  bool list;
};

// Used for reading and for writing, so a new row takes effect both ways. Datasets not named here
// are skipped by imageProperties and not written by withProperties.
const std::map<std::string, IPTCName>& iptcNames() {
  static const std::map<std::string, IPTCName> names = {
      {"Byline", {kCGImagePropertyIPTCByline, true}},
      {"BylineTitle", {kCGImagePropertyIPTCBylineTitle, true}},
      {"ObjectName", {kCGImagePropertyIPTCObjectName, false}},
      {"Caption", {kCGImagePropertyIPTCCaptionAbstract, false}},
      {"Copyright", {kCGImagePropertyIPTCCopyrightNotice, false}},
      {"Keywords", {kCGImagePropertyIPTCKeywords, true}},
      {"City", {kCGImagePropertyIPTCCity, false}},
      {"ProvinceState", {kCGImagePropertyIPTCProvinceState, false}},
      {"CountryName", {kCGImagePropertyIPTCCountryPrimaryLocationName, false}},
      {"CountryCode", {kCGImagePropertyIPTCCountryPrimaryLocationCode, false}},
      {"SubLocation", {kCGImagePropertyIPTCSubLocation, false}},
      {"Headline", {kCGImagePropertyIPTCHeadline, false}},
      {"Credit", {kCGImagePropertyIPTCCredit, false}},
      {"Source", {kCGImagePropertyIPTCSource, false}},
      {"SpecialInstructions", {kCGImagePropertyIPTCSpecialInstructions, false}},
      {"TransmissionReference", {kCGImagePropertyIPTCOriginalTransmissionReference, false}},
      {"Writer", {kCGImagePropertyIPTCWriterEditor, true}},
      {"Category", {kCGImagePropertyIPTCCategory, false}},
      {"SuppCategory", {kCGImagePropertyIPTCSupplementalCategory, true}},
      {"Subject", {kCGImagePropertyIPTCSubjectReference, true}},
      {"DateCreated", {kCGImagePropertyIPTCDateCreated, false}},
      {"TimeCreated", {kCGImagePropertyIPTCTimeCreated, false}},
  };
  return names;
}

// The character set the record declares in its envelope (dataset 1:90), when it declares one.
std::optional<std::string> iptcCharsetOf(const Exiv2::IptcData& data) {
  // No declaration is reported as nullopt and not as some default set, since imageProperties marks
  // texts as guessed on the strength of it.
  auto it = data.findKey(Exiv2::IptcKey("Iptc.Envelope.CharacterSet"));
  if (it == data.end()) return std::nullopt;
  return core::iptcCharset(it->toString());
}

// "19870504" from the date's fields: Exiv2 writes the year through the stream's locale, which
// groups its digits ("1.987-05-04") in a process with a C++ locale of its own.
std::optional<std::string> iptcDateDigits(const Exiv2::Iptcdatum& datum) {
  // A value Exiv2 did not parse as a date gives nullopt; the caller then falls back to the printed
  // text without its dashes.
  const auto* date = dynamic_cast<const Exiv2::DateValue*>(&datum.value());
  if (date == nullptr) return std::nullopt;
  const auto fields = date->getDate();
  char text[32];
  // Padded with zeros to a fixed width, so that 1987, 5, 4 gives "19870504" and the pattern
  // yyyyMMdd can read it back.
  std::snprintf(text, sizeof text, "%04d%02d%02d", fields.year, fields.month, fields.day);
  return text;
}

std::string withoutChar(std::string text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
  return text;
}

// Whether an IIM copy is a mirror of the XMP text cut to its dataset's length (a cut may split the
// last character, read as U+FFFD).
bool cutCopyOf(std::string_view copy, std::string_view text) {
  // U+FFFD in UTF-8. A cut after the first byte of "ü" turns "Zü" into "Z" and this character;
  // without removing it, the copy would not be a prefix of the XMP text.
  constexpr std::string_view replacement = "\xEF\xBF\xBD";
  while (copy.size() >= replacement.size() && copy.substr(copy.size() - replacement.size()) == replacement)
    copy.remove_suffix(replacement.size());
  // An equal text is not a cut, and an empty copy is refused because it would be a prefix of
  // everything.
  return !copy.empty() && copy.size() < text.size() && text.substr(0, copy.size()) == copy;
}

// The bytes of a file from its start, read from memory where it was read whole, else from the file.
class FileHead {
 public:
  // Keeps a reference to the caller's vector, which must outlive the object. An empty vector means
  // that the file was not read into memory, and only then is the file opened.
  FileHead(const std::string& path, const std::vector<Exiv2::byte>& bytes) : bytes_(bytes) {
    // O_NONBLOCK keeps the opening from waiting should the path lead to a pipe. When the opening
    // fails, descriptor_ stays -1 and at() gives empty strings, as the vector is empty too.
    if (bytes_.empty()) descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~FileHead() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  // A copy would close the same descriptor a second time.
  FileHead(const FileHead&) = delete;
  FileHead& operator=(const FileHead&) = delete;

  // Up to `count` bytes at `offset`; fewer at the end of the file.
  std::string at(std::uint64_t offset, std::size_t count) const {
    // No descriptor means reading from memory. The offset is compared first, because the
    // subtraction below it is unsigned and would wrap for an offset past the end.
    if (descriptor_ < 0) {
      if (offset >= bytes_.size()) return {};
      count = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset));
      return std::string(reinterpret_cast<const char*>(bytes_.data()) + offset, count);
    }
    std::string out(count, '\0');
    std::size_t done = 0;
    // pread may give fewer bytes than asked for, so the rest is requested until the count is
    // reached or the file ends. It leaves no file position behind, so calls may come in any order.
    while (done < count) {
      const ssize_t got = ::pread(descriptor_, out.data() + done, count - done, static_cast<off_t>(offset + done));
      // A signal interrupted the call before a byte was read; it is repeated and not taken for the
      // end of the file.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    // Cut to what was read: callers detect the end of the file by the length of the result.
    out.resize(done);
    return out;
  }

 private:
  const std::vector<Exiv2::byte>& bytes_;
  int descriptor_ = -1;
};

// The Photoshop image resources of a JPEG's APP13 segments, joined where Photoshop split them;
// empty for another file or one without them.
std::string jpegPhotoshopResources(const FileHead& file) {
  // 14 characters with the closing NUL, which belongs to the signature; without the explicit
  // length it would be lost and left at the front of the resources.
  static constexpr std::string_view kSignature("Photoshop 3.0\0", 14);
  // FF D8 opens every JPEG, so other formats stop here after a read of two bytes.
  if (file.at(0, 2) != "\xFF\xD8") return {};
  std::string resources;
  std::uint64_t offset = 2;
  // The segments before the scan; a damaged file with endless empty ones ends the walk.
  for (int segment = 0; segment < 4096; ++segment) {
    const std::string head = file.at(offset, 4);
    // At the end of the data, or where no marker stands, the walk ends and what was gathered so
    // far is returned.
    if (head.size() < 2 || head[0] != '\xFF') break;
    const auto marker = static_cast<unsigned char>(head[1]);
    // DA starts the compressed picture, in which FF bytes no longer mark segments, and D9 ends the
    // image.
    if (marker == 0xDA || marker == 0xD9) break;
    if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      offset += marker == 0xFF ? 1 : 2;  // a fill byte, or a marker without a length
      continue;
    }
    if (head.size() < 4) break;
    // The length is big-endian and counts its own two bytes but not the marker. A length of 16 at
    // offset 2 therefore holds 14 bytes of payload, and the next segment starts at 2 + 2 + 16 =
    // 20.
    const std::size_t length =
        (static_cast<std::size_t>(static_cast<unsigned char>(head[2])) << 8) | static_cast<unsigned char>(head[3]);
    // A length below 2 cannot count itself, and length - 2 would wrap to a huge size.
    if (length < 2) break;
    if (marker == 0xED) {
      const std::string payload = file.at(offset + 4, length - 2);
      // A payload cut short by the end of the file is passed over. The signature is removed from
      // each part, so that a resource split over two segments becomes contiguous again.
      if (payload.size() == length - 2 && payload.starts_with(kSignature)) resources.append(payload, kSignature.size());
    }
    offset += 2 + length;
  }
  return resources;
}

// Whether the IIM record is still the one its XMP was last brought in line with: the MD5 digest of
// the record that Photoshop, Lightroom and exiftool keep beside it (image resource 0x0425) holds.
// A tool that knows only IIM changes the record and leaves the digest behind.
bool iimMatchesItsDigest(const std::string& resources) {
  const auto* data = reinterpret_cast<const Exiv2::byte*>(resources.data());
  const auto size = static_cast<long>(resources.size());
  // Finds one image resource by its number and gives a view of its data. The view points into
  // `resources`, which must stay alive and unchanged while it is used.
  const auto block = [&](uint16_t tag) -> std::optional<std::string_view> {
    const Exiv2::byte* record = nullptr;
    uint32_t header = 0, length = 0;
    if (Exiv2::Photoshop::locateIrb(data, size, tag, &record, &header, &length) != 0 || record == nullptr)
      return std::nullopt;
    // The record pointer stands at the resource's header, so the data begins a header's length
    // further on.
    const auto start = static_cast<std::size_t>(record - data) + header;
    // The length is compared with what is left after `start`, not added to it, so that a large
    // value from the file cannot overflow the sum.
    if (start > resources.size() || length > resources.size() - start) return std::nullopt;
    return std::string_view(resources).substr(start, length);
  };
  const auto iim = block(0x0404);
  const auto digest = block(0x0425);
  // Without a record, a digest or its 16 bytes nothing can be proved, and the answer is false:
  // fillFromXmp then keeps the IIM values unless it has another reason to replace them.
  if (!iim || !digest || digest->size() != 16) return false;
  const auto computed = platform::Digest::of(platform::DigestAlgorithm::md5, *iim);
  // The digest's bytes come as char, which may be signed: 0x9C would be -100 and never equal the
  // computed 156 without the cast.
  return std::equal(computed.begin(), computed.end(), digest->begin(), digest->end(),
                    [](std::uint8_t a, char b) { return a == static_cast<unsigned char>(b); });
}

// The XMP values where IIM has none, or where its copy cannot be trusted: cut to its dataset's
// length, or in a character set the record does not declare (`guessed`, read by a guess or with
// replacement characters). Where the record still matches its digest (`inSync`), the XMP holds the
// later values: a tool that writes only XMP changed them after the two were last brought in line.
void fillFromXmp(const Exiv2::XmpData& xmp, PropertyDictionary& iptc, const std::set<std::string>& guessed,
                 bool inSync) {
  // One text for a property. Of several languages it takes the default one, else the first in the
  // map's order; an alternative without entries falls through to the plain string form.
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end()) return std::nullopt;
    if (it->typeId() == Exiv2::langAlt) {
      if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&it->value())) {
        auto found = alt->value_.find("x-default");
        if (found != alt->value_.end()) return found->second;
        if (!alt->value_.empty()) return alt->value_.begin()->second;
      }
    }
    return it->toString();
  };
  // The items of a bag or sequence in their stored order; nullopt means that the property is
  // absent.
  auto list = [&](const char* key) -> std::optional<PropertyArray> {
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end()) return std::nullopt;
    PropertyArray array;
    for (long i = 0; i < it->count(); ++i) array.push_back(PropertyValue(it->toString(i)));
    return array;
  };
  // Takes the XMP text when the digest matched, when there is no IIM value, when that value was
  // guessed, or when it is a cut copy. An IIM text that differs in any other way stays, as it may
  // be the later edit.
  auto put = [&](std::string_view key, const std::optional<std::string>& value) {
    if (!value) return;
    const auto found = iptc.find(std::string(key));
    const auto* copy = found == iptc.end() ? nullptr : found->second.stringValue();
    if (inSync || found == iptc.end() || guessed.count(std::string(key)) || (copy && cutCopyOf(*copy, *value)))
      iptc[std::string(key)] = PropertyValue(*value);
  };
  // The same rules for lists, where a cut has to be shown for the list as a whole. Lists of
  // different lengths are not compared: somebody added or removed an item, so the IIM list stays.
  auto putList = [&](std::string_view key, const std::optional<PropertyArray>& value) {
    if (!value) return;
    const auto found = iptc.find(std::string(key));
    bool replace = inSync || found == iptc.end() || guessed.count(std::string(key));
    if (!replace && found->second.arrayValue() && found->second.arrayValue()->size() == value->size()) {
      // Each copy the XMP's item or that item cut, one cut at least.
      bool cut = false, mirror = true;
      // IIM "Sunset", "Mountai" against XMP "Sunset", "Mountains" is one equal and one cut item,
      // so the XMP list replaces it. With "Lake" as the second item the list is no mirror and
      // stays. When each item is equal there is no cut and nothing to gain.
      for (const auto& item : *found->second.arrayValue()) {
        const auto* copy = item.stringValue();
        const bool same = copy && std::any_of(value->begin(), value->end(), [&](const PropertyValue& v) {
                            return v.stringValue() && *v.stringValue() == *copy;
                          });
        const bool isCut = copy && !same && std::any_of(value->begin(), value->end(), [&](const PropertyValue& v) {
                             return v.stringValue() && cutCopyOf(*copy, *v.stringValue());
                           });
        mirror = mirror && (same || isCut);
        cut = cut || isCut;
      }
      replace = mirror && cut;
    }
    if (replace) iptc[std::string(key)] = PropertyValue(*value);
  };
  // A single text IIM repeats: as a one-item list, so that a comma in it splits nothing.
  auto putOne = [&](std::string_view key, const std::optional<std::string>& value) {
    if (value) putList(key, PropertyArray{PropertyValue(*value)});
  };
  put(kCGImagePropertyIPTCObjectName, text("Xmp.dc.title"));
  put(kCGImagePropertyIPTCCaptionAbstract, text("Xmp.dc.description"));
  put(kCGImagePropertyIPTCCopyrightNotice, text("Xmp.dc.rights"));
  // The table of IIM names has no row for the usage terms, so they can come from XMP alone; the
  // same goes for the hierarchical keywords, the people shown and the event.
  put(kCGImagePropertyIPTCRightsUsageTerms, text("Xmp.xmpRights.UsageTerms"));
  putList(kCGImagePropertyIPTCByline, list("Xmp.dc.creator"));
  putList(kCGImagePropertyIPTCKeywords, list("Xmp.dc.subject"));
  putList(kTremolinePropertyHierarchicalKeywords, list("Xmp.lr.hierarchicalSubject"));
  putList(kTremolinePropertyPeopleShown, list("Xmp.iptcExt.PersonInImage"));
  put(kTremolinePropertyEvent, text("Xmp.iptcExt.Event"));
  put(kCGImagePropertyIPTCHeadline, text("Xmp.photoshop.Headline"));
  put(kCGImagePropertyIPTCCity, text("Xmp.photoshop.City"));
  put(kCGImagePropertyIPTCProvinceState, text("Xmp.photoshop.State"));
  put(kCGImagePropertyIPTCCountryPrimaryLocationName, text("Xmp.photoshop.Country"));
  put(kCGImagePropertyIPTCCountryPrimaryLocationCode, text("Xmp.iptc.CountryCode"));
  put(kCGImagePropertyIPTCSubLocation, text("Xmp.iptc.Location"));
  putOne(kCGImagePropertyIPTCCredit, text("Xmp.photoshop.Credit"));
  put(kCGImagePropertyIPTCSource, text("Xmp.photoshop.Source"));
  put(kCGImagePropertyIPTCSpecialInstructions, text("Xmp.photoshop.Instructions"));
  put(kCGImagePropertyIPTCOriginalTransmissionReference, text("Xmp.photoshop.TransmissionReference"));
  put(kTremolinePropertyXMPDateCreated, text("Xmp.photoshop.DateCreated"));
  put(kTremolinePropertyRightsMarked, text("Xmp.xmpRights.Marked"));
  // The rating is taken from XMP whatever `inSync` says. A whole number of stars is stored as an
  // integer; a fraction goes under a key of its own as the original text, so that nothing is
  // rounded away.
  auto rating = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
  if (rating != xmp.end()) {
    const auto text = rating->toString();
    if (const auto value = md::parseRating(text); value && !value->fraction && value->stars) {
      iptc[std::string(kCGImagePropertyIPTCStarRating)] = static_cast<int64_t>(*value->stars);
    } else if (value && value->fraction) {
      iptc[std::string(kTremolinePropertyRatingFraction)] = PropertyValue(text);
    }
  }
}

// A text Windows Explorer keeps in a tag of its own (XPTitle and the like): UTF-16LE whatever the
// file's byte order, ending in a NUL.
std::optional<std::string> windowsText(const Exiv2::ExifData& data, const char* key) {
  // One UTF-16 unit needs 2 bytes, which sets the lower bound; entries above 65536 bytes are
  // refused before memory is taken for them.
  const auto* datum = findExif(data, key);
  if (!datum || datum->size() < 2 || datum->size() > (1 << 16)) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(datum->size()), '\0');
  datum->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
  auto text = core::decodedText(bytes, "UTF-16LE");
  if (!text) return std::nullopt;
  // Cuts at the first NUL, so that leftovers behind the end of the text go too. Without a NUL,
  // find gives the end and nothing is erased.
  text->erase(std::find(text->begin(), text->end(), '\0'), text->end());
  const auto kept = md::trim(*text);
  // A blank text counts as absent. That matters for the caption: a blank comment leaves the key
  // free, and the subject can still fill it.
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

// The title, comment, subject, keywords and authors set in Windows Explorer's properties, where
// neither IPTC nor XMP holds the field: Windows XP kept them in its own tags alone, which nothing read.
void fillFromWindowsTags(const Exiv2::ExifData& exif, PropertyDictionary& iptc) {
  // Leaves a key alone that is already there, so it must run after the IIM and XMP values are in
  // place. The same check gives the first of two calls for one key the precedence.
  const auto put = [&](std::string_view key, const char* tag) {
    if (iptc.count(std::string(key)) != 0) return;
    if (auto text = windowsText(exif, tag)) iptc[std::string(key)] = PropertyValue(std::move(*text));
  };
  // Several keywords or authors stand apart by semicolons.
  const auto putList = [&](std::string_view key, const char* tag) {
    if (iptc.count(std::string(key)) != 0) return;
    const auto text = windowsText(exif, tag);
    if (!text) return;
    PropertyArray items;
    // "sea; sun;;" gives the two items "sea" and "sun": spaces around an item go, and empty items
    // are dropped.
    for (const auto& item : md::split(*text, ';')) {
      if (const auto kept = md::trim(item); !kept.empty()) items.push_back(PropertyValue(std::string(kept)));
    }
    // A text of separators alone sets no key, so there is no empty list to handle later.
    if (!items.empty()) iptc[std::string(key)] = PropertyValue(std::move(items));
  };
  put(kCGImagePropertyIPTCObjectName, "Exif.Image.XPTitle");
  put(kCGImagePropertyIPTCCaptionAbstract, "Exif.Image.XPComment");
  // Explorer's Subject has no field of its own elsewhere: it describes the photo, after the comment.
  put(kCGImagePropertyIPTCCaptionAbstract, "Exif.Image.XPSubject");
  putList(kCGImagePropertyIPTCKeywords, "Exif.Image.XPKeywords");
  putList(kCGImagePropertyIPTCByline, "Exif.Image.XPAuthor");
}

}  // namespace

namespace {

// The whole of a file `fileExists` let through, up to 1 MiB; false for a larger or unreadable one.
bool readCheckedSmallFile(const std::string& path, std::vector<Exiv2::byte>& bytes) {
  constexpr off_t kLargest = 1 << 20;
  // O_NONBLOCK keeps the opening from hanging if the path has become a pipe since it was checked;
  // O_CLOEXEC keeps the descriptor out of child processes.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat info {};
  bool read = false;
  // Asks the open descriptor and not the path, so kind and size belong to the very file that is
  // read below. Empty files are refused as well, which lets an empty vector mean "not read" to the
  // callers.
  if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= kLargest) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    // A file that shrank while it was read counts as unreadable. `bytes` may then hold a partial
    // read, so callers must go by the result; imageProperties clears the vector.
    read = done == bytes.size();
  }
  ::close(descriptor);
  return read;
}

// The whole of a file up to 1 MiB; false for a larger or unreadable one.
bool readSmallFile(const std::string& path, std::vector<Exiv2::byte>& bytes) {
  return fileExists(path) && readCheckedSmallFile(path, bytes);
}

// What `read` takes from a file's metadata; `none` for a file missing, unreadable or not an image,
// as these readings only add to what the file's properties give.
template <class Result, class Read>
Result fromReadMetadata(const std::string& path, Result none, Read read) {
  // Unlike guarded, it adds no log line of its own when reading fails. `read` gets an image that
  // is gone after the return, so it must give back values and no pointers or references into the
  // image.
  core::ensureExiv2();
  const core::LibraryMessageScope messageScope(path);
  if (!fileExists(path)) return none;
  try {
    auto image = openFile(path);
    if (image.get() == nullptr) return none;
    image->readMetadata();
    return read(*image);
  } catch (const std::exception&) {
    return none;
  }
}

// darktable writes its labels as its own structure, which Exiv2 does not flatten into one text.
std::vector<std::string> labelsOf(Exiv2::Image& image) {
  // The standard label wins, and darktable's structure is looked at only without one. The plain
  // search for "colorlabels" spares the parsing of packets that cannot contain it.
  if (const auto label = image.xmpData().findKey(Exiv2::XmpKey("Xmp.xmp.Label")); label != image.xmpData().end())
    return {label->toString()};
  if (const std::string& packet = image.xmpPacket(); packet.find("colorlabels") != std::string::npos)
    if (const auto document = XMPFile::fromData(packet)) return document->darktableColorLabels();
  return {};
}

}  // namespace

// The same reading without labels; the null pointer also saves the work of gathering them.
std::optional<PropertyDictionary> ExivLib::imageProperties(const std::string& path) {
  return imageProperties(path, nullptr);
}

std::optional<PropertyDictionary> ExivLib::imageProperties(const std::string& path,
                                                           std::vector<std::string>* xmpLabels) {
  // Cleared before anything can fail, so a caller that reuses its vector does not see the labels
  // of an earlier file.
  if (xmpLabels != nullptr) xmpLabels->clear();
  core::ensureExiv2();
  const core::LibraryMessageScope messageScope(path);
  if (!fileExists(path)) return std::nullopt;
  try {
    // Exiv2 opens a file three times to recognise and read it; a small file is read once instead.
    std::vector<Exiv2::byte> bytes;
    // `bytes` is declared before the image because Exiv2 reads from this memory without copying
    // it: the vector has to be destroyed after the image. Cleared on failure, it selects opening
    // by path below and in FileHead.
    if (!readSmallFile(path, bytes)) bytes.clear();
    auto image =
        !bytes.empty() ? Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size())) : openFile(path);
    if (image.get() == nullptr) return std::nullopt;
    image->readMetadata();
    PropertyDictionary top, exif, tiff, gps, iptc, aux;
    if (image->pixelWidth() > 0) top[std::string(kCGImagePropertyPixelWidth)] = int64_t{image->pixelWidth()};
    if (image->pixelHeight() > 0) top[std::string(kCGImagePropertyPixelHeight)] = int64_t{image->pixelHeight()};
    const Exiv2::ExifData& exifData = image->exifData();
    // An image without a known byte order is treated as little-endian, so propertyValue gets one
    // of the two real orders.
    const auto order = image->byteOrder() == Exiv2::bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian;
    // Only the Image, Photo and GPSInfo groups are taken over; the decoded groups of camera makers
    // match none of the branches. If a tag occurs twice in a group, the later entry overwrites the
    // earlier one.
    for (const auto& datum : exifData) {
      const std::string group = datum.groupName();
      const std::string tag = datum.tagName();
      if (tag == "MakerNote") continue;
      if (group == "Image") {
        if (auto value = propertyValue(datum)) tiff[tag] = *value;
      } else if (group == "Photo") {
        auto renamed = exifNames().find(tag);
        std::string key = renamed == exifNames().end() ? tag : std::string(renamed->second);
        // The ISO speed is made a list even for one value, so 200 becomes [200]; withProperties
        // takes the first item out again. The byte order is passed for the user comment's sake.
        if (auto value = propertyValue(datum, tag == "ISOSpeedRatings", order)) exif[key] = *value;
      } else if (group == "GPSInfo") {
        // Stored in decimal degrees without a sign; the hemisphere stays in the separate Ref
        // entry, which the general branch copies. An undefined angle sets no key, so no position
        // at 0 appears.
        if (tag == "GPSLatitude" && datum.typeId() == Exiv2::unsignedRational) {
          if (const auto angle = angleOf(datum)) gps[std::string(kCGImagePropertyGPSLatitude)] = *angle;
        } else if (tag == "GPSLongitude" && datum.typeId() == Exiv2::unsignedRational) {
          if (const auto angle = angleOf(datum)) gps[std::string(kCGImagePropertyGPSLongitude)] = *angle;
        } else if (tag.rfind("GPS", 0) == 0) {
          // The prefix is cut off, "GPSAltitude" becoming "Altitude"; withProperties puts "GPS"
          // back in front.
          if (auto value = propertyValue(datum)) gps[tag.substr(3)] = *value;
        }
      }
    }
    // The orientation is repeated at the top level and also stays in the TIFF dictionary.
    if (auto it = tiff.find("Orientation"); it != tiff.end())
      top[std::string(kCGImagePropertyOrientation)] = it->second;
    // Read once before the loop, as the declaration holds for each text of the record.
    const auto charset = iptcCharsetOf(image->iptcData());
    std::set<std::string> guessed;
    for (const auto& datum : image->iptcData()) {
      auto name = iptcNames().find(datum.tagName());
      if (name == iptcNames().end()) continue;
      std::string key(name->second.key);
      const std::string bytes = datum.toString();
      // A record that declares UTF-8 and holds other bytes (a tool that wrote its code page under the
      // declaration) reads with U+FFFD in place of each: the XMP's text, where there is one, holds.
      if ((!charset || *charset == "UTF-8") && !core::isValidUTF8(bytes)) guessed.insert(key);
      std::string text = core::iptcText(bytes, charset);
      if (datum.tagName() == "DateCreated") text = iptcDateDigits(datum).value_or(withoutChar(text, '-'));
      // "12:30:00+02:00" becomes "123000+0200", the compact form that putIptcDateCreated also
      // understands.
      if (datum.tagName() == "TimeCreated") text = withoutChar(text, ':');
      if (name->second.list) {
        PropertyArray array;
        // Each repetition appends to a copy of the list so far, which keeps the keywords in the
        // order of the file.
        if (auto it = iptc.find(key); it != iptc.end() && it->second.arrayValue()) array = *it->second.arrayValue();
        array.push_back(PropertyValue(text));
        iptc[key] = PropertyValue(std::move(array));
      } else if (iptc.find(key) == iptc.end()) {
        iptc[key] = PropertyValue(text);
      }
    }
    // The digest has a meaning only with both records present. The two cheap checks come first, so
    // that files lacking either are not walked through segment by segment.
    const bool inSync = !image->iptcData().empty() && !image->xmpData().empty() &&
                        iimMatchesItsDigest(jpegPhotoshopResources(FileHead(path, bytes)));
    // Must follow the IIM loop, which fills `iptc` and `guessed`; the Windows tags come last and
    // get the keys that are still free.
    fillFromXmp(image->xmpData(), iptc, guessed, inSync);
    fillFromWindowsTags(exifData, iptc);
    // Face regions are structures Exiv2 flattens; they are read from the packet itself.
    if (const std::string& packet = image->xmpPacket(); packet.find("Regions") != std::string::npos) {
      // The search for "Regions" above spares most files this parsing. A packet that does not
      // parse leaves the key out and does not spoil the rest of the properties.
      if (const auto document = XMPFile::fromData(packet)) {
        PropertyArray regions;
        for (const auto& region : document->faceRegions()) {
          regions.push_back(PropertyValue(PropertyDictionary{{"Name", PropertyValue(region.name)},
                                                             {"X", PropertyValue(region.x)},
                                                             {"Y", PropertyValue(region.y)},
                                                             {"Width", PropertyValue(region.width)},
                                                             {"Height", PropertyValue(region.height)}}));
        }
        if (!regions.empty()) top[std::string(kTremolinePropertyFaceRegions)] = PropertyValue(std::move(regions));
      }
    }
    // Taken from the image already parsed, which spares the caller a second opening through
    // embeddedXMPLabels.
    if (xmpLabels != nullptr) *xmpLabels = labelsOf(*image);
    // Empty dictionaries are left out, so the presence of a key means that the file had at least
    // one such entry.
    if (!exif.empty()) top[std::string(kCGImagePropertyExifDictionary)] = PropertyValue(std::move(exif));
    if (!tiff.empty()) top[std::string(kCGImagePropertyTIFFDictionary)] = PropertyValue(std::move(tiff));
    if (!gps.empty()) top[std::string(kCGImagePropertyGPSDictionary)] = PropertyValue(std::move(gps));
    if (!iptc.empty()) top[std::string(kCGImagePropertyIPTCDictionary)] = PropertyValue(std::move(iptc));
    if (!aux.empty()) top[std::string(kCGImagePropertyExifAuxDictionary)] = PropertyValue(std::move(aux));
    return top;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

// The text form Exiv2 parses for a value of the entry's type: rationals as "n/d", lists space-separated.
std::optional<std::string> valueText(const PropertyValue& value, Exiv2::TypeId type) {
  // Lists are turned item by item and joined with spaces: [8, 8, 8] for a short type gives "8 8
  // 8". One item that cannot be turned drops the whole list, since a shorter one would shift the
  // meaning of the rest. An empty list writes nothing.
  if (const auto* array = value.arrayValue()) {
    if (type == Exiv2::asciiString || type == Exiv2::string) return std::nullopt;
    std::string joined;
    for (const auto& element : *array) {
      auto text = valueText(element, type);
      if (!text) return std::nullopt;
      if (!joined.empty()) joined += ' ';
      joined += *text;
    }
    return joined.empty() ? std::nullopt : std::optional<std::string>(joined);
  }
  // Texts pass unchanged, whatever the type, so for a rational entry the text must already have
  // the form "n/d".
  if (const auto* text = value.stringValue()) return *text;
  std::optional<double> number = value.doubleValue();
  // Infinity and NaN have no form in EXIF and are not written.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
    // Refused, as an unsigned numerator cannot hold the sign. For GPS the sign belongs in the Ref
    // entry.
    if (type == Exiv2::unsignedRational && *number < 0) return std::nullopt;
    Exiv2::Rational r = Exiv2::floatToRationalCast(static_cast<float>(*number));
    return std::to_string(r.first) + "/" + std::to_string(r.second);
  }
  if (type == Exiv2::tiffFloat || type == Exiv2::tiffDouble || type == Exiv2::asciiString || type == Exiv2::string) {
    return md::shortest(*number);
  }
  // Integer types get the nearest whole number, so 2.6 is written as 3.
  return std::to_string(static_cast<long long>(std::llround(*number)));
}

// Writes one entry or silently nothing: a value without a usable text form is passed over, and the
// caller's loop goes on with the next key.
void putExif(Exiv2::ExifData& data, const std::string& key, const PropertyValue& value) {
  try {
    Exiv2::ExifKey exifKey(key);
    auto text = valueText(value, exifKey.defaultTypeId());
    if (!text) return;
    // The text is parsed as the type Exiv2 expects for the tag, so the stored type does not depend
    // on what the dictionary held. add clones the value, and `entry` can go at the end of the
    // block.
    auto entry = Exiv2::Value::create(exifKey.defaultTypeId());
    if (entry->read(*text) != 0) return;
    data.add(exifKey, entry.get());
  } catch (const Exiv2::AnyError&) {
    // A key Exiv2 does not know is not written.
  }
}

// A list becomes one dataset per item, which is how IIM stores several keywords; a single value
// takes the same path as a list of one.
void putIptc(Exiv2::IptcData& data, const std::string& key, const PropertyValue& value) {
  try {
    Exiv2::IptcKey iptcKey(key);
    std::vector<PropertyValue> values;
    if (const auto* array = value.arrayValue()) {
      values = *array;
    } else {
      values.push_back(value);
    }
    for (const auto& element : values) {
      // Asked for as a string, since the dataset's real type does the parsing below. Empty texts
      // and items that do not parse are skipped, and the others are still written.
      auto text = valueText(element, Exiv2::string);
      if (!text || text->empty()) continue;
      auto entry = Exiv2::Value::create(Exiv2::IptcDataSets::dataSetType(iptcKey.tag(), iptcKey.record()));
      if (entry->read(*text) != 0) continue;
      data.add(iptcKey, entry.get());
    }
  } catch (const Exiv2::AnyError&) {
  }
}

// The dictionary holds IPTC's date created as one text, a day with an optional time and offset
// ("20210601T120000+0000"); the file keeps the day (2:55) and the time with its offset (2:60)
// apart, and Exiv2 reads neither from that text. The instant is written as the machine's wall
// clock, the clock the file's EXIF dates are written in.
void putIptcDateCreated(Exiv2::IptcData& data, const PropertyDictionary& iptc) {
  // Colons are dropped so that "12:00:00" and "120000" are treated alike. A value that is no text
  // counts as absent.
  const auto textOf = [&](std::string_view key) -> std::optional<std::string> {
    auto it = iptc.find(std::string(key));
    const std::string* text = it == iptc.end() ? nullptr : it->second.stringValue();
    if (text == nullptr) return std::nullopt;
    std::string digits = *text;
    digits.erase(std::remove(digits.begin(), digits.end(), ':'), digits.end());
    return digits;
  };
  auto day = textOf(kCGImagePropertyIPTCDateCreated);
  if (!day) return;
  day->erase(std::remove(day->begin(), day->end(), '-'), day->end());
  std::optional<std::string> time;
  // Splits the text at the T: "20210601T120000+0000" gives the day "20210601" and the time
  // "120000+0000".
  if (const auto at = day->find('T'); at != std::string::npos) {
    time = day->substr(at + 1);
    day->resize(at);
  }
  // A time created of its own goes before the time contained in the date's text.
  if (auto own = textOf(kCGImagePropertyIPTCTimeCreated)) time = std::move(own);
  // The day must be valid by itself. It is the fallback when the time is missing or cannot be
  // parsed, and then the day alone is written.
  const auto dayAlone = md::parseDate(*day, "yyyyMMdd", std::nullopt);
  if (!dayAlone) return;
  std::optional<MetaDate> instant;
  if (time) {
    // "120000" has 6 characters; anything longer carries an offset, such as "120000+0000", and
    // needs the pattern with a Z.
    const bool hasOffset = time->size() > 6;
    instant = md::parseDate(*day + "T" + *time, hasOffset ? "yyyyMMdd'T'HHmmssZ" : "yyyyMMdd'T'HHmmss", std::nullopt);
  }
  // With a time, the day is taken from the instant and can change: 23:00+0000 on 1 June is 01:00
  // on 2 June for a machine two hours ahead, and the file gets 2 June.
  const MetaDate date = instant.value_or(*dayAlone);
  // The fields as digits; a text of another form (a year beyond four digits) writes nothing.
  const auto digits = [](const std::string& text) -> std::optional<int> {
    // At most four digits, so stoi can neither throw nor overflow.
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
      return std::nullopt;
    return std::stoi(text);
  };
  const auto field = [&](const char* pattern) { return digits(md::formatDate(date, pattern, std::nullopt)); };
  const auto year = field("yyyy"), month = field("MM"), dayOfMonth = field("dd");
  if (!year || !month || !dayOfMonth) return;
  Exiv2::DateValue dayValue(*year, *month, *dayOfMonth);
  // add clones the value, so passing the address of a local is enough.
  data.add(Exiv2::IptcKey("Iptc.Application2.DateCreated"), &dayValue);
  if (!instant) return;
  // "Z" gives "+0200": the sign belongs to both the hours and the minutes of the offset.
  const std::string offset = md::formatDate(date, "Z", std::nullopt);
  const auto hour = field("HH"), minute = field("mm"), second = field("ss");
  // The length of 5 is checked before substr, which would throw for a position past the end of a
  // shorter text.
  const auto offsetHours = offset.size() == 5 ? digits(offset.substr(1, 2)) : std::nullopt;
  const auto offsetMinutes = offset.size() == 5 ? digits(offset.substr(3, 2)) : std::nullopt;
  if (!hour || !minute || !second || !offsetHours || !offsetMinutes) return;
  // "-0330" must give -3 hours and -30 minutes; with the sign on the hours alone, the offset would
  // be two and a half hours.
  const int sign = offset.front() == '-' ? -1 : 1;
  Exiv2::TimeValue timeValue(*hour, *minute, *second, *offsetHours * sign, *offsetMinutes * sign);
  data.add(Exiv2::IptcKey("Iptc.Application2.TimeCreated"), &timeValue);
}

// Null both for a missing key and for a value that is no dictionary, so callers need one check.
// The pointer leads into `properties`.
const PropertyDictionary* subDictionary(const PropertyDictionary& properties, std::string_view key) {
  auto it = properties.find(std::string(key));
  return it == properties.end() ? nullptr : it->second.dictionaryValue();
}

}  // namespace

// Returns a new image with the properties added and leaves `encoded` as it was; Exiv2 reads from
// that vector, so it must stay alive during the call. Values that cannot be written are skipped
// one by one, while a failure of Exiv2 itself gives nullopt.
std::optional<std::vector<uint8_t>> ExivLib::withProperties(const std::vector<uint8_t>& encoded,
                                                            const PropertyDictionary& properties) {
  core::ensureExiv2();
  try {
    auto image = Exiv2::ImageFactory::open(encoded.data(), static_cast<long>(encoded.size()));
    if (image.get() == nullptr) return std::nullopt;
    // The metadata already there has to be read first, because writeMetadata writes the image's
    // whole set and would drop whatever was not loaded.
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    if (const auto* tiff = subDictionary(properties, kCGImagePropertyTIFFDictionary)) {
      for (const auto& [key, value] : *tiff) putExif(exif, "Exif.Image." + key, value);
    }
    if (const auto* photo = subDictionary(properties, kCGImagePropertyExifDictionary)) {
      for (const auto& [key, value] : *photo) {
        std::string tag = key;
        // The search by value undoes the renaming done in imageProperties; a key that is not in
        // the table is used as Exiv2's name.
        for (const auto& [exivName, ourName] : exifNames()) {
          if (ourName == key) tag = exivName;
        }
        // Undoes the list that imageProperties makes of the ISO speed and writes its first item.
        if (tag == "ISOSpeedRatings" && value.arrayValue() && !value.arrayValue()->empty()) {
          putExif(exif, "Exif.Photo.ISOSpeedRatings", value.arrayValue()->front());
        } else {
          putExif(exif, "Exif.Photo." + tag, value);
        }
      }
    }
    if (const auto* aux = subDictionary(properties, kCGImagePropertyExifAuxDictionary)) {
      // These keys have entries in the Photo group under other names; further keys of this
      // dictionary are not written.
      static const std::map<std::string, std::string> auxTags = {{"LensModel", "Exif.Photo.LensModel"},
                                                                 {"SerialNumber", "Exif.Photo.BodySerialNumber"},
                                                                 {"LensSerialNumber", "Exif.Photo.LensSerialNumber"}};
      for (const auto& [key, value] : *aux) {
        if (auto tag = auxTags.find(key); tag != auxTags.end()) putExif(exif, tag->second, value);
      }
    }
    if (const auto* gps = subDictionary(properties, kCGImagePropertyGPSDictionary)) {
      for (const auto& [key, value] : *gps) {
        // Decimal degrees are turned into three rationals. gpsRationalText drops the sign, so the
        // dictionary must carry the hemisphere in its Ref key. A value given as a list takes the
        // general branch and is written as it stands.
        if ((key == kCGImagePropertyGPSLatitude || key == kCGImagePropertyGPSLongitude) && !value.arrayValue()) {
          std::optional<double> degrees = value.doubleValue();
          if (const auto* text = value.stringValue()) degrees = md::parseDouble(*text);
          // Skips this one coordinate; the remaining keys are still written.
          if (!degrees || !std::isfinite(*degrees)) continue;
          putExif(exif, "Exif.GPSInfo.GPS" + key, PropertyValue(gpsRationalText(*degrees)));
        } else if (const auto* text = value.stringValue();
                   text && (key == kCGImagePropertyGPSAltitude || key == kCGImagePropertyGPSImgDirection)) {
          // Decimal texts of rationals: Exiv2 reads a rational only as "n/d".
          if (const auto number = md::parseDouble(*text); number && std::isfinite(*number))
            putExif(exif, "Exif.GPSInfo.GPS" + key, PropertyValue(*number));
        } else {
          putExif(exif, "Exif.GPSInfo.GPS" + key, value);
        }
      }
    }
    if (const auto* iptc = subDictionary(properties, kCGImagePropertyIPTCDictionary)) {
      // Day and time are written together here, as the time may stand in the date's text and may
      // shift the day. The loop below skips both names, so they are not written twice.
      putIptcDateCreated(image->iptcData(), *iptc);
      for (const auto& [exivName, name] : iptcNames()) {
        if (exivName == "DateCreated" || exivName == "TimeCreated") continue;
        auto it = iptc->find(std::string(name.key));
        if (it != iptc->end()) putIptc(image->iptcData(), "Iptc.Application2." + exivName, it->second);
      }
    }
    image->writeMetadata();
    auto& io = image->io();
    // The position may be anywhere after writing, and the read below has to begin at the first
    // byte.
    io.seek(0, Exiv2::BasicIo::beg);
    auto size = io.size();
    std::vector<uint8_t> bytes(size);
    // A short read would give a truncated picture, so it counts as failure.
    if (size > 0 && io.read(bytes.data(), static_cast<long>(size)) != static_cast<long>(size)) return std::nullopt;
    return bytes;
  } catch (const Exiv2::AnyError& error) {
    exivMessage(platform::LogLevel::warning, std::string("*** error exiv2 exception '") + error.what() + "' ***");
    return std::nullopt;
  }
}

std::vector<std::string> ExivLib::embeddedXMPLabels(const std::string& path) {
  return fromReadMetadata(path, std::vector<std::string>{}, labelsOf);
}

std::optional<std::string> ExivLib::embeddedXMPValue(const std::string& path, const std::string& key) {
  return firstEmbeddedXMPValue(path, {key});
}

// The order of `keys` is the order of preference. The first property found wins even when its text
// is empty.
std::optional<std::string> ExivLib::firstEmbeddedXMPValue(const std::string& path,
                                                          const std::vector<std::string>& keys) {
  return fromReadMetadata(path, std::optional<std::string>{}, [&](Exiv2::Image& image) -> std::optional<std::string> {
    const auto& xmp = image.xmpData();
    for (const auto& key : keys) {
      // XmpKey throws for a prefix Exiv2 does not know. That ends the whole search with nullopt,
      // so such a key also hides the ones behind it.
      auto it = xmp.findKey(Exiv2::XmpKey(key));
      if (it != xmp.end()) return it->toString();
    }
    return std::nullopt;
  });
}

// Names the languages whose texts are not used, as phrases such as "title in de-DE, fr-FR"; an
// empty list means that no differing text was left out.
std::vector<std::string> ExivLib::embeddedXMPOtherLanguageTexts(const std::string& path) {
  return fromReadMetadata(path, std::vector<std::string>{}, [](Exiv2::Image& image) {
    const auto& xmp = image.xmpData();
    static const std::pair<const char*, const char*> alternatives[] = {{"Xmp.dc.title", "title"},
                                                                       {"Xmp.dc.description", "caption"},
                                                                       {"Xmp.dc.rights", "copyright"},
                                                                       {"Xmp.xmpRights.UsageTerms", "usage terms"}};
    std::vector<std::string> texts;
    for (const auto& [key, what] : alternatives) {
      const auto it = xmp.findKey(Exiv2::XmpKey(key));
      if (it == xmp.end() || it->typeId() != Exiv2::langAlt) continue;
      const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&it->value());
      if (alt == nullptr || alt->value_.empty()) continue;
      // The text read is the default one, else the first (as the file's IPTC is filled).
      auto chosen = alt->value_.find("x-default");
      if (chosen == alt->value_.end()) chosen = alt->value_.begin();
      std::string languages;
      for (const auto& [language, text] : alt->value_) {
        // Leaves out the chosen text and others equal to it. With x-default "Sea", en-US "Sea" and
        // de-DE "Meer", the result is "title in de-DE".
        if (text.empty() || text == chosen->second) continue;
        languages += (languages.empty() ? "" : ", ") + (language.empty() ? std::string("?") : language);
      }
      if (!languages.empty()) texts.push_back(std::string(what) + " in " + languages);
    }
    return texts;
  });
}

// Lists the EXIF entries under Exiv2's full keys, with an image without entries giving an empty
// pair of braces. Missing files are logged here too, as openFile throws inside the try block.
std::optional<std::string> ExivLib::readJSONStringFrom(const std::string& path) const {
  core::ensureExiv2();
  const core::LibraryMessageScope messageScope(path);
  try {
    auto image = openFile(path);
    if (image.get() == nullptr) return std::nullopt;
    image->readMetadata();
    const Exiv2::ExifData& data = image->exifData();
    std::string text = "{\n";
    for (auto it = data.begin(); it != data.end(); ++it) {
      // print gives the readable form and not the stored number; it gets all the data because the
      // form of some tags depends on others.
      std::string value = core::utf8Text(it->print(&data));
      std::string escaped;
      for (char c : value) {
        if (c == '"') escaped += '\\';
        escaped += c;
      }
      text += "  \"" + it->key() + "\":\"" + escaped + "\"";
      // A comma follows each entry but the last.
      if (std::next(it) != data.end()) text += ",";
      text += "\n";
    }
    return text + "}";
  } catch (const std::exception& error) {
    exivMessage(platform::LogLevel::warning, std::string("cannot read: ") + error.what());
    return std::nullopt;
  }
}

// Changes the file in place. True means that Exiv2 finished writing without an exception; the
// orientation is not compared with any range here.
bool ExivLib::setOrientation(const std::string& path, int64_t orientation) {
  core::ensureExiv2();
  const core::LibraryMessageScope messageScope(path);
  try {
    auto image = openFile(path);
    if (image.get() == nullptr) return false;
    // Loads what the file already has: writing without it would replace the other metadata with
    // this single entry.
    image->readMetadata();
    Exiv2::ExifData& data = image->exifData();
    // The entry is created if it is absent. The cast selects a 16-bit value, one of the integer
    // types integerOf reads back.
    data["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
    image->writeMetadata();
    return true;
  } catch (const std::exception& error) {
    exivMessage(platform::LogLevel::warning, std::string("cannot write: ") + error.what());
    return false;
  }
}

// Works on entries already read and opens nothing. Fields that are absent stay 0 or unset; the
// caller may then fill the size from the image with fillPixelSize.
std::optional<ExivImageProperties> ExivLib::getImagePropertiesFrom(const Exiv2::ExifData& data) {
  if (data.empty()) return std::nullopt;
  ExivImageProperties properties;
  properties.width = numberOf(data, "Exif.Photo.PixelXDimension");
  properties.height = numberOf(data, "Exif.Photo.PixelYDimension");
  properties.orientation = integerOf(data, "Exif.Image.Orientation");
  // Rounded to one decimal, so 178/100 becomes 1.8. The way through float makes it 1.7999999523 as
  // a double, which matters when it is compared with a double 1.8.
  if (double f = numberOf(data, "Exif.Photo.FNumber"); f > 0) {
    properties.aperture = static_cast<double>(static_cast<float>(std::round(f * 10) / 10));
  }
  // 0 is numberOf's answer for an absent entry, so a value that is not above 0 leaves the field
  // unset.
  if (double t = numberOf(data, "Exif.Photo.ExposureTime"); t > 0) properties.exposureTime = t;
  if (double iso = numberOf(data, "Exif.Photo.ISOSpeedRatings"); iso > 0) properties.iso = iso;
  if (auto text = textOf(data, "Exif.Image.DateTime")) {
    // The text carries no zone. Reading it as UTC keeps its digits the same on every machine, so
    // the result is the camera's clock and not a true instant.
    properties.captureDate = md::parseDate(*text, "yyyy:MM:dd HH:mm:ss", MetaTimeZone{"UTC"});
  }
  return properties;
}

// Each field is found on its own, so one missing text does not affect the others; a struct without
// any field set is a valid result.
std::optional<ExivGearMetaData> ExivLib::getGearFrom(const Exiv2::ExifData& data) {
  if (data.empty()) return std::nullopt;
  ExivGearMetaData gear;
  gear.cameraMake = textOf(data, "Exif.Image.Make");
  gear.cameraModel = textOf(data, "Exif.Image.Model");
  gear.lensMake = textOf(data, "Exif.Photo.LensMake");
  gear.lensModel = textOf(data, "Exif.Photo.LensModel");
  gear.lensInfo = textOf(data, "Exif.Image.LensInfo");
  return gear;
}

// Nullopt means no EXIF at all, and an empty struct means EXIF without a usable position. In the
// second case the altitude is not read either.
std::optional<ExivGPSMetaData> ExivLib::getGPSFrom(const Exiv2::ExifData& data) {
  if (data.empty()) return std::nullopt;
  double latitude = rationalAngleOf(data, "Exif.GPSInfo.GPSLatitude");
  double longitude = rationalAngleOf(data, "Exif.GPSInfo.GPSLongitude");
  if (latitude < 0 || longitude < 0) return ExivGPSMetaData{};
  ExivGPSMetaData gps = ExivGPSMetaData::withLocation(latitude, longitude);
  const auto* latitudeRef = findExif(data, "Exif.GPSInfo.GPSLatitudeRef");
  // The stored angles have no sign, so the letter decides. Without a readable letter the position
  // counts as north, and below as east.
  if (latitudeRef && latitudeRef->typeId() == Exiv2::asciiString && trimmedText(*latitudeRef) == "S") {
    gps.latitude = -gps.latitude;
  }
  const auto* longitudeRef = findExif(data, "Exif.GPSInfo.GPSLongitudeRef");
  if (longitudeRef && longitudeRef->typeId() == Exiv2::asciiString && trimmedText(*longitudeRef) == "W") {
    gps.longitude = -gps.longitude;
  }
  // The entry is a single rational, so 12345/100 gives 123.45. -1 means absent, while 0 is a real
  // altitude at sea level.
  if (double altitude = rationalAngleOf(data, "Exif.GPSInfo.GPSAltitude"); altitude >= 0) {
    gps.setAltitude(altitude);
    const auto* ref = findExif(data, "Exif.GPSInfo.GPSAltitudeRef");
    // A reference byte of 1 means below sea level. The sign is changed after setAltitude, which
    // records that there is an altitude.
    if (ref && ref->typeId() == Exiv2::unsignedByte && md::parseInteger(trimmedText(*ref)) == 1) {
      gps.altitude = -gps.altitude;
    }
  }
  return gps;
}

std::optional<ExivMetaData> ExivLib::readMetaDataFrom(const std::string& path) const {
  core::ensureExiv2();
  const core::LibraryMessageScope messageScope(path);
  if (!fileExists(path)) return std::nullopt;
  // Declared outside the try block so that an exception in a later step still returns what was
  // read before it. This differs from guarded, which would give up the whole result.
  std::optional<ExivMetaData> metadata;
  try {
    auto image = openImage(path);
    const Exiv2::ExifData& data = image->exifData();
    if (data.empty()) {
      exivMessage(platform::LogLevel::debug, "no props found in file " + path);
      return std::nullopt;
    }
    metadata.emplace();
    metadata->gearMetadata = getGearFrom(data);
    metadata->gpsMetadata = getGPSFrom(data);
    metadata->fileMetadata = getImagePropertiesFrom(data);
    // The dereference relies on the check for empty data above, the one case in which
    // getImagePropertiesFrom gives nullopt.
    fillPixelSize(*metadata->fileMetadata, *image);
  } catch (...) {
    exivMessage(platform::LogLevel::warning, "*** error exception ***");
  }
  return metadata;
}

// A file without EXIF gives nullopt even when Exiv2 knows its size in pixels; the size only
// completes properties that exist.
std::optional<ExivImageProperties> ExivLib::readImagePropertiesFrom(const std::string& path) const {
  core::ensureExiv2();
  const core::LibraryMessageScope messageScope(path);
  return guarded<std::optional<ExivImageProperties>>(std::nullopt, [&]() -> std::optional<ExivImageProperties> {
    auto image = openImage(path);
    const Exiv2::ExifData& data = image->exifData();
    if (data.empty()) {
      exivMessage(platform::LogLevel::debug, "no props found in file " + path);
      return std::nullopt;
    }
    auto properties = getImagePropertiesFrom(data);
    if (properties) fillPixelSize(*properties, *image);
    return properties;
  });
}

// The offset of the original time goes before the general one. A text that holds no offset does
// not end the search: the next key is tried.
std::optional<int> ExivLib::readCaptureTimeOffsetFrom(const std::string& path) const {
  core::ensureExiv2();
  return guarded<std::optional<int>>(std::nullopt, [&]() -> std::optional<int> {
    auto image = openImage(path);
    const Exiv2::ExifData& data = image->exifData();
    for (const char* key : {"Exif.Photo.OffsetTimeOriginal", "Exif.Photo.OffsetTime"}) {
      if (auto text = textOf(data, key)) {
        if (auto offset = utcOffsetFromText(*text)) return offset;
      }
    }
    return std::nullopt;
  });
}

// Absent keys leave no gap, so the result may be shorter than `keys` and its positions do not
// correspond to them.
std::vector<std::string> ExivLib::readExifTextsFrom(const std::string& path,
                                                    const std::vector<std::string>& keys) const {
  core::ensureExiv2();
  return guarded<std::vector<std::string>>({}, [&]() -> std::vector<std::string> {
    auto image = openImage(path);
    std::vector<std::string> texts;
    for (const auto& key : keys)
      if (auto text = textOf(image->exifData(), key.c_str())) texts.push_back(std::move(*text));
    return texts;
  });
}

std::optional<ExivGearMetaData> ExivLib::readGearMetaDataFrom(const std::string& path) const {
  core::ensureExiv2();
  const core::LibraryMessageScope messageScope(path);
  return guarded<std::optional<ExivGearMetaData>>(std::nullopt, [&]() -> std::optional<ExivGearMetaData> {
    auto image = openImage(path);
    if (image->exifData().empty()) {
      exivMessage(platform::LogLevel::debug, "no props found in file " + path);
      return std::nullopt;
    }
    return getGearFrom(image->exifData());
  });
}

// Keeps the difference getGPSFrom makes: nullopt for a failure or no EXIF, an empty struct for
// EXIF without a position.
std::optional<ExivGPSMetaData> ExivLib::readGPSFrom(const std::string& path) const {
  core::ensureExiv2();
  const core::LibraryMessageScope messageScope(path);
  return guarded<std::optional<ExivGPSMetaData>>(std::nullopt, [&]() -> std::optional<ExivGPSMetaData> {
    auto image = openImage(path);
    if (image->exifData().empty()) {
      exivMessage(platform::LogLevel::debug, "no metadata found in file " + path);
      return std::nullopt;
    }
    return getGPSFrom(image->exifData());
  });
}

// One line per entry: key, tag number, type, count and readable value. A failure gives an empty
// string and a line in the log.
std::string ExivLib::tableDump(const std::string& path) const {
  core::ensureExiv2();
  const core::LibraryMessageScope messageScope(path);
  return guarded<std::string>(std::string(), [&] {
    auto image = openImage(path);
    const Exiv2::ExifData& data = image->exifData();
    std::string text;
    for (const auto& datum : data) {
      char head[96];
      // The columns take 67 characters at their set widths; a longer key is cut at the end of the
      // buffer and does not overflow it. The value is appended separately, as it can be of any
      // length.
      std::snprintf(head, sizeof head, "%-44s 0x%04x %-9s %3ld  ", datum.key().c_str(),
                    static_cast<unsigned>(datum.tag()), datum.typeName() ? datum.typeName() : "",
                    static_cast<long>(datum.count()));
      text += head;
      text += datum.print(&data);
      text += "\n";
    }
    return text;
  });
}

// Prints nothing for a file that cannot be read, as tableDump then gives an empty string.
void ExivLib::readFrom(const std::string& path) const { std::cout << tableDump(path) << std::flush; }

// Gives whole degrees, minutes and seconds and drops the fraction of a second. For 48.8584 the
// rest is 51.504 minutes, and 0.504 minutes are 30.24 seconds, so the text is "48/1 51/1 30/1".
// The sign is lost, so callers must store the hemisphere apart.
std::string ExivLib::gpsRationalText(double value) {
  double d = std::fabs(value);
  auto degrees = static_cast<int>(std::trunc(d));
  double m = (d - degrees) * 60;
  auto minutes = static_cast<int>(std::trunc(m));
  auto seconds = static_cast<int>(std::trunc((m - minutes) * 60));
  return std::to_string(degrees) + "/1 " + std::to_string(minutes) + "/1 " + std::to_string(seconds) + "/1";
}

// Changes the file in place and reports false without touching it when there is no position.
// openImage loads the existing metadata first, so the other entries are written back with the new
// ones.
bool ExivLib::writeGPSData(const std::optional<ExivGPSMetaData>& gps, const std::string& path) const {
  if (!gps) return false;
  core::ensureExiv2();
  const core::LibraryMessageScope messageScope(path);
  return guarded<bool>(false, [&] {
    auto image = openImage(path);
    Exiv2::ExifData& data = image->exifData();
    data["Exif.GPSInfo.GPSProcessingMethod"] = "65 83 67 73 73 0 0 0 72 89 66 82 73 68 45 70 73 88";
    data["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
    data["Exif.GPSInfo.GPSMapDatum"] = "WGS-84";
    // The angle goes in without its sign, and the Ref entries below carry it. The two must be
    // written together, or a new position could keep an old hemisphere.
    data["Exif.GPSInfo.GPSLatitude"] = gpsRationalText(gps->latitude);
    data["Exif.GPSInfo.GPSLongitude"] = gpsRationalText(gps->longitude);
    data["Exif.GPSInfo.GPSLatitudeRef"] = gps->latitude > 0 ? "N" : "S";
    data["Exif.GPSInfo.GPSLongitudeRef"] = gps->longitude > 0 ? "E" : "W";
    if (gps->hasAltitude) {
      // Stored in hundredths, the rest cut off: 123.456 gives "12345/100". The entry is unsigned,
      // so a negative altitude is marked by the reference "1".
      auto centimetres = static_cast<long long>(std::trunc(std::fabs(gps->altitude) * 100));
      data["Exif.GPSInfo.GPSAltitude"] = std::to_string(centimetres) + "/100";
      data["Exif.GPSInfo.GPSAltitudeRef"] = gps->altitude < 0 ? "1" : "0";
    }
    image->writeMetadata();
    return true;
  });
}

// Three outcomes: nullopt when the file cannot be used or a component is 0, an empty vector when
// there is EXIF but no usable neutral entry, else one multiplier per component.
std::optional<std::vector<float>> ExivLib::readAsShotFrom(const std::string& path) const {
  // Asked of every raw master whose multipliers could not be had: its path is checked once, and a
  // small file is read once.
  if (!fileExists(path)) return std::nullopt;
  core::ensureExiv2();
  const core::LibraryMessageScope messageScope(path);
  try {
    std::vector<Exiv2::byte> bytes;
    // The image reads from `bytes` without copying, so the vector is declared first and outlives
    // it. If the small read fails, the vector's content is not used and the file is opened by its
    // path.
    auto image = readCheckedSmallFile(path, bytes)
                     ? Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()))
                     : openFile(path);
    if (image.get() == nullptr) return std::nullopt;
    image->readMetadata();
    const Exiv2::ExifData& data = image->exifData();
    if (data.empty()) {
      exivMessage(platform::LogLevel::debug, "no metadata found in file " + path);
      return std::nullopt;
    }
    const auto* neutral = findExif(data, "Exif.Image.AsShotNeutral");
    if (!neutral || neutral->typeId() != Exiv2::unsignedRational) return std::vector<float>{};
    std::vector<float> multipliers;
    for (long i = 0; i < neutral->count(); ++i) {
      float x = neutral->toFloat(i);
      // No multiplier can be had from 0, and leaving the component out would shift the channels
      // behind it, so the whole result is given up.
      if (x == 0) return std::nullopt;
      // The neutral values are the camera's answer to a grey surface, and their reciprocals make
      // it grey: 0.5, 1, 0.625 gives 2, 1, 1.6.
      multipliers.push_back(1.0F / x);
    }
    return multipliers;
  } catch (const std::exception& error) {
    exivMessage(platform::LogLevel::warning, std::string("cannot read: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace tremoline::kit
