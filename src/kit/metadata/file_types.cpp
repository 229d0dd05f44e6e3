/*
 * Maps file extensions to image and video kinds, and kinds back to their stored texts and icon
 * names. Two constant tables hold a row per kind and are indexed by the enum's value; raw formats
 * have a table of their own, keyed by extension. The path functions first cut the extension off
 * with pathExtension. It is lowered before it is compared, so table entries have to be lower case.
 */
#include "kit/metadata/file_types.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace tremoline::kit {

namespace {

std::string unicodeLower(const std::string& text) {
  // Extensions are nearly always ASCII: lowered without ICU, and the same in every locale.
  if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; })) {
    std::string out = text;
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  // Reached when a byte is 0x80 or above, which means non-ASCII text. toUTF8String appends to its
  // target, so out has to start empty.
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower().toUTF8String(out);
  return out;
}

struct ImageKind {
  ImageType type;
  const char* raw;
  const char* icon;
  std::vector<std::string> extensions;
};

// Rows stand in the order of ImageType, because kindOf uses the enum's value as index: a new
// enumerator needs its row at the same place, or later kinds would get a neighbour's texts. The
// table lives until the program ends, so references to its rows stay valid.
const std::vector<ImageKind>& imageKinds() {
  // RAW's extensions are the keys of the raw table.
  static const std::vector<ImageKind> kinds = {
      {ImageType::DNG, "DNG", "DNG", {"dng"}},
      {ImageType::RAW, "RAW", "RAW", {}},
      {ImageType::JPG, "JPEG", "JPG", {"jpg", "jpeg", "jpeg2000"}},
      {ImageType::TIFF, "TIFF", "TIFF", {"tiff", "tif"}},
      {ImageType::PNG, "PNG", "PNG", {"png"}},
      {ImageType::HEIC, "HEIC", "HEIC", {"heic", "heif"}},
      {ImageType::GIF, "GIF", "GIF", {"gif"}},
      {ImageType::BMP, "BMP", "BMP", {"bmp"}},
      {ImageType::WEBP, "WEBP", "WEBP", {"webp"}},
      {ImageType::PDF, "PDF", "PDF", {"pdf"}},
      {ImageType::PSD, "PSD", "PSD", {"psd"}},
      {ImageType::PSB, "PSB", "PSB", {"psb"}},
      {ImageType::PXD, "PXD", "PXD", {"pxd", "pxm", "photo", "pxd-sidecar"}},
      {ImageType::AFPHOTO, "AFPHOTO", "TIFF", {"afphoto"}},
      {ImageType::AFDESIGN, "AFDESIGN", "TIFF", {"afdesign"}},
      {ImageType::AFPUB, "AFPUB", "TIFF", {"afpub"}},
      {ImageType::FOTOM, "FMS", "FMS", {"fms"}},
      {ImageType::Unknown, "Unknown", "???", {}},
  };
  return kinds;
}

const ImageKind& kindOf(ImageType type) { return imageKinds()[static_cast<size_t>(type)]; }

struct VideoKind {
  VideoType type;
  const char* raw;
  std::vector<std::string> extensions;
};

// Follows the order of VideoType in the same way, since rawValue indexes it by the enum's value.
// "avi" has no row; isVideoPath tests it apart.
const std::vector<VideoKind>& videoKinds() {
  static const std::vector<VideoKind> kinds = {
      {VideoType::MOV, "MOV", {"mov"}},           {VideoType::MP4, "MP4", {"m4v", "mp4"}},
      {VideoType::MPEG, "MPEG", {"mpg", "mpeg"}}, {VideoType::MKV, "MKV", {"mkv"}},
      {VideoType::MTS, "MTS", {"mts", "ts"}},     {VideoType::HEVC, "HEVC", {"hevc", "hevf"}},
      {VideoType::Unknown, "Unknown", {}},
  };
  return kinds;
}

bool contains(const std::vector<std::string>& set, const std::string& value) {
  for (const auto& entry : set) {
    if (entry == value) return true;
  }
  return false;
}

}  // namespace

