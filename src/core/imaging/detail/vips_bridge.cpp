/*
 * Probes, decodes, scales and encodes images and draws text masks through libvips, taking and
 * giving plain byte buffers or CGImage. Encoded bytes go through load, which picks a loader by
 * signature and returns a Ref; toCGImage then reduces that to 8-bit grey or RGBA and copies the
 * pixels out. Encoding runs the other way, from fromCGImage into a libvips saver. Pixel operations
 * are chained with step, and a failed one comes back as an empty result with the libvips error
 * buffer cleared. ensureVips starts the library on first need, and vipsStarted tells
 * endImagingWorkers whether there is anything to shut down.
 */
#include "core/imaging/detail/vips_bridge.h"

#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/imaging/detail/jpeg_header.h"
#include "core/imaging/imaging_workers.h"
#include "core/imaging/library_messages.h"

namespace tremoline::core::imaging_detail {

namespace {

// libvips warns through GLib, which writes to stderr; ours go to the log with the file they concern.
void vipsMessage(const gchar* /*domain*/, GLogLevelFlags level, const gchar* message, gpointer /*data*/) {
  logLibraryMessage("libvips",
                    (level & G_LOG_LEVEL_WARNING) != 0 ? platform::LogLevel::warning : platform::LogLevel::debug,
                    message ? message : "");
}

constexpr const char* kVipsProgram = "tremoline";

// vips_init writes its install prefix into the environment (VIPSHOME) unless it is there. It runs on
// the thread that decodes first, often a worker, and a setenv then can free the array that another
// thread's getenv or tzset is reading. Asked here, while the process has one thread, the prefix is
// in the environment before any worker starts, and vips_init writes nothing.
[[maybe_unused]] const bool vipsPrefixKnown = vips_guess_prefix(kVipsProgram, "VIPSHOME") != nullptr;

// libvips cannot be shut down unless it was started.
std::atomic<bool> vipsStarted{false};

void ensureVips() {
  // Threads that arrive while the first one is still inside call_once wait for it, so none of them
  // sees libvips half set up or the block list incomplete.
  static std::once_flag once;
  std::call_once(once, [] {
    vipsStarted.store(true);
    // The handler goes in before vips_init so that messages written during start-up reach the log
    // too.
    g_log_set_handler(
        "VIPS",
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
        vipsMessage, nullptr);
    if (vips_init(kVipsProgram) != 0) vips_error_clear();
    // Decoded pixels are copied out at once; the operation cache would only hold memory.
    vips_cache_set_max(0);
    // Loaders for formats no catalog holds, and those that reach outside the given bytes, stay off for
    // outside data. PDF stays on: previews and masters can be PDF documents.
    for (const char* name :
         {"VipsForeignLoadMagick", "VipsForeignLoadMat", "VipsForeignLoadFits", "VipsForeignLoadAnalyze",
          "VipsForeignLoadCsv", "VipsForeignLoadMatrix", "VipsForeignLoadVips", "VipsForeignLoadOpenslide",
          "VipsForeignLoadSvg", "VipsForeignLoadOpenexr", "VipsForeignLoadRad"}) {
      // The block covers the named class and those derived from it, so one base name takes in the
      // file, buffer and source variants of a loader.
      vips_operation_block_set(name, TRUE);
    }
  });
}

// Owns one VipsImage reference.
struct Ref {
  VipsImage* image = nullptr;
  Ref() = default;
  // Takes over the caller's reference without adding one; the caller must not unref the image
  // afterwards.
  explicit Ref(VipsImage* i) : image(i) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  // The source is emptied so that its destructor does not drop the same reference a second time.
  Ref(Ref&& o) noexcept : image(o.image) { o.image = nullptr; }
  Ref& operator=(Ref&& o) noexcept {
    // Without this test a self-move would release the image in reset and then keep a dangling
    // pointer.
    if (this != &o) {
      reset();
      image = o.image;
      o.image = nullptr;
    }
    return *this;
  }
  ~Ref() { reset(); }
  void reset() {
    if (image) g_object_unref(image);
    image = nullptr;
  }
  explicit operator bool() const { return image != nullptr; }
};

// Replaces the image by the result of an operation; false (and the error cleared) when it failed.
template <typename Op>
bool step(Ref& ref, Op&& op) {
  // The operation gets the current image and writes a new one to out. On failure ref still holds
  // its old image, which lets a caller try another operation on it, as toCGImage does for CMYK.
  VipsImage* out = nullptr;
  if (op(ref.image, &out) != 0 || out == nullptr) {
    vips_error_clear();
    return false;
  }
  // The move assignment drops our reference to the input. The new image stays usable because
  // libvips keeps its own references to whatever a pipeline still has to read.
  ref = Ref(out);
  return true;
}

std::string typeForLoader(std::string loader) {
  // The loader may be named by nickname ("jpegload_buffer") or class ("VipsForeignLoadJpegBuffer").
  std::transform(loader.begin(), loader.end(), loader.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::pair<const char*, const char*> table[] = {{"jpeg", "public.jpeg"},
                                                              {"png", "public.png"},
                                                              {"tiff", "public.tiff"},
                                                              {"heif", "public.heic"},
                                                              {"webp", "org.webmproject.webp"},
                                                              {"gif", "com.compuserve.gif"},
                                                              {"pdf", "com.adobe.pdf"},
                                                              {"svg", "public.svg-image"},
                                                              {"jxl", "public.jxl"},
                                                              {"jp2k", "public.jpeg-2000"},
                                                              {"ppm", "public.pbm"},
                                                              {"rad", "public.radiance"}};
  // The first part found in the lowered name wins: "VipsForeignLoadJpegBuffer" becomes
  // "vipsforeignloadjpegbuffer", contains "jpeg" and gives "public.jpeg". A loader that matches no
  // row gives an empty string.
  for (const auto& [part, type] : table) {
    if (loader.find(part) != std::string::npos) return type;
  }
  return {};
}

// Runs the loader on the bytes as vips_image_new_from_buffer does, given the loader it would find
// itself (finding it asks every loader of the library in turn): the bytes are neither copied nor
// kept. The optional arguments follow `out`, ending with a null pointer.
int runLoader(const char* loader, const uint8_t* data, size_t size, VipsImage** out, ...) {
  // The null first argument means libvips has no function to free the bytes with, so they stay the
  // caller's. They must remain valid as long as the resulting image may still read from them.
  VipsBlob* blob = vips_blob_new(nullptr, data, size);
  va_list optional;
  va_start(optional, out);
  const int result = vips_call_split_option_string(loader, "", optional, blob, out);
  va_end(optional);
  // Drops only the reference made above; the operation holds its own while it needs the blob.
  vips_area_unref(VIPS_AREA(blob));
  return result;
}

// The buffer loaders in the order vips_foreign_find_load_buffer asks them, taken once: that call sorts
// every loader class again on each use, which cost more than most headers it then reads.
const std::vector<VipsForeignLoadClass*>& bufferLoaders() {
  static const std::vector<VipsForeignLoadClass*> loaders = [] {
    // The loader classes are registered by vips_init, so a list taken before it would be empty or
    // incomplete, and the static would keep it that way for the whole process.
    ensureVips();
    std::vector<VipsForeignLoadClass*> all;
    vips_foreign_map(
        "VipsForeignLoad",
        [](void* item, void* list, void*) -> void* {
          static_cast<std::vector<VipsForeignLoadClass*>*>(list)->push_back(static_cast<VipsForeignLoadClass*>(item));
          // A null return keeps vips_foreign_map going; any other value would end the walk at this
          // class.
          return nullptr;
        },
        &all, nullptr);
    std::vector<VipsForeignLoadClass*> kept;
    for (auto* loader : all) {
      // Filters out the loaders for files and sources, and those without a signature test, because
      // findBufferLoader calls is_a_buffer through the pointer with no check of its own.
      if (vips_ispostfix(VIPS_OBJECT_CLASS(loader)->nickname, "_buffer") && loader->is_a_buffer) kept.push_back(loader);
    }
    return kept;
  }();
  return loaders;
}

}  // namespace

const char* findBufferLoader(const uint8_t* data, size_t size) {
  for (auto* loader : bufferLoaders()) {
    // The first loader that accepts the signature wins, so the list order matters. The name
    // belongs to the GObject type system and outlives this call; nobody frees it.
    if (loader->is_a_buffer(data, size)) return G_OBJECT_CLASS_NAME(loader);
  }
  return nullptr;
}

namespace {

Ref load(const uint8_t* data, size_t size, int page, std::string* loaderName) {
  ensureVips();
  // Empty and oversized input is turned away before any loader looks at it. The result is an empty
  // Ref, which callers test with its bool operator.
  if (data == nullptr || size == 0 || size > kMaxEncodedBytes) return {};
  const char* loader = findBufferLoader(data, size);
  if (loader == nullptr) {
    vips_error_clear();
    return {};
  }
  // Set before the loader runs, so the name is filled in even when the load itself then fails.
  if (loaderName) *loaderName = loader;
  VipsImage* image = nullptr;
  // Loaders such as the JPEG one have no "page" option and would reject it, so page 0, the
  // default, is left out. Random access lets later operations read the pixels in any order. The
  // header is read here, the pixels mostly when something asks for them, so data must outlive the
  // returned Ref.
  const int result = page > 0
                         ? runLoader(loader, data, size, &image, "page", page, "access", VIPS_ACCESS_RANDOM, nullptr)
                         : runLoader(loader, data, size, &image, "access", VIPS_ACCESS_RANDOM, nullptr);
  if (result != 0) image = nullptr;
  if (image == nullptr) vips_error_clear();
  return Ref(image);
}

bool isGrey(VipsInterpretation i) { return i == VIPS_INTERPRETATION_B_W || i == VIPS_INTERPRETATION_GREY16; }

std::vector<uint8_t> iccOf(VipsImage* image) {
  // Asking for the type first keeps a missing profile, the ordinary case, from being reported as
  // an error.
  if (vips_image_get_typeof(image, VIPS_META_ICC_NAME) == 0) return {};
  const void* blob = nullptr;
  size_t length = 0;
  if (vips_image_get_blob(image, VIPS_META_ICC_NAME, &blob, &length) != 0 || blob == nullptr) {
    vips_error_clear();
    return {};
  }
  const auto* bytes = static_cast<const uint8_t*>(blob);
  // The blob belongs to the image, so it is copied; the profile has to survive the replacement of
  // the image by later steps.
  return std::vector<uint8_t>(bytes, bytes + length);
}

// Brings any decoded image to 8-bit grey or RGBA and copies the pixels out.
std::optional<CGImage> toCGImage(Ref ref) {
  const int width = vips_image_get_width(ref.image), height = vips_image_get_height(ref.image);
  // The product is taken in 64 bits: 50000 by 50000 is 2,500,000,000, more than a 32-bit int
  // holds. The check comes before any pixel is written to memory.
  if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxDecodedPixels) {
    return std::nullopt;
  }
  // Read from the image as loaded. From here on icc must describe the pixels held in ref, so it is
  // cleared wherever a step changes their colour space.
  std::vector<uint8_t> icc = iccOf(ref.image);
  VipsInterpretation interpretation = vips_image_get_interpretation(ref.image);
  const int bands = vips_image_get_bands(ref.image);
  // Two bands are grey with alpha. Grey with more bands than that fails this test and is converted
  // to sRGB below.
  const bool grey = isGrey(interpretation) && bands <= 2;
  const bool rgb = interpretation == VIPS_INTERPRETATION_sRGB || interpretation == VIPS_INTERPRETATION_RGB16;
  if (!grey && !rgb) {
    // CMYK, Lab and the like become sRGB; an embedded profile is used for the import where there is one.
    bool done = false;
    if (!icc.empty() && interpretation == VIPS_INTERPRETATION_CMYK) {
      done = step(ref, [](VipsImage* in, VipsImage** out) {
        return vips_icc_transform(in, out, "srgb", "embedded", TRUE, "intent", VIPS_INTENT_PERCEPTUAL, nullptr);
      });
    }
    // Reached when there was no CMYK profile to use or the profile transform failed; ref still
    // holds the source image then, so the plain conversion starts from the same pixels.
    if (!done && !step(ref, [](VipsImage* in, VipsImage** out) {
          return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
        })) {
      return std::nullopt;
    }
    // The pixels are sRGB now, and the source profile would make them be read as a different
    // colour space.
    icc.clear();
  }
  if (vips_image_get_format(ref.image) == VIPS_FORMAT_USHORT) {
    if (!step(ref, [](VipsImage* in, VipsImage** out) {
          // With "shift" the upper byte is kept: 0x1234 becomes 0x12 and 65535 becomes 255. A
          // plain cast would clip everything above 255 to white.
          return vips_cast(in, out, VIPS_FORMAT_UCHAR, "shift", TRUE, nullptr);
        })) {
      return std::nullopt;
    }
  } else if (vips_image_get_format(ref.image) != VIPS_FORMAT_UCHAR) {
    // Other formats are clipped, not scaled: a float of 300 becomes 255 and one of 128 stays 128.
    if (!step(ref, [](VipsImage* in, VipsImage** out) { return vips_cast(in, out, VIPS_FORMAT_UCHAR, nullptr); })) {
      return std::nullopt;
    }
  }
  int b = vips_image_get_bands(ref.image);
  if (grey && b == 2) {
    // The result has no layout for grey with alpha, so such an image is widened to RGB with alpha.
    // Its grey profile no longer fits and is dropped after the step.
    if (!step(ref, [](VipsImage* in, VipsImage** out) {
          return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
        })) {
      return std::nullopt;
    }
    icc.clear();
    b = vips_image_get_bands(ref.image);
  }
  if (b > 4) {
    // Bands past the fourth are extra channels with no place in RGBA; the first four are kept.
    if (!step(ref, [](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", 4, nullptr); })) {
      return std::nullopt;
    }
    b = 4;
  }
  if (b == 3) {
    // An opaque fourth band brings RGB to four bytes per pixel. b deliberately stays 3, because
    // the choice of alpha info at the end uses it to mark that band as padding.
    if (!step(ref, [](VipsImage* in, VipsImage** out) { return vips_bandjoin_const1(in, out, 255, nullptr); })) {
      return std::nullopt;
    }
  }
  size_t length = 0;
  // This runs the chain of operations set up so far, so damage in the pixel data may show up only
  // here. The block returned is ours and is released with g_free.
  void* memory = vips_image_write_to_memory(ref.image, &length);
  if (memory == nullptr) {
    vips_error_clear();
    return std::nullopt;
  }
  const auto* p = static_cast<const uint8_t*>(memory);
  std::vector<uint8_t> pixels(p, p + length);
  g_free(memory);
  ColorSpaceRef space;
  if (!icc.empty()) space = CGColorSpace::fromICCData(std::move(icc));
  if (b == 1) {
    // A profile that could not be read, or whose model does not match the band count, is replaced
    // by a default space; an RGB profile on one-band pixels ends up as device grey.
    if (!space || space->model() != CGColorSpace::Model::gray) space = CGColorSpace::deviceGray();
    if (pixels.size() != static_cast<size_t>(width) * height) return std::nullopt;
    return CGImage::fromGray(width, height, std::move(pixels), space);
  }
  if (!space || space->model() != CGColorSpace::Model::rgb) space = CGColorSpace::sRGB();
  // The row size given to CGImage is exactly width times four, so a buffer of any other length is
  // refused, for example one from an image that still has two bands.
  if (pixels.size() != static_cast<size_t>(width) * height * 4) return std::nullopt;
  return CGImage(width, height, 8, 32, static_cast<size_t>(width) * 4,
                 b == 3 ? CGImageAlphaInfo::noneSkipLast : CGImageAlphaInfo::last, space, std::move(pixels));
}

// A vips image over straight pixels of the image (grey stays one band; RGB keeps alpha only when it has one).
Ref fromCGImage(const CGImage& image, bool keepAlpha) {
  ensureVips();
  const bool grey = image.bitsPerPixel() == 8;
  std::vector<uint8_t> pixels;
  int bands = 1;
  if (grey) {
    // Rows are copied one at a time because bytesPerRow may be larger than the width, while
    // libvips expects the rows packed.
    pixels.reserve(image.width() * image.height());
    for (size_t y = 0; y < image.height(); ++y) {
      const uint8_t* row = image.bytes().data() + y * image.bytesPerRow();
      pixels.insert(pixels.end(), row, row + image.width());
    }
  } else {
    pixels = image.straightRGBA();
    bands = 4;
    if (!keepAlpha || !image.hasAlpha()) {
      std::vector<uint8_t> rgb(image.width() * image.height() * 3);
      for (size_t i = 0, n = image.width() * image.height(); i < n; ++i) {
        // Without alpha the colours are those over black, as a premultiplied image shows them.
        const unsigned a = pixels[i * 4 + 3];
        // Adding 127 rounds the division: 200 at alpha 128 gives 25727 / 255 = 100. At alpha 255
        // the colour comes out unchanged, so opaque images lose nothing.
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<uint8_t>((pixels[i * 4 + c] * a + 127) / 255);
      }
      pixels = std::move(rgb);
      bands = 3;
    }
  }
  // The copying variant is needed because pixels dies with this function while the returned Ref is
  // read later.
  VipsImage* memory = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), static_cast<int>(image.width()),
                                                      static_cast<int>(image.height()), bands, VIPS_FORMAT_UCHAR);
  if (memory == nullptr) {
    vips_error_clear();
    return {};
  }
  Ref ref(memory);
  const VipsInterpretation interpretation = grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  if (!step(ref, [interpretation](VipsImage* in, VipsImage** out) {
        // An image made from memory carries no colour meaning; the tag tells the savers whether
        // the bands are grey or sRGB.
        return vips_copy(in, out, "interpretation", interpretation, nullptr);
      })) {
    return {};
  }
  if (image.colorSpace() && !image.colorSpace()->iccData().empty()) {
    const auto& icc = image.colorSpace()->iccData();
    // Attached as metadata only, with no change to the pixels; the savers can then embed it in the
    // file.
    vips_image_set_blob_copy(ref.image, VIPS_META_ICC_NAME, icc.data(), icc.size());
  }
  return ref;
}

}  // namespace

std::optional<EncodedImageInfo> probe(const uint8_t* data, size_t size) {
  // libvips takes whatever opens with FF D8 for JPEG: the loaders it asks before need signatures of
  // their own.
  if (data != nullptr && size >= 2 && size <= kMaxEncodedBytes && data[0] == 0xFF && data[1] == 0xD8) {
    // The header reader answers without opening a loader. When it returns nothing, the bytes take
    // the general route below.
    if (auto info = jpegHeaderInfo(data, size)) return info;
  }
  return probeByLibvips(data, size);
}

std::optional<EncodedImageInfo> probeByLibvips(const uint8_t* data, size_t size) {
  EncodedImageInfo info;
  // Opening the image gives the header fields; no pixels are asked for in this function, which
  // keeps a probe far cheaper than a decode.
  Ref ref = load(data, size, 0, &info.loader);
  if (!ref) return std::nullopt;
  VipsImage* image = ref.image;
  info.typeIdentifier = typeForLoader(info.loader);
  info.width = vips_image_get_width(image);
  info.height = vips_image_get_height(image);
  info.bands = vips_image_get_bands(image);
  const VipsBandFormat format = vips_image_get_format(image);
  info.bitsPerSample = format == VIPS_FORMAT_USHORT || format == VIPS_FORMAT_SHORT ? 16
                       : format == VIPS_FORMAT_FLOAT                               ? 32
                                                                                   : 8;
  info.hasAlpha = vips_image_hasalpha(image) != 0;
  const VipsInterpretation interpretation = vips_image_get_interpretation(image);
  info.colorModel = isGrey(interpretation)                       ? "Gray"
                    : interpretation == VIPS_INTERPRETATION_CMYK ? "CMYK"
                    : interpretation == VIPS_INTERPRETATION_LAB  ? "Lab"
                                                                 : "RGB";
  // Keeps the count at one or more, so that a caller can loop over the pages of a single image as
  // well.
  info.pageCount = std::max(1, vips_image_get_n_pages(image));
  int orientation = 0;
  // An image without the field leaves info.orientation as it was constructed, which keeps "not
  // stated" apart from a stored value.
  if (vips_image_get_typeof(image, VIPS_META_ORIENTATION) != 0 &&
      vips_image_get_int(image, VIPS_META_ORIENTATION, &orientation) == 0) {
    info.orientation = orientation;
  }
  // libvips holds resolution in pixels per millimetre; 25.4 turns it into pixels per inch, so
  // about 2.835 becomes 72.
  info.xResolution = vips_image_get_xres(image) * 25.4;
  info.yResolution = vips_image_get_yres(image) * 25.4;
  info.icc = iccOf(image);
  int loop = 0;
  if (vips_image_get_typeof(image, "loop") != 0 && vips_image_get_int(image, "loop", &loop) == 0) info.loopCount = loop;
  if (vips_image_get_typeof(image, "delay") != 0) {
    int* delays = nullptr;
    int count = 0;
    if (vips_image_get_array_int(image, "delay", &delays, &count) == 0 && delays) {
      // The array belongs to the image and is copied before ref releases it.
      info.delaysMs.assign(delays, delays + count);
    }
  }
  // Clears what a failed metadata read above may have left, so it does not turn up in a later,
  // unrelated error.
  vips_error_clear();
  return info;
}

std::optional<CGImage> decode(const uint8_t* data, size_t size, int page) {
  Ref ref = load(data, size, page, nullptr);
  if (!ref) return std::nullopt;
  return toCGImage(std::move(ref));
}

std::optional<CGImage> thumbnail(const uint8_t* data, size_t size, int maxPixelSize, bool applyOrientation) {
  ensureVips();
  // The limits are repeated here because vips_thumbnail_buffer finds its loader itself and does
  // not pass through load.
  if (data == nullptr || size == 0 || size > kMaxEncodedBytes || maxPixelSize < 1) return std::nullopt;
  // The same limit for width and height makes a box that the image is fitted into with its
  // proportions kept. VIPS_SIZE_DOWN only shrinks: with a limit of 1000, 4000 by 3000 becomes 1000
  // by 750, while 300 by 200 stays as it is.
  VipsImage* out = nullptr;
  // The buffer is only read during the call; vips does not keep it.
  if (vips_thumbnail_buffer(const_cast<uint8_t*>(data), size, &out, maxPixelSize, "height", maxPixelSize, "size",
                            VIPS_SIZE_DOWN, "no_rotate", applyOrientation ? FALSE : TRUE, nullptr) != 0 ||
      out == nullptr) {
    vips_error_clear();
    return std::nullopt;
  }
  return toCGImage(Ref(out));
}

std::optional<std::vector<uint8_t>> encode(const CGImage& image, std::string_view type, std::optional<double> quality) {
  // For a type not listed, such as JPEG, fromCGImage flattens the alpha over black before the
  // saver sees the image.
  const bool alphaFormat = type == "public.png" || type == "public.tiff" || type == "org.webmproject.webp" ||
                           type == "com.compuserve.gif" || type == "public.heic";
  Ref ref = fromCGImage(image, alphaFormat);
  if (!ref) return std::nullopt;
  // Maps 0 to 1 onto the savers' 1 to 100 scale: no quality gives 75, 0 is raised to 1 and 1.5 is
  // cut to 100. PNG, TIFF and GIF ignore it.
  const int q = std::clamp(static_cast<int>(std::lround(quality.value_or(0.75) * 100)), 1, 100);
  void* buffer = nullptr;
  size_t length = 0;
  // Stays at -1 when no branch matches, so an unknown type takes the failure path below.
  int status = -1;
  if (type == "public.png") {
    status = vips_pngsave_buffer(ref.image, &buffer, &length, nullptr);
  } else if (type == "public.jpeg") {
    status = vips_jpegsave_buffer(ref.image, &buffer, &length, "Q", q, nullptr);
  } else if (type == "public.tiff") {
    status = vips_tiffsave_buffer(ref.image, &buffer, &length, nullptr);
  } else if (type == "public.heic") {
    status = vips_heifsave_buffer(ref.image, &buffer, &length, "Q", q, nullptr);
  } else if (type == "org.webmproject.webp") {
    status = vips_webpsave_buffer(ref.image, &buffer, &length, "Q", q, nullptr);
  } else if (type == "com.compuserve.gif") {
    status = vips_gifsave_buffer(ref.image, &buffer, &length, nullptr);
  }
  if (status != 0 || buffer == nullptr) {
    vips_error_clear();
    if (buffer) g_free(buffer);
    return std::nullopt;
  }
  const auto* p = static_cast<const uint8_t*>(buffer);
  std::vector<uint8_t> bytes(p, p + length);
  g_free(buffer);
  return bytes;
}

std::optional<std::vector<uint8_t>> resampleRGBA(const std::vector<uint8_t>& rgba, int width, int height, int newWidth,
                                                 int newHeight) {
  ensureVips();
  if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0) return std::nullopt;
  // Guards the copy that follows: libvips reads width times height times four bytes, so the vector
  // must hold exactly that many.
  if (rgba.size() != static_cast<size_t>(width) * height * 4) return std::nullopt;
  VipsImage* memory = vips_image_new_from_memory_copy(rgba.data(), rgba.size(), width, height, 4, VIPS_FORMAT_UCHAR);
  if (memory == nullptr) {
    vips_error_clear();
    return std::nullopt;
  }
  Ref ref(memory);
  // The two scales are independent, so the proportions may change: 100 by 50 to 25 by 25 gives
  // 0.25 and 0.5.
  const double hscale = static_cast<double>(newWidth) / width, vscale = static_cast<double>(newHeight) / height;
  // Colours are weighted by alpha before the filter mixes neighbours and divided back afterwards.
  // Averaging opaque red with fully transparent green then gives half-transparent red; straight
  // values would give a muddy yellow. The chain stops at the first step that fails. The last cast
  // brings the floating-point result back to bytes and clips what the Lanczos filter pushed
  // outside 0 to 255.
  const bool ok =
      step(ref,
           [](VipsImage* in, VipsImage** out) {
             return vips_copy(in, out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
           }) &&
      step(ref, [](VipsImage* in, VipsImage** out) { return vips_premultiply(in, out, nullptr); }) &&
      step(ref,
           [&](VipsImage* in, VipsImage** out) {
             return vips_resize(in, out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
           }) &&
      step(ref, [](VipsImage* in, VipsImage** out) { return vips_unpremultiply(in, out, nullptr); }) &&
      step(ref, [](VipsImage* in, VipsImage** out) { return vips_cast(in, out, VIPS_FORMAT_UCHAR, nullptr); });
  if (!ok) return std::nullopt;
  if (vips_image_get_width(ref.image) != newWidth || vips_image_get_height(ref.image) != newHeight) {
    // Rounding inside the resampler may leave one pixel too many or too few.
    if (!step(ref, [&](VipsImage* in, VipsImage** out) {
          // The image is centred in the exact size: a surplus row or column is cut off, and a
          // missing one is filled by repeating the edge pixels, which avoids a dark border.
          return vips_gravity(in, out, VIPS_COMPASS_DIRECTION_CENTRE, newWidth, newHeight, "extend", VIPS_EXTEND_COPY,
                              nullptr);
        })) {
      return std::nullopt;
    }
  }
  size_t length = 0;
  void* out = vips_image_write_to_memory(ref.image, &length);
  if (out == nullptr) {
    vips_error_clear();
    return std::nullopt;
  }
  const auto* p = static_cast<const uint8_t*>(out);
  std::vector<uint8_t> pixels(p, p + length);
  g_free(out);
  if (pixels.size() != static_cast<size_t>(newWidth) * newHeight * 4) return std::nullopt;
  return pixels;
}

std::optional<std::vector<uint8_t>> resampleChannels(const std::vector<uint8_t>& pixels, int width, int height,
                                                     int bands, int newWidth, int newHeight) {
  ensureVips();
  // Unlike resampleRGBA this takes any number of bands, packed and interleaved, eight bits each.
  if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0 || bands <= 0) return std::nullopt;
  if (pixels.size() != static_cast<size_t>(width) * height * bands) return std::nullopt;
  VipsImage* memory =
      vips_image_new_from_memory_copy(pixels.data(), pixels.size(), width, height, bands, VIPS_FORMAT_UCHAR);
  if (memory == nullptr) {
    vips_error_clear();
    return std::nullopt;
  }
  Ref ref(memory);
  const double hscale = static_cast<double>(newWidth) / width, vscale = static_cast<double>(newHeight) / height;
  if (!step(ref,
            [](VipsImage* in, VipsImage** out) {
              // Marked as plain bands without colour meaning. No alpha weighting takes place, so a
              // fourth band is scaled like the others and does not affect them.
              return vips_copy(in, out, "interpretation", VIPS_INTERPRETATION_MULTIBAND, nullptr);
            }) ||
      !step(ref,
            [&](VipsImage* in, VipsImage** out) {
              return vips_resize(in, out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
            }) ||
      !step(ref, [](VipsImage* in, VipsImage** out) { return vips_cast(in, out, VIPS_FORMAT_UCHAR, nullptr); })) {
    return std::nullopt;
  }
  if (vips_image_get_width(ref.image) != newWidth || vips_image_get_height(ref.image) != newHeight) {
    if (!step(ref, [&](VipsImage* in, VipsImage** out) {
          // The same one-pixel correction as in resampleRGBA, so that the length check at the end
          // can demand the exact size.
          return vips_gravity(in, out, VIPS_COMPASS_DIRECTION_CENTRE, newWidth, newHeight, "extend", VIPS_EXTEND_COPY,
                              nullptr);
        })) {
      return std::nullopt;
    }
  }
  size_t length = 0;
  void* out = vips_image_write_to_memory(ref.image, &length);
  if (out == nullptr) {
    vips_error_clear();
    return std::nullopt;
  }
  const auto* p = static_cast<const uint8_t*>(out);
  std::vector<uint8_t> result(p, p + length);
  g_free(out);
  if (result.size() != static_cast<size_t>(newWidth) * newHeight * bands) return std::nullopt;
  return result;
}

std::string placeholderFontFile() {
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
                           "/usr/share/fonts/dejavu/DejaVuSans.ttf"}) {
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // absent and the next one is tried. An empty result means none was found.
    if (std::filesystem::exists(path, ec)) return path;
  }
  return {};
}

