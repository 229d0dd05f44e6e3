#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plist/plist_value.h"

namespace tremoline::core {

/// Standard thumbnail edge lengths in pixels, smallest first.
enum class ThumbnailsSize { tiny, mini, small, medium, mediumLarge, large, huge };

/// Standard preview edge lengths in pixels.
enum class PreviewsSize { tiny, mini, small, large };

/// Image formats of thumbnails.
enum class ThumbnailFormat { JPEG, PNG, HEIC };

/// Every thumbnail size, smallest first.
const std::vector<ThumbnailsSize>& allThumbnailsSizes();

double rawValue(ThumbnailsSize size);
/// Exact match of one of the seven edge lengths, else absent.
std::optional<ThumbnailsSize> thumbnailsSizeFromRawValue(double raw);
/// The case name ("mediumLarge").
std::string_view caseName(ThumbnailsSize size);
/// The largest size whose edge fits the longer side of the given size; tiny when none does.
ThumbnailsSize bestSize(double width, double height);

double rawValue(PreviewsSize size);
std::optional<PreviewsSize> previewsSizeFromRawValue(double raw);

/// "jpg", "png" or "heic".
std::string_view fileExtension(ThumbnailFormat format);
/// The case name ("JPEG").
std::string_view caseName(ThumbnailFormat format);

/// A coded value did not have the expected shape.
class DecodingError : public std::runtime_error {
 public:
  DecodingError(std::string typeName, std::vector<std::string> codingPath, std::string debugDescription);
  /// The type that was being decoded.
  const std::string& typeName() const { return typeName_; }
  /// The keys leading to the value that failed.
  const std::vector<std::string>& codingPath() const { return codingPath_; }
  const std::string& debugDescription() const { return debugDescription_; }

 private:
  std::string typeName_;
  std::vector<std::string> codingPath_;
  std::string debugDescription_;
};

// The coded form is an object with one member, the case name, whose value is an empty object:
// {"medium":{}}. Decoding throws DecodingError unless exactly one member names a case.
void to_json(nlohmann::json& json, ThumbnailsSize size);
void from_json(const nlohmann::json& json, ThumbnailsSize& size);
void to_json(nlohmann::json& json, ThumbnailFormat format);
void from_json(const nlohmann::json& json, ThumbnailFormat& format);

/// The coded form as JSON text.
std::string encodeJSON(ThumbnailsSize size);
std::string encodeJSON(ThumbnailFormat format);
/// Decodes JSON text; throws DecodingError (also for text that is not JSON).
ThumbnailsSize decodeThumbnailsSize(std::string_view json);
ThumbnailFormat decodeThumbnailFormat(std::string_view json);

/// The same coded form as a property-list value (a dictionary holding one empty dictionary).
platform::PlistValue encodePlist(ThumbnailsSize size);
platform::PlistValue encodePlist(ThumbnailFormat format);
/// Decodes the property-list form; throws DecodingError as the JSON decoding does.
ThumbnailsSize decodeThumbnailsSizeFromPlist(const platform::PlistValue& plist);
ThumbnailFormat decodeThumbnailFormatFromPlist(const platform::PlistValue& plist);

}  // namespace tremoline::core