// "dng" is listed here as well as in DNG's own row, so the raw checks accept it and the search
// order in imageTypeFromFileExtension matters.
const std::map<std::string, std::string>& rawFileExtensions() {
  static const std::map<std::string, std::string> table = {
      {"3fr", "Hasselblad"},
      {"ari", "Arri_Alexa"},
      {"arw", "Sony"},
      {"bay", "Casio"},
      {"crw", "Canon"},
      {"cr2", "Canon"},
      {"cr3", "Canon"},
      {"cap", "PhaseOne"},
      {"data", "Generic"},
      {"dcs", "Kodak"},
      {"dcr", "Kodak"},
      {"dng", "Generic, Adobe"},
      {"drf", "Kodak"},
      {"eip", "PhaseOne"},
      {"erf", "Epson"},
      {"fff", "Imacon, Hasselblad"},
      {"iiq", "PhaseOne"},
      {"k25", "Kodak"},
      {"kdc", "Kodak"},
      {"mdc", "Minolta, Agfa"},
      {"mef", "Mamiya"},
      {"mos", "Leaf"},
      {"mrw", "Minolta, Konica"},
      {"nef", "Nikon"},
      {"nrw", "Nikon"},
      {"orf", "Olympus"},
      {"pef", "Pentax"},
      {"ptx", "Pentax"},
      {"pxn", "Logitech"},
      {"r3d", "Red Digital Camera"},
      {"raf", "Fuji"},
      {"raw", "Panasonic"},
      {"rwl", "Leica"},
      {"rw2", "Panasonic"},
      {"rwz", "Rawzor"},
      {"sr2", "Sony"},
      {"srf", "Sony"},
      {"srw", "Samsung"},
      {"x3f", "Sigma"},
  };
  return table;
}

std::string rawValue(ImageType type) { return kindOf(type).raw; }
std::string rawValue(VideoType type) { return videoKinds()[static_cast<size_t>(type)].raw; }

// Compares with the stored text, not the enum's name: "JPEG" gives JPG while "JPG" gives nullopt.
// "Unknown" has a row too, so it gives ImageType::Unknown and not nullopt.
std::optional<ImageType> imageTypeFromRawValue(const std::string& text) {
  for (const auto& kind : imageKinds()) {
    if (text == kind.raw) return kind.type;
  }
  return std::nullopt;
}

std::optional<VideoType> videoTypeFromRawValue(const std::string& text) {
  for (const auto& kind : videoKinds()) {
    if (text == kind.raw) return kind.type;
  }
  return std::nullopt;
}

bool hasExtensionOf(ImageType type, const std::optional<std::string>& extension) {
  if (!extension) return false;
  std::string lower = unicodeLower(*extension);
  // RAW's row has no extensions, so the raw table answers for it. "dng" is therefore true for both
  // DNG and RAW.
  if (type == ImageType::RAW) return rawFileExtensions().count(lower) > 0;
  return contains(kindOf(type).extensions, lower);
}

ImageType imageTypeFromFileExtension(const std::optional<std::string>& extension) {
  if (!extension) return ImageType::Unknown;
  // DNG comes before RAW because the raw table also holds "dng": "DNG" is lowered, matches the
  // first entry and gives DNG, whereas with RAW first it would give RAW. The other kinds share no
  // extension, so their places do not change the result.
  static constexpr std::array order = {
      ImageType::DNG,  ImageType::RAW,     ImageType::JPG,      ImageType::HEIC,  ImageType::TIFF, ImageType::PNG,
      ImageType::WEBP, ImageType::BMP,     ImageType::GIF,      ImageType::PDF,   ImageType::PSD,  ImageType::PSB,
      ImageType::PXD,  ImageType::AFPHOTO, ImageType::AFDESIGN, ImageType::AFPUB, ImageType::FOTOM};
  for (ImageType type : order) {
    if (hasExtensionOf(type, extension)) return type;
  }
  return ImageType::Unknown;
}

