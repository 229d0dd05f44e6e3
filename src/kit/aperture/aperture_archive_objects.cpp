/*
 * Turns the keyed dictionaries of archived spots and strokes into plain structs and back, and
 * gives each a one-line text. Decoding goes through the small readers at the top, which replace a
 * missing or mistyped value with zero, false or (0, 0), so one damaged field does not lose the
 * rest of its object. Encoding uses the same keys and adds "$class". The automatic red-eye spot
 * builds on the plain one, both sharing a single flat dictionary.
 */
#include "kit/aperture/aperture_archive_objects.h"

#include <charconv>
#include <cmath>

#include "kit/adjustments/number_text.h"

namespace tremoline::kit {

namespace {

using platform::PlistDict;
using platform::PlistValue;

// The result points into `dict`, so it is valid only while that dictionary lives unchanged.
const PlistValue* find(const PlistDict& dict, std::string_view key) {
  const auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

double real(const PlistDict& dict, std::string_view key) {
  const auto* value = find(dict, key);
  if (!value || !(value->isReal() || value->isInteger())) return 0;
  const double x = value->real().value_or(0);
  // NaN and infinity become 0. A NaN field would also make a spot unequal to itself under the
  // defaulted comparison.
  return std::isfinite(x) ? x : 0;
}

bool boolean(const PlistDict& dict, std::string_view key) {
  const auto* value = find(dict, key);
  if (!value) return false;
  if (value->isBoolean()) return *value->boolean();
  // A flag stored as a whole number counts too: 0 is false, while 1 or -1 is true. A real or a
  // text gives false.
  if (value->isInteger()) return *value->integer() != 0;
  return false;
}

std::int64_t integer(const PlistDict& dict, std::string_view key) {
  // Reals are not converted: a stored 2.0 gives 0, not 2.
  const auto* value = find(dict, key);
  return value && value->isInteger() ? *value->integer() : 0;
}

// "{x, y}", read without the process locale; anything else reads as (0, 0).
ArchivedPoint point(const PlistDict& dict, std::string_view key) {
  const auto* value = find(dict, key);
  if (!value || !value->string()) return {};
  std::string_view text = *value->string();
  const auto skipSpaces = [&] {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  };
  // Consumes one expected character after any spaces. A mismatch may leave the spaces consumed,
  // which does no harm because the caller then gives up on the whole text.
  const auto expect = [&](char c) {
    skipSpaces();
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
  };
  const auto number = [&](double& out) {
    skipSpaces();
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    // std::from_chars accepts "inf" and "nan", so success alone does not mean a usable coordinate.
    // It takes no leading plus sign, so "{+1, 2}" fails here.
    if (result.ec != std::errc() || !std::isfinite(out)) return false;
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
    return true;
  };
  double x = 0, y = 0;
  // The short-circuit order is the grammar itself, each step consuming what the next relies on.
  // "{0.5, 0.25}" gives x = 0.5, then the comma, a skipped space and y = 0.25. "{3, x}" fails at
  // the second number and gives (0, 0), not a half-read (3, 0).
  if (!expect('{') || !number(x) || !expect(',') || !number(y) || !expect('}')) return {};
  return {x, y};
}

// Must keep the form that `point` parses: braces, a comma and at most plain spaces between the
// parts.
PlistValue pointValue(const ArchivedPoint& p) {
  return PlistValue("{" + adjustments_detail::shortest(p.x) + ", " + adjustments_detail::shortest(p.y) + "}");
}

// "%5.3f" without the process locale.
std::string fixed(double value) { return adjustments_detail::fixed(value, 3, 5); }

}  // namespace

std::string ArchivedPoint::description() const {
  return "(" + adjustments_detail::shortest(x) + ", " + adjustments_detail::shortest(y) + ")";
}

DGSpotPatchSpot DGSpotPatchSpot::decode(const PlistDict& a) {
  DGSpotPatchSpot spot;
  spot.center = point(a, "DGSpotPatchSpot_center");
  spot.radius = real(a, "DGSpotPatchSpot_radius");
  spot.softness = real(a, "DGSpotPatchSpot_softness");
  spot.opacity = real(a, "DGSpotPatchSpot_opacity");
  spot.detail = real(a, "DGSpotPatchSpot_detail");
  spot.angle = real(a, "DGSpotPatchSpot_angle");
  spot.hasPatch = boolean(a, "DGSpotPatchSpot_hasPatch");
  // Without the flag a stored patch centre is ignored and stays (0, 0), matching what encode
  // leaves out.
  if (spot.hasPatch) spot.patchCenter = point(a, "DGSpotPatchSpot_patchCenter");
  return spot;
}

PlistDict DGSpotPatchSpot::encode() const {
  // The class name is fixed, so a spot read from the mutable class is written back under the plain
  // one.
  PlistDict out{{"$class", PlistValue("DGSpotPatchSpot")},        {"DGSpotPatchSpot_center", pointValue(center)},
                {"DGSpotPatchSpot_radius", PlistValue(radius)},   {"DGSpotPatchSpot_softness", PlistValue(softness)},
                {"DGSpotPatchSpot_opacity", PlistValue(opacity)}, {"DGSpotPatchSpot_detail", PlistValue(detail)},
                {"DGSpotPatchSpot_angle", PlistValue(angle)},     {"DGSpotPatchSpot_hasPatch", PlistValue(hasPatch)}};
  // A patch centre set while hasPatch is false is dropped: (0.2, 0.3) comes back as (0, 0), and
  // the two spots then compare unequal.
  if (hasPatch) out["DGSpotPatchSpot_patchCenter"] = pointValue(patchCenter);
  return out;
}

std::string DGSpotPatchSpot::description() const {
  // Three decimals are for reading only: radii 0.1234 and 0.1232 both show as 0.123. Encoding
  // keeps the full value.
  return "DGSpotPatchSpot[center=" + center.description() + ",radius=" + fixed(radius) + "]";
}

DGRedEyeSpot DGRedEyeSpot::decode(const PlistDict& a) {
  DGRedEyeSpot spot;
  spot.center = point(a, "DGRedEyeSpot_center");
  spot.radius = real(a, "DGRedEyeSpot_radius");
  spot.sensitivity = real(a, "DGRedEyeSpot_sensitivity");
  return spot;
}

PlistDict DGRedEyeSpot::encode() const {
  return {{"$class", PlistValue("DGRedEyeSpot")},
          {"DGRedEyeSpot_center", pointValue(center)},
          {"DGRedEyeSpot_radius", PlistValue(radius)},
          {"DGRedEyeSpot_sensitivity", PlistValue(sensitivity)}};
}

std::string DGRedEyeSpot::description() const {
  return "DGRedEyeSpot[center=" + center.description() + ",radius=" + fixed(radius) +
         ",sensitivity=" + fixed(sensitivity) + "]";
}

DGiPhotoAutoRedEyeSpot DGiPhotoAutoRedEyeSpot::decode(const PlistDict& a) {
  DGiPhotoAutoRedEyeSpot spot;
  spot.interocularDistance = real(a, "DGiPhotoAutoRedEyeSpot_interocularDistance");
  spot.maxFaceWidth = real(a, "DGiPhotoAutoRedEyeSpot_maxFaceWidth");
  spot.currentFaceWidth = real(a, "DGiPhotoAutoRedEyeSpot_currentFaceWidth");
  spot.eyeIndex = integer(a, "DGiPhotoAutoRedEyeSpot_eyeIndex");
  // Reads the same dictionary, because centre, radius and sensitivity are stored under the
  // "DGRedEyeSpot_" keys in this class too.
  spot.spot = DGRedEyeSpot::decode(a);
  return spot;
}

PlistDict DGiPhotoAutoRedEyeSpot::encode() const {
  auto out = spot.encode();
  // Replaces the name that spot.encode() has just written; without this the object would be
  // archived as a plain red-eye spot.
  out["$class"] = PlistValue("DGiPhotoAutoRedEyeSpot");
  out["DGiPhotoAutoRedEyeSpot_interocularDistance"] = PlistValue(interocularDistance);
  out["DGiPhotoAutoRedEyeSpot_maxFaceWidth"] = PlistValue(maxFaceWidth);
  out["DGiPhotoAutoRedEyeSpot_currentFaceWidth"] = PlistValue(currentFaceWidth);
  // std::int64_t is `long` on some platforms and `long long` on others; the cast gives the
  // constructor the same type on each.
  out["DGiPhotoAutoRedEyeSpot_eyeIndex"] = PlistValue(static_cast<long long>(eyeIndex));
  return out;
}

std::string DGiPhotoAutoRedEyeSpot::description() const {
  return "DGiPhotoAutoRedEyeSpot[center=" + spot.center.description() + ",radius=" + fixed(spot.radius) +
         ",sensitivity=" + fixed(spot.sensitivity) + ",interocularDistance=" + fixed(interocularDistance) +
         ",maxFaceWidth=" + fixed(maxFaceWidth) + ",currentFaceWidth=" + fixed(currentFaceWidth) +
         ",eyeIndex=" + std::to_string(eyeIndex) + "]";
}

// The dictionary is not read, so each field keeps its default whatever the archive holds.
RKRetouchBrushStroke RKRetouchBrushStroke::decode(const PlistDict&) { return {}; }

// Only the class name survives: a stroke with mode 3 decodes again with mode 0.
PlistDict RKRetouchBrushStroke::encode() const { return {{"$class", PlistValue("RKRetouchBrushStroke")}}; }

std::string RKRetouchBrushStroke::description() const {
  return "RKRetouchBrushStroke[mode=" + std::to_string(mode) + ",sourceOffset=" + sourceOffset.description() + "]";
}

}  // namespace tremoline::kit
