#include "core/imaging/detail/jpeg_header.h"

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace tremoline::core::imaging_detail {

namespace {

// libvips keeps this many ICC chunks, numbered from 1.
constexpr int kMaxIccChunks = 100;

bool startsWith(const uint8_t* data, size_t length, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return length >= n && std::memcmp(data, prefix, n) == 0;
}

// libjpeg's error_exit must not return: it jumps back into readHeader, which hands the stream to
// libvips. Warnings are counted: a stream libjpeg warns about is damaged, and libvips reports it.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool arithmeticTables;
};

ErrorManager& errorsOf(j_common_ptr cinfo) { return *reinterpret_cast<ErrorManager*>(cinfo->err); }

[[noreturn]] void errorExit(j_common_ptr cinfo) { std::longjmp(errorsOf(cinfo).jump, 1); }

void emitMessage(j_common_ptr cinfo, int level) {
  ErrorManager& errors = errorsOf(cinfo);
  if (level < 0) {
    ++errors.pub.num_warnings;
  } else if (errors.pub.msg_code == JTRC_DAC) {
    // Conditioning tables come with arithmetic coding, whose frames the header does not tell apart.
    errors.arithmeticTables = true;
  }
}

// The source is the bytes in memory: running out of them before the scan is a truncated header.
void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& source = *cinfo->src;
  if (static_cast<unsigned long>(count) > source.bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
  source.next_input_byte += count;
  source.bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr) {}

// Everything libjpeg touches across the jump is plain data, so nothing is left half destroyed.
struct HeaderReading {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  jpeg_source_mgr source;
  bool created;
  // What libvips keeps of the APP1 and APP2 segments: the first EXIF block and the ICC chunks by
  // their number, a later one replacing an earlier.
  const uint8_t* exif;
  size_t exifLength;
  std::array<const uint8_t*, kMaxIccChunks> iccChunks;
  std::array<size_t, kMaxIccChunks> iccLengths;
};

void keepSegment(HeaderReading& reading, int marker, const uint8_t* body, size_t length) {
  if (marker == JPEG_APP0 + 1 && !reading.exif && length > 4 && startsWith(body, length, "Exif")) {
    reading.exif = body;
    reading.exifLength = length;
  } else if (marker == JPEG_APP0 + 2 && length > 14 && startsWith(body, length, "ICC_PROFILE")) {
    const int chunk = body[12] - 1;
    if (chunk >= 0 && chunk < kMaxIccChunks) {
      reading.iccChunks[static_cast<size_t>(chunk)] = body + 14;
      reading.iccLengths[static_cast<size_t>(chunk)] = length - 14;
    }
  }
}

// APP1 and APP2 are read where they lie, as libjpeg's saving of markers takes them (libvips saves
// these two) but without its copy byte by byte: an EXIF block with a thumbnail is tens of kilobytes.
boolean metadataSegment(j_decompress_ptr cinfo) {
  jpeg_source_mgr& source = *cinfo->src;
  if (source.bytes_in_buffer < 2) ERREXIT(cinfo, JERR_INPUT_EOF);
  const size_t length = (size_t{source.next_input_byte[0]} << 8) | source.next_input_byte[1];
  source.next_input_byte += 2;
  source.bytes_in_buffer -= 2;
  // A length too short to count itself holds nothing; libjpeg goes on after it.
  if (length < 2) return TRUE;
  const size_t bodyLength = length - 2;
  if (bodyLength > source.bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
  keepSegment(*static_cast<HeaderReading*>(cinfo->client_data), cinfo->unread_marker, source.next_input_byte,
              bodyLength);
  source.next_input_byte += bodyLength;
  source.bytes_in_buffer -= bodyLength;
  return TRUE;
}

// The header up to the first scan, as libvips's JPEG loader reads it (with the output size it
// computes); false when libjpeg refused it.
bool readHeader(HeaderReading& reading, const uint8_t* data, size_t size) {
  jpeg_decompress_struct& cinfo = reading.cinfo;
  reading.errors.arithmeticTables = false;
  reading.exif = nullptr;
  reading.exifLength = 0;
  reading.iccChunks.fill(nullptr);
  if (setjmp(reading.errors.jump)) return false;
  if (!reading.created) {
    cinfo.err = jpeg_std_error(&reading.errors.pub);
    reading.errors.pub.error_exit = errorExit;
    reading.errors.pub.emit_message = emitMessage;
    jpeg_create_decompress(&cinfo);
    reading.created = true;
    cinfo.client_data = &reading;
    reading.source.init_source = initSource;
    reading.source.fill_input_buffer = fillInput;
    reading.source.skip_input_data = skipInput;
    reading.source.resync_to_restart = jpeg_resync_to_restart;
    reading.source.term_source = termSource;
    cinfo.src = &reading.source;
    jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, metadataSegment);
    jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 2, metadataSegment);
  }
  reading.source.next_input_byte = data;
  reading.source.bytes_in_buffer = size;
  jpeg_read_header(&cinfo, TRUE);
  jpeg_calc_output_dimensions(&cinfo);
  return true;
}

