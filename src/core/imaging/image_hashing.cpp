/*
 * Turns pictures into 64-bit perceptual hashes by two routes. The library route takes encoded
 * bytes, decodes page 0, resamples it to a small grey grid and sets one bit per comparison; a
 * CGImage joins it by being encoded as PNG first. The own DCT route reads luminance straight from
 * a resized CGImage. Failure looks different on each: undecodable data hashes to 0, the own route
 * answers -1, and an unreadable file or a failed PNG encoding gives an absent value or, in
 * hashAtPath, an exception.
 */
#include "core/imaging/image_hashing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

#include "core/imaging/detail/vips_bridge.h"
#include "core/imaging/image_source.h"

namespace tremoline::core {

namespace {

// DCT-II basis for 32 samples: C[u][x] = cos((2x + 1) u pi / 64).
template <typename T>
std::vector<T> dctMatrix() {
  // Row u holds the basis function of frequency u, so row 0 is all ones. The rows are left
  // unnormalised here; dctBlock applies the scale factors at the end.
  std::vector<T> c(32 * 32);
  for (int u = 0; u < 32; ++u) {
    for (int x = 0; x < 32; ++x) c[u * 32 + x] = static_cast<T>(std::cos((2 * x + 1) * u * std::numbers::pi / 64));
  }
  return c;
}

// F = C P C^T, scaled as an orthonormal-like DCT; returns the top-left 8 x 8 block row by row.
template <typename T>
std::vector<double> dctBlock(const std::vector<double>& luminance) {
  // Built once for each precision T. The loops below index 1024 samples without a check, so
  // callers must pass exactly 32 x 32 values, row by row.
  static const std::vector<T> c = dctMatrix<T>();
  std::vector<T> p(luminance.begin(), luminance.end()), t(32 * 32, 0), f(32 * 32, 0);
  for (int u = 0; u < 32; ++u) {
    for (int x = 0; x < 32; ++x) {
      T sum = 0;
      for (int k = 0; k < 32; ++k) sum += c[u * 32 + k] * p[k * 32 + x];
      // The first pass transforms down the columns (t = C P), the second along the rows, so u is
      // the vertical frequency and v the horizontal one.
      t[u * 32 + x] = sum;
    }
  }
  for (int u = 0; u < 32; ++u) {
    for (int v = 0; v < 32; ++v) {
      T sum = 0;
      for (int k = 0; k < 32; ++k) sum += t[u * 32 + k] * c[v * 32 + k];
      f[u * 32 + v] = sum;
    }
  }
  // Frequency 0 is scaled by 1/sqrt(2) in each direction. A flat picture of grey g therefore has
  // block[0] = 1024 g * 0.5 * 0.125 = 64 g.
  const T rowScale = static_cast<T>(0.7071067811865475), all = static_cast<T>(0.125);
  std::vector<double> block(64);
  for (int i = 0; i < 64; ++i) {
    const int u = i / 8, v = i % 8;
    T value = f[u * 32 + v];
    if (u == 0) value *= rowScale;
    if (v == 0) value *= rowScale;
    block[i] = static_cast<double>(value * all);
  }
  return block;
}

// The mean covers the 63 coefficients after block[0], but bits are set just where both frequencies
// are non-zero, 49 positions in all. Bit 0 thus stays clear and a real hash cannot equal -1, which
// leaves that value free to mark failure in dctHash.
int64_t ownDCTHash(const std::vector<double>& block) {
  double sum = 0;
  for (int i = 1; i < 64; ++i) sum += block[i];
  const double mean = sum / 63;
  uint64_t bits = 0;
  for (int i = 8; i < 64; ++i) {
    if (i % 8 != 0 && block[i] > mean) bits |= uint64_t{1} << i;
  }
  return static_cast<int64_t>(bits);
}

// Grey values of the decoded data, resampled to the given size.
std::optional<std::vector<double>> greyOf(const std::vector<uint8_t>& data, int width, int height) {
  auto image = imaging_detail::decode(data.data(), data.size(), 0);
  if (!image) return std::nullopt;
  auto rgba = imaging_detail::resampleRGBA(image->straightRGBA(), static_cast<int>(image->width()),
                                           static_cast<int>(image->height()), width, height);
  if (!rgba) return std::nullopt;
  std::vector<double> grey(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < grey.size(); ++i) {
    const double a = (*rgba)[i * 4 + 3] / 255.0;
    // Weighting by alpha amounts to laying the picture over black: opaque pure red gives 0.299 *
    // 255 = 76.2, and the same red at alpha 128 about 38.3.
    grey[i] = a * (0.299 * (*rgba)[i * 4] + 0.587 * (*rgba)[i * 4 + 1] + 0.114 * (*rgba)[i * 4 + 2]);
  }
  return grey;
}

int64_t libraryAverageHash(const std::vector<uint8_t>& data) {
  auto grey = greyOf(data, 8, 8);
  if (!grey) return 0;
  double mean = 0;
  for (double v : *grey) mean += v;
  mean /= 64;
  uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) {
    // Bit i is pixel i, counted row by row. The comparison is strict, so an all-black picture
    // hashes to 0, the same value as undecodable data.
    if ((*grey)[i] > mean) bits |= uint64_t{1} << i;
  }
  return static_cast<int64_t>(bits);
}

int64_t libraryDifferenceHash(const std::vector<uint8_t>& data) {
  // Nine columns give eight neighbouring pairs per row. For y = 2, x = 3 the pair is grey[21] and
  // grey[22], and bit 19 is set when the right one is brighter.
  auto grey = greyOf(data, 9, 8);
  if (!grey) return 0;
  uint64_t bits = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if ((*grey)[y * 9 + x] < (*grey)[y * 9 + x + 1]) bits |= uint64_t{1} << (y * 8 + x);
    }
  }
  return static_cast<int64_t>(bits);
}