VideoType videoTypeFromFileExtension(const std::optional<std::string>& extension) {
  if (!extension) return VideoType::Unknown;
  std::string lower = unicodeLower(*extension);
  // No extension belongs to two video kinds, so this order does not affect the result: "TS" is
  // lowered to "ts" and gives MTS.
  static constexpr std::array order = {VideoType::MPEG, VideoType::MP4,  VideoType::MTS,
                                       VideoType::MKV,  VideoType::HEVC, VideoType::MOV};
  for (VideoType type : order) {
    if (contains(videoKinds()[static_cast<size_t>(type)].extensions, lower)) return type;
  }
  return VideoType::Unknown;
}

bool isRawFormat(ImageType type) { return type == ImageType::DNG || type == ImageType::RAW; }

bool isDocumentFormat(ImageType type) {
  auto index = static_cast<int>(type);
  // Relies on PSD to FOTOM being adjacent in the enum, both ends included. PDF stands just before
  // PSD and is no document here; a kind inserted between the ends would become one.
  return index >= static_cast<int>(ImageType::PSD) && index <= static_cast<int>(ImageType::FOTOM);
}

std::string iconImageName(ImageType type) { return kindOf(type).icon; }

// Cutting at the last slash first keeps a dot in a folder name out: "a.b/photo" gives an empty
// text. "x.tar.gz" gives "gz", ".jpg" is empty because its only dot starts the name, and "photo."
// is empty because nothing follows the dot.
std::string pathExtension(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = last.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return {};
  return last.substr(dot + 1);
}

bool isImageFileExtension(const std::optional<std::string>& extension) {
  if (!extension) return false;
  // Narrower than the image kinds: "afphoto", "afdesign", "afpub", "fms" and "pxd-sidecar" have a
  // kind but are not in this set, so isImagePath is false for them.
  static const std::set<std::string> images = {"psd",  "pdf",      "bmp", "gif",  "webp",  "heic",
                                               "heif", "dng",      "png", "tiff", "tif",   "jpg",
                                               "jpeg", "jpeg2000", "pxd", "pxm",  "photo", "psb"};
  std::string lower = unicodeLower(*extension);
  return images.count(lower) > 0 || rawFileExtensions().count(lower) > 0;
}

bool isImagePath(const std::string& path) {
  std::string extension = pathExtension(path);
  return !extension.empty() && isImageFileExtension(extension);
}

bool isRawFileExtension(const std::optional<std::string>& extension) {
  return extension && rawFileExtensions().count(unicodeLower(*extension)) > 0;
}

// A path without an extension passes an empty text, not nullopt; no table holds an empty entry, so
// the answer is false.
bool isRawFilePath(const std::string& path) { return isRawFileExtension(pathExtension(path)); }
bool isDNGPath(const std::string& path) { return hasExtensionOf(ImageType::DNG, pathExtension(path)); }
bool isJPGPath(const std::string& path) { return hasExtensionOf(ImageType::JPG, pathExtension(path)); }
bool isTIFFPath(const std::string& path) { return hasExtensionOf(ImageType::TIFF, pathExtension(path)); }

bool isVideoPath(const std::string& path) {
  std::string extension = pathExtension(path);
  if (extension.empty()) return false;
  std::string lower = unicodeLower(extension);
  if (lower == "avi") return true;
  for (const auto& kind : videoKinds()) {
    if (contains(kind.extensions, lower)) return true;
  }
  return false;
}

std::optional<UnreadMediaFormat> unreadMediaFormat(const std::optional<std::string>& extension) {
  if (!extension) return std::nullopt;
  // None of the extensions in these two sets occurs in a kind's row or in the raw table; one that
  // is given a kind has to leave its set.
  static const std::set<std::string> photos = {"avif", "jxl", "hif", "heics", "avci", "jp2", "j2k", "jpf", "jpx"};
  static const std::set<std::string> videos = {"avi", "wmv", "webm", "3gp", "3g2", "m2ts", "mxf", "mod", "tod", "flv"};
  const std::string lower = unicodeLower(*extension);
  if (photos.count(lower)) return UnreadMediaFormat::photo;
  if (videos.count(lower)) return UnreadMediaFormat::video;
  return std::nullopt;
}

}  // namespace tremoline::kit
