#include "core/imaging/detail/jpeg_header.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tremoline::core::imaging_detail {

namespace {

// libjpeg's limits: the largest side it accepts and the components a frame may have.
constexpr int kMaxDimension = 65500;
constexpr int kMaxComponents = 10;
// libvips keeps this many ICC chunks, numbered from 1.
constexpr int kMaxIccChunks = 100;

bool startsWith(const uint8_t* data, size_t length, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return length >= n && std::memcmp(data, prefix, n) == 0;
}

unsigned read16(const uint8_t* p) { return (unsigned{p[0]} << 8) | p[1]; }

struct Frame {
  int width = 0, height = 0, components = 0;
  std::array<uint8_t, kMaxComponents> ids{};
};

// The checks libjpeg makes of a quantisation segment; short tables, which it pads, are left to it.
bool quantTablesFollow(const uint8_t* p, size_t length) {
  while (length > 0) {
    const unsigned precision = p[0] >> 4, index = p[0] & 0x0F;
    if (index >= 4 || precision > 1) return false;
    const size_t table = 1 + 64 * (precision + 1);
    if (length < table) return false;
    p += table;
    length -= table;
  }
  return true;
}

bool huffmanTablesFollow(const uint8_t* p, size_t length) {
  while (length > 16) {
    const unsigned index = p[0];
    size_t count = 0;
    for (int i = 1; i <= 16; ++i) count += p[i];
    if (count > 256 || count > length - 17) return false;
    if ((index & ~0x13u) != 0) return false;  // class 0 or 1, table 0 to 3
    p += 17 + count;
    length -= 17 + count;
  }
  return length == 0;
}

bool frameFollows(const uint8_t* p, size_t length, Frame& frame) {
  if (length < 6) return false;
  const int precision = p[0];
  frame.height = static_cast<int>(read16(p + 1));
  frame.width = static_cast<int>(read16(p + 3));
  frame.components = p[5];
  if (precision != 8 || frame.width == 0 || frame.height == 0 || frame.width > kMaxDimension ||
      frame.height > kMaxDimension) {
    return false;
  }
  // Two-component and wider frames take colour spaces the loader gives no interpretation of here.
  if (frame.components != 1 && frame.components != 3 && frame.components != 4) return false;
  if (length != 6 + 3 * static_cast<size_t>(frame.components)) return false;
  for (int c = 0; c < frame.components; ++c) {
    const uint8_t* component = p + 6 + 3 * c;
    const unsigned h = component[1] >> 4, v = component[1] & 0x0F;
    if (h < 1 || h > 4 || v < 1 || v > 4) return false;
    // libjpeg renumbers a repeated component id.
    for (int seen = 0; seen < c; ++seen)
      if (frame.ids[static_cast<size_t>(seen)] == component[0]) return false;
    frame.ids[static_cast<size_t>(c)] = component[0];
  }
  return true;
}

bool scanFollows(const uint8_t* p, size_t length, const Frame& frame) {
  if (length < 1) return false;
  const size_t n = p[0];
  if (n < 1 || n > 4 || length != 4 + 2 * n) return false;
  // In the frame's order only: libjpeg marks the components a scan took by their place in the scan
  // but looks them up by their place in the frame, so some scans out of order fail there.
  int previous = -1;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t id = p[1 + 2 * i];
    int found = -1;
    for (int c = 0; c < frame.components; ++c)
      if (frame.ids[static_cast<size_t>(c)] == id) found = c;
    if (found <= previous) return false;
    previous = found;
  }
  return true;
}

