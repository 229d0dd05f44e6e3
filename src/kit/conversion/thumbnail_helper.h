#pragma once

// Small images of versions and masters, built from whatever is quickest to reach and labelled with
// how faithful they are and where they came from.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/cg_image.h"
#include "core/util/geometry_helpers.h"
#include "core/util/thumbnail_sizes.h"
#include "kit/model/version_preview.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

class CatalogHelper;

/// A thumbnail: a decoded image or an image file, with its fidelity and origin.
class VersionThumbnail {
 public:
  enum class Fidelity : int { unknown = 0, uneditedOriginal = 1, high = 2, highButSmaller = 3 };

  /// Where the image came from; a catalog preview carries its quality.
  struct Origin {
    enum class Kind { preview, master, file, embeddedPreview, dngMasterPreview, oneOnemasterPreview };
    Kind kind = Kind::preview;
    PreviewQuality quality = PreviewQuality::unknown;

    static Origin preview(PreviewQuality quality) { return {Kind::preview, quality}; }
    static Origin of(Kind kind) { return {kind, PreviewQuality::unknown}; }
    /// 99 + the quality's position for previews, 0 to 4 for the others.
    int intValue() const;
    /// The inverse of intValue; any other number is a preview of unknown quality.
    static Origin fromIntValue(int value);
    std::string shortName() const;
    std::string localizedName() const;
    bool operator==(const Origin&) const = default;
  };

  VersionThumbnail(core::CGImage image, Fidelity fidelity, Origin origin)
      : image_(std::move(image)), fidelity_(fidelity), origin_(origin) {}
  VersionThumbnail(std::string imageURL, Fidelity fidelity, Origin origin)
      : imageURL_(std::move(imageURL)), fidelity_(fidelity), origin_(origin) {}

  Fidelity fidelity() const { return fidelity_; }
  Origin origin() const { return origin_; }
  const std::optional<std::string>& imageURL() const { return imageURL_; }
  /// The held image, else the file's image decoded anew; none when neither gives one.
  std::optional<core::CGImage> image() const;
  /// Writes the image to the destination, or copies (or links) the file; false on failure.
  bool writeOrCopy(const std::string& destination, core::ImageWriteFormat format, double compressionQuality,
                   bool createSymLink) const;

 private:
  std::optional<core::CGImage> image_;
  std::optional<std::string> imageURL_;
  Fidelity fidelity_;
  Origin origin_;
};

std::string localizedName(VersionThumbnail::Fidelity fidelity);

/// Failures of the thumbnail helper.
class ThumbnailHelperError : public KitError {
 public:
  enum class Case {
    invalidPath,
    missingPath,
    invalidData,
    failedToBuildAnything,
    failedToGenerateSize,
    cannotResolveVersion,
    cannotAccessPreview,
    versionIsNotLoaded,
  };
  explicit ThumbnailHelperError(Case which, std::string path = {});
  Case which() const { return case_; }

 private:
  Case case_;
};

/// Makes thumbnails; holds no state, so any number may be used from any thread.
class ThumbnailHelper {
 public:
  virtual ~ThumbnailHelper() = default;

  /// The pixels of a size, and the catalog preview quality it asks for (none as a minimum: 16 and miniSize).
  static double pixels(std::optional<core::ThumbnailsSize> size, bool asMinimum);
  static PreviewQuality previewQuality(std::optional<core::ThumbnailsSize> size);

  /// From an image file: scaled down to the maximum when larger; none when missing, unreadable or below the minimum.
  std::optional<VersionThumbnail> fastThumbnailImage(const std::string& atPath, std::optional<double> maximumSize,
                                                     std::optional<uint32_t> orientation, double minimumSize) const;
  std::optional<VersionThumbnail> fastThumbnailImage(const core::CGImage& fromImage, std::optional<double> maximumSize,
                                                     std::optional<uint32_t> orientation, double minimumSize) const;
  std::optional<VersionThumbnail> fastThumbnailImage(const std::optional<VersionPreview>& fromPreview,
                                                     std::optional<double> maximumSize, double minimumSize) const;
  /// The JPEG preview embedded in a raw or TIFF file, turned upright and at most 256 pixels on its longer side.
  std::optional<VersionThumbnail> embeddedPreviewThumbnail(const std::string& atPath,
                                                           std::optional<uint32_t> orientation,
                                                           double minimumSize) const;
  /// A file's embedded preview when it has one, else the file itself.
  std::optional<VersionThumbnail> fastThumbnailImageForFile(const std::string& atPath,
                                                            std::optional<double> maximumSize,
                                                            std::optional<uint32_t> orientation,
                                                            double minimumSize) const;
  /// For a version: the reader's preview of the asked quality, else the version's own preview files.
  /// Throws ThumbnailHelperError failedToGenerateSize or cannotAccessPreview.
  VersionThumbnail fastThumbnailImage(const VersionDefinition& version, CatalogHelper* helper,
                                      std::optional<core::ThumbnailsSize> minimumSize,
                                      std::optional<core::ThumbnailsSize> maximumSize) const;

