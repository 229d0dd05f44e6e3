#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/imaging/cg_image.h"
#include "core/imaging/color_profile.h"
#include "kit/metadata/file_types.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

/// Grade of a preview, lowest to highest.
enum class PreviewQuality : int {
  unknown = -1,
  miniSize = 0,
  smallSize = 1,
  largeSize = 2,
  fullSize = 3,
  embedded = 4
};
std::optional<PreviewQuality> previewQualityFromRawValue(int raw);
/// "unknown", "mini", "small", "large", "original", "embedded".
std::string text(PreviewQuality quality);
/// fullSize for equal sizes; else by the preview's longer side: 1024+ large, 128+ small, else mini.
PreviewQuality previewQuality(CGSize previewSize, CGSize originalSize);

enum class PreviewDataType : int { unknown = 0, jpegData = 1 };
std::optional<PreviewDataType> previewDataTypeFromRawValue(int raw);

/// One preview of a version: a file, or bytes, with what the reader knows about it.
class VersionPreview {
 public:
  VersionPreview(std::string versionUuid, PreviewQuality quality, ImageType imageType, std::optional<double> width,
                 std::optional<double> height, std::optional<std::string> path,
                 std::optional<std::vector<std::uint8_t>> data, std::optional<PreviewDataType> dataType,
                 std::optional<EXIF::EXIFOrientation> orientation, std::optional<core::CoreColorProfile> profile);
  /// The orientation given as clockwise degrees: 90 right-top, 180 bottom-right, 270 left-bottom,
  /// any other number top-left.
  static VersionPreview withDegrees(std::string versionUuid, PreviewQuality quality, ImageType imageType,
                                    std::optional<CGSize> size, std::optional<std::string> path,
                                    std::optional<std::vector<std::uint8_t>> data,
                                    std::optional<PreviewDataType> dataType, std::optional<int> orientationDegrees,
                                    std::optional<core::CoreColorProfile> profile);

  const std::string& versionUuid() const { return versionUuid_; }
  PreviewQuality quality() const { return quality_; }
  const std::optional<std::string>& path() const { return path_; }
  const std::optional<std::vector<std::uint8_t>>& data() const { return data_; }
  std::optional<PreviewDataType> dataType() const { return dataType_; }
  ImageType imageType() const { return imageType_; }
  std::optional<EXIF::EXIFOrientation> orientation() const { return orientation_; }
  const std::optional<core::CoreColorProfile>& profile() const { return profile_; }

  std::optional<int> orientationDegrees() const;
  /// The known size, else read from the file (when a path is given), else from the bytes.
  std::optional<CGSize> size() const;
  std::optional<std::size_t> dataSize() const;
  /// The decoded image (no QuickLook on this platform: files the image reader cannot decode give none).
  std::optional<core::CGImage> image() const;
  std::optional<core::CGImage> orientedImage() const;
  std::string description() const;

 private:
  std::string versionUuid_;
  PreviewQuality quality_;
  std::optional<std::string> path_;
  std::optional<std::vector<std::uint8_t>> data_;
  std::optional<PreviewDataType> dataType_;
  ImageType imageType_;
  std::optional<EXIF::EXIFOrientation> orientation_;
  std::optional<core::CoreColorProfile> profile_;
  std::optional<double> width_;
  std::optional<double> height_;
};

/// A master that can stand a version's preview in for its missing file.
class CanSynthesizeMasterForVersionPreview : public virtual MasterDefinition {
 public:
  virtual std::tuple<MasterDefinitionPtr, VersionDefinitionPtr, std::optional<std::string>> synthesize(
      const VersionDefinition& forVersion, const VersionPreview& preview, const std::string& namingSuffix,
      bool applySuffixToVersionName) const = 0;
};

/// The lowest acceptable preview quality of a creator's preview setting (0 FullSizeOnly,
/// 1 LargeSize, 2 AnySize).
PreviewQuality lowestAcceptablePreviewQuality(int previewImportQuality);

}  // namespace tremoline::kit