struct ExifDataDeleter {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

int exifInt(ExifByteOrder order, const ExifEntry& entry, int& out) {
  switch (entry.format) {
    case EXIF_FORMAT_SHORT:
      out = exif_get_short(entry.data, order);
      return 0;
    case EXIF_FORMAT_SSHORT:
      out = exif_get_sshort(entry.data, order);
      return 0;
    case EXIF_FORMAT_LONG:
      out = static_cast<int>(exif_get_long(entry.data, order));
      return 0;
    case EXIF_FORMAT_SLONG:
      out = exif_get_slong(entry.data, order);
      return 0;
    default:
      return -1;
  }
}

int exifDouble(ExifByteOrder order, const ExifEntry& entry, double& out) {
  if (entry.format == EXIF_FORMAT_RATIONAL) {
    const ExifRational r = exif_get_rational(entry.data, order);
    out = r.denominator == 0 ? 0 : static_cast<double>(r.numerator) / r.denominator;
    return 0;
  }
  if (entry.format == EXIF_FORMAT_SRATIONAL) {
    const ExifSRational r = exif_get_srational(entry.data, order);
    out = r.denominator == 0 ? 0 : static_cast<double>(r.numerator) / r.denominator;
    return 0;
  }
  return -1;
}

const ExifEntry* singleEntry(ExifData* data, ExifTag tag) {
  const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], tag);
  return entry && entry->components == 1 && entry->data ? entry : nullptr;
}

// The resolution (pixels per millimetre) and orientation libvips takes from an EXIF block: it reads
// the block with libexif without its defaults, takes the resolution from the first IFD, then lets
// libexif complete the block and reads the orientation from the text it makes of the entry.
void readExif(const uint8_t* block, size_t length, double& xres, double& yres, std::optional<int>& orientation) {
  std::unique_ptr<ExifData, ExifDataDeleter> data(exif_data_new());
  if (!data) return;
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data.get(), block, static_cast<unsigned>(length));
  const ExifByteOrder order = exif_data_get_byte_order(data.get());

  const ExifEntry* x = singleEntry(data.get(), EXIF_TAG_X_RESOLUTION);
  const ExifEntry* y = singleEntry(data.get(), EXIF_TAG_Y_RESOLUTION);
  double ex = 0, ey = 0;
  if (x && y && exifDouble(order, *x, ex) == 0 && exifDouble(order, *y, ey) == 0) {
    int unit = 2;  // inches unless told
    if (const ExifEntry* u = singleEntry(data.get(), EXIF_TAG_RESOLUTION_UNIT)) {
      int given = 0;
      if (exifInt(order, *u, given) == 0) unit = given;
    }
    bool known = true;
    if (unit == 2) {
      ex /= 25.4;
      ey /= 25.4;
    } else if (unit == 3) {
      ex /= 10.0;
      ey /= 10.0;
    } else if (unit != 1) {
      known = false;
    }
    if (known) {
      xres = ex > 0 ? ex : 0;
      yres = ey > 0 ? ey : 0;
    }
  }

  exif_data_fix(data.get());
  const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (!entry || !exif_tag_get_name_in_ifd(EXIF_TAG_ORIENTATION, EXIF_IFD_0)) return;
  std::string text;
  int whole = 0;
  const bool few = entry->components < 10 && entry->data;
  if (entry->format == EXIF_FORMAT_ASCII) {
    if (entry->data) text.assign(reinterpret_cast<const char*>(entry->data), std::min<size_t>(254, entry->size));
  } else if (few && exifInt(order, *entry, whole) == 0) {
    text = std::to_string(whole);
  } else if (few && entry->format == EXIF_FORMAT_RATIONAL) {
    text = std::to_string(exif_get_rational(entry->data, order).numerator);
  } else if (few && entry->format == EXIF_FORMAT_SRATIONAL) {
    text = std::to_string(exif_get_srational(entry->data, order).numerator);
  } else {
    char shown[256] = {};
    exif_entry_get_value(const_cast<ExifEntry*>(entry), shown, sizeof shown);
    text = shown;
  }
  int value = std::atoi(text.c_str());
  if (value < 1 || value > 8) value = 1;
  orientation = value;
}

}  // namespace