std::optional<TextMask> renderText(std::string_view text, double pixelSize, std::string_view fontName) {
  ensureVips();
  // The finite test is needed for NaN, which would pass both comparisons.
  if (!std::isfinite(pixelSize) || pixelSize <= 0 || pixelSize > 4096) return std::nullopt;
  TextMask mask;
  // DejaVu Sans line metrics, in ems.
  mask.ascent = 0.928 * pixelSize;
  // At 100 pixels the ascent is 92.8 and the descent 23.6. Both follow from pixelSize alone,
  // whatever fontName says.
  mask.descent = 0.236 * pixelSize;
  mask.leading = 0;
  // Empty text still reports its line metrics, with no coverage, so a blank line can keep its
  // height.
  if (text.empty()) return mask;
  // The renderer reads markup: outside text is escaped so that it is drawn as written.
  gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  // Builds a Pango font description such as "DejaVu Sans 24". Drawn at 72 dpi a point equals a
  // pixel, so the rounded pixel size serves as the point size.
  const std::string font = (fontName.empty() ? std::string("DejaVu Sans") : std::string(fontName)) + " " +
                           std::to_string(static_cast<int>(std::lround(pixelSize)));
  // libvips 8.14 records each font file it adds under the operation's own copy of the name, which
  // dies with the operation: a later call naming a font file compares against freed memory. The
  // file stays added for the process, so only the first call names it.
  static std::mutex fontFileMutex;
  static bool fontFileAdded = false;
  // Held through vips_text for the call that adds the font file, so that two threads cannot both
  // name it.
  std::unique_lock lock(fontFileMutex);
  const std::string fontFile = fontFileAdded ? std::string() : placeholderFontFile();
  // With no file to name, the lock is given up before drawing and calls can run side by side. If
  // no font file was found, the flag stays false and the next call looks again.
  if (fontFile.empty()) lock.unlock();
  VipsImage* out = nullptr;
  int status = fontFile.empty()
                   ? vips_text(&out, escaped, "font", font.c_str(), "dpi", 72, nullptr)
                   : vips_text(&out, escaped, "font", font.c_str(), "fontfile", fontFile.c_str(), "dpi", 72, nullptr);
  if (lock.owns_lock()) {
    // Set even when drawing failed, since the file may have been added before the failure and must
    // not be named twice.
    fontFileAdded = true;
    lock.unlock();
  }
  g_free(escaped);
  if (status != 0 || out == nullptr) {
    vips_error_clear();
    return std::nullopt;
  }
  Ref ref(out);
  size_t length = 0;
  void* memory = vips_image_write_to_memory(ref.image, &length);
  if (memory == nullptr) {
    vips_error_clear();
    return std::nullopt;
  }
  mask.width = vips_image_get_width(ref.image);
  mask.height = vips_image_get_height(ref.image);
  const auto* p = static_cast<const uint8_t*>(memory);
  mask.coverage.assign(p, p + length);
  g_free(memory);
  // One coverage byte per pixel is the rule for the mask; any other length means the renderer gave
  // a different layout.
  if (mask.coverage.size() != static_cast<size_t>(mask.width) * mask.height) return std::nullopt;
  // The advance is taken as the width of the drawn mask.
  mask.typographicWidth = mask.width;
  return mask;
}

}  // namespace tremoline::core::imaging_detail

namespace tremoline::core {

void endImagingWorkers() {
  // Call this only after the last libvips image has been released and no decoding is under way.
  // ensureVips runs its setup once per process, so libvips is not started again afterwards.
  if (imaging_detail::vipsStarted.load()) vips_shutdown();
}

}  // namespace tremoline::core
