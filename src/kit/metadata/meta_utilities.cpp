#include "kit/metadata/meta_utilities.h"

#include <libdeflate.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <system_error>

#include "core/imaging/cg_image.h"
#include "kit/metadata/exiftool/exiftool_lib.h"
#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/metadata_text_detail.h"

namespace tremoline::kit {

namespace md = metadata_detail;

namespace {

// An XMP packet is kilobytes: a blob inflating past this is refused whatever its prefix says.
constexpr uint64_t kMaxInflatedBytes = 4ULL * 1024 * 1024;
// What all blobs of one run may inflate to together, so that a catalog of blobs near the limit
// cannot keep a reader busy for minutes (a million packets of 4 KiB fit).
constexpr uint64_t kInflationBudgetBytes = 4ULL * 1024 * 1024 * 1024;

std::atomic<uint64_t>& inflationBudget() {
  static std::atomic<uint64_t> budget{kInflationBudgetBytes};
  return budget;
}

// Takes `bytes` from the run's budget, failed blobs too (their work was done); false when the
// budget did not hold them, and it is empty from then on.
bool takeFromInflationBudget(uint64_t bytes) {
  auto& budget = inflationBudget();
  uint64_t left = budget.load(std::memory_order_relaxed);
  while (!budget.compare_exchange_weak(left, left < bytes ? 0 : left - bytes, std::memory_order_relaxed)) {
  }
  return left >= bytes;
}

}  // namespace

std::shared_ptr<MetaContainer> MetaUtilities::metaContainer(const std::string& imagePath) {
  auto container = MetaContainer::withImagePath(imagePath);
  container->_load();
  return container;
}

std::optional<std::vector<std::string>> MetaUtilities::stringArray(const core::PropertyValue* value,
                                                                   const std::optional<std::string>& separator,
                                                                   bool trimming) {
  if (!value) return std::nullopt;
  if (const auto* array = value->arrayValue()) {
    std::vector<std::string> texts;
    for (const auto& element : *array) {
      if (!element.stringValue()) return std::nullopt;
      texts.push_back(*element.stringValue());
    }
    return texts;
  }
  const std::string* text = value->stringValue();
  if (!text) return std::nullopt;
  if (!separator) return std::vector<std::string>{*text};
  std::vector<std::string> pieces;
  if (separator->size() != 1) {
    if (!text->empty()) pieces.push_back(trimming ? std::string(md::trim(*text)) : *text);
    return pieces;
  }
  for (const auto& piece : md::split(*text, (*separator)[0])) {
    if (piece.empty()) continue;
    pieces.push_back(trimming ? std::string(md::trim(piece)) : piece);
  }
  return pieces;
}

namespace {

// One compressor per thread: making its tables for every packet of a large catalog would cost
// more than compressing it. libdeflate's fastest level takes a third of zlib's time at level 5 for
// a packet, with a smaller state, and shrinks it nearly as much.
class Deflater {
 public:
  Deflater() : compressor_(libdeflate_alloc_compressor(1)) {}
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() { libdeflate_free_compressor(compressor_); }

  // Room `compress` needs for `size` bytes; none when the compressor could not be made.
  std::optional<size_t> bound(size_t size) {
    if (!compressor_) return std::nullopt;
    return libdeflate_zlib_compress_bound(compressor_, size);
  }

  // The size of the stream of `size` bytes at `data` written to `out`, which has `room` bytes (at
  // least `bound`); 0 when that fails.
  size_t compress(const void* data, size_t size, void* out, size_t room) {
    if (!compressor_) return 0;
    return libdeflate_zlib_compress(compressor_, data, size, out, room);
  }

