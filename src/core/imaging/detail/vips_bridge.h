#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/imaging/cg_image.h"

namespace tremoline::core::imaging_detail {

/// What the decoder knows about an encoded image without decoding its pixels.
struct EncodedImageInfo {
  std::string loader;  // vips loader name, e.g. "jpegload_buffer"
  std::string typeIdentifier;
  int width = 0;
  int height = 0;
  int bands = 0;
  int bitsPerSample = 8;
  bool hasAlpha = false;
  std::string colorModel;  // "RGB", "Gray", "CMYK", "Lab"
  int pageCount = 1;
  std::optional<int> orientation;
  double xResolution = 72;  // pixels per inch
  double yResolution = 72;
  std::vector<uint8_t> icc;
  std::optional<int> loopCount;
  std::vector<int> delaysMs;
};

/// Largest encoded input the decoders accept, and the largest pixel count they decode.
inline constexpr size_t kMaxEncodedBytes = size_t{2} << 30;
inline constexpr uint64_t kMaxDecodedPixels = uint64_t{1} << 28;

/// The class name of the loader libvips takes for the bytes (its own search's answer), or null.
const char* findBufferLoader(const uint8_t* data, size_t size);
std::optional<EncodedImageInfo> probe(const uint8_t* data, size_t size);
/// The same, always asked of libvips.
std::optional<EncodedImageInfo> probeByLibvips(const uint8_t* data, size_t size);
/// Decodes one page into 8-bit pixels (grey or RGBA) in the image's own colour space.
std::optional<CGImage> decode(const uint8_t* data, size_t size, int page);
/// A thumbnail whose longer side is at most maxPixelSize (never enlarged), using shrink-on-load.
std::optional<CGImage> thumbnail(const uint8_t* data, size_t size, int maxPixelSize, bool applyOrientation);
/// Encodes by type identifier; nullopt when the type is unknown or the encoder fails.
std::optional<std::vector<uint8_t>> encode(const CGImage& image, std::string_view typeIdentifier,
                                           std::optional<double> quality);
/// Resamples straight RGBA pixels to exactly the new size (high quality, alpha-aware).
std::optional<std::vector<uint8_t>> resampleRGBA(const std::vector<uint8_t>& rgba, int width, int height, int newWidth,
                                                 int newHeight);

/// Resamples interleaved 8-bit channels, each on its own (no alpha weighting), to exactly the new size.
std::optional<std::vector<uint8_t>> resampleChannels(const std::vector<uint8_t>& pixels, int width, int height,
                                                     int bands, int newWidth, int newHeight);

/// A rendered line of text: an 8-bit coverage mask, top row first.
struct TextMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
  double ascent = 0;  // typographic metrics in pixels
  double descent = 0;
  double leading = 0;
  double typographicWidth = 0;
};

/// Renders one line of text in the placeholder font at a pixel size.
std::optional<TextMask> renderText(std::string_view text, double pixelSize, std::string_view fontName = {});

/// The font file used for placeholder text.
std::string placeholderFontFile();

}  // namespace tremoline::core::imaging_detail
