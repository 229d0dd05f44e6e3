/*
 * Builds ICC profiles as byte vectors and converts pixels or single colours between them with
 * lcms. Profiles pass between functions as plain ICC bytes: open() turns them into an lcms handle
 * for the length of one call, and save() turns a freshly built handle back into bytes. The lcms
 * handles are held in unique_ptr types, so early returns release them. Failures come back as
 * nullopt, or as an empty string from profileDescription.
 */
#include "core/imaging/detail/color_management.h"

#include <lcms2.h>

#include <memory>
#include <string>

namespace tremoline::core::imaging_detail {

namespace {

struct ProfileCloser {
  void operator()(void* p) const {
    if (p) cmsCloseProfile(p);
  }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// lcms profiles and transforms are both plain void pointers; separate deleter types make Profile
// and Transform distinct, so one cannot be assigned to the other and freed by the wrong call.
struct TransformDeleter {
  void operator()(void* t) const {
    if (t) cmsDeleteTransform(t);
  }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

struct CurveDeleter {
  void operator()(cmsToneCurve* c) const {
    if (c) cmsFreeToneCurve(c);
  }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveDeleter>;

Curve gammaCurve(double gamma) { return Curve(cmsBuildGamma(nullptr, gamma)); }

// The sRGB tone curve: linear below 0.04045, a 2.4 power above.
Curve srgbCurve() {
  // lcms curve type 4 takes {g, a, b, c, d}: (a*x + b)^g from d upwards and c*x below it. At x = 1
  // this gives (1/1.055 + 0.055/1.055)^2.4 = 1; at the join, 0.04045 / 12.92 is about 0.0031.
  const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  return Curve(cmsBuildParametricToneCurve(nullptr, 4, params));
}

// The three channels share one curve. lcms stores its own copies in the profile, so the caller
// keeps ownership of the curve and may free it while the profile is still in use.
Profile rgbProfile(cmsCIExyY white, cmsCIExyY r, cmsCIExyY g, cmsCIExyY b, cmsToneCurve* curve) {
  cmsCIExyYTRIPLE primaries{r, g, b};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  return Profile(cmsCreateRGBProfile(&white, &primaries, curves));
}

void describe(cmsHPROFILE profile, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text);
  // The tag takes a copy of the text, so the mlu can be freed at the end. This must run before
  // save(), which serialises the tags present at that moment.
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
  cmsMLUsetASCII(mlu, "en", "US", "No copyright, use freely");
  cmsWriteTag(profile, cmsSigCopyrightTag, mlu);
  cmsMLUfree(mlu);
}

// Works in two passes: with a null buffer lcms only reports the size needed, then the second call
// fills a vector of that size. The final resize keeps just the bytes reported as written.
std::optional<std::vector<uint8_t>> save(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) return std::nullopt;
  std::vector<uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

// Gives a null Profile for empty bytes or ones lcms refuses, so callers need a single check. lcms
// copies the memory it opens, so the vector need not outlive the handle.
Profile open(const std::vector<uint8_t>& icc) {
  if (icc.empty()) return nullptr;
  return Profile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

// White points as x, y chromaticities with luminance Y = 1.
constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};
constexpr cmsCIExyY kD50{0.3457, 0.3585, 1.0};
constexpr cmsCIExyY kE{1.0 / 3, 1.0 / 3, 1.0};

}  // namespace

// Each branch sets profile and text together. The branch's curve is freed at its closing brace,
// before the profile is saved, which works because the profile holds copies.
std::optional<std::vector<uint8_t>> standardProfileData(std::string_view name) {
  Profile profile;
  const char* text = nullptr;
  if (name == "sRGB") {
    profile = Profile(cmsCreate_sRGBProfile());
    text = "sRGB IEC61966-2.1";
  } else if (name == "DisplayP3") {
    auto curve = srgbCurve();
    profile = rgbProfile(kD65, {0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}, curve.get());
    text = "Display P3";
  } else if (name == "AdobeRGB") {
    // 563/256 is 2.19921875, a value that an ICC curve's 8.8 fixed-point gamma holds exactly.
    auto curve = gammaCurve(563.0 / 256.0);
    profile = rgbProfile(kD65, {0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}, curve.get());
    text = "Adobe RGB (1998)";
  } else if (name == "ProPhoto") {
    auto curve = gammaCurve(1.8);
    profile = rgbProfile(kD50, {0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}, curve.get());
    text = "ProPhoto RGB";
  } else if (name == "WideGamut") {
    auto curve = gammaCurve(563.0 / 256.0);
    profile = rgbProfile(kD50, {0.7347, 0.2653, 1}, {0.1152, 0.8264, 1}, {0.1566, 0.0177, 1}, curve.get());
    text = "Wide Gamut RGB";
  } else if (name == "CIERGB") {
    auto curve = gammaCurve(2.2);
    profile = rgbProfile(kE, {0.7347, 0.2653, 1}, {0.2738, 0.7174, 1}, {0.1666, 0.0089, 1}, curve.get());
    text = "CIE RGB";
  } else if (name == "MelissaRGB") {
    // ProPhoto primaries with the sRGB tone curve.
    auto curve = srgbCurve();
    profile = rgbProfile(kD50, {0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}, curve.get());
    text = "Melissa RGB";
  } else if (name == "XYZ") {
    profile = Profile(cmsCreateXYZProfile());
    text = "Generic XYZ";
  } else if (name == "Gray") {
    auto curve = gammaCurve(2.2);
    profile = Profile(cmsCreateGrayProfile(cmsD50_xyY(), curve.get()));
    text = "Generic Gray Gamma 2.2";
  }
  // Reached with a null profile for an unknown name as well as for an lcms failure; text is still
  // null in the first case, so this check has to come before describe().
  if (!profile) return std::nullopt;
  describe(profile.get(), text);
  return save(profile.get());
}

std::optional<CGColorSpace::Model> profileModel(const std::vector<uint8_t>& icc) {
  Profile p = open(icc);
  if (!p) return std::nullopt;
  // A profile that opens but has another colour space, such as CMYK or Lab, also yields nullopt.
  switch (cmsGetColorSpace(p.get())) {
    case cmsSigRgbData:
      return CGColorSpace::Model::rgb;
    case cmsSigGrayData:
      return CGColorSpace::Model::gray;
    case cmsSigXYZData:
      return CGColorSpace::Model::xyz;
    default:
      return std::nullopt;
  }
}

std::string profileDescription(const std::vector<uint8_t>& icc) {
  Profile p = open(icc);
  if (!p) return {};
  // The zeroed buffer reads as an empty string if lcms writes nothing; a longer description is cut
  // to 255 characters.
  char buffer[256] = {};
  cmsGetProfileInfoASCII(p.get(), cmsInfoDescription, "en", "US", buffer, sizeof buffer);
  return buffer;
}

std::optional<std::vector<uint8_t>> matchRGBA(const std::vector<uint8_t>& rgba, const std::vector<uint8_t>& fromICC,
                                              const std::vector<uint8_t>& toICC, Intent intent) {
  Profile from = open(fromICC), to = open(toICC);
  if (!from || !to) return std::nullopt;
  // The RGBA_8 layout means three colour channels plus one extra, so a gray or XYZ profile cannot
  // be used on either side.
  if (cmsGetColorSpace(from.get()) != cmsSigRgbData || cmsGetColorSpace(to.get()) != cmsSigRgbData) {
    return std::nullopt;
  }
  // lcms ignores extra channels unless told to copy them; without the flag the alpha bytes would
  // stay at the zeros that out starts with.
  Transform t(cmsCreateTransform(from.get(), TYPE_RGBA_8, to.get(), TYPE_RGBA_8, static_cast<cmsUInt32Number>(intent),
                                 cmsFLAGS_COPY_ALPHA));
  if (!t) return std::nullopt;
  std::vector<uint8_t> out(rgba.size());
  cmsDoTransform(t.get(), rgba.data(), out.data(), static_cast<cmsUInt32Number>(rgba.size() / 4));
  return out;
}

std::optional<std::vector<double>> matchComponents(const std::vector<double>& components, const CGColorSpace& from,
                                                   const CGColorSpace& to) {
  const size_t inCount = from.numberOfComponents(), outCount = to.numberOfComponents();
  if (components.size() < inCount) return std::nullopt;
  // A value after the colour components is the alpha: for RGB, {0.2, 0.4, 0.6, 0.5} has inCount 3
  // and alpha 0.5. Without one the colour is opaque. The result carries alpha in the same place,
  // so it has outCount + 1 values.
  const double alpha = components.size() > inCount ? components[inCount] : 1.0;
  auto iccOf = [](const CGColorSpace& s) {
    // A space's own ICC bytes win. Otherwise a standard profile stands in, and if that cannot be
    // built the empty vector makes open() return null.
    if (!s.iccData().empty()) return s.iccData();
    return standardProfileData(s.model() == CGColorSpace::Model::gray ? "Gray" : "sRGB")
        .value_or(std::vector<uint8_t>{});
  };
  Profile a = open(iccOf(from)), b = open(iccOf(to));
  if (!a || !b) return std::nullopt;
  // The sample layout must agree with the profile's colour space, or lcms refuses to create the
  // transform.
  auto format = [](const CGColorSpace& s) {
    return s.model() == CGColorSpace::Model::gray  ? TYPE_GRAY_DBL
           : s.model() == CGColorSpace::Model::xyz ? TYPE_XYZ_DBL
                                                   : TYPE_RGB_DBL;
  };
  Transform t(cmsCreateTransform(a.get(), format(from), b.get(), format(to), INTENT_PERCEPTUAL, 0));
  if (!t) return std::nullopt;
  double in[3] = {}, out[3] = {};
  for (size_t i = 0; i < inCount; ++i) in[i] = components[i];
  // Converts one pixel. Alpha bypasses lcms and is appended afterwards.
  cmsDoTransform(t.get(), in, out, 1);
  std::vector<double> result(out, out + outCount);
  result.push_back(alpha);
  return result;
}

}  // namespace tremoline::core::imaging_detail
