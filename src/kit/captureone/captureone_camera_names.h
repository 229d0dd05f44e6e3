#pragma once

// Capture One's own camera identifiers ("NikonD1X", "CanonEOS1DMKIIN") from the camera names an
// image's EXIF data gives: a fixed translation table, then prefix rules.

#include <map>
#include <string>
#include <string_view>

namespace tremoline::kit {

/// The camera-name side of the Capture One calibration data.
class CaptureOneDataHelper {
 public:
  CaptureOneDataHelper();
  /// The 164 names translated before any rule applies; a translation is final, also an empty one.
  const std::map<std::string, std::string>& translation() const { return translation_; }
  /// The identifier of a compact camera name (translation first, then the prefix rules).
  std::string normalizedCameraName(const std::string& name) const;

 private:
  std::map<std::string, std::string> translation_;
};

/// The text without its spaces and hyphens ("Canon EOS-1D Mark III" gives "CanonEOS1DMarkIII").
std::string compactCameraName(std::string_view name);

}  // namespace tremoline::kit
