#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/cg_image.h"

namespace tremoline::core {

/// Hash kinds as bit flags: 1 average, 2 difference, 4 DCT.
using HashProviderId = uint16_t;
inline constexpr HashProviderId kAverageHash = 1;
inline constexpr HashProviderId kDifferenceHash = 2;
inline constexpr HashProviderId kDCTHash = 4;

/// Up to three perceptual hashes of one image.
struct DravonHashes {
  std::optional<int64_t> aHash;
  std::optional<int64_t> dHash;
  std::optional<int64_t> pHash;

  bool isEmpty() const { return !aHash && !dHash && !pHash; }
  /// The first kind of the set that is present in this order: average, difference, DCT.
  std::optional<int64_t> hash(HashProviderId providers) const;
  /// "aHash=.. - dHash=.. - pHash=..", "-" for an absent hash.
  std::string description() const;
  bool operator==(const DravonHashes&) const = default;
};

/// How the DCT of the system's own DCT hash is computed.
enum class TypeDCT { CBLAST, mat_vDST, trans1D_vDST };

/// Perceptual hashing of images and encoded image data.
class ImageHashing {
 public:
  static ImageHashing& shared();
  /// Width and height of the image the hashes work on.
  static constexpr size_t hashingImageSize = 32;

  /// The hashing library's hash of encoded image data (0 when the data cannot be decoded or the kind is unknown).
  int64_t hash(const std::vector<uint8_t>& data, HashProviderId provider) const;
  /// Absent when the file cannot be read.
  std::optional<int64_t> hash(const std::string& path, HashProviderId provider) const;
  /// As `hash(path, provider)`, but a read failure is thrown (std::runtime_error naming the file).
  int64_t hashAtPath(const std::string& path, HashProviderId provider) const;
  std::optional<int64_t> aHash(const std::string& path) const { return hash(path, kAverageHash); }
  std::optional<int64_t> dHash(const std::string& path) const { return hash(path, kDifferenceHash); }
  std::optional<int64_t> pHash(const std::string& path) const { return hash(path, kDCTHash); }
  /// The hash of the image's PNG encoding; absent when it cannot be encoded.
  std::optional<int64_t> hash(const CGImage& image, HashProviderId provider) const;
  std::optional<int64_t> hashOrNil(const CGImage& image, HashProviderId provider) const {
    return hash(image, provider);
  }
  /// All three library hashes of the unchanged image's PNG encoding.
  std::optional<DravonHashes> hashes(const CGImage& image) const;
  /// The kinds of the set, on the image reduced to 32 x 32; the DCT hash is the system's own where it works.
  std::optional<DravonHashes> hashes(const CGImage& image, HashProviderId providers) const;
  /// The system's own DCT hash; -1 on failure.
  int64_t dctHash(const CGImage& image, TypeDCT type = TypeDCT::CBLAST) const;
  /// Absent when the file gives no image.
  std::optional<int64_t> dctHash(const std::string& path) const;
  /// Number of differing bits.
  int64_t distance(int64_t a, int64_t b) const;
};

}  // namespace tremoline::core
