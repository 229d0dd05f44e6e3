/*
 * Opens encoded images from a URL, from memory or through repeated updates, and answers questions
 * on page count, status, pixels, thumbnails and metadata. A State object holds the bytes and what
 * was derived from them. Creation parses no image data: the first question probes the bytes, and
 * later ones reuse the result until update swaps the bytes and clears it. State's mutex is not
 * recursive, so its methods ending in Locked expect the caller to hold it, while the public
 * methods that take it must not be called under it.
 */
#include "core/imaging/image_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "core/imaging/detail/metadata_bridge.h"
#include "core/imaging/detail/vips_bridge.h"
#include "platform/notifications/notification_center.h"
#include "platform/resources/string_table.h"

namespace tremoline::core {

namespace detail = imaging_detail;
namespace key = image_property;

std::string statusDescription(int32_t status) {
  switch (status) {
    case -5:
      return "UnexpectedEOF";
    case -4:
      return "InvalidData";
    case -3:
      return "UnknownType";
    case -2:
      return "ReadingHeader";
    case -1:
      return "Incomplete";
    case 0:
      return "Complete";
    default:
      return "Unknown";
  }
}

// A source that is still loading is no error, so -1 and -2 pass just like 0. Codes outside the
// known set do become errors.
std::optional<ImageSource::Error> ImageSource::Error::fromStatus(int32_t status) {
  if (status == -2 || status == -1 || status == 0) return std::nullopt;
  return Error(status);
}

std::optional<std::string> ImageSource::Error::errorDescription() const {
  switch (status_) {
    case -5:
      return platform::localized("Unexpectedly found the end of the file.", "Unexpectedly found the end of the file.");
    case -4:
      return platform::localized("Invalid image file.", "Invalid image file.");
    case -3:
      return platform::localized("Unsupported image file type.", "Unsupported image file type.");
    case -2:
    case -1:
      return platform::localized("Still loading image.", "Still loading image.");
    case 0:
      return std::nullopt;
    default:
      return std::string("An error was returned in ") + "errorDescription" +
             " but the status was not anticipated: status = " + statusDescription(status_);
  }
}

PropertyValue::Dictionary ImageSource::CreateOptions::dictionary() const {
  PropertyValue::Dictionary d;
  if (typeIdentifierHint) d["kCGImageSourceTypeIdentifierHint"] = *typeIdentifierHint;
  return d;
}

PropertyValue::Dictionary ImageSource::ImageOptions::dictionary() const {
  PropertyValue::Dictionary d{{"kCGImageSourceShouldAllowFloat", shouldAllowFloat},
                              {"kCGImageSourceShouldCache", shouldCache},
                              {"kCGImageSourceCreateThumbnailFromImageIfAbsent", createThumbnailFromImageIfAbsent},
                              {"kCGImageSourceCreateThumbnailFromImageAlways", createThumbnailFromImageAlways}};
  if (thumbnailMaxPixelSize) d["kCGImageSourceThumbnailMaxPixelSize"] = *thumbnailMaxPixelSize;
  return d;
}

struct ImageSource::State {
  mutable std::mutex mutex;
  std::shared_ptr<const std::vector<uint8_t>> data = std::make_shared<const std::vector<uint8_t>>();
  bool incremental = false;
  bool final = true;
  std::optional<std::string> hint;
  // A separate flag, because an empty info can also mean that probing ran and recognized nothing;
  // without it, bytes of an unknown type would be probed again at every call.
  mutable bool probed = false;
  mutable std::optional<detail::EncodedImageInfo> info;
  mutable std::optional<detail::RawInfo> raw;
  mutable bool metadataRead = false;
  mutable std::optional<detail::EmbeddedMetadata> metadata;
  mutable std::map<size_t, CGImage> cache;