std::optional<EncodedImageInfo> jpegHeaderInfo(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  Frame frame;
  bool sawFrame = false, sawJFIF = false;
  unsigned densityUnit = 0, xDensity = 1, yDensity = 1;
  const uint8_t* exif = nullptr;
  size_t exifLength = 0;
  std::array<const uint8_t*, kMaxIccChunks> iccChunks{};
  std::array<size_t, kMaxIccChunks> iccLengths{};

  size_t at = 2;
  for (;;) {
    // A marker, after any fill bytes; anything else before it is damage libjpeg steps over.
    if (at >= size || data[at] != 0xFF) return std::nullopt;
    while (at < size && data[at] == 0xFF) ++at;
    if (at + 2 >= size) return std::nullopt;
    const uint8_t marker = data[at];
    const size_t length = read16(data + at + 1);
    if (length < 2 || at + 1 + length > size) return std::nullopt;
    const uint8_t* body = data + at + 3;
    const size_t bodyLength = length - 2;
    at += 1 + length;

    if (marker >= 0xE0 && marker <= 0xEF) {
      if (marker == 0xE0 && bodyLength >= 14 && std::memcmp(body, "JFIF", 5) == 0) {
        sawJFIF = true;
        densityUnit = body[7];
        xDensity = read16(body + 8);
        yDensity = read16(body + 10);
      } else if (marker == 0xE1 && !exif && bodyLength > 4 && startsWith(body, bodyLength, "Exif")) {
        exif = body;
        exifLength = bodyLength;
      } else if (marker == 0xE2 && bodyLength > 14 && startsWith(body, bodyLength, "ICC_PROFILE")) {
        const int chunk = body[12] - 1;
        if (chunk >= 0 && chunk < kMaxIccChunks) {
          iccChunks[static_cast<size_t>(chunk)] = body + 14;
          iccLengths[static_cast<size_t>(chunk)] = bodyLength - 14;
        }
      }
      // Other application markers (Adobe's among them) change nothing the loader reports.
    } else if (marker == 0xFE) {
      continue;
    } else if (marker == 0xDB) {
      if (!quantTablesFollow(body, bodyLength)) return std::nullopt;
    } else if (marker == 0xC4) {
      if (!huffmanTablesFollow(body, bodyLength)) return std::nullopt;
    } else if (marker == 0xDD) {
      if (bodyLength != 2) return std::nullopt;
    } else if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      if (sawFrame || !frameFollows(body, bodyLength, frame)) return std::nullopt;
      sawFrame = true;
    } else if (marker == 0xDA) {
      if (!sawFrame || !scanFollows(body, bodyLength, frame)) return std::nullopt;
      break;
    } else {
      return std::nullopt;
    }
  }

  EncodedImageInfo info;
  info.loader = "VipsForeignLoadJpegBuffer";
  info.typeIdentifier = "public.jpeg";
  info.width = frame.width;
  info.height = frame.height;
  info.bands = frame.components;
  info.bitsPerSample = 8;
  info.hasAlpha = false;
  info.colorModel = frame.components == 1 ? "Gray" : frame.components == 4 ? "CMYK" : "RGB";
  info.pageCount = 1;

  double xres = 72.0 / 25.4, yres = 72.0 / 25.4;
  if (sawJFIF && xDensity != 1 && yDensity != 1) {
    if (densityUnit == 1) {
      xres = xDensity / 25.4;
      yres = yDensity / 25.4;
    } else if (densityUnit == 2) {
      xres = xDensity / 10.0;
      yres = yDensity / 10.0;
    } else if (densityUnit == 0 && yDensity != 0) {
      // Without a unit the densities are the pixels' aspect, which libvips gives the height.
      yres = xres * xDensity / yDensity;
    }
  }
  if (exif) readExif(exif, exifLength, xres, yres, info.orientation);
  info.xResolution = xres * 25.4;
  info.yResolution = yres * 25.4;

  size_t iccSize = 0;
  for (size_t i = 0; i < iccChunks.size() && iccChunks[i]; ++i) iccSize += iccLengths[i];
  info.icc.reserve(iccSize);
  for (size_t i = 0; i < iccChunks.size() && iccChunks[i]; ++i)
    info.icc.insert(info.icc.end(), iccChunks[i], iccChunks[i] + iccLengths[i]);
  return info;
}

}  // namespace tremoline::core::imaging_detail
