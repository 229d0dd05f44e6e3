#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/metadata/image_property_dictionary.h"

namespace tremoline::kit {

/// An image handed out by LibRawHelper: size, LibRaw thumbnail-format code and encoded bytes.
struct LibRawImage {
  double width = 0;
  double height = 0;
  /// 0 unknown, 1 JPEG, 2 bitmap (delivered as JPEG), 3 16-bit bitmap, 4 layered, 5 Rollei, 6 H.265.
  int format = 0;

  /// The bytes only for formats 1 and 2 (both a complete JPEG file); otherwise nothing.
  std::optional<std::vector<uint8_t>> imageData() const;
  void setImageData(std::vector<uint8_t> data) { data_ = std::move(data); }
  double longDimension() const { return width > height ? width : height; }

 private:
  std::vector<uint8_t> data_;
};

/// One set of white-balance multipliers relative to green.
struct WbCoeff {
  std::optional<std::vector<float>> coeffs;

  /// The preset `cameraWB` of a raw file; nothing when the file cannot be opened.
  static std::optional<WbCoeff> fromRawFile(const std::string& path, int cameraWB);
  /// Only a list of exactly three values is accepted.
  static std::optional<WbCoeff> fromCoeffs(const std::optional<std::vector<float>>& coeffs);
};

/// One LibRaw processor opened on one raw file. Failures are reported as empty results with a
/// diagnostic line on standard output; nothing throws. Use from one thread at a time.
class LibRawHelper {
 public:
  /// A processor without a file.
  LibRawHelper();
  ~LibRawHelper();
  LibRawHelper(const LibRawHelper&) = delete;
  LibRawHelper& operator=(const LibRawHelper&) = delete;

  /// A helper opened on `path`, or null when LibRaw cannot open the file.
  static std::unique_ptr<LibRawHelper> open(const std::string& path);

  /// Stores the path and opens the file; false (with a message) when LibRaw cannot.
  bool setFile(const std::string& path);
  /// Opens the bytes already read from the regular file at `path` (named in messages) instead of the
  /// file; they must outlive the helper's use of them. False (with a message) when LibRaw cannot.
  bool setData(const std::uint8_t* data, std::size_t size, const std::string& path);
  /// Lets go of the bytes `setData` opened (what LibRaw read from them stays until the next file);
  /// the helper then holds no file.
  void releaseData();
  const std::string& filePath() const { return filePath_; }

  /// LibRaw's version number.
  static int getVersion();
  /// DNG version of the file (0 for other files), −1 without a file.
  int dngVersion();
  /// Camera-from-XYZ matrix, colours × 3 values row by row.
  std::vector<float> cam_xyz();
  /// The DNG colour matrix calibrated for D65 when there is one, else the first one.
  std::vector<float> dng_matrix2();
  /// The four as-shot multipliers.
  std::vector<float> cam_mul();
  /// As-shot multipliers relative to green (3 values); empty when green is 0.
  std::vector<float> cam_mul_XYZ();
  /// Presets 0-31 with non-zero red and green: [R/G, 1, B/G, G2/G].
  std::map<int, std::vector<float>> wb_coeff();
  std::optional<std::vector<float>> wb_coeffForCameraWB(int code);

  /// The smallest source at least `size` pixels on its long side: thumbnail, half-size or full-size render.
  std::optional<LibRawImage> bestPreview(double size);
  std::optional<LibRawImage> rawImage(bool halfSize = false);
  /// Size of the embedded thumbnail, (0, 0) on failure.
  std::pair<double, double> thumbnailSize();
  std::optional<LibRawImage> thumbnail();
  /// "Width", "Height", "Orientation" (LibRaw flip), "Make", "Model", "Lens", "Iso", "Aperture",
  /// "ShutterSpeed", "CaptureTimestamp".
  std::optional<PropertyDictionary> extractExifInfo();

 private:
  struct Impl;
  /// Forgets the last file for `path`; false, logged, when `usable` says it cannot be opened.
  bool begin(const std::string& path, bool usable);
  /// Whether LibRaw's opening of `path` gave `status` success, logged when not.
  bool opened(int status);
  bool ready(const char* operation);
  bool unpackRaw();
  std::unique_ptr<Impl> impl_;
  std::string filePath_;
};

}  // namespace tremoline::kit