  void probeLocked() const {
    if (probed) return;
    probed = true;
    if (data->empty()) return;
    info = detail::probe(data->data(), data->size());
    // Raw formats are tried only after the first probe fails, and not on partial incremental data.
    // At most one of info and raw is therefore set.
    if (!info && (!incremental || final)) raw = detail::probeRaw(data->data(), data->size());
  }
  // The returned pointer leads into the state, so it may be used only while the mutex is held;
  // update resets what it points to.
  const detail::EmbeddedMetadata* metadataLocked() const {
    if (!metadataRead) {
      metadataRead = true;
      if (!data->empty()) metadata = detail::readEmbeddedMetadata(data->data(), data->size());
    }
    return metadata ? &*metadata : nullptr;
  }
  bool recognised() const { return info.has_value() || raw.has_value(); }
  size_t countLocked() const {
    probeLocked();
    // A recognized image counts as at least one page, even if the probe reports 0.
    if (info) return static_cast<size_t>(std::max(1, info->pageCount));
    return raw ? 1 : 0;
  }
  int32_t statusLocked() const {
    // Until the final update the source counts as loading, even if the bytes received so far can
    // already be probed.
    if (incremental && !final) return data->empty() ? -2 : -1;
    // Having no bytes at the end means a cut-off stream for an incremental source and an unknown
    // type for the others.
    if (data->empty()) return incremental ? -5 : -3;
    probeLocked();
    if (recognised()) return 0;
    // A known signature that does not decode is invalid data; anything else an unknown type.
    const auto& d = *data;
    const bool knownSignature = (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) ||
                                (d.size() >= 4 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G');
    return knownSignature ? -4 : -3;
  }
};

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A broken escape such as "%2" or "%zz" is copied as it stands. In "a%20b" the digits 2 and 0
    // give 2 * 16 + 0 = 32, a space, and both digits are skipped.
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Expects a URL that starts with "data:", as the 5 below skips that prefix. Handles both base64
// and percent-encoded payloads.
std::optional<std::vector<uint8_t>> decodeDataURL(std::string_view url) {
  const auto comma = url.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view header = url.substr(5, comma - 5);
  const std::string_view payload = url.substr(comma + 1);
  // Checked before any decoding. Neither form decodes to more bytes than the payload has
  // characters, so the limit holds for the output too.
  if (payload.size() > detail::kMaxEncodedBytes) return std::nullopt;
  const bool base64 = header.size() >= 7 && header.substr(header.size() - 7) == ";base64";
  if (!base64) {
    std::string text = percentDecoded(payload);
    return std::vector<uint8_t>(text.begin(), text.end());
  }
  std::vector<uint8_t> out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : payload) {
    int v;
    // Accepts the standard and the URL-safe alphabet alike. Padding, spaces and line breaks are
    // skipped wherever they stand, and any other character rejects the whole payload.
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+' || c == '-')
      v = 62;
    else if (c == '/' || c == '_')
      v = 63;
    else if (c == '=' || c == '\n' || c == '\r' || c == ' ')
      continue;
    else
      return std::nullopt;
    // Each character adds 6 bits, and a byte leaves once 8 are there. For "TW" the values 19 and
    // 22 give 1238 in 12 bits; shifted right by 4 that is 77, the letter M, with 4 bits waiting.
    // Bits lost at the top of the buffer have been written already.
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  // Left-over bits short of a byte are dropped, so missing padding is no error.
  return out;
}

}  // namespace

// One descriptor for the check and the reading: the file read is the file checked, and a master is
// looked at once (a pipe is refused without blocking, as non-blocking opens do not wait for a writer).
std::optional<std::vector<uint8_t>> readImageFileBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return std::nullopt;
  const auto size = static_cast<std::uintmax_t>(status.st_size);
  if (size > detail::kMaxEncodedBytes) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t done = 0;
  // A read may deliver less than asked, so the loop goes on until the size taken by fstat is
  // reached. Bytes appended to the file after that are not read.
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank since its size was taken is no whole file.
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return bytes;
}

std::optional<std::string> localPathFromURL(std::string_view url) {
  if (url.rfind("file://", 0) == 0) {
    std::string_view rest = url.substr(7);
    // Drops 9 of the 10 characters matched, which keeps the slash that begins the path. Any other
    // host leaves no leading slash and is refused below.
    if (rest.rfind("localhost/", 0) == 0) rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    return percentDecoded(rest);
  }
  if (url.rfind("file:", 0) == 0) {
    std::string_view rest = url.substr(5);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    return percentDecoded(rest);
  }
  if (url.find("://") != std::string_view::npos || url.rfind("data:", 0) == 0) return std::nullopt;
  return std::string(url);
}

std::optional<ImageSource> ImageSource::fromURL(std::string_view url, const std::optional<CreateOptions>& options) {
  std::optional<std::vector<uint8_t>> bytes;
  if (url.rfind("data:", 0) == 0) {
    bytes = decodeDataURL(url);
  } else if (auto path = localPathFromURL(url)) {
    bytes = readImageFileBytes(*path);
  }
  // An empty file still gives a source, whose status is then -3, whereas fromData refuses empty
  // input.
  if (!bytes) return std::nullopt;
  auto state = std::make_shared<State>();
  state->data = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
  if (options) state->hint = options->typeIdentifierHint;
  return ImageSource(std::move(state));
}

