/*
 * Finds colour profiles and uses them to convert image pixels. A CoreColorProfile resolves to ICC
 * bytes or to a colour space, taken either from standard data or from an ICC file in the resource
 * folder, with built-in data behind four of the names. The lookups report an absent profile as an
 * empty or null result, and ImageColorProfiles turns that into a CoreColorSyncError. Both
 * conversions take the pixel values as belonging to the profile passed by the caller, not to the
 * image's own tag.
 */
#include "core/imaging/color_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/imaging/detail/color_management.h"
#include "core/imaging/imaging_log.h"
#include "core/module/kesp_core_module.h"

namespace tremoline::core {

using platform::LogLevel;
namespace fs = std::filesystem;

namespace {

std::string errorText(CoreColorSyncError::Code code, const std::string& name) {
  switch (code) {
    case CoreColorSyncError::Code::unKnownProfile:
      return "Unknown color profile " + name;
    case CoreColorSyncError::Code::cannotBuildColorSyncTransform:
      return "Cannot build the colorsync transformation";
    case CoreColorSyncError::Code::cannotBuildOutputImage:
      return "Cannot build the output image";
    case CoreColorSyncError::Code::cannotRenderOutputImage:
      return "Cannot render the output image";
  }
  return {};
}

// The name ProPhoto leads to ICCProfiles/ProPhoto.icc under the bundle. The error_code overload
// makes an absent or unreadable folder count as no file instead of throwing.
std::optional<fs::path> resourceFile(std::string_view name, const fs::path& bundle) {
  fs::path file = bundle / "ICCProfiles" / (std::string(name) + ".icc");
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

std::optional<std::vector<uint8_t>> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// ColorSync and colour-space names of the platform profiles we carry.
std::optional<std::string> standardNameFor(std::string_view platformName) {
  if (platformName == "kColorSyncSRGBProfile" || platformName == "kCGColorSpaceSRGB" || platformName == "sRGB") {
    return "sRGB";
  }
  if (platformName == "kColorSyncAdobeRGB1998Profile" || platformName == "kCGColorSpaceAdobeRGB1998") {
    return "AdobeRGB";
  }
  if (platformName == "kColorSyncGenericXYZProfile" || platformName == "kCGColorSpaceGenericXYZ") return "XYZ";
  if (platformName == "kColorSyncDisplayP3Profile" || platformName == "kCGColorSpaceDisplayP3") return "DisplayP3";
  if (platformName == "kColorSyncGenericGrayGamma22Profile" || platformName == "kCGColorSpaceGenericGrayGamma2_2") {
    return "Gray";
  }
  // Matching is exact, including case. An unmatched name leaves colorSyncProfile empty, and
  // convertColorProfile then throws unKnownProfile.
  return std::nullopt;
}

// These are lookup names without spaces, unlike the display names: ProPhoto here, Pro Photo there.
// The callers reach this only for the four kinds listed. A new kind that falls into their default
// branch needs an entry here, because the null pointer would be turned into a string_view, which
// is undefined.
const char* fileNameFor(CoreColorProfile::Kind kind) {
  switch (kind) {
    case CoreColorProfile::Kind::ProPhoto:
      return "ProPhoto";
    case CoreColorProfile::Kind::WideGamut:
      return "WideGamut";
    case CoreColorProfile::Kind::CIERGB:
      return "CIERGB";
    case CoreColorProfile::Kind::MelissaRGB:
      return "MelissaRGB";
    default:
      return nullptr;
  }
}

}  // namespace

// The base class is built before the members, so the message reads the name before it is moved
// into name_.
CoreColorSyncError::CoreColorSyncError(Code code, std::string name)
    : std::runtime_error(errorText(code, name)), code_(code), name_(std::move(name)) {}

std::optional<ColorSyncProfile> profileInModule(std::string_view name) {
  try {
    return profileInModule(name, coreResourceBundle());
  } catch (const CoreResourceBundleError& e) {
    // A missing resource folder is an installation fault: reported, never fatal.
    imagingLog(LogLevel::error, std::string("Colour profiles: ") + e.what());
    // Searching again without a folder still lets the four built-in profiles be found.
    return profileInModule(name, std::nullopt);
  }
}

// A file in the bundle takes precedence over built-in data. If that file exists but cannot be read
// or parsed, the result is empty: there is no fall back to the built-in profile, and the fault is
// logged as severe.
std::optional<ColorSyncProfile> profileInModule(std::string_view name, const std::optional<fs::path>& bundle) {
  if (!bundle) imagingLog(LogLevel::error, "The resource folder of the foundation library is missing");
  if (auto file = bundle ? resourceFile(name, *bundle) : std::nullopt) {
    auto bytes = readFile(*file);
    if (!bytes) {
      imagingLog(LogLevel::severe, "Unknown error occurred when creating profile " + std::string(name) + ".");
      return std::nullopt;
    }
    // The parsed model is used only as a validity test; the original bytes are what the profile
    // carries.
    if (!imaging_detail::profileModel(*bytes)) {
      imagingLog(LogLevel::severe, "Error creating profile " + std::string(name) + ": the file " + file->string() +
                                       " is not a valid ICC profile");
      return std::nullopt;
    }
    return ColorSyncProfile{std::string(name), std::move(*bytes)};
  }
  // Only these names have built-in data. Another name without a file ends in an empty result.
  if (name == "ProPhoto" || name == "WideGamut" || name == "CIERGB" || name == "MelissaRGB") {
    auto bytes = imaging_detail::standardProfileData(name);
    if (!bytes) {
      imagingLog(LogLevel::severe, "Unknown error occurred when creating profile " + std::string(name) + ".");
      return std::nullopt;
    }
    return ColorSyncProfile{std::string(name), std::move(*bytes)};
  }
  return std::nullopt;
}

std::string CoreColorProfile::displayName() const {
  switch (kind_) {
    case Kind::named:
      return name_;
    case Kind::XYZ:
      return "XYZ";
    case Kind::sRGB:
      return "sRGB";
    case Kind::AdobeRGB:
      return "AdobeRGB";
    case Kind::ProPhoto:
      return "Pro Photo";
    case Kind::WideGamut:
      return "Wide Gamut";
    case Kind::CIERGB:
      return "CIE RGB";
    case Kind::MelissaRGB:
      return "Melissa RGB";
  }
  return name_;
}

std::optional<ColorSyncProfile> CoreColorProfile::colorSyncProfile() const {
  std::optional<std::string> standard;
  switch (kind_) {
    case Kind::named:
      standard = standardNameFor(name_);
      break;
    case Kind::XYZ:
      standard = "XYZ";
      break;
    case Kind::sRGB:
      standard = "sRGB";
      break;
    case Kind::AdobeRGB:
      standard = "AdobeRGB";
      break;
    default:
      // Kinds handled here depend on the resource folder first, whereas those above use standard
      // data and never look for a file.
      return profileInModule(fileNameFor(kind_));
  }
  if (!standard) return std::nullopt;
  auto bytes = imaging_detail::standardProfileData(*standard);
  if (!bytes) return std::nullopt;
  // The profile carries the display name, so a named profile keeps the name it was created with,
  // not the standard name it was matched to.
  return ColorSyncProfile{displayName(), std::move(*bytes)};
}

ColorSpaceRef CoreColorProfile::colorSpace() const {
  switch (kind_) {
    case Kind::named:
      // Named spaces are resolved by CGColorSpace itself and not through standardNameFor, so the
      // names accepted here and in colorSyncProfile need not be the same.
      return CGColorSpace::named(name_);
    case Kind::XYZ:
      return CGColorSpace::genericXYZ();
    case Kind::sRGB:
      return CGColorSpace::sRGB();
    case Kind::AdobeRGB:
      return CGColorSpace::adobeRGB1998();
    default: {
      auto profile = profileInModule(fileNameFor(kind_));
      // Null means the profile could not be loaded, and callers have to test for it before using
      // the space.
      if (!profile) return nullptr;
      return CGColorSpace::fromICCData(std::move(profile->data), displayName());
    }
  }
}

std::optional<CGImage> ImageColorProfiles::convertColorProfile(const CGImage& image, const CoreColorProfile& from,
                                                               const CoreColorProfile& to) {
  // Both profiles are resolved before the pixels are touched, so an unknown name fails early and
  // the error says which of the two it was.
  auto source = from.colorSyncProfile();
  if (!source) throw CoreColorSyncError(CoreColorSyncError::Code::unKnownProfile, from.displayName());
  auto destination = to.colorSyncProfile();
  if (!destination) throw CoreColorSyncError(CoreColorSyncError::Code::unKnownProfile, to.displayName());
  auto matched = imaging_detail::matchRGBA(image.straightRGBA(), source->data, destination->data,
                                           imaging_detail::Intent::perceptual);
  if (!matched) throw CoreColorSyncError(CoreColorSyncError::Code::cannotBuildColorSyncTransform);
  ColorSpaceRef space = CGColorSpace::fromICCData(destination->data, to.displayName());
  try {
    return CGImage::fromStraightRGBA(image.width(), image.height(), *matched, space, CGImageAlphaInfo::first);
  } catch (const std::exception&) {
    // Unlike the profile and transform failures above, which throw, failing to build the final
    // image gives an empty optional.
    return std::nullopt;
  }
}

CGImage ImageColorProfiles::matchToWorkingSpace(const CGImage& image, const CoreColorProfile& from,
                                                std::optional<double> gamma) {
  ColorSpaceRef space = from.colorSpace();
  if (!space) throw CoreColorSyncError(CoreColorSyncError::Code::unKnownProfile, from.displayName());
  // The null check has to come before the model is read. Gray and other non-RGB spaces are
  // refused, since the pixels are about to be labelled as RGB in this space.
  if (space->model() != CGColorSpace::Model::rgb) {
    throw CoreColorSyncError(CoreColorSyncError::Code::cannotBuildOutputImage);
  }
  // The pixels are read as being in the given space, whatever the image is tagged with.
  CGImage tagged =
      CGImage::fromStraightRGBA(image.width(), image.height(), image.straightRGBA(), space, CGImageAlphaInfo::last);
  // This is where the colours are converted: tagging changed only the meaning of the numbers, and
  // reading them as sRGB changes the numbers themselves.
  std::vector<uint8_t> rgba = tagged.straightRGBA(CGColorSpace::sRGB());
  // A gamma of 1 would change nothing, and NaN or infinity is ignored, so the pixels stay as
  // matched.
  if (gamma && std::isfinite(*gamma) && *gamma != 1) {
    // The power applies to linear light, as in the working space.
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
      const double c = v / 255.0;
      // Each byte is decoded from the sRGB curve, raised to gamma and encoded again. With gamma 2,
      // 128 decodes to about 0.216, the power gives 0.047, and encoding returns 61.
      const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      const double adjusted = std::pow(linear, *gamma);
      const double encoded = adjusted <= 0.0031308 ? 12.92 * adjusted : 1.055 * std::pow(adjusted, 1 / 2.4) - 0.055;
      // A negative gamma can push values above 1, even to infinity for black, so the result is
      // clamped before it becomes a byte.
      table[v] = static_cast<uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
    }
    for (size_t i = 0; i < rgba.size(); i += 4) {
      // A channel has 256 possible values, so one table replaces the power functions for each
      // pixel. Alpha is not a colour and is left alone.
      for (int c = 0; c < 3; ++c) rgba[i + c] = table[rgba[i + c]];
    }
  }
  try {
    return CGImage::fromStraightRGBA(image.width(), image.height(), rgba, CGColorSpace::sRGB(),
                                     CGImageAlphaInfo::premultipliedLast);
  } catch (const std::exception&) {
    // Here a failure to build the image throws, while convertColorProfile returns an empty
    // optional for the same failure.
    throw CoreColorSyncError(CoreColorSyncError::Code::cannotRenderOutputImage);
  }
}

}  // namespace tremoline::core