  /// Smallest acceptable longer side of a source for a size (32 without one), and the longer side
  /// of the result (0 without one: the image keeps its size).
  static double thresholdPixels(std::optional<core::ThumbnailsSize> size);
  static double targetPixels(std::optional<core::ThumbnailsSize> size);

  /// A master at one size: its preview file, an unedited version, the raw file's embedded preview,
  /// then the master file. Throws ThumbnailHelperError missingPath or the errors of the file route.
  virtual std::optional<VersionThumbnail> thumbnail(const MasterDefinition& master,
                                                    std::optional<core::ThumbnailsSize> ofSize, CatalogHelper* helper,
                                                    core::ResizeMethod method) const;
  /// A version at one size: the reader's previews, then the master file (unedited original).
  /// Throws cannotResolveVersion without a version-capable reader, failedToBuildAnything.
  virtual std::optional<VersionThumbnail> thumbnail(const VersionDefinition& version,
                                                    std::optional<core::ThumbnailsSize> ofSize, CatalogHelper* helper,
                                                    core::ResizeMethod method) const;
  /// An image file scaled to the size; the file's own orientation is applied only without an orientation.
  /// Throws invalidPath when there is no file, and the image utilities' errors.
  virtual VersionThumbnail thumbnail(const std::string& atPath, std::optional<uint32_t> orientation,
                                     std::optional<core::ThumbnailsSize> ofSize, core::ResizeMethod method,
                                     VersionThumbnail::Fidelity fidelity, VersionThumbnail::Origin origin) const;
  /// Encoded image data scaled to the size. Throws invalidData for empty data.
  virtual VersionThumbnail thumbnail(const std::vector<uint8_t>& fromData, std::optional<uint32_t> orientation,
                                     std::optional<core::ThumbnailsSize> ofSize, core::ResizeMethod method,
                                     VersionThumbnail::Fidelity fidelity, VersionThumbnail::Origin origin) const;
  /// A decoded image scaled to the size and turned by the rotation; fidelity high.
  virtual VersionThumbnail thumbnail(const core::CGImage& fromImage, core::Rotation90 rotation,
                                     std::optional<core::ThumbnailsSize> ofSize, VersionThumbnail::Origin origin,
                                     core::ResizeMethod method) const;

  /// A master between two sizes, from its small files first. Throws missingPath, invalidPath and the
  /// errors of the embedded-preview and file routes.
  std::optional<VersionThumbnail> fastThumbnailImage(const MasterDefinition& forMaster, CatalogHelper* helper,
                                                     std::optional<core::ThumbnailsSize> minimumSize,
                                                     std::optional<core::ThumbnailsSize> maximumSize) const;
  /// The raw decoder's embedded JPEG of a master file; none when there is none.
  /// Throws failedToGenerateSize when it is below the minimum.
  std::optional<VersionThumbnail> embeddedThumbnail(const std::string& ofMasterAt,
                                                    std::optional<core::ThumbnailsSize> maximumSize,
                                                    const MasterDefinition& master, double minimumSize) const;
  /// A master's thumbnail from one of its versions; none (with a log line) on failure.
  std::optional<VersionThumbnail> fastFallbackThumbnail(const MasterDefinition& forMaster, CatalogHelper* helper,
                                                        std::optional<core::ThumbnailsSize> minimumSize,
                                                        std::optional<core::ThumbnailsSize> maximumSize) const;
};

}  // namespace tremoline::kit
