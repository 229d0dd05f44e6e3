/*
 * Grades previews by size and turns one version's stored preview, a file path or bytes in memory,
 * into a size, an image or a line of text. Raw numbers are range-checked before they become enum
 * values. A preview is filled once at construction, and its const methods keep no results, so each
 * call that needs the file or bytes reads them again. The path takes precedence over the bytes
 * throughout. Missing or unreadable content comes back as an empty optional.
 */
#include "kit/model/version_preview.h"

#include <algorithm>
#include <filesystem>

#include "core/imaging/image_source.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/model_log.h"

namespace tremoline::kit {

std::optional<PreviewQuality> previewQualityFromRawValue(int raw) {
  // The enumerators run without a gap from -1 to 4, so a range check is enough; a new one outside
  // that range needs these bounds moved, or its number is turned away.
  if (raw < -1 || raw > 4) return std::nullopt;
  return static_cast<PreviewQuality>(raw);
}

std::string text(PreviewQuality quality) {
  switch (quality) {
    case PreviewQuality::unknown:
      return "unknown";
    case PreviewQuality::miniSize:
      return "mini";
    case PreviewQuality::smallSize:
      return "small";
    case PreviewQuality::largeSize:
      return "large";
    case PreviewQuality::fullSize:
      return "original";
    case PreviewQuality::embedded:
      return "embedded";
  }
  // Reached only by a value cast from a number that has no enumerator.
  return "unknown";
}

PreviewQuality previewQuality(CGSize previewSize, CGSize originalSize) {
  // Must come before the thresholds: a 100x80 preview of a 100x80 original is fullSize, though its
  // longer side alone would make it mini. Width and height must match in place, so 80x100 against
  // 100x80 is graded by its longer side.
  if (previewSize == originalSize) return PreviewQuality::fullSize;
  double longer = std::max(previewSize.width, previewSize.height);
  if (longer >= 1024) return PreviewQuality::largeSize;
  if (longer >= 128) return PreviewQuality::smallSize;
  return PreviewQuality::miniSize;
}

std::optional<PreviewDataType> previewDataTypeFromRawValue(int raw) {
  if (raw < 0 || raw > 1) return std::nullopt;
  return static_cast<PreviewDataType>(raw);
}

VersionPreview::VersionPreview(std::string versionUuid, PreviewQuality quality, ImageType imageType,
                               std::optional<double> width, std::optional<double> height,
                               std::optional<std::string> path, std::optional<std::vector<std::uint8_t>> data,
                               std::optional<PreviewDataType> dataType,
                               std::optional<EXIF::EXIFOrientation> orientation,
                               std::optional<core::CoreColorProfile> profile)
    : versionUuid_(std::move(versionUuid)),
      quality_(quality),
      path_(std::move(path)),
      data_(std::move(data)),
      dataType_(dataType),
      imageType_(imageType),
      orientation_(orientation),
      profile_(std::move(profile)),
      width_(width),
      height_(height) {}

VersionPreview VersionPreview::withDegrees(std::string versionUuid, PreviewQuality quality, ImageType imageType,
                                           std::optional<CGSize> size, std::optional<std::string> path,
                                           std::optional<std::vector<std::uint8_t>> data,
                                           std::optional<PreviewDataType> dataType,
                                           std::optional<int> orientationDegrees,
                                           std::optional<core::CoreColorProfile> profile) {
  // Stays empty when no degrees are given, which keeps "not known" apart from a known top-left.
  std::optional<EXIF::EXIFOrientation> orientation;
  if (orientationDegrees) {
    switch (*orientationDegrees) {
      case 90:
        orientation = EXIF::EXIFOrientation::RightTop;
        break;
      case 180:
        orientation = EXIF::EXIFOrientation::BottomRight;
        break;
      case 270:
        orientation = EXIF::EXIFOrientation::LeftBottom;
        break;
      // Angles are not normalised: 0, 360 and -90 all end here, so -90 is not taken as 270.
      default:
        orientation = EXIF::EXIFOrientation::TopLeft;
        break;
    }
  }
  std::optional<double> width, height;
  if (size) {
    width = size->width;
    height = size->height;
  }
  return VersionPreview(std::move(versionUuid), quality, imageType, width, height, std::move(path), std::move(data),
                        dataType, orientation, std::move(profile));
}

std::optional<int> VersionPreview::orientationDegrees() const {
  if (!orientation_) return std::nullopt;
  return rotationDegrees(orientation_);
}

namespace {

// Takes the optional source as the readers return it, so callers need not test it first; asks only
// for the properties of the image at index 0.
std::optional<CGSize> sizeOf(const std::optional<core::ImageSource>& source) {
  if (!source) return std::nullopt;
  auto properties = source->properties(0);
  if (!properties) return std::nullopt;
  return properties->imageSize();
}

}  // namespace

std::optional<CGSize> VersionPreview::size() const {
  // A width without a height, or the reverse, counts as no known size.
  if (width_ && height_) return CGSize{*width_, *height_};
  // A path settles the answer: if its file gives no size, the bytes are not tried.
  if (path_) return sizeOf(core::ImageSource::fromURL(*path_));
  if (data_) return sizeOf(core::ImageSource::fromData(*data_));
  return std::nullopt;
}

std::optional<std::size_t> VersionPreview::dataSize() const {
  // Empty bytes still count as data and give 0; none means that there are no bytes at all.
  if (!data_) return std::nullopt;
  return data_->size();
}

std::optional<core::CGImage> VersionPreview::image() const {
  std::error_code ec;
  // With the error code, a failed look-up does not throw but counts as no file, and the bytes
  // below get their turn.
  if (path_ && std::filesystem::exists(*path_, ec)) {
    if (auto source = core::ImageSource::fromURL(*path_)) {
      if (auto decoded = source->cgImage(0)) {
        // An image with a zero side counts as none.
        if (decoded->minDimension() > 0) return decoded;
        return std::nullopt;
      }
    }
    // QuickLook has no counterpart here: a file the image reader cannot decode has no image.
    TREMOLINE_MODEL_LOG(platform::LogLevel::debug, "No decodable image for preview " + *path_);
    // A file that exists but cannot be decoded ends the search here; the bytes stand in only for a
    // file that is absent.
    return std::nullopt;
  }
  if (data_) {
    if (auto source = core::ImageSource::fromData(*data_)) return source->cgImage(0);
  }
  return std::nullopt;
}

std::optional<core::CGImage> VersionPreview::orientedImage() const {
  auto decoded = image();
  if (!decoded) return std::nullopt;
  // Top-left is already upright, so the image goes back without a turning step.
  if (!orientation_ || *orientation_ == EXIF::EXIFOrientation::TopLeft) return decoded;
  return decoded->byFixingOrientation(static_cast<std::uint32_t>(*orientation_));
}

std::string VersionPreview::description() const {
  // A lambda, because size() may have to open the file: it runs only in the branches that print
  // it.
  auto sizeText = [this]() -> std::string {
    auto known = size();
    if (!known) return "-";
    return core::formattedRangeWithPrecision(*known, 0.001);
  };
  if (path_) {
    return "VersionPreview [File] quality=" + text(quality_) +
           " path=" + std::filesystem::path(*path_).filename().string() + " size=" + sizeText();
  }
  if (data_) {
    return "VersionPreview [Binary] quality=" + text(quality_) + " data_size=" + std::to_string(data_->size()) +
           " size=" + sizeText();
  }
  return "VersionPreview [Invalid]";
}

PreviewQuality lowestAcceptablePreviewQuality(int previewImportQuality) {
  switch (previewImportQuality) {
    case 0:
      return PreviewQuality::fullSize;
    case 1:
      return PreviewQuality::largeSize;
    // Takes 2 and every number outside 0 to 2, so an unexpected setting gives the mildest floor
    // instead of an error.
    default:
      return PreviewQuality::miniSize;
  }
}

}  // namespace tremoline::kit
