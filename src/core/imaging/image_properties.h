/*
 * Names the keys of an image's property tree and declares typed views over that tree.
 * ImageProperties owns the top-level dictionary, and each of its nested structs owns the
 * dictionary of a single metadata format. ImageSource::properties fills such a tree with these
 * keys, so writer and reader must keep to the same spelling. The property_read helpers take a
 * dictionary and a key, and their return types leave room for an absent value.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/imaging/property_value.h"
#include "core/util/geometry_helpers.h"

namespace tremoline::core {

/// Keys of the image property tree, spelled as the image reader of the photo applications spells them.
namespace image_property {
// ImageSource::properties stores the number of encoded bytes here, not the size of the decoded
// pixels.
inline constexpr std::string_view fileSize = "FileSize";
// ImageSource::properties copies both sizes straight from the probe, without turning them for the
// orientation.
inline constexpr std::string_view pixelWidth = "PixelWidth";
inline constexpr std::string_view pixelHeight = "PixelHeight";
inline constexpr std::string_view depth = "Depth";
inline constexpr std::string_view dpiWidth = "DPIWidth";
inline constexpr std::string_view dpiHeight = "DPIHeight";
inline constexpr std::string_view hasAlpha = "HasAlpha";
// Written only when the image carries an ICC profile that can be turned into a color space, so
// readers must expect it to be absent.
inline constexpr std::string_view profileName = "ProfileName";
inline constexpr std::string_view colorModel = "ColorModel";
inline constexpr std::string_view orientation = "Orientation";
// Keys in braces hold a nested dictionary. The same text can therefore occur at two levels:
// "Orientation" is a key of the top level and of the TIFF dictionary.
inline constexpr std::string_view exifDictionary = "{Exif}";
inline constexpr std::string_view gifDictionary = "{GIF}";
inline constexpr std::string_view iptcDictionary = "{IPTC}";
inline constexpr std::string_view jfifDictionary = "{JFIF}";
inline constexpr std::string_view pngDictionary = "{PNG}";
inline constexpr std::string_view tiffDictionary = "{TIFF}";
inline constexpr std::string_view gpsDictionary = "{GPS}";
inline constexpr std::string_view exifLightSource = "LightSource";
inline constexpr std::string_view exifWhiteBalance = "WhiteBalance";
inline constexpr std::string_view gifLoopCount = "LoopCount";
// For a GIF frame this holds the raised delay and the unclamped key the delay as recorded: a 10 ms
// frame gives 0.1 here and 0.01 there.
inline constexpr std::string_view gifDelayTime = "DelayTime";
inline constexpr std::string_view gifUnclampedDelayTime = "UnclampedDelayTime";
inline constexpr std::string_view gifHasGlobalColorMap = "HasGlobalColorMap";
inline constexpr std::string_view iptcImageOrientation = "ImageOrientation";
inline constexpr std::string_view iptcStarRating = "StarRating";
inline constexpr std::string_view jfifXDensity = "XDensity";
inline constexpr std::string_view jfifYDensity = "YDensity";
// Same text as the GIF keys; only the enclosing dictionary tells the two apart.
inline constexpr std::string_view apngLoopCount = "LoopCount";
inline constexpr std::string_view apngDelayTime = "DelayTime";
inline constexpr std::string_view apngUnclampedDelayTime = "UnclampedDelayTime";
inline constexpr std::string_view tiffOrientation = "Orientation";
inline constexpr std::string_view tiffXResolution = "XResolution";
inline constexpr std::string_view tiffYResolution = "YResolution";
}  // namespace image_property

/// Reading rules shared by the property views.
namespace property_read {
std::optional<int64_t> integer(const PropertyValue::Dictionary& d, std::string_view key);
std::optional<double> real(const PropertyValue::Dictionary& d, std::string_view key);
std::optional<bool> boolean(const PropertyValue::Dictionary& d, std::string_view key);
std::optional<std::string> text(const PropertyValue::Dictionary& d, std::string_view key);
// Gives a pointer, not a copy, so test it for null and do not keep it longer than the dictionary
// passed in.
const PropertyValue::Dictionary* dictionary(const PropertyValue::Dictionary& d, std::string_view key);
/// A delay time: present only when strictly greater than 0.
std::optional<double> delay(const PropertyValue::Dictionary& d, std::string_view key);
}  // namespace property_read

/// The typed view of the property tree of one image. Every member is computed from the stored tree.
class ImageProperties {
 public:
  struct EXIFProperties {
    // Held by value, so a view can outlive the ImageProperties it was taken from and does not see
    // later changes to it.
    PropertyValue::Dictionary rawValue;
    std::optional<int64_t> lightSource() const;
    std::optional<int64_t> whiteBalance() const;
    const PropertyValue* operator[](std::string_view key) const;
  };
  struct GIFProperties {
    PropertyValue::Dictionary rawValue;
    // A plain integer, so unlike with the delays the caller cannot tell a missing entry from a
    // stored one.
    int64_t loopCount() const;
    std::optional<double> clampedDelayTime() const;
    std::optional<double> unclampedDelayTime() const;
    std::optional<double> delayTime() const;
    bool hasGlobalColorMap() const;
  };
  struct IPTCProperties {
    PropertyValue::Dictionary rawValue;
    std::optional<int64_t> imageOrientation() const;
    std::optional<int64_t> starRating() const;
  };
  struct JPEGProperties {
    PropertyValue::Dictionary rawValue;
    std::optional<CGFloat> xDensity() const;
    std::optional<CGFloat> yDensity() const;
    std::optional<int64_t> orientation() const;
  };
  struct PNGProperties {
    PropertyValue::Dictionary rawValue;
    int64_t loopCount() const;
    std::optional<double> clampedDelayTime() const;
    std::optional<double> unclampedDelayTime() const;
    std::optional<double> delayTime() const;
  };
  struct TIFFProperties {
    PropertyValue::Dictionary rawValue;
    std::optional<int64_t> orientation() const;
    std::optional<int64_t> xResolution() const;
    std::optional<int64_t> yResolution() const;
    const PropertyValue* operator[](std::string_view key) const;
  };

  ImageProperties() = default;
  // In the initializer the inner rawValue is the parameter, which hides the member of the same
  // name. Being explicit, the constructor keeps a bare dictionary from converting silently.
  explicit ImageProperties(PropertyValue::Dictionary rawValue) : rawValue(std::move(rawValue)) {}
  /// A tree with the orientation as its only entry.
  static ImageProperties withOrientation(int64_t orientation);

  // Public and writable. The accessors have no other stored input, so an edit here shows in their
  // next result.
  PropertyValue::Dictionary rawValue;

  std::optional<int64_t> fileSize() const;
  std::optional<CGFloat> pixelWidth() const;
  std::optional<CGFloat> pixelHeight() const;
  std::optional<std::string> profileName() const;
  std::optional<std::string> colorModel() const;
  /// Top level, then TIFF, then IPTC; 1 when none holds an integer.
  int64_t orientation() const;
  /// Pixel size, swapped for orientations 5 to 8.
  std::optional<CGSize> imageSize() const;
  int64_t loopCount() const;
  std::optional<double> clampedDelayTime() const;
  std::optional<double> unclampedDelayTime() const;
  std::optional<double> delayTime() const;

  std::optional<EXIFProperties> exif() const;
  std::optional<GIFProperties> gif() const;
  std::optional<IPTCProperties> iptc() const;
  std::optional<JPEGProperties> jpeg() const;
  std::optional<PNGProperties> png() const;
  std::optional<TIFFProperties> tiff() const;
};

}  // namespace tremoline::core
