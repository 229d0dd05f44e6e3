#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/imaging/cg_image.h"
#include "core/imaging/image_source.h"

namespace tremoline::core {

/// Outcome of writing a resized image to a file.
enum class ResizeError { writeError, CGImageDestinationCreationError, failToResizeImage, noError };

/// Static operations that reach image files without decoding more than needed.
class ImageUtilities {
 public:
  /// Orientation-aware pixel size of image 0.
  static std::optional<CGSize> imageSize(const std::string& url);
  static std::optional<CGSize> imageSize(const std::optional<std::vector<uint8_t>>& data);
  static std::optional<CGImage> firstImage(const std::string& path);

  /// An image whose longer side is at most maxDimension, upright (quarter turns only) when asked.
  /// Throws CGImageResizeError.
  static CGImage downscaledImage(const std::string& path, ResizeMethod method, bool applyOrientation,
                                 CGFloat maxDimension);
  static CGImage downscaledImage(const ImageSource& source, ResizeMethod method, bool applyOrientation,
                                 CGFloat maxDimension);
  static CGImage downscaledImage(const std::vector<uint8_t>& data, ResizeMethod method, bool applyOrientation,
                                 CGFloat maxDimension);

  /// The stored thumbnail when it is large enough (within one pixel), else one made from the full image.
  static CGImage thumbnail(const ImageSource& source, bool applyTransform, CGFloat maxPixelSize);
  static CGImage thumbnail(const std::string& path, bool applyTransform, CGFloat maxPixelSize);
  static CGImage thumbnail(const std::vector<uint8_t>& data, bool applyTransform, CGFloat maxPixelSize);

  /// The image scaled so that its longer side is maxDimension (smaller images are enlarged), written as `type`.
  static std::pair<std::pair<bool, ResizeError>, CGSize> resize(const CGImage& image, CGSize size, CGFloat maxDimension,
                                                                const std::string& toPath, std::string_view type);
  static void resize(const CGImage& image, CGSize size, CGFloat maxDimension, const std::string& toPath,
                     std::string_view type,
                     const std::function<void(std::variant<std::string, ResizeError>)>& completion);
  static bool resizeImageFile(const std::string& atPath, const std::string& toPath, std::string_view type,
                              CGFloat maxDimension);
  /// Writes a thumbnail made from the full image; the completion gets the thumbnail or the failure.
  static void writeThumbnail(const ImageSource& source, CGFloat maxPixelSize, const std::string& toPath,
                             std::string_view type,
                             const std::function<void(std::variant<CGImage, ResizeError>)>& completion);

  /// Images in a grid of cells (first row at the bottom), each filling its cell.
  static std::optional<CGImage> gridImage(const std::vector<CGImage>& images, int columns, int rows,
                                          const CGColor& backgroundColor, CGSize size, CGFloat cornerRadius);
  /// The part of an image of the given size that, centred, has the aspect ratio of the target.
  static CGRect aspectFillCrop(CGSize imageSize, CGSize target);
  static std::optional<CGImage> roundedCorners(const CGImage& image, CGFloat radius);
  /// A vertical gradient, first colour at the bottom edge; needs three colours or more, one location each.
  static std::optional<CGImage> gradientImage(const std::vector<CGColor>& colors, const std::vector<CGFloat>& locations,
                                              CGSize size);

  /// The EXIF dictionary of image 0; absent for missing files and images without EXIF data.
  static std::optional<PropertyValue::Dictionary> exifDictionary(const std::string& atPath);
};

/// The size one line of text takes in the placeholder font at the point size.
std::optional<CGSize> textSize(std::string_view text, std::string_view fontName, CGFloat pointSize);

/// An image of one line of text on a background, with an optional shadow and padding.
std::optional<CGImage> createImageFromText(std::string_view text, std::string_view fontName, CGFloat fontSize,
                                           std::optional<CGFloat> shadowRadius, const CGColor& backgroundColor,
                                           std::optional<CGColor> textColor, std::optional<CGColor> shadowColor,
                                           std::optional<CGSize> padding);

}  // namespace tremoline::core