 private:
  libdeflate_compressor* compressor_;
};

}  // namespace

std::optional<std::vector<uint8_t>> MetaUtilities::compressedTextBlob(const std::string& text) {
  // The length prefix holds 32 bits; the stored streams stay far below that.
  if (text.size() > 0x7FFFFFFFULL) return std::nullopt;
  thread_local Deflater deflater;
  const auto bound = deflater.bound(text.size());
  if (!bound || *bound > 0xFFFFFFFFULL) return std::nullopt;
  std::vector<uint8_t> blob(4 + *bound);
  auto n = static_cast<uint32_t>(text.size());
  blob[0] = static_cast<uint8_t>(n >> 24);
  blob[1] = static_cast<uint8_t>(n >> 16);
  blob[2] = static_cast<uint8_t>(n >> 8);
  blob[3] = static_cast<uint8_t>(n);
  const size_t size = deflater.compress(text.data(), text.size(), blob.data() + 4, *bound);
  if (size < 2) return std::nullopt;
  // The catalogs' header, 0x78 0x5E: its level field only tells whether compressing again may pay,
  // no inflater reads it, and 0x785E is a multiple of 31 as the header's check asks.
  blob[5] = 0x5E;
  blob.resize(4 + size);
  return blob;
}

namespace {

std::vector<uint8_t> inflatedBlob(const std::vector<uint8_t>& blob, bool fromBudget) {
  static const std::string xmpStart = "<x:xmpmeta";
  if (blob.size() <= 10 || std::equal(xmpStart.begin(), xmpStart.end(), blob.begin())) return blob;
  // Only a zlib header (deflate, window ≤ 32K, check bits) marks a compressed blob; anything
  // else is stored text and comes back as it is.
  uint8_t cmf = blob[4], flg = blob[5];
  bool zlibHeader = (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
  if (!zlibHeader) return blob;
  uint64_t declared = (uint64_t{blob[0]} << 24) | (uint64_t{blob[1]} << 16) | (uint64_t{blob[2]} << 8) | blob[3];
  if (declared > kMaxInflatedBytes) throw CompressedBlobError("compressed blob declares too many bytes");
  // The prefix is only a claim: the buffer grows with what the stream really gives, one step at a
  // time, and never past the prefix (plus one byte, to see a stream that goes on).
  const size_t limit = static_cast<size_t>(declared) + 1;
  constexpr size_t kStep = 64 * 1024;
  std::vector<uint8_t> out;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw CompressedBlobError("cannot inflate compressed blob");
  stream.next_in = const_cast<Bytef*>(blob.data() + 4);
  stream.avail_in = static_cast<uInt>(blob.size() - 4);
  int status = Z_OK;
  size_t produced = 0;
  while (status == Z_OK && produced < limit) {
    out.resize(std::min(limit, produced + kStep));
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(out.size() - produced);
    status = inflate(&stream, Z_NO_FLUSH);
    produced = out.size() - stream.avail_out;
    if (status == Z_BUF_ERROR && stream.avail_in > 0) status = Z_OK;  // only the output was full
  }
  inflateEnd(&stream);
  if (fromBudget && !takeFromInflationBudget(produced)) {
    throw CompressedBlobError("compressed blobs inflate to more than their budget of " +
                              std::to_string(kInflationBudgetBytes) + " bytes in this run");
  }
  if (status != Z_STREAM_END) {
    throw CompressedBlobError(produced > declared ? "compressed blob inflates past its declared length"
                                                  : "compressed blob is not a valid zlib stream");
  }
  if (produced != declared) throw CompressedBlobError("compressed blob does not match its declared length");
  out.resize(produced);
  return out;
}

}  // namespace

std::vector<uint8_t> MetaUtilities::uncompressedBlob(const std::vector<uint8_t>& blob) {
  return inflatedBlob(blob, true);
}

std::vector<uint8_t> MetaUtilities::reinflatedBlob(const std::vector<uint8_t>& blob) {
  return inflatedBlob(blob, false);
}

uint64_t MetaUtilities::remainingInflationBudget() { return inflationBudget().load(std::memory_order_relaxed); }

void MetaUtilities::setInflationBudget(uint64_t bytes) { inflationBudget().store(bytes, std::memory_order_relaxed); }

void MetaUtilities::write(const core::CGImage& image, const std::string& path, std::string_view type,
                          const MetaContainer* metadata, bool includeIPTC, bool includeGPS) {
  PropertyDictionary properties;
  if (metadata) properties = imageProperties(*metadata, includeIPTC, includeGPS);
  auto encoded = image.data(type);
  if (!encoded) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "cannot encode the image as " + std::string(type) + " for " + path);
  }
  if (!properties.empty()) {
    auto tagged = ExivLib::withProperties(*encoded, properties);
    // Dropping the metadata silently would lose it; the caller hears of it instead.
    if (!tagged) {
      throw std::system_error(std::make_error_code(std::errc::not_supported),
                              "cannot write metadata into " + std::string(type) + " for " + path);
    }
    encoded = std::move(tagged);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(encoded->data()), static_cast<std::streamsize>(encoded->size()));
  if (!out) throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot write " + path);
}