int64_t libraryDCTHash(const std::vector<uint8_t>& data) {
  auto grey = greyOf(data, 32, 32);
  if (!grey) return 0;
  const auto block = dctBlock<double>(*grey);
  std::vector<double> ac(block.begin() + 1, block.end());
  // nth_element reorders its input, hence the copy; block must keep its order because the index is
  // the bit number. With 63 values, index 31 is the true median.
  std::nth_element(ac.begin(), ac.begin() + ac.size() / 2, ac.end());
  const double median = ac[ac.size() / 2];
  uint64_t bits = 0;
  // Unlike ownDCTHash, this compares all 64 coefficients, and with the median, so hashes from the
  // two functions are not comparable bit by bit.
  for (int i = 0; i < 64; ++i) {
    if (block[i] > median) bits |= uint64_t{1} << i;
  }
  return static_cast<int64_t>(bits);
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<int64_t> DravonHashes::hash(HashProviderId providers) const {
  // The lowest flag in the set decides alone: a set of 3 answers with aHash, whether or not it
  // holds a value.
  if (providers & kAverageHash) return aHash;
  if (providers & kDifferenceHash) return dHash;
  if (providers & kDCTHash) return pHash;
  return std::nullopt;
}

std::string DravonHashes::description() const {
  auto text = [](const std::optional<int64_t>& h) { return h ? std::to_string(*h) : std::string("-"); };
  return "aHash=" + text(aHash) + " - dHash=" + text(dHash) + " - pHash=" + text(pHash);
}

ImageHashing& ImageHashing::shared() {
  static ImageHashing instance;
  return instance;
}

int64_t ImageHashing::hash(const std::vector<uint8_t>& data, HashProviderId provider) const {
  // Takes a single flag. A combined set such as 3 matches no case and gives 0; sets belong to
  // hashes(image, providers).
  switch (provider) {
    case kAverageHash:
      return libraryAverageHash(data);
    case kDifferenceHash:
      return libraryDifferenceHash(data);
    case kDCTHash:
      return libraryDCTHash(data);
    default:
      return 0;
  }
}

std::optional<int64_t> ImageHashing::hash(const std::string& path, HashProviderId provider) const {
  auto bytes = readFile(path);
  if (!bytes) return std::nullopt;
  return hash(*bytes, provider);
}

int64_t ImageHashing::hashAtPath(const std::string& path, HashProviderId provider) const {
  auto bytes = readFile(path);
  if (!bytes) throw std::runtime_error("Cannot read the image file " + path);
  return hash(*bytes, provider);
}

std::optional<int64_t> ImageHashing::hash(const CGImage& image, HashProviderId provider) const {
  // Going through PNG puts the picture on the same decode and resample path as the bytes of a
  // file.
  auto png = image.pngData();
  if (!png) return std::nullopt;
  return hash(*png, provider);
}

std::optional<DravonHashes> ImageHashing::hashes(const CGImage& image) const {
  auto png = image.pngData();
  if (!png) return std::nullopt;
  return DravonHashes{hash(*png, kAverageHash), hash(*png, kDifferenceHash), hash(*png, kDCTHash)};
}

std::optional<DravonHashes> ImageHashing::hashes(const CGImage& image, HashProviderId providers) const {
  std::optional<CGImage> small;
  // A picture that is already 32 x 32 is hashed without another resampling, which could shift its
  // pixel values.
  if (image.width() != hashingImageSize || image.height() != hashingImageSize) {
    try {
      small = image.resizedWithCoreGraphics({hashingImageSize, hashingImageSize});
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  auto png = (small ? *small : image).pngData();
  if (!png) return std::nullopt;
  // Kinds outside the set stay absent. A set with none of the three flags gives an empty result,
  // not nullopt.
  DravonHashes result;
  if (providers & kAverageHash) result.aHash = hash(*png, kAverageHash);
  if (providers & kDifferenceHash) result.dHash = hash(*png, kDifferenceHash);
  if (providers & kDCTHash) {
    // Gets the original image, not the reduced one, because dctHash does its own reduction with
    // another resize method. On -1 the library hash of the reduced image takes its place.
    const int64_t own = dctHash(image, TypeDCT::CBLAST);
    result.pHash = own == -1 ? hash(*png, kDCTHash) : own;
  }
  return result;
}

int64_t ImageHashing::dctHash(const CGImage& image, TypeDCT type) const {
  CGImage small = image;
  try {
    small = image.resized(CGSize{hashingImageSize, hashingImageSize}, ResizeMethod::adaptative);
  } catch (const std::exception&) {
    return -1;
  }
  const std::vector<double> luminance = small.luminanceValues();
  // Guards the fixed 32 x 32 indexing in dctBlock.
  if (luminance.size() != hashingImageSize * hashingImageSize) return -1;
  // The first two types share the double computation and give equal hashes. The third works in
  // float, so a coefficient very close to the mean may fall on its other side.
  switch (type) {
    case TypeDCT::CBLAST:
    case TypeDCT::mat_vDST:
      return ownDCTHash(dctBlock<double>(luminance));
    case TypeDCT::trans1D_vDST:
      return ownDCTHash(dctBlock<float>(luminance));
  }
  return -1;
}

std::optional<int64_t> ImageHashing::dctHash(const std::string& path) const {
  auto source = ImageSource::fromURL(path);
  if (!source) return std::nullopt;
  auto image = source->cgImage(0);
  if (!image) return std::nullopt;
  return dctHash(*image, TypeDCT::CBLAST);
}

// The casts are needed because std::popcount accepts unsigned types only. Results run from 0 to
// 64: 5 and 6 (101 and 110) differ in 2 bits.
int64_t ImageHashing::distance(int64_t a, int64_t b) const {
  return std::popcount(static_cast<uint64_t>(a) ^ static_cast<uint64_t>(b));
}

}  // namespace tremoline::core
