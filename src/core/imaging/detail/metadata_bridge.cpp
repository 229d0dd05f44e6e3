/*
 * Reads what a photo file carries besides its main encoded picture, and decodes camera raw files.
 * Exiv2 supplies the EXIF, IPTC and stored thumbnail, sorted into property dictionaries, while
 * LibRaw supplies raw facts, the full raw image and the embedded preview. The raw functions all
 * start from openRaw, which checks sizes before any pixel work, and the two that return images end
 * in fromProcessed. Input that cannot be read gives nullopt, not an exception from Exiv2.
 */
#include "core/imaging/detail/metadata_bridge.h"

#include <libraw/libraw.h>

#include <exiv2/exiv2.hpp>
#include <memory>

#include "core/imaging/detail/vips_bridge.h"
#include "core/imaging/exiv2_setup.h"
#include "core/imaging/library_messages.h"
#include "core/util/text_encoding.h"

namespace tremoline::core::imaging_detail {

namespace {

// Values of one metadatum as the property tree holds them: a number, a text, or an array of numbers.
// Texts become UTF-8: IPTC ones in the record's declared `iptcCharset`, the others by the rule for
// undeclared text (EXIF is ASCII by the standard, Latin-1 in many files).
std::optional<PropertyValue> valueOf(const Exiv2::Metadatum& datum,
                                     const std::optional<std::string>& iptcCharset = std::nullopt) {
  const long count = datum.count();
  // Values over 4096 bytes are left out whole, not shortened, which keeps large binary blobs out
  // of the property tree.
  if (count <= 0 || datum.size() > 4096) return std::nullopt;
  switch (datum.typeId()) {
    case Exiv2::asciiString:
    case Exiv2::string:
    case Exiv2::xmpText:
    case Exiv2::comment: {
      std::string text = datum.toString();
      while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
      return PropertyValue(iptcText(text, iptcCharset));
    }
    case Exiv2::unsignedByte:
    case Exiv2::signedByte:
    case Exiv2::unsignedShort:
    case Exiv2::signedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedLong: {
      // One value becomes a plain number and several become an array. Arrays stop at 256 entries:
      // 300 shorts take 600 bytes, pass the size test above, and keep their first 256.
      if (count == 1) return PropertyValue(static_cast<int64_t>(datum.toLong(0)));
      PropertyValue::Array values;
      for (long i = 0; i < count && i < 256; ++i) values.emplace_back(static_cast<int64_t>(datum.toLong(i)));
      return PropertyValue(std::move(values));
    }
    case Exiv2::unsignedRational:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble: {
      // Rationals become their quotient, so an exposure of 1/200 is stored as 0.005. It passes
      // through a float, so only about seven digits are meaningful.
      if (count == 1) return PropertyValue(static_cast<double>(datum.toFloat(0)));
      PropertyValue::Array values;
      for (long i = 0; i < count && i < 256; ++i) values.emplace_back(static_cast<double>(datum.toFloat(i)));
      return PropertyValue(std::move(values));
    }
    case Exiv2::undefined: {
      // Exiv2 prints undefined data as decimal byte values separated by spaces: the four bytes of
      // "0230" become "48 50 51 48".
      std::string text = datum.toString();
      return PropertyValue(text);
    }
    default:
      return std::nullopt;
  }
}

// LibRaw's destructor frees what the processor holds (its own recycle: clearing it twice costs as
// much again).
struct RawDeleter {
  void operator()(LibRaw* raw) const { delete raw; }
};

// Opens the file and reads its headers without unpacking sensor data. LibRaw goes on reading from
// the caller's buffer, so data must stay valid for as long as the returned object is used.
std::unique_ptr<LibRaw, RawDeleter> openRaw(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 16 || size > kMaxEncodedBytes) return nullptr;
  std::unique_ptr<LibRaw, RawDeleter> raw(new LibRaw(LIBRAW_OPTIONS_NONE));
  // Set before open_buffer so that messages raised while opening are routed too.
  routeLibRawMessages(*raw);
  if (raw->open_buffer(const_cast<uint8_t*>(data), size) != LIBRAW_SUCCESS) return nullptr;
  const auto& s = raw->imgdata.sizes;
  // The sides are 16-bit and would be multiplied as int: 60000 x 60000 is 3.6 billion, beyond its
  // range, hence the cast to 64 bits.
  if (s.width == 0 || s.height == 0 || static_cast<uint64_t>(s.width) * s.height > kMaxDecodedPixels) return nullptr;
  return raw;
}

// Maps LibRaw's flip codes to EXIF orientations: 3 is a half turn, 5 a quarter turn anticlockwise
// (EXIF 8) and 6 a quarter turn clockwise (EXIF 6). Anything else counts as upright.
int orientationForFlip(int flip) {
  switch (flip) {
    case 3:
      return 3;
    case 5:
      return 8;
    case 6:
      return 6;
    default:
      return 1;
  }
}

// Takes ownership of LibRaw's image: once the guard exists, every return frees it. Null, which
// LibRaw returns when it could not make an image, is accepted and gives nullopt.
std::optional<CGImage> fromProcessed(libraw_processed_image_t* image) {
  if (image == nullptr) return std::nullopt;
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> guard(image, LibRaw::dcraw_clear_mem);
  if (image->type == LIBRAW_IMAGE_JPEG) return decode(image->data, image->data_size, 0);
  if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (image->colors != 3 && image->colors != 1)) {
    return std::nullopt;
  }
  const size_t w = image->width, h = image->height;
  // The loop below reads w * h * colors bytes, so a shorter buffer has to be turned away here.
  if (w == 0 || h == 0 || image->data_size < w * h * image->colors) return std::nullopt;
  // Filling with 255 makes the fourth byte opaque in advance; the loop writes only the three
  // colour bytes.
  std::vector<uint8_t> rgba(w * h * 4, 255);
  for (size_t i = 0; i < w * h; ++i) {
    // Gray samples are repeated in all three channels. Pixel 5 reads bytes 15 to 17 of a colour
    // image, but byte 5 three times of a gray one.
    for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = image->data[i * image->colors + (image->colors == 3 ? c : 0)];
  }
  return CGImage::fromStraightRGBA(w, h, rgba, CGColorSpace::sRGB(), CGImageAlphaInfo::noneSkipLast);
}

}  // namespace

