#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/imaging/cg_image.h"

namespace tremoline::core {

/// An ICC colour profile held as its bytes.
struct ColorSyncProfile {
  std::string name;
  std::vector<uint8_t> data;
};

/// The colour profiles images and previews can be in.
class CoreColorProfile {
 public:
  enum class Kind { named, XYZ, sRGB, AdobeRGB, ProPhoto, WideGamut, CIERGB, MelissaRGB };

  static CoreColorProfile named(std::string name) { return CoreColorProfile(Kind::named, std::move(name)); }
  static CoreColorProfile XYZ() { return CoreColorProfile(Kind::XYZ); }
  static CoreColorProfile sRGB() { return CoreColorProfile(Kind::sRGB); }
  static CoreColorProfile AdobeRGB() { return CoreColorProfile(Kind::AdobeRGB); }
  static CoreColorProfile ProPhoto() { return CoreColorProfile(Kind::ProPhoto); }
  static CoreColorProfile WideGamut() { return CoreColorProfile(Kind::WideGamut); }
  static CoreColorProfile CIERGB() { return CoreColorProfile(Kind::CIERGB); }
  static CoreColorProfile MelissaRGB() { return CoreColorProfile(Kind::MelissaRGB); }

  Kind kind() const { return kind_; }
  /// The payload of the named case.
  const std::string& name() const { return name_; }
  std::string displayName() const;
  std::optional<ColorSyncProfile> colorSyncProfile() const;
  ColorSpaceRef colorSpace() const;
  bool operator==(const CoreColorProfile&) const = default;

 private:
  explicit CoreColorProfile(Kind kind, std::string name = {}) : kind_(kind), name_(std::move(name)) {}
  Kind kind_;
  std::string name_;
};

/// Errors of colour-profile conversion.
class CoreColorSyncError : public std::runtime_error {
 public:
  enum class Code { unKnownProfile, cannotBuildColorSyncTransform, cannotBuildOutputImage, cannotRenderOutputImage };
  explicit CoreColorSyncError(Code code, std::string name = {});
  Code code() const { return code_; }
  const std::string& profileName() const { return name_; }
  std::string description() const { return what(); }

 private:
  Code code_;
  std::string name_;
};

/// The library's profile of that name: an ICC file "ICCProfiles/<name>.icc" of the resources when present,
/// else one of the standard profiles "ProPhoto", "WideGamut", "CIERGB", "MelissaRGB" made from their
/// published definitions. Absent, silently, for any other name.
std::optional<ColorSyncProfile> profileInModule(std::string_view name);
/// The same lookup in a given resource folder; a missing folder (nullopt) is logged as an error and only the
/// standard profiles remain.
std::optional<ColorSyncProfile> profileInModule(std::string_view name,
                                                const std::optional<std::filesystem::path>& bundle);

/// Colour-profile conversions of images.
class ImageColorProfiles {
 public:
  /// The pixels converted from one profile to another (perceptual), as 8-bit alpha-first pixels.
  static std::optional<CGImage> convertColorProfile(const CGImage& image, const CoreColorProfile& from,
                                                    const CoreColorProfile& to);
  /// The image taken as being in the profile, matched to the working space, with an optional gamma.
  static CGImage matchToWorkingSpace(const CGImage& image, const CoreColorProfile& from,
                                     std::optional<double> gamma = std::nullopt);
};

}  // namespace tremoline::core
