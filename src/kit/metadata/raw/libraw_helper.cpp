#include "kit/metadata/raw/libraw_helper.h"

#include <fcntl.h>
#include <libraw/libraw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "core/imaging/cg_image.h"
#include "core/imaging/library_messages.h"
#include "core/util/path_string_helpers.h"
#include "kit/support/file_utilities.h"

namespace tremoline::kit {

namespace {

constexpr int kMaxThumbnailBytes = 256 * 1024 * 1024;

// Plain 8-bit RGB as JPEG: each pixel padded to four bytes and drawn as an opaque device-RGB image.
std::optional<std::vector<uint8_t>> jpegFromRGB(const uint8_t* rgb, size_t width, size_t height) {
  if (width == 0 || height == 0 || static_cast<uint64_t>(width) * height > core::CGImage::kMaxPixels) {
    return std::nullopt;
  }
  std::vector<uint8_t> padded(width * height * 4, 0);
  for (size_t i = 0; i < width * height; ++i) {
    padded[i * 4] = rgb[i * 3];
    padded[i * 4 + 1] = rgb[i * 3 + 1];
    padded[i * 4 + 2] = rgb[i * 3 + 2];
  }
  try {
    core::CGImage image(width, height, 8, 32, width * 4, core::CGImageAlphaInfo::noneSkipLast,
                        core::CGColorSpace::deviceRGB(), std::move(padded));
    return image.jpegData(0.85);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<float> matrixRows(const float (&matrix)[4][3], int colors) {
  colors = std::clamp(colors, 0, 4);
  std::vector<float> values;
  for (int row = 0; row < colors; ++row) {
    for (int column = 0; column < 3; ++column) values.push_back(matrix[row][column]);
  }
  return values;
}

// LibRaw's troubles with a file go to the log, never to a standard stream: "%s" of a text stands
// for the path, then LibRaw's error.
void rawMessage(platform::LogLevel level, const std::string& text) { core::logLibraryMessage("LibRaw", level, text); }

std::string rawError(const std::string& path, int status) { return path + " (error " + libraw_strerror(status) + ")"; }

// Files up to this size are read once and parsed from memory.
constexpr off_t kLargestReadAtOnce = 1 << 20;

// The bytes of a regular file of 1 byte to `kLargestReadAtOnce`; none for anything else, which
// LibRaw then opens itself.
std::optional<std::vector<std::uint8_t>> smallFileBytes(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes;
  struct stat info {};
  if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      info.st_size <= kLargestReadAtOnce) {
    bytes.emplace(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes->size()) {
      const ssize_t got = ::read(descriptor, bytes->data() + done, bytes->size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (done != bytes->size()) bytes.reset();
  }
  ::close(descriptor);
  return bytes;
}

// A file's bytes behind a stdio stream that seeks as a file does (also past its end). LibRaw's
// file stream code runs on it unchanged, so a header is parsed exactly as from the file; on the
// file every one of a header's many seeks was a system call, most of a small file's parsing time.
class MemoryFileStream final : public LibRaw_bigfile_datastream {
 public:
  MemoryFileStream(const std::string& path, std::vector<std::uint8_t> bytes)
      : LibRaw_bigfile_datastream(""), bytes_(std::make_unique<Bytes>(Bytes{std::move(bytes), 0})) {
    filename = path;
    _fsize = static_cast<INT64>(bytes_->data.size());
    f = fopencookie(bytes_.get(), "rb", cookie_io_functions_t{&readBytes, nullptr, &seekBytes, nullptr});
  }
  ~MemoryFileStream() override {
    // Closed here, while the bytes are still there.
    if (f) std::fclose(f);
    f = nullptr;
  }
  MemoryFileStream(const MemoryFileStream&) = delete;
  MemoryFileStream& operator=(const MemoryFileStream&) = delete;

 private:
  struct Bytes {
    std::vector<std::uint8_t> data;
    off64_t position;
  };

  static ssize_t readBytes(void* cookie, char* buffer, std::size_t size) {
    auto& bytes = *static_cast<Bytes*>(cookie);
    const auto total = static_cast<off64_t>(bytes.data.size());
    if (bytes.position >= total) return 0;
    const auto count = std::min<std::size_t>(size, static_cast<std::size_t>(total - bytes.position));
    std::memcpy(buffer, bytes.data.data() + bytes.position, count);
    bytes.position += static_cast<off64_t>(count);
    return static_cast<ssize_t>(count);
  }

  static int seekBytes(void* cookie, off64_t* offset, int whence) {
    auto& bytes = *static_cast<Bytes*>(cookie);
    off64_t base = 0;
    if (whence == SEEK_CUR) {
      base = bytes.position;
    } else if (whence == SEEK_END) {
      base = static_cast<off64_t>(bytes.data.size());
    } else if (whence != SEEK_SET) {
      errno = EINVAL;
      return -1;
    }
    // As lseek: any position at or past the start, reads past the end finding nothing.
    if ((*offset < 0 && base < -*offset) || (*offset > 0 && base > std::numeric_limits<off64_t>::max() - *offset)) {
      errno = EINVAL;
      return -1;
    }
    bytes.position = base + *offset;
    *offset = bytes.position;
    return 0;
  }

  std::unique_ptr<Bytes> bytes_;
};

}  // namespace

std::optional<std::vector<uint8_t>> LibRawImage::imageData() const {
  if (format == 1 || format == 2) return data_;
  return std::nullopt;
}

struct LibRawHelper::Impl {
  Impl() { core::routeLibRawMessages(processor); }
  LibRaw processor{0};
  bool opened = false;
  bool unpacked = false;
  bool thumbUnpacked = false;
  // The stream of a small file, which LibRaw does not own: it lives until the next file.
  std::unique_ptr<MemoryFileStream> memory;
};

LibRawHelper::LibRawHelper() : impl_(std::make_unique<Impl>()) {}

// LibRaw's own destructor frees what an opened file holds.
LibRawHelper::~LibRawHelper() = default;

std::unique_ptr<LibRawHelper> LibRawHelper::open(const std::string& path) {
  auto helper = std::make_unique<LibRawHelper>();
  if (!helper->setFile(path)) return nullptr;
  return helper;
}

bool LibRawHelper::begin(const std::string& path, bool usable) {
  filePath_ = path;
  // Opening recycles the processor itself; only a file refused before opening leaves the last one's
  // data behind to free (clearing a processor costs more than parsing most headers).
  const bool wasOpened = impl_->opened;
  impl_->opened = impl_->unpacked = impl_->thumbUnpacked = false;
  if (usable) return true;
  if (wasOpened) impl_->processor.recycle();
  rawMessage(platform::LogLevel::warning, "[LibRaw] Cannot decode " + path + ": not a regular file");
  return false;
}

bool LibRawHelper::opened(int status) {
  if (status != LIBRAW_SUCCESS) {
    rawMessage(platform::LogLevel::warning, "[LibRaw] Cannot decode " + filePath_ + ": " + libraw_strerror(status));
    return false;
  }
  impl_->opened = true;
  return true;
}

bool LibRawHelper::setFile(const std::string& path) {
  // LibRaw opens whatever it is given, a pipe included.
  if (!begin(path, isOpenableMasterFile(path))) return false;
  // Through LibRaw's stdio stream whatever the size: its iostreams stream reads the file again after
  // nearly every one of a header's many seeks, which took as long as the parsing; stdio reads a
  // buffer once (a tenth of the reads, less than half of the system calls). A small file is read
  // once, and the same stream code parses it from memory.
  if (auto bytes = smallFileBytes(path)) {
    auto stream = std::make_unique<MemoryFileStream>(path, std::move(*bytes));
    if (stream->valid()) {
      // Opening lets go of the last file's stream first.
      const int status = impl_->processor.open_datastream(stream.get());
      impl_->memory = std::move(stream);
      return opened(status);
    }
  }
  const int status = impl_->processor.open_file(path.c_str(), 0);
  impl_->memory.reset();
  return opened(status);
}

bool LibRawHelper::setData(const std::uint8_t* data, std::size_t size, const std::string& path) {
  // The path a file's reading would refuse before opening it.
  if (!begin(path, core::isUsablePathText(path))) return false;
  // LibRaw only reads the buffer: the cast is its interface's.
  return opened(impl_->processor.open_buffer(const_cast<std::uint8_t*>(data), size));
}

void LibRawHelper::releaseData() {
  impl_->processor.recycle_datastream();
  impl_->memory.reset();
  impl_->opened = impl_->unpacked = impl_->thumbUnpacked = false;
  filePath_.clear();
}

int LibRawHelper::getVersion() { return LibRaw::versionNumber(); }

bool LibRawHelper::ready(const char* /*operation*/) {
  if (!impl_) {
    rawMessage(platform::LogLevel::error, "Error Object LibRaw has not been initialized.");
    return false;
  }
  if (filePath_.empty() || !impl_->opened) {
    rawMessage(platform::LogLevel::error, "Error, call setFile(FilePath) before calling this method.");
    return false;
  }
  return true;
}

int LibRawHelper::dngVersion() {
  if (!ready("dngVersion")) return -1;
  return static_cast<int>(impl_->processor.imgdata.idata.dng_version);
}

std::vector<float> LibRawHelper::cam_xyz() {
  if (!ready("cam_xyz")) return {};
  const auto& data = impl_->processor.imgdata;
  return matrixRows(data.color.cam_xyz, data.idata.colors);
}

std::vector<float> LibRawHelper::dng_matrix2() {
  if (!ready("dng_matrix2")) return {};
  const auto& data = impl_->processor.imgdata;
  const auto& chosen = data.color.dng_color[1].illuminant == 21 ? data.color.dng_color[1] : data.color.dng_color[0];
  return matrixRows(chosen.colormatrix, data.idata.colors);
}

std::vector<float> LibRawHelper::cam_mul() {
  if (!ready("cam_mul")) return {};
  const auto& mul = impl_->processor.imgdata.color.cam_mul;
  return {mul[0], mul[1], mul[2], mul[3]};
}

std::vector<float> LibRawHelper::cam_mul_XYZ() {
  if (!ready("cam_mul_XYZ")) return {};
  const auto& mul = impl_->processor.imgdata.color.cam_mul;
  if (mul[1] == 0) {
    rawMessage(platform::LogLevel::warning, "Error, zero  G component in WB.");
    return {};
  }
  return {mul[0] / mul[1], mul[1] / mul[1], mul[2] / mul[1]};
}

std::map<int, std::vector<float>> LibRawHelper::wb_coeff() {
  std::map<int, std::vector<float>> presets;
  if (!ready("wb_coeff")) return presets;
  for (int code = 0; code < 32; ++code) {
    if (auto coeffs = wb_coeffForCameraWB(code)) presets[code] = *coeffs;
  }
  return presets;
}

std::optional<std::vector<float>> LibRawHelper::wb_coeffForCameraWB(int code) {
  if (!ready("wb_coeffForCameraWB")) return std::nullopt;
  if (code < 0 || code >= 256) {
    rawMessage(platform::LogLevel::warning, "Error, trying to get a WB code outside the valid range.");
    return std::nullopt;
  }
  const auto& entry = impl_->processor.imgdata.color.WB_Coeffs[code];
  if (entry[0] == 0 || entry[1] == 0) return std::nullopt;
  auto green = static_cast<float>(entry[1]);
  // The fourth value is the second green relative to the first (1 when the camera gives none).
  float green2 = entry[3] != 0 ? static_cast<float>(entry[3]) / green : 1.0F;
  return std::vector<float>{static_cast<float>(entry[0]) / green, 1.0F, static_cast<float>(entry[2]) / green, green2};
}

bool LibRawHelper::unpackRaw() {
  if (impl_->unpacked) return true;
  int status = impl_->processor.unpack();
  if (status != LIBRAW_SUCCESS) {
    rawMessage(platform::LogLevel::warning, "Cannot unpack raw for " + rawError(filePath_, status));
    return false;
  }
  impl_->unpacked = true;
  return true;
}

std::optional<LibRawImage> LibRawHelper::bestPreview(double size) {
  if (!ready("bestPreview")) return std::nullopt;
  const auto& data = impl_->processor.imgdata;
  double thumbLong = std::max<double>(data.thumbnail.twidth, data.thumbnail.theight);
  double rawLong = std::max<double>(data.sizes.raw_width, data.sizes.raw_height);
  if (size <= thumbLong) return thumbnail();
  if (size <= rawLong / 2) {
    if (auto half = rawImage(true)) return half;
    return rawImage(false);
  }
  if (size <= rawLong) return rawImage(false);
  return std::nullopt;
}

std::optional<LibRawImage> LibRawHelper::rawImage(bool halfSize) {
  if (!ready("rawImage")) return std::nullopt;
  if (!unpackRaw()) return std::nullopt;
  LibRaw& processor = impl_->processor;
  processor.imgdata.params.half_size = halfSize ? 1 : 0;
  processor.imgdata.params.use_camera_wb = 1;
  processor.imgdata.params.use_auto_wb = 0;
  processor.imgdata.params.user_flip = 0;
  processor.imgdata.params.user_qual = 3;
  int status = processor.dcraw_process();
  if (status != LIBRAW_SUCCESS) {
    rawMessage(platform::LogLevel::warning, "Cannot process raw for " + rawError(filePath_, status));
    processor.free_image();
    return std::nullopt;
  }
  int error = 0;
  libraw_processed_image_t* processed = processor.dcraw_make_mem_image(&error);
  if (!processed) {
    rawMessage(platform::LogLevel::warning, "Cannot process raw for " + rawError(filePath_, error));
    processor.free_image();
    return std::nullopt;
  }
  std::optional<LibRawImage> result;
  if (processed->colors == 3 && processed->bits == 8 && processed->type == LIBRAW_IMAGE_BITMAP) {
    LibRawImage image;
    image.width = processed->width;
    image.height = processed->height;
    image.format = 2;
    if (auto jpeg = jpegFromRGB(processed->data, processed->width, processed->height)) {
      image.setImageData(std::move(*jpeg));
      result = std::move(image);
    }
  }
  LibRaw::dcraw_clear_mem(processed);
  // Dropping the processed buffer lets the same object render again (full size after half size).
  processor.free_image();
  return result;
}

std::pair<double, double> LibRawHelper::thumbnailSize() {
  if (!ready("thumbnailSize")) return {0, 0};
  if (!impl_->thumbUnpacked) {
    int status = impl_->processor.unpack_thumb();
    if (status != LIBRAW_SUCCESS) {
      rawMessage(platform::LogLevel::warning, "Cannot unpack thumbnail for " + rawError(filePath_, status));
      return {0, 0};
    }
    impl_->thumbUnpacked = true;
  }
  const auto& thumb = impl_->processor.imgdata.thumbnail;
  return {static_cast<double>(thumb.twidth), static_cast<double>(thumb.theight)};
}

std::optional<LibRawImage> LibRawHelper::thumbnail() {
  if (!ready("thumbnail")) return std::nullopt;
  if (!impl_->thumbUnpacked) {
    int status = impl_->processor.unpack_thumb();
    if (status != LIBRAW_SUCCESS) {
      rawMessage(platform::LogLevel::warning, "Cannot unpack thumbnail for " + rawError(filePath_, status));
      return std::nullopt;
    }
    impl_->thumbUnpacked = true;
  }
  const auto& thumb = impl_->processor.imgdata.thumbnail;
  LibRawImage image;
  image.width = thumb.twidth;
  image.height = thumb.theight;
  bool bytesOk = thumb.thumb != nullptr && thumb.tlength > 0 && thumb.tlength < kMaxThumbnailBytes;
  switch (static_cast<int>(thumb.tformat)) {
    case LIBRAW_THUMBNAIL_JPEG:
      image.format = 1;
      if (bytesOk) {
        auto* bytes = reinterpret_cast<const uint8_t*>(thumb.thumb);
        image.setImageData(std::vector<uint8_t>(bytes, bytes + thumb.tlength));
      }
      break;
    case LIBRAW_THUMBNAIL_BITMAP:
      image.format = 2;
      if (bytesOk && thumb.tcolors == 3 &&
          static_cast<uint64_t>(thumb.twidth) * thumb.theight * 3 <= static_cast<uint64_t>(thumb.tlength)) {
        if (auto jpeg = jpegFromRGB(reinterpret_cast<const uint8_t*>(thumb.thumb), thumb.twidth, thumb.theight)) {
          image.setImageData(std::move(*jpeg));
        }
      }
      break;
    case 3:
    case 4:
    case 5:
    case 6:
      image.format = static_cast<int>(thumb.tformat);
      break;
    default:
      image.format = 0;
      break;
  }
  return image;
}

std::optional<PropertyDictionary> LibRawHelper::extractExifInfo() {
  if (!ready("extractExifInfo")) return std::nullopt;
  if (!unpackRaw()) return std::nullopt;
  const auto& data = impl_->processor.imgdata;
  PropertyDictionary info;
  info["Width"] = static_cast<int64_t>(data.rawdata.sizes.width);
  info["Height"] = static_cast<int64_t>(data.rawdata.sizes.height);
  info["Orientation"] = static_cast<int64_t>(data.rawdata.sizes.flip);
  info["Make"] = std::string(data.idata.normalized_make);
  info["Model"] = std::string(data.idata.normalized_model);
  info["Lens"] = std::string(data.lens.Lens);
  info["Iso"] = PropertyValue(static_cast<double>(static_cast<float>(data.other.iso_speed)));
  info["Aperture"] = PropertyValue(static_cast<double>(static_cast<float>(data.other.aperture)));
  info["ShutterSpeed"] = PropertyValue(static_cast<double>(static_cast<float>(data.other.shutter)));
  info["CaptureTimestamp"] = static_cast<int64_t>(data.other.timestamp);
  return info;
}

std::optional<WbCoeff> WbCoeff::fromRawFile(const std::string& path, int cameraWB) {
  auto helper = LibRawHelper::open(path);
  if (!helper) return std::nullopt;
  WbCoeff coeff;
  coeff.coeffs = helper->wb_coeffForCameraWB(cameraWB);
  if (coeff.coeffs && std::any_of(coeff.coeffs->begin(), coeff.coeffs->end(), [](float v) { return v != v; })) {
    coeff.coeffs.reset();
  }
  return coeff;
}

std::optional<WbCoeff> WbCoeff::fromCoeffs(const std::optional<std::vector<float>>& coeffs) {
  if (!coeffs || coeffs->size() != 3) return std::nullopt;
  return WbCoeff{coeffs};
}

}  // namespace tremoline::kit
