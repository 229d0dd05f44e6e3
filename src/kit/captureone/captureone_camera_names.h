#pragma once

// Capture One's own camera identifiers ("NikonD1X", "CanonEOS1DMKIIN") from the camera names an
// image's EXIF data gives: a fixed translation table, then prefix rules.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "kit/model/semantic_version.h"

namespace tremoline::kit {

class CaptureOneError;

/// One camera of the camera table.
struct CaptureOneDataPoint {
  std::string displayName;
  std::string make;
  std::string productId;
  std::string filmCurve;
  std::string profile;
  std::optional<double> pixelPitchX;  // micrometres
  std::optional<double> pixelPitchY;
  friend bool operator==(const CaptureOneDataPoint&, const CaptureOneDataPoint&) = default;
};

/// The calibration data of Capture One: the film curves and input profiles of an installed
/// application, the camera table and the camera-name translation.
class CaptureOneDataHelper {
 public:
  /// Only the translation table: nothing is loaded.
  CaptureOneDataHelper();
  /// Loads from the application folder (absent: not installed) and the camera table file (absent:
  /// none shipped). The camera table is decoded even without the application. Never throws.
  CaptureOneDataHelper(const std::optional<std::filesystem::path>& applicationURL,
                       const std::optional<std::filesystem::path>& cameraTableURL);
  /// The process's instance: the application from $TREMOLINE_CAPTUREONE_APP, the table
  /// "Assets/Data/C1Data.json" of the kit's resources. Loaded once, on first use.
  static const CaptureOneDataHelper& shared();
  /// The application folder named by $TREMOLINE_CAPTUREONE_APP when it is a folder.
  static std::optional<std::filesystem::path> applicationURL();

  bool isLoaded() const { return isLoaded_; }
  /// Why the load stopped short; always a missingData error.
  const std::shared_ptr<const CaptureOneError>& loadingError() const { return loadingError_; }
  const std::map<std::string, std::string>& filmCurves() const { return filmCurves_; }
  const std::map<std::string, std::string>& profiles() const { return profiles_; }
  bool hasCameraTable() const { return coData_.has_value(); }
  std::set<std::string> cameraSpecKeys() const;
  const std::optional<SemanticVersion>& installedVersion() const { return installedVersion_; }

  // Lookups by EXIF model and make; absent is the only negative answer.
  std::optional<std::string> cameraIdentifier(const std::optional<std::string>& model,
                                              const std::optional<std::string>& make) const;
  std::optional<std::string> filmCurve(const std::optional<std::string>& model,
                                       const std::optional<std::string>& make) const;
  std::optional<std::string> inputProfile(const std::optional<std::string>& model,
                                          const std::optional<std::string>& make) const;
  std::optional<std::pair<std::optional<double>, std::optional<double>>> pixelPitch(
      const std::optional<std::string>& model, const std::optional<std::string>& make) const;
  std::optional<std::string> displayName(const std::string& model, const std::string& make) const;

  /// Decodes a camera table (JSON object of data points); absent when any entry is malformed.
  static std::optional<std::map<std::string, CaptureOneDataPoint>> decodeCameraTable(std::string_view json);
  static std::string encode(const CaptureOneDataPoint& point);

  /// The 164 names translated before any rule applies; a translation is final, also an empty one.
  const std::map<std::string, std::string>& translation() const { return translation_; }
  /// The identifier of a compact camera name (translation first, then the prefix rules).
  std::string normalizedCameraName(const std::string& name) const;

 private:
  void loadData(const std::optional<std::filesystem::path>& applicationURL,
                const std::optional<std::filesystem::path>& cameraTableURL);
  void loadCameraTable(const std::optional<std::filesystem::path>& cameraTableURL);
  void setError(const char* key, const char* english);
  const CaptureOneDataPoint* dataPoint(const std::string& key) const;

  bool isLoaded_ = false;
  std::shared_ptr<const CaptureOneError> loadingError_;
  std::map<std::string, std::string> filmCurves_;
  std::map<std::string, std::string> profiles_;
  std::map<std::string, std::string> translation_;
  std::optional<std::map<std::string, CaptureOneDataPoint>> coData_;
  std::optional<SemanticVersion> installedVersion_;
};

/// The text without its spaces and hyphens ("Canon EOS-1D Mark III" gives "CanonEOS1DMarkIII").
std::string compactCameraName(std::string_view name);

}  // namespace tremoline::kit