// One decompressor a thread, set back to its start after each header: making one costs about as
// much as libjpeg's reading of a header.
struct Decompressor {
  HeaderReading reading{};
  Decompressor() = default;
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() {
    if (reading.created) jpeg_destroy_decompress(&reading.cinfo);
  }
};

// Frees what the header took (its tables and frame) and readies the decompressor for the next stream.
struct HeaderReadingEnd {
  HeaderReading& reading;
  explicit HeaderReadingEnd(HeaderReading& r) : reading(r) {}
  HeaderReadingEnd(const HeaderReadingEnd&) = delete;
  HeaderReadingEnd& operator=(const HeaderReadingEnd&) = delete;
  ~HeaderReadingEnd() {
    if (reading.created) jpeg_abort_decompress(&reading.cinfo);
  }
};

// Streams whose header libjpeg takes but which libvips answers for: damaged ones (libvips logs what
// libjpeg warns of), arithmetic coding, and frames of other than one, three or four distinct
// components. All are rare among photographs.
bool followed(const HeaderReading& reading) {
  const jpeg_decompress_struct& cinfo = reading.cinfo;
  if (reading.errors.pub.num_warnings > 0 || reading.errors.arithmeticTables || cinfo.arith_code) return false;
  if (cinfo.num_components != 1 && cinfo.num_components != 3 && cinfo.num_components != 4) return false;
  for (int c = 0; c < cinfo.num_components; ++c)
    for (int seen = 0; seen < c; ++seen)
      if (cinfo.comp_info[seen].component_id == cinfo.comp_info[c].component_id) return false;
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

  // libexif completes each IFD on its own and the orientation is IFD0's, so completing IFD0 alone
  // leaves it as libvips's completion of the whole block does; the others took two thirds of a header.
  exif_content_fix(data->ifd[EXIF_IFD_0]);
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
  thread_local Decompressor decompressor;
  HeaderReading& reading = decompressor.reading;
  const HeaderReadingEnd end{reading};
  if (!readHeader(reading, data, size) || !followed(reading)) return std::nullopt;
  const jpeg_decompress_struct& cinfo = reading.cinfo;

  EncodedImageInfo info;
  info.loader = "VipsForeignLoadJpegBuffer";
  info.typeIdentifier = "public.jpeg";
  info.width = static_cast<int>(cinfo.image_width);
  info.height = static_cast<int>(cinfo.image_height);
  info.bands = cinfo.output_components;
  info.bitsPerSample = 8;
  info.hasAlpha = false;
  info.colorModel = cinfo.out_color_space == JCS_GRAYSCALE ? "Gray"
                    : cinfo.out_color_space == JCS_CMYK    ? "CMYK"
                                                           : "RGB";
  info.pageCount = 1;

  double xres = 72.0 / 25.4, yres = 72.0 / 25.4;
  if (cinfo.saw_JFIF_marker && cinfo.X_density != 1 && cinfo.Y_density != 1) {
    if (cinfo.density_unit == 1) {
      xres = cinfo.X_density / 25.4;
      yres = cinfo.Y_density / 25.4;
    } else if (cinfo.density_unit == 2) {
      xres = cinfo.X_density / 10.0;
      yres = cinfo.Y_density / 10.0;
    } else if (cinfo.density_unit == 0 && cinfo.Y_density != 0) {
      // Without a unit the densities are the pixels' aspect, which libvips gives the height.
      yres = xres * cinfo.X_density / cinfo.Y_density;
    }
  }

  if (reading.exif) readExif(reading.exif, reading.exifLength, xres, yres, info.orientation);
  info.xResolution = xres * 25.4;
  info.yResolution = yres * 25.4;

  const auto& chunks = reading.iccChunks;
  size_t iccSize = 0;
  for (size_t i = 0; i < chunks.size() && chunks[i]; ++i) iccSize += reading.iccLengths[i];
  info.icc.reserve(iccSize);
  for (size_t i = 0; i < chunks.size() && chunks[i]; ++i)
    info.icc.insert(info.icc.end(), chunks[i], chunks[i] + reading.iccLengths[i]);
  return info;
}

}  // namespace tremoline::core::imaging_detail