bool MetaUtilities::writeImage(const std::vector<uint8_t>& data, const std::string& path,
                               EXIF::EXIFOrientation orientation) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) return false;
  }
  if (ExivLib::setOrientation(path, rawValue(orientation))) return true;
  // Leave no copy without the asked orientation behind.
  std::remove(path.c_str());
  return false;
}

std::optional<MetaDate> MetaUtilities::exifDate(const std::string& text) {
  return md::parseDate(text, "yyyy:MM:dd HH:mm:ss", std::nullopt);
}

std::optional<MetaDate> MetaUtilities::compactISODate(const std::string& text) {
  return md::parseDate(text, "yyyyMMdd'T'HHmmssZ", std::nullopt);
}

std::vector<uint8_t> MetaUtilities::data(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), "cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool MetaUtilities::isJSON(const std::string& fileExtension) { return md::toLower(fileExtension) == "json"; }

std::optional<std::string> MetaUtilities::directoryURL(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return path;
}

void writeGPS(const EXIF::ExifGPS& gps, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw MetadataError(MetadataError::Code::noSuchFileError, "no file to write GPS data into at " + path);
  }
  if (!gps._latitude || !gps._longitude) return;
  double latitude = *gps.signedLatitude();
  double longitude = *gps.signedLongitude();
  ExifToolLib bridge;
  bool written = gps.altitude ? bridge.writeGPSData(latitude, longitude, *gps.altitude, path)
                              : bridge.writeGPSData(latitude, longitude, path);
  if (!written) {
    throw MetadataError(MetadataError::Code::failedToWriteGPSData, "exiftool could not write GPS data into " + path);
  }
}

std::optional<std::string> creatorText(const IPTC::Contact& contact) {
  if (!contact.creator) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < contact.creator->size(); ++i) {
    if (i > 0) text += ", ";
    text += (*contact.creator)[i];
  }
  return text;
}

std::optional<std::string> copyrightStatusBesideNotice(const IPTC::Copyright& copyright) {
  if (!copyright.marked) return std::nullopt;
  if (!*copyright.marked) return "public domain";
  if (!copyright.copyright || copyright.copyright->empty()) return "copyrighted";
  return std::nullopt;
}