std::optional<ImageSource> ImageSource::fromData(std::vector<uint8_t> data,
                                                 const std::optional<CreateOptions>& options) {
  if (data.empty()) return std::nullopt;
  auto state = std::make_shared<State>();
  state->data = std::make_shared<const std::vector<uint8_t>>(std::move(data));
  if (options) state->hint = options->typeIdentifierHint;
  return ImageSource(std::move(state));
}

ImageSource ImageSource::incremental(const std::optional<CreateOptions>& options) {
  auto state = std::make_shared<State>();
  state->incremental = true;
  state->final = false;
  if (options) state->hint = options->typeIdentifierHint;
  return ImageSource(std::move(state));
}

const std::string& ImageSource::didUpdateData() {
  static const std::string name = "tremoline.ImageSource.didUpdateData";
  return name;
}
const std::string& ImageSource::didFinalizeData() {
  static const std::string name = "tremoline.ImageSource.didFinalizeData";
  return name;
}

// Replaces the bytes rather than appending to them, so each call must pass everything received so
// far.
void ImageSource::update(const std::vector<uint8_t>& data, bool isFinal) {
  {
    std::lock_guard lock(state_->mutex);
    state_->data = std::make_shared<const std::vector<uint8_t>>(data);
    // A source that is not incremental is final whatever the caller passes.
    state_->final = isFinal || !state_->incremental;
    // Everything derived from the old bytes goes in the same locked step; otherwise a reader could
    // pair the new bytes with an old page count or image.
    state_->probed = false;
    state_->info.reset();
    state_->raw.reset();
    state_->metadataRead = false;
    state_->metadata.reset();
    state_->cache.clear();
  }
  // Posted after the lock is released, so that an observer can query this source at once without a
  // deadlock.
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(didUpdateData(), {}, notificationObject());
  if (isFinal) center.post(didFinalizeData(), {}, notificationObject());
}

size_t ImageSource::count() const {
  std::lock_guard lock(state_->mutex);
  return state_->countLocked();
}

std::optional<std::string> ImageSource::typeIdentifier() const {
  std::lock_guard lock(state_->mutex);
  state_->probeLocked();
  if (state_->info && !state_->info->typeIdentifier.empty()) return state_->info->typeIdentifier;
  if (state_->raw) return std::string("public.camera-raw-image");
  return std::nullopt;
}

int32_t ImageSource::status() const {
  std::lock_guard lock(state_->mutex);
  return state_->statusLocked();
}

int32_t ImageSource::status(size_t at) const {
  std::lock_guard lock(state_->mutex);
  const int32_t s = state_->statusLocked();
  if (s != 0) return s;
  // An index past the end reports -3 even though the source as a whole is complete: with two
  // pages, index 2 fails and index 1 passes.
  return at < state_->countLocked() ? 0 : -3;
}

std::optional<ImageSource::Error> ImageSource::error() const { return Error::fromStatus(status()); }
std::optional<ImageSource::Error> ImageSource::error(size_t at) const { return Error::fromStatus(status(at)); }

std::optional<CGImage> ImageSource::cgImage(size_t at, const std::optional<ImageOptions>&) const {
  std::lock_guard lock(state_->mutex);
  // The mutex stays held during decoding, so two threads asking for the same page decode it once.
  // Failures are not cached and are tried again on the next call.
  if (auto it = state_->cache.find(at); it != state_->cache.end()) return it->second;
  if (at >= state_->countLocked()) return std::nullopt;
  std::optional<CGImage> image;
  const auto& data = *state_->data;
  if (state_->info) {
    image = detail::decode(data.data(), data.size(), static_cast<int>(at));
  } else if (state_->raw) {
    image = detail::decodeRaw(data.data(), data.size());
  }
  if (image) state_->cache.emplace(at, *image);
  return image;
}

std::optional<CGImage> ImageSource::thumbnailImage(size_t at, const std::optional<ImageOptions>& options) const {
  ThumbnailRequest request;
  if (options) {
    request.fromImageIfAbsent = options->createThumbnailFromImageIfAbsent;
    request.fromImageAlways = options->createThumbnailFromImageAlways;
    request.maxPixelSize = options->thumbnailMaxPixelSize;
  }
  return thumbnail(at, request);
}

