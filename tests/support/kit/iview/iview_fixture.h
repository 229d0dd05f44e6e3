#pragma once

// iView MediaPro / MediaPro catalog files built by code, field by field, in both layouts: "025i"
// (32-bit offsets, sets as a flat "CSET" list) and "030i" (64-bit offsets, sets and keywords as
// "CMRS" trees). Damaged variants of the same catalogs are built beside them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::testing::iview {

using Bytes = std::vector<std::uint8_t>;

/// Text as Mac OS Roman bytes (the characters the table knows; others become '?').
std::string macRoman(const std::string& utf8);
/// Text as UTF-16 big-endian bytes without a byte-order mark (or little-endian with one).
std::string utf16(const std::string& utf8, bool littleEndianWithMark = false);

struct IPTCEntry {
  std::uint8_t marker = 0x1C;  // 0x1C MacRoman, 0x1D UTF-8
  std::uint16_t code = 0;
  std::string bytes;
};
/// An IPTC entry from UTF-8 text, written as MacRoman (0x1C) or UTF-8 (0x1D).
IPTCEntry iptcText(std::uint16_t code, const std::string& utf8, bool asUTF8 = false);

struct EXIFEntry {
  std::uint32_t code = 0;
  std::string payload;
  /// When set, the entry length written instead of 8 + payload size.
  std::optional<std::uint32_t> lengthOverride;
};
constexpr std::uint32_t exCode(std::uint16_t tag) { return (0x6578u << 16) | tag; }
inline constexpr std::uint32_t kGPSLatitudeRef = 0x06770001, kGPSLatitude = 0x06770002, kGPSLongitudeRef = 0x06770003,
                               kGPSLongitude = 0x06770004, kGPSAltitude = 0x06770006, kMaker = 0xA96D616B,
                               kModel = 0xA96D6F64, kSoftware = 0xA9737772, kPreview = 0x4A504547;
EXIFEntry exifRational(std::uint32_t code, std::int32_t num, std::int32_t den);
EXIFEntry exifDMS(std::uint32_t code, std::int32_t d, std::int32_t dd, std::int32_t m, std::int32_t md, std::int32_t s,
                  std::int32_t sd);
EXIFEntry exifInt16(std::uint32_t code, std::int16_t value);
EXIFEntry exifText(std::uint32_t code, const std::string& utf8);
/// The maker, model and software entries: four unread bytes, then the text.
EXIFEntry exifPrefixedText(std::uint32_t code, const std::string& utf8);
EXIFEntry exifPreview(const Bytes& jpeg);

struct Record {
  std::uint32_t uid = 0;
  std::uint8_t label = 0;   // 0..15
  std::uint8_t rating = 0;  // 0..15
  std::string fileName;     // UTF-8, at most 255 bytes
  std::uint32_t fileType = 0;
  std::uint32_t fileSize = 0;
  std::int32_t width = 0, height = 0, resolution = 0, depth = 0;
  std::uint16_t orientation = 0;
  std::uint32_t creationDate = 0, modificationDate = 0;  // seconds since 1904
  std::int32_t tracks = 0, channels = 0;
  std::uint32_t duration = 0;
  std::string colorSpace;  // four characters, or empty
  std::string encoding, colorProfile;
  /// The thumbnail JPEG; wrapped in its 214-byte section head.
  Bytes thumbnail;
  std::vector<IPTCEntry> iptc;
  std::string url;
  std::vector<EXIFEntry> exif;
  /// Whole sections written as they are, instead of the ones above.
  std::optional<Bytes> rawThumbnailSection, rawExifSection;
  /// Section sizes written into the head instead of the real ones (thumbnail, IPTC, URL, EXIF).
  std::optional<std::uint32_t> thumbnailSizeOverride, exifSizeOverride;
};

struct FolderNode {
  std::string name;  // "" or "<root>" for the root
  bool utf16Name = true;
  /// (record id, file name); an empty name puts the record here without a file name.
  std::vector<std::pair<std::uint32_t, std::string>> items;
  std::vector<FolderNode> children;
  /// Child offsets written after the real ones (relative to the tree's start): cycles and strays.
  std::vector<std::uint32_t> extraChildOffsets;
  bool badTag = false;
};

struct SetNode {
  std::string name;
  std::vector<std::uint32_t> members;
  std::vector<SetNode> children;
};

struct CSETRecord {
  std::string name;  // UTF-8, written as MacRoman
  std::uint8_t depth = 0;
  std::vector<std::uint32_t> members;
};

struct Chunk {
  std::string tag;  // four characters
  Bytes payload;
};

struct Catalog {
  bool wide = true;  // "030i"; false for "025i"
  std::vector<Record> records;
  std::optional<FolderNode> folders;
  std::vector<std::string> userFields;
  /// Set trees ("CMRS" item) and keyword trees (a second item under "@KeywordsSet").
  std::vector<SetNode> sets;
  std::vector<SetNode> keywords;
  std::vector<CSETRecord> flatSets;
  std::vector<Chunk> extraChunks;
  /// The header's record count instead of the real one.
  std::optional<std::uint32_t> recordCountOverride;
};

/// The catalog file's bytes.
Bytes build(const Catalog& catalog);
void write(const std::filesystem::path& path, const Bytes& bytes);

/// The complete fixture: images (JPEG, CR2, TIFF), a video, a file of unknown kind, CJK and NFD
/// names, Mac roots, sets with parents, keywords, people, events, user fields, IPTC in MacRoman and
/// UTF-8, EXIF with GPS 51.51 N 0.1275 W, ratings, labels, thumbnails and previews. `wide` picks
/// "030i" (CMRS trees) or "025i" (flat CSET sets). `jpeg` is the thumbnail and preview bytes.
Catalog standardCatalog(bool wide, const Bytes& jpeg);

/// A "030i" catalog of `count` JPEG records in folders of 500, each with IPTC, EXIF and a
/// thumbnail, members of a set per folder and keywords from a small vocabulary.
Catalog largeCatalog(int count);

/// The media files of the standard catalog below `root`, as small real files: root/"Macintosh HD"/...
/// and root/Photos/scan.png, for --volume-map "Macintosh HD=..." and "Photos=...".
void writeMediaFiles(const std::filesystem::path& root);

/// A tiny JPEG-like byte string (FF D8 ... FF D9) that needs no encoder.
Bytes fakeJpeg(int seed = 0);

/// Where the payload of the first chunk with the tag begins.
std::optional<std::size_t> chunkPayload(const Bytes& bytes, const std::string& tag);

/// A damaged variant: its name and bytes.
struct Damaged {
  std::string name;
  Bytes bytes;
};
/// Truncations, lengths and offsets past the end, bad and mismatched tags, no "fldr", cycles, deep
/// nesting, short EXIF entries and payloads, overlong paths, members past their containers.
std::vector<Damaged> damagedCatalogs(bool wide);

}  // namespace tremoline::testing::iview