std::vector<std::string> peopleShownBesideKeywords(const IPTC& iptc, const std::vector<CatalogKeyword>& keywords) {
  std::vector<std::string> names;
  if (!iptc.extended.peopleShown) return names;
  for (const auto& name : *iptc.extended.peopleShown) {
    if (name.empty()) continue;
    const bool keyword = std::any_of(keywords.begin(), keywords.end(), [&](const CatalogKeyword& k) {
      return k.type == CatalogKeywordType::person && k.name == name;
    });
    if (!keyword) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// ---- The container of a definition ----

std::shared_ptr<MetaContainer> MetaUtilities::makeMetaContainer(const PhotoDefinition& definition, bool includeName,
                                                                const KeywordList& keywords, const FaceList& faces) {
  std::shared_ptr<const PhotoMetadata> metadata = definition.metadata();
  if (!metadata) return nullptr;
  const auto* source = dynamic_cast<const MetaSourceDefinition*>(&definition);
  MetaSourceDefinitionKind kind = source ? source->metaSourceKind() : MetaSourceDefinitionKind::other;
  std::optional<std::string> askedPath = includeName ? definition.masterPath() : std::nullopt;
  std::shared_ptr<MetaContainer> container;

  if (auto aperture = std::dynamic_pointer_cast<const AperturePhotoMetadata>(metadata)) {
    if (kind == MetaSourceDefinitionKind::apertureMaster || kind == MetaSourceDefinitionKind::apertureVersion) {
      container = MetaContainer::withAperture(aperture, askedPath, source->masterIOProperties(), keywords, faces);
    } else {
      container = MetaContainer::withAperture(aperture, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    }
  } else if (auto legacy = std::dynamic_pointer_cast<const ApplePhotosMetadata>(metadata)) {
    container = MetaContainer::withApplePhotos(legacy, std::nullopt, std::nullopt);
  } else if (auto photos = std::dynamic_pointer_cast<const NewApplePhotosMetadata>(metadata)) {
    container = MetaContainer::withNewApplePhotos(photos, keywords, faces);
  } else if (auto lightroom = std::dynamic_pointer_cast<const LightroomMetadataSource>(metadata)) {
    if (kind == MetaSourceDefinitionKind::lightroomMaster) {
      std::optional<std::string> xmpPath;
      if (askedPath) {
        std::string extension = pathExtension(*askedPath);
        std::string stem =
            extension.empty() ? *askedPath : askedPath->substr(0, askedPath->size() - extension.size() - 1);
        xmpPath = stem + ".xmp";
      }
      container = MetaContainer::withLightroom(lightroom, askedPath, xmpPath, keywords, faces);
    } else {
      container = MetaContainer::withLightroom(lightroom, std::nullopt, std::nullopt, keywords, faces);
    }
  } else if (auto luminar = std::dynamic_pointer_cast<const LuminarPhotoMetadata>(metadata)) {
    if (kind == MetaSourceDefinitionKind::luminarMaster) {
      container =
          MetaContainer::withLuminar(luminar, askedPath, source->masterIOProperties(), std::nullopt, std::nullopt);
    } else if (kind == MetaSourceDefinitionKind::luminarVersion) {
      std::optional<core::ImageProperties> properties;
      if (auto orientation = source->versionOrientation()) {
        properties = core::ImageProperties::withOrientation(rawValue(*orientation));
      }
      container = MetaContainer::withLuminar(luminar, askedPath, properties, std::nullopt, std::nullopt);
    } else {
      return nullptr;
    }
  } else if (auto captureOne = std::dynamic_pointer_cast<const CaptureOnePhotoMetadata>(metadata)) {
    if (kind == MetaSourceDefinitionKind::captureOneMaster) {
      container = MetaContainer::withCaptureOne(captureOne, askedPath, source->masterIOProperties(), keywords, faces);
    } else if (kind == MetaSourceDefinitionKind::captureOneVersion) {
      container = MetaContainer::withCaptureOne(captureOne, std::nullopt, std::nullopt, keywords, faces);
    } else {
      return nullptr;
    }
  } else if (auto iview = std::dynamic_pointer_cast<const IVPhotoMetadata>(metadata)) {
    container = MetaContainer::withIView(iview, definition.masterPath(), std::nullopt, std::nullopt, std::nullopt);
  } else if (auto finder = std::dynamic_pointer_cast<const FinderPhotoMetadata>(metadata)) {
    auto path = definition.masterPath();
    if (!path) return nullptr;
    container = MetaContainer::withImagePath(*path);
    container->_load();
    // The file alone lacks what the sidecars (or a takeout's JSON) hold: rating, label, GPS ...
    finder->layOver(*container);
    return container;
  } else {
    return nullptr;
  }
  container->_load();
  return container;
}

}  // namespace tremoline::kit