std::optional<CGImage> ImageSource::thumbnail(size_t at, const ThumbnailRequest& request) const {
  std::optional<int> maxSize;
  if (request.maxPixelSize) {
    // Sizes are checked before they become integers.
    if (!std::isfinite(*request.maxPixelSize) || *request.maxPixelSize < 1 ||
        *request.maxPixelSize > CGImage::kMaxDimension) {
      return std::nullopt;
    }
    maxSize = static_cast<int>(*request.maxPixelSize);
  }
  std::shared_ptr<const std::vector<uint8_t>> data;
  std::optional<int64_t> orientation;
  std::optional<CGImage> stored;
  bool isRaw = false, isVips = false;
  size_t count = 0;
  {
    std::lock_guard lock(state_->mutex);
    // Takes the bytes and the facts about them in one locked step. The raw preview and the reduced
    // decoding below then work on these bytes without the lock, even if update swaps them
    // meanwhile.
    data = state_->data;
    count = state_->countLocked();
    isRaw = state_->raw.has_value();
    isVips = state_->info.has_value();
    if (state_->info && state_->info->orientation) orientation = state_->info->orientation;
    if (state_->raw) orientation = state_->raw->orientation;
    if (!request.fromImageAlways) {
      if (const auto* meta = state_->metadataLocked(); meta && !meta->storedThumbnail.empty()) {
        stored = detail::decode(meta->storedThumbnail.data(), meta->storedThumbnail.size(), 0);
      }
    }
  }
  if (at >= count) return std::nullopt;
  if (!stored && !request.fromImageAlways && isRaw) stored = detail::rawPreview(data->data(), data->size());
  // Shrinks first and turns afterwards; a quarter turn leaves the longest side as it is, so the
  // size limit still holds. An image already within the limit is not enlarged.
  auto finish = [&](CGImage image, bool oriented) -> std::optional<CGImage> {
    if (maxSize && image.maxDimension() > *maxSize) {
      try {
        image = image.resized(ResizeMethod::coreGraphics, std::optional<uint32_t>{}, static_cast<CGFloat>(*maxSize));
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }
    if (request.withTransform && !oriented && orientation)
      image = image.byFixingOrientation(static_cast<uint32_t>(*orientation));
    return image;
  };
  // A stored thumbnail wins unless fromImageAlways is set, even if it is smaller than the size
  // asked for. Without one, a thumbnail is made from the image only if one of the two flags
  // permits it.
  if (stored && !request.fromImageAlways) return finish(*stored, false);
  if (!request.fromImageAlways && !request.fromImageIfAbsent) return std::nullopt;
  // The reduced decoding serves the first page and needs a size limit. It receives withTransform
  // itself, so its result bypasses finish, which could turn it a second time.
  if (isVips && at == 0 && maxSize) {
    if (auto t = detail::thumbnail(data->data(), data->size(), *maxSize, request.withTransform)) return *t;
  }
  // cgImage locks the mutex itself, hence the call out here beyond the locked block. It also
  // leaves the full page in the cache.
  auto full = cgImage(at);
  if (!full) return std::nullopt;
  return finish(*full, false);
}

std::optional<PropertyValue::Dictionary> ImageSource::properties(const std::optional<ImageOptions>&) const {
  std::lock_guard lock(state_->mutex);
  if (state_->data->empty()) return std::nullopt;
  PropertyValue::Dictionary d;
  d[std::string(key::fileSize)] = static_cast<int64_t>(state_->data->size());
  state_->probeLocked();
  // The loop count belongs to the whole animation, so it is offered here for the source as well as
  // in the properties of each frame.
  if (state_->info && state_->info->typeIdentifier == "com.compuserve.gif" && state_->info->loopCount) {
    d[std::string(key::gifDictionary)] =
        PropertyValue::Dictionary{{std::string(key::gifLoopCount), static_cast<int64_t>(*state_->info->loopCount)}};
  }
  return d;
}

std::optional<ImageProperties> ImageSource::properties(size_t at, const std::optional<ImageOptions>&) const {
  std::lock_guard lock(state_->mutex);
  if (at >= state_->countLocked()) return std::nullopt;
  PropertyValue::Dictionary d;
  const auto* meta = state_->metadataLocked();
  std::optional<int64_t> orientation;
  d[std::string(key::fileSize)] = static_cast<int64_t>(state_->data->size());
  if (const auto& info = state_->info) {
    d[std::string(key::pixelWidth)] = static_cast<int64_t>(info->width);
    d[std::string(key::pixelHeight)] = static_cast<int64_t>(info->height);
    d[std::string(key::depth)] = static_cast<int64_t>(info->bitsPerSample);
    d[std::string(key::colorModel)] = info->colorModel;
    d[std::string(key::hasAlpha)] = info->hasAlpha;
    d[std::string(key::dpiWidth)] = info->xResolution;
    d[std::string(key::dpiHeight)] = info->yResolution;
    if (!info->icc.empty()) {
      if (auto space = CGColorSpace::fromICCData(info->icc)) d[std::string(key::profileName)] = space->name();
    }
    if (info->orientation) orientation = info->orientation;
    if (info->typeIdentifier == "public.jpeg") {
      d[std::string(key::jfifDictionary)] = PropertyValue::Dictionary{
          {std::string(key::jfifXDensity), info->xResolution}, {std::string(key::jfifYDensity), info->yResolution}};
    } else if (info->typeIdentifier == "public.png") {
      d[std::string(key::pngDictionary)] = PropertyValue::Dictionary{};
    } else if (info->typeIdentifier == "com.compuserve.gif") {
      PropertyValue::Dictionary gif;
      if (info->loopCount) gif[std::string(key::gifLoopCount)] = static_cast<int64_t>(*info->loopCount);
      if (at < info->delaysMs.size()) {
        const double seconds = info->delaysMs[at] / 1000.0;
        gif[std::string(key::gifUnclampedDelayTime)] = seconds;
        // Delays below 11 ms are raised to 0.1 s: 10 ms becomes 0.1, while 20 ms stays 0.02.
        gif[std::string(key::gifDelayTime)] = seconds < 0.011 ? 0.1 : seconds;
      }
      d[std::string(key::gifDictionary)] = std::move(gif);
    }
  } else if (const auto& raw = state_->raw) {
    d[std::string(key::pixelWidth)] = static_cast<int64_t>(raw->width);
    d[std::string(key::pixelHeight)] = static_cast<int64_t>(raw->height);
    d[std::string(key::colorModel)] = "RGB";
    orientation = raw->orientation;
  }
  if (meta) {
    // Copies, since meta points to the cached metadata, which must not take on the additions made
    // below.
    PropertyValue::Dictionary exif = meta->exif, tiff = meta->tiff;
    if (state_->raw) {
      // Values from the raw probe only fill gaps; embedded metadata wins. The ISO value is rounded
      // and wrapped in an array: 99.6 becomes an array holding 100.
      if (state_->raw->iso > 0 && !exif.count("ISOSpeedRatings")) {
        exif["ISOSpeedRatings"] = PropertyValue::Array{static_cast<int64_t>(std::lround(state_->raw->iso))};
      }
      if (!tiff.count("Make") && !state_->raw->make.empty()) tiff["Make"] = state_->raw->make;
      if (!tiff.count("Model") && !state_->raw->model.empty()) tiff["Model"] = state_->raw->model;
    }
    if (!exif.empty()) d[std::string(key::exifDictionary)] = std::move(exif);
    if (!tiff.empty()) d[std::string(key::tiffDictionary)] = std::move(tiff);
    if (!meta->gps.empty()) d[std::string(key::gpsDictionary)] = meta->gps;
    if (!meta->iptc.empty()) d[std::string(key::iptcDictionary)] = meta->iptc;
    // Embedded metadata overrides the orientation found by the probe, but for raw images the raw
    // probe's value stands.
    if (meta->orientation && !state_->raw) orientation = meta->orientation;
  }
  if (orientation) d[std::string(key::orientation)] = *orientation;
  return ImageProperties(std::move(d));
}

std::shared_ptr<const std::vector<uint8_t>> ImageSource::data() const {
  std::lock_guard lock(state_->mutex);
  return state_->data;
}

// The address of the state identifies this source to observers; it is meant for comparing, not for
// reading through.
const void* ImageSource::notificationObject() const { return state_.get(); }

size_t ImageSource::cachedImageCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->cache.size();
}

Rotation90 rotation90FromSource(const ImageSource& source) { return rotation90FromOrientation(orientationOf(source)); }

// Empty only when the source has no first image. An image without an orientation entry yields the
// default of ImageProperties::orientation instead.
std::optional<int64_t> orientationOf(const ImageSource& source) {
  auto properties = source.properties(0);
  if (!properties) return std::nullopt;
  return properties->orientation();
}

}  // namespace tremoline::core