// Exiv2 reports errors by throwing, also part way through the tags. The catch then drops
// everything collected so far, so a caller gets the complete result or nullopt.
std::optional<EmbeddedMetadata> readEmbeddedMetadata(const uint8_t* data, size_t size) {
  ensureExiv2();
  if (data == nullptr || size == 0 || size > kMaxEncodedBytes) return std::nullopt;
  try {
    auto image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
    if (image.get() == nullptr) return std::nullopt;
    image->readMetadata();
    EmbeddedMetadata result;
    const Exiv2::ExifData& exif = image->exifData();
    for (const auto& datum : exif) {
      const std::string group = datum.groupName();
      // Only these three groups are kept. The thumbnail's directory uses the same tag names as the
      // main image (Compression, for one), so merging it would overwrite the main image's values.
      PropertyValue::Dictionary* target = group == "Image"     ? &result.tiff
                                          : group == "Photo"   ? &result.exif
                                          : group == "GPSInfo" ? &result.gps
                                                               : nullptr;
      if (target == nullptr || datum.tagName() == "MakerNote") continue;
      if (auto value = valueOf(datum)) (*target)[datum.tagName()] = std::move(*value);
      // Orientation is kept both in the tiff dictionary and in its own field. The count test
      // ensures there is a first value to read.
      if (group == "Image" && datum.tagName() == "Orientation" && datum.count() > 0) {
        result.orientation = datum.toLong(0);
      }
    }
    const Exiv2::IptcData& iptc = image->iptcData();
    std::optional<std::string> charset;
    // The declared character set is looked up before the loop because every IPTC text below is
    // decoded with it, wherever the declaration stands in the record.
    if (auto declared = iptc.findKey(Exiv2::IptcKey("Iptc.Envelope.CharacterSet")); declared != iptc.end()) {
      charset = iptcCharset(declared->toString());
    }
    for (const auto& datum : iptc) {
      if (auto value = valueOf(datum, charset)) {
        // Indexing creates a null slot for a name not met before. Keywords a, b and c therefore go
        // from "a" to [a, b] to [a, b, c], while a dataset that occurs once stays a single value.
        auto& slot = result.iptc[datum.tagName()];
        // Repeated datasets (keywords) become arrays.
        if (slot.isNull()) {
          slot = std::move(*value);
        } else if (auto array = slot.arrayValue()) {
          PropertyValue::Array copy = *array;
          copy.push_back(std::move(*value));
          slot = PropertyValue(std::move(copy));
        } else {
          slot = PropertyValue(PropertyValue::Array{slot, std::move(*value)});
        }
      }
    }
    // The thumbnail accessor works on the image's EXIF data, so both must still be alive here.
    // Without a thumbnail the buffer is empty and storedThumbnail is left untouched.
    Exiv2::ExifThumbC thumb(exif);
    Exiv2::DataBuf buffer = thumb.copy();
    if (buffer.size_ > 0) result.storedThumbnail.assign(buffer.pData_, buffer.pData_ + buffer.size_);
    return result;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<RawInfo> probeRaw(const uint8_t* data, size_t size) {
  auto raw = openRaw(data, size);
  if (!raw) return std::nullopt;
  RawInfo info;
  // These are the sides before any rotation: a 6000 x 4000 frame with flip 6 is reported as 6000 x
  // 4000 with orientation 6.
  info.width = raw->imgdata.sizes.width;
  info.height = raw->imgdata.sizes.height;
  info.orientation = orientationForFlip(raw->imgdata.sizes.flip);
  info.make = raw->imgdata.idata.make;
  info.model = raw->imgdata.idata.model;
  info.iso = raw->imgdata.other.iso_speed;
  info.shutter = raw->imgdata.other.shutter;
  info.aperture = raw->imgdata.other.aperture;
  info.focalLength = raw->imgdata.other.focal_len;
  info.timestamp = static_cast<int64_t>(raw->imgdata.other.timestamp);
  return info;
}

std::optional<CGImage> decodeRaw(const uint8_t* data, size_t size) {
  auto raw = openRaw(data, size);
  if (!raw) return std::nullopt;
  // Turns off LibRaw's own rotation, so the pixels come out as stored and match the sides and
  // orientation that probeRaw reports.
  raw->imgdata.params.user_flip = 0;
  // fromProcessed accepts only 8-bit bitmaps.
  raw->imgdata.params.output_bps = 8;
  raw->imgdata.params.use_camera_wb = 1;
  // dcraw_process works on what unpack has loaded, and the short circuit skips it when unpacking
  // fails.
  if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) return std::nullopt;
  int error = 0;
  // The error code is not read, because a failure also shows as a null image, which fromProcessed
  // handles.
  return fromProcessed(raw->dcraw_make_mem_image(&error));
}

std::optional<CGImage> rawPreview(const uint8_t* data, size_t size) {
  auto raw = openRaw(data, size);
  if (!raw) return std::nullopt;
  // Loads only the embedded preview, so the cost of unpacking and developing the sensor data is
  // avoided. The preview may be a JPEG or a bitmap; fromProcessed takes either.
  if (raw->unpack_thumb() != LIBRAW_SUCCESS) return std::nullopt;
  int error = 0;
  return fromProcessed(raw->dcraw_make_mem_thumb(&error));
}

}  // namespace tremoline::core::imaging_detail
