/*
 * Turns the adjustments stored in a version's property list into typed operations and writes their
 * values into an adjustment stack. Reading the list yields one data object per usable entry: the
 * entry's keyed archive is decoded to a dictionary, and the entry's name selects the operation
 * class that wraps it. Operations keep that dictionary and look values up on demand, so an absent
 * or mistyped key gives a fallback and not an error. Applying an entry rescales those values into
 * the stack's develop adjustment, which the stack's constructor must have created first, or sets a
 * separate geometry, local or red-eye adjustment.
 */
#include "kit/aperture/aperture_adjustments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "kit/adjustments/number_text.h"
#include "kit/aperture/aperture_definitions.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/plist/keyed_archive.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {

namespace {

using platform::PlistDict;
using platform::PlistValue;

// Adjustment archives are a few kilobytes; a version file holds some dozen of them.
constexpr std::size_t kMaxArchiveBytes = 4u * 1024u * 1024u;
// Bounds the whole property list, at sixteen times the limit of a single archive inside it.
constexpr std::size_t kMaxVersionFileBytes = 64u * 1024u * 1024u;

// For signed settings: a brightness of 0.7 scaled by 200 gives 140 and is stored as 100.
double clamp100(double x) { return std::clamp(x, -100.0, 100.0); }
double clamp0to100(double x) { return std::clamp(x, 0.0, 100.0); }
// NaN becomes the lower bound rather than travelling into a writer.
double unit(double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); }

// The pointer leads into the dictionary and is valid only as long as that is. Null means the key
// is absent, so callers test it before asking for a type.
const PlistValue* find(const PlistDict& dict, std::string_view key) {
  const auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

// A decoded object is a dictionary that carries its class name under "$class". A value that is no
// dictionary, or one without that key, is an instance of no class.
bool isClass(const PlistValue& value, std::string_view name) {
  const auto* dict = value.dict();
  if (!dict) return false;
  const auto* cls = find(*dict, "$class");
  return cls && cls->string() && *cls->string() == name;
}

// The identity line from (0,0) to (1,1). The points are made anew on each call because they are
// shared pointers to objects that can be changed, so two curves must not hold the same ones.
Curve defaultCurve() { return {std::make_shared<DGControlPoint>(0, 0), std::make_shared<DGControlPoint>(1, 1)}; }

}  // namespace

// Handed to the archive decoder as its allowed classes. The set is built on the first call and the
// reference stays valid for the life of the program.
const std::set<std::string, std::less<>>& apertureArchiveClasses() {
  static const std::set<std::string, std::less<>> classes = {
      "DGControlPoint", "DGSpotPatchSpot", "DGMutableSpotPatchSpot", "DGRedEyeSpot", "DGMutableRedEyeSpot",
      "DGiPhotoAutoRedEyeSpot", "RKRetouchBrushStroke", "RKMutableRetouchBrushStroke",
      // Colours of newer systems carry their colour space as an object of its own.
      "NSColor", "NSColorSpace"};
  return classes;
}

std::optional<PlistDict> decodeApertureAdjustmentArchive(std::span<const std::uint8_t> bytes,
                                                         std::string_view sourceName) {
  // Two sets of limits apply: plistLimits while the property list is parsed, maxDepth and
  // maxValues while objects are built from it. Both are needed because keyed archives refer to
  // objects by index, so a small list can describe a much larger tree.
  platform::KeyedArchiveOptions options;
  options.allowedClasses = apertureArchiveClasses();
  options.maxDepth = 32;
  options.maxValues = 200'000;
  options.plistLimits.maxBytes = kMaxArchiveBytes;
  options.plistLimits.maxDepth = 64;
  options.plistLimits.maxNodes = 200'000;
  auto root = platform::KeyedArchive::decodeRoot(platform::Plist::parse(bytes, sourceName, options.plistLimits),
                                                 options, sourceName);
  // Only a plain dictionary is accepted as the root. An archived object is a dictionary too, but
  // its "$class" key gives it away and it yields no value. The dictionary is moved out of the
  // local root, so nothing is copied.
  if (auto* dict = root.dict(); dict && !isClass(root, "NSColor") && !find(*dict, "$class")) return std::move(*dict);
  return std::nullopt;
}

// ---- Operation ------------------------------------------------------------------------------

ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation(const PlistDict& dictionary) {
  // A root without an "inputKeys" dictionary reads as an operation without parameters.
  if (const auto* keys = find(dictionary, "inputKeys"); keys && keys->dict() && !find(*keys->dict(), "$class")) {
    // Copied, so the operation does not depend on the lifetime of the decoded archive.
    data = *keys->dict();
  }
  // Only a true boolean counts here; with a number or a string under this key, isEnabled keeps its
  // initial value.
  if (const auto* enabled = find(dictionary, "enabled"); enabled && enabled->isBoolean()) {
    isEnabled = *enabled->boolean();
  }
}

// Integers are accepted as well as reals. An absent key and a value of another type both give the
// fallback, so a caller cannot tell them from a stored value equal to it.
double ApertureImageAdjustmentOperation::number(std::string_view key, double fallback) const {
  const auto* value = find(data, key);
  if (!value || !(value->isReal() || value->isInteger())) return fallback;
  return value->real().value_or(fallback);
}

std::optional<std::int64_t> ApertureImageAdjustmentOperation::integer(std::string_view key) const {
  const auto* value = find(data, key);
  if (!value) return std::nullopt;
  if (value->isInteger()) return value->integer();
  if (!value->isReal()) return std::nullopt;
  const double real = *value->real();
  // A real is taken only if it is finite and whole: 2.0 gives 2, while 2.5 gives no value. The
  // bound lies just below 2^63, about 9.223e18, so the cast that follows cannot overflow.
  if (!std::isfinite(real) || std::trunc(real) != real || std::fabs(real) >= 9.2e18) return std::nullopt;
  return static_cast<std::int64_t>(real);
}

// An absent key or a value that is no array gives the identity curve. One element of another class
// discards all points read so far and gives the identity too, as a curve with a point left out
// would have another shape. An empty array gives an empty curve.
Curve ApertureImageAdjustmentOperation::curve(std::string_view key) const {
  const auto* value = find(data, key);
  if (!value || !value->array()) return defaultCurve();
  Curve points;
  for (const auto& element : *value->array()) {
    if (!isClass(element, "DGControlPoint")) return defaultCurve();
    const auto& fields = *element.dict();
    const auto read = [&](std::string_view name) {
      const auto* field = find(fields, name);
      return field ? field->real().value_or(0) : 0.0;
    };
    // A coordinate that is missing or not numeric reads as 0, and the rest are limited to 0 to 1,
    // so an x of 1.2 becomes 1.
    auto point = std::make_shared<DGControlPoint>(unit(read("x")), unit(read("y")));
    if (const auto* editable = find(fields, "editable"); editable && editable->boolean()) {
      point->setEditable(*editable->boolean());
    }
    points.push_back(std::move(point));
  }
  return points;
}

// Opaque red is the answer whenever no colour can be read: key absent, other class, no "NSRGB"
// data, or fewer than three numbers in it.
core::RGBAComponents ApertureImageAdjustmentOperation::color(std::string_view key) const {
  const core::RGBAComponents red{1, 0, 0, 1};
  const auto* value = find(data, key);
  if (!value || !isClass(*value, "NSColor")) return red;
  const auto* rgb = find(*value->dict(), "NSRGB");
  if (!rgb || !rgb->data()) return red;
  // "r g b [a]" in ASCII, NUL-terminated.
  std::string text(rgb->data()->begin(), rgb->data()->end());
  // Without a NUL, find returns npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  std::istringstream in(text);
  core::RGBAComponents color{0, 0, 0, 1};
  if (!(in >> color.red >> color.green >> color.blue)) return red;
  // The fourth number is optional. Alpha is assigned only after it has been read, so "0.2 0.4 0.6"
  // keeps the alpha of 1 set above.
  if (double alpha; in >> alpha) color.alpha = alpha;
  return color;
}

// One offset other than 0 is enough. An absent offset or one that is not a number counts as 0. The
// type test comes first because the value is dereferenced right after it.
bool ApertureImageAdjustmentOperation::hasColorOffsets() const {
  for (const auto* key : {"inputBlackUOffset", "inputBlackVOffset", "inputGrayUOffset", "inputGrayVOffset",
                          "inputWhiteUOffset", "inputWhiteVOffset"}) {
    const auto* value = find(data, key);
    if (value && (value->isReal() || value->isInteger()) && !(*value->real() == 0)) return true;
  }
  return false;
}

// Counts the elements without looking at their types; an absent key or a value that is no array
// gives 0.
std::size_t ApertureImageAdjustmentOperation::count(std::string_view key) const {
  const auto* value = find(data, key);
  return value && value->array() ? value->array()->size() : 0;
}

// ---- Typed operations -----------------------------------------------------------------------

namespace {

using adjustments_detail::shortest;

// Gives every operation class a factory of the same signature, so that their addresses fit into
// one table.
template <class Operation>
std::shared_ptr<const ApertureImageAdjustmentOperation> make(const PlistDict& dictionary) {
  return std::make_shared<const Operation>(dictionary);
}

// The shortest text of a curve's points: "[ControlPoint[x=...], ...]".
std::string curveText(const Curve& curve) {
  std::string text = "[";
  for (std::size_t i = 0; i < curve.size(); ++i) text += (i ? ", " : "") + curve[i]->description();
  return text + "]";
}

// Only numbers and strings are written out; booleans, data, arrays and nested dictionaries appear
// as "...", which keeps the text short whatever the archive holds.
std::string dictionaryText(const PlistDict& dict) {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : dict) {
    text += (first ? "" : ", ") + key + " = ";
    if (value.isReal() || value.isInteger()) {
      text += shortest(*value.real());
    } else if (value.string()) {
      text += *value.string();
    } else {
      text += "...";
    }
    first = false;
  }
  return text + "}";
}

// One channel's line of the levels text, numbers written without the process locale.
std::string levelsLine(const char* mark, const LevelsDevelopmentAdjustment::Channel& c) {
  using adjustments_detail::fixed;
  // Each row ends with a line break, so a channel takes two lines, source values first, and the
  // next channel starts on a line of its own.
  const auto row = [&](const char* what, double low, double shadow, double mid, double highlight, double high) {
    return std::string(mark) + " (" + what + "): 0%: " + fixed(low, 3) + " - 25%: " + fixed(shadow, 3) +
           " - 50%: " + fixed(mid, 3) + " - 75%: " + fixed(highlight, 3) + " - 100%: " + fixed(high, 3) + "\n";
  };
  return row("src", c.low.src, c.shadow.src, c.mid.src, c.highlight.src, c.high.src) + " " +
         row("dest", c.low.dest, c.shadow.dest, c.mid.dest, c.highlight.dest, c.high.dest);
}

}  // namespace

// The result is never null: a name that is not in the table gives an operation of the unknown
// class, which still holds the dictionary and the enabled flag. The operation does not learn its
// name, which is why the entry keeps it and update compares names for operations of that class.
std::shared_ptr<const ApertureImageAdjustmentOperation> makeApertureImageAdjustmentOperation(
    std::string_view name, const PlistDict& dictionary) {
  using Maker = std::shared_ptr<const ApertureImageAdjustmentOperation> (*)(const PlistDict&);
  // Names must match exactly. A new operation class needs a row here and a branch in update;
  // without the branch its entries end in the warning at the end of that method.
  static const std::pair<std::string_view, Maker> classes[] = {
      {"RKRawDecodeOperation", &make<ApertureImageAdjustmentRawDecodeOperation>},
      {"RKCropOperation", &make<ApertureImageAdjustmentCropOperation>},
      {"RKFlipOperation", &make<ApertureImageAdjustmentFlipOperation>},
      {"RKStraightenCropOperation", &make<ApertureImageAdjustmentStraightenCropOperation>},
      {"RKNoiseReductionOperation", &make<ApertureImageAdjustmentNoiseReductionOperation>},
      {"RKSharpenOperation", &make<ApertureImageAdjustmentSharpenOperation>},
      {"RKProSharpenOperation", &make<ApertureImageAdjustmentProSharpenOperation>},
      {"RKVignetteOperation", &make<ApertureImageAdjustmentVignetteOperation>},
      {"RKDevignetteOperation", &make<ApertureImageAdjustmentDevignetteOperation>},
      {"RKWhiteBalanceOperation", &make<ApertureImageAdjustmentWhiteBalanceOperation>},
      {"RKEnhanceOperation", &make<ApertureImageAdjustmentEnhanceOperation>},
      {"RKShadowHighlightOperation", &make<ApertureImageAdjustmentShadowHighlightOperation>},
      {"RKExposureOperation", &make<ApertureImageAdjustmentExposureOperation>},
      {"RKCurvesOperation", &make<ApertureImageAdjustmentCurvesOperation>},
      {"RKChannelMixerOperation", &make<ApertureImageAdjustmentChannelMixerOperation>},
      {"RKLevelsOperation", &make<ApertureImageAdjustmentLevelsOperation>},
  };
  for (const auto& [known, maker] : classes) {
    if (known == name) return maker(dictionary);
  }
  return make<ApertureImageAdjustmentUnknownOperation>(dictionary);
}

std::string ApertureImageAdjustmentSharpenOperation::debugDescription() const {
  return "ApertureImageAdjustmentSharpenOperation (intensity= " + shortest(intensity()) +
         "; radius= " + shortest(radius()) + ")";
}
std::string ApertureImageAdjustmentProSharpenOperation::debugDescription() const {
  return "ApertureImageAdjustmentProSharpenOperation (falloff= " + shortest(falloff()) +
         "; sharpness= " + shortest(sharpness()) + ")";
}
std::string ApertureImageAdjustmentNoiseReductionOperation::debugDescription() const {
  return "ApertureImageAdjustmentNoiseReductionOperation (edgeDetail= " + shortest(edgeDetail()) +
         "; radius= " + shortest(radius()) + ")";
}
std::string ApertureImageAdjustmentVignetteOperation::debugDescription() const {
  return "ApertureImageAdjustmentVignetteOperation (intensity= " + shortest(intensity()) +
         "; radius= " + shortest(radius()) + "; type=" + std::to_string(type()) + ")";
}
std::string ApertureImageAdjustmentDevignetteOperation::debugDescription() const {
  return "ApertureImageAdjustmentDevignetteOperation (intensity= " + shortest(intensity()) +
         "; radius= " + shortest(radius()) + ")";
}
std::string ApertureImageAdjustmentExposureOperation::debugDescription() const {
  return "ApertureImageAdjustmentExposureOperation (EV= " + shortest(exposure()) +
         "; recovery= " + shortest(recovery()) + "; brightness=" + shortest(brightness()) +
         "; blackpoint=" + shortest(blackPoint());
}
std::string ApertureImageAdjustmentCropOperation::debugDescription() const {
  // The raw dictionary is added so that keys for which there is no accessor show up as well.
  return "ApertureImageAdjustmentCropOperation (x=" + shortest(xOrigin()) + "  ; y=" + shortest(yOrigin()) +
         " ; w=" + shortest(width()) + " ; h=" + shortest(height()) + " ) \n rawData = " + dictionaryText(data);
}
std::string ApertureImageAdjustmentFlipOperation::debugDescription() const {
  return "ApertureImageAdjustmentFlipOperation (flip=" + std::to_string(flipType()) + ")";
}
std::string ApertureImageAdjustmentStraightenCropOperation::debugDescription() const {
  return "ApertureImageAdjustmentStraightenCropOperation (rotation=" + shortest(rotation()) + ")";
}
std::string ApertureImageAdjustmentWhiteBalanceOperation::debugDescription() const {
  return "ApertureImageWhiteBalanceOperation (temp=" + shortest(temperature()) + " ; tint=" + shortest(tint()) + ")";
}
std::string ApertureImageAdjustmentEnhanceOperation::debugDescription() const {
  // The six offsets are printed one by one here, while update only asks whether one of them
  // differs from 0.
  const auto offset = [&](const char* key) { return shortest(number(key)); };
  return "ApertureImageAdjustmentEnhanceOperation (definition=" + shortest(definition()) +
         " ; contrast=" + shortest(contrast()) + " ; saturation=" + shortest(saturation()) +
         " ; vibrancy=" + shortest(vibrancy()) + " ; BlackOffsets (" + offset("inputBlackUOffset") + "," +
         offset("inputBlackVOffset") + ") ; GrayOffsets (" + offset("inputGrayUOffset") + "," +
         offset("inputGrayVOffset") + ") ; WhiteOffsets (" + offset("inputWhiteUOffset") + "," +
         offset("inputWhiteVOffset") + ")";
}
std::string ApertureImageAdjustmentShadowHighlightOperation::debugDescription() const {
  return "ApertureImageAdjustmentShadowHighlightOperation (shadows=" + shortest(shadowAmount()) +
         " ; midtones=" + shortest(midtoneContrast()) + " ; highlights=" + shortest(highlightAmount());
}
std::string ApertureImageAdjustmentChannelMixerOperation::debugDescription() const {
  return "ApertureImageAdjustmentChannelMixerOperation (type=" + std::to_string(type()) +
         " ; blue=" + shortest(blueValue()) + " ; green=" + shortest(greenValue()) + " ; red=" + shortest(redValue());
}

// Builds keys from the point, the side and the suffix, such as "inputBlackSrc" followed by the
// suffix. Source and destination share a fallback, so an absent point maps to itself: without its
// keys, "Mid" goes from 0.5 to 0.5. With no keys at all the channel is the identity, at the five
// positions levelsLine labels 0% to 100%. "Hilight" is part of the stored key and has to keep this
// spelling.
LevelsDevelopmentAdjustment::Channel ApertureImageAdjustmentLevelsOperation::channel(std::string_view suffix) const {
  const auto pair = [&](const char* point, double fallback) {
    const std::string tail = std::string(suffix);
    return LevelsDevelopmentAdjustment::Point{number("input" + std::string(point) + "Src" + tail, fallback),
                                              number("input" + std::string(point) + "Dst" + tail, fallback)};
  };
  return LevelsDevelopmentAdjustment::Channel{pair("Black", 0), pair("Shadow", 0.25), pair("Mid", 0.5),
                                              pair("Hilight", 0.75), pair("White", 1.0)};
}

std::string ApertureImageAdjustmentLevelsOperation::debugDescription() const {
  return "ApertureImageAdjustmentLevelsOperation (type=" + std::to_string(integer("inputType").value_or(0)) + "\n " +
         levelsLine("\U0001F7E5", redChannel()) + levelsLine("\U0001F7E9", greenChannel()) +
         levelsLine("\U0001F7E6", blueChannel()) + levelsLine("\U0001F308", luminanceChannel());
}

std::string ApertureImageAdjustmentCurvesOperation::debugDescription() const {
  return "ApertureImageAdjustmentCurvesOperation (rgbCurve=" + curveText(rgbCurve()) +
         " ; redCurve=" + curveText(redCurve()) + " ; greenCurve=" + curveText(greenCurve()) +
         " ; blueCurve=" + curveText(blueCurve());
}

// ---- Entry ----------------------------------------------------------------------------------

ApertureImageAdjustmentData::ApertureImageAdjustmentData(std::string name_, std::string uuid_, std::int64_t modelId_,
                                                         std::int64_t adjIndex_, const PlistDict& root, bool hasMask_)
    : name(std::move(name_)),
      uuid(std::move(uuid_)),
      modelId(modelId_),
      adjIndex(adjIndex_),
      hasMask(hasMask_),
      adjData(makeApertureImageAdjustmentOperation(name, root)) {
  // Starts with the flag from the archive. The version file reader then overwrites this copy with
  // the flag of the list entry, while adjData->isEnabled keeps the archive's value. The two can
  // differ, and update uses both.
  isEnabled = adjData->isEnabled;
}

std::string ApertureImageAdjustmentData::debugDescription() const {
  return "ApertureImageAdjustment [" + name + "] \n  uuid: " + uuid + "\n  adjIndex: " + std::to_string(adjIndex) +
         "\n   data: " + adjData->debugDescription() + "\n";
}

// Picks a branch by the operation's class, then by name for the unknown class. Two patterns occur.
// Some branches return when the entry is off and leave the stack's values as they were. Others
// write the values either way and store a flag with them, so a disabled crop stays visible in the
// stack. What is written replaces earlier values, so the order in which entries are applied
// matters when two have the same kind.
void ApertureImageAdjustmentData::update(ApertureImageAdjustmentStack& adj) const {
  const auto& op = *adjData;
  const auto& aperture = CatalogType::aperture();
  // Records only that an adjustment applies to part of the image; the values themselves go into
  // the stack as if they were global. It must come after the early returns, or a disabled entry
  // would set the flag.
  const auto maskRule = [&] {
    if (hasMask) adj._hasStandardAdjustmentsAppliedLocally = true;
  };
  // Points into the stack's optional, and is null when there is no develop adjustment. It stays
  // valid because no branch replaces that optional.
  auto* develop = adj._developAdjustment ? &*adj._developAdjustment : nullptr;
  const auto* typed = adjData.get();

  if (const auto* crop = dynamic_cast<const ApertureImageAdjustmentCropOperation*>(typed)) {
    CropAdjustment neutral;
    neutral.model = aperture;
    neutral.isEnabled = op.isEnabled;
    // The original size comes from the stack, not from the archive, so the stack must have been
    // built with the right master size.
    neutral.originalSize = adj._originalImageSize;
    neutral.newSize = {crop->width(), crop->height()};
    neutral.origin = {crop->xOrigin(), crop->yOrigin()};
    adj._cropAdjustment = neutral;
  } else if (const auto* straighten = dynamic_cast<const ApertureImageAdjustmentStraightenCropOperation*>(typed)) {
    StraightenAdjustment neutral;
    neutral.model = aperture;
    neutral.isEnabled = op.isEnabled;
    // The stack uses the opposite sign: a stored rotation of 2.5 becomes -2.5.
    neutral.rotation = -straighten->rotation();
    adj._straightenAdjustment = neutral;
  } else if (const auto* flip = dynamic_cast<const ApertureImageAdjustmentFlipOperation*>(typed)) {
    FlipAdjustment neutral;
    neutral.model = aperture;
    neutral.isEnabled = op.isEnabled;
    const auto type = flip->flipType();
    // A type outside 0 to 2 becomes noFlip, but the flip adjustment is still set on the stack.
    neutral.type = type == 0   ? FlipType::FlipHorizontal
                   : type == 1 ? FlipType::FlipVertical
                   : type == 2 ? FlipType::FlipBoth
                               : FlipType::noFlip;
    adj._flipAdjustment = neutral;
  } else if (const auto* exposure = dynamic_cast<const ApertureImageAdjustmentExposureOperation*>(typed)) {
    if (!isEnabled || !develop) return;
    develop->light.exposure = exposure->exposure();
    // Brightness reaches the limit at 0.5 in either direction, so 0.25 gives 50. Recovery is
    // scaled so that 1.5 gives 100 and 0.75 gives 50. The black point is limited but not scaled.
    develop->light.brightness = clamp100(200 * exposure->brightness());
    develop->light.whites = clamp100(100 * exposure->recovery() / 1.5);
    develop->light.blacks = clamp100(exposure->blackPoint());
    maskRule();
  } else if (const auto* enhance = dynamic_cast<const ApertureImageAdjustmentEnhanceOperation*>(typed)) {
    if (!isEnabled || !develop) return;
    develop->light.contrast = clamp100(200 * enhance->contrast());
    // A stored saturation of 1 is neutral and becomes 0; 0 becomes -100 and 1.5 becomes 50.
    // Contrast, vibrancy and definition already have their neutral value at 0 and are only scaled.
    develop->color.saturation = clamp100(100 * (enhance->saturation() - 1));
    develop->color.vibrance = clamp100(100 * enhance->vibrancy());
    develop->structure.definition = clamp100(100 * enhance->definition());
    // The offsets are not transferred, so the flag is the only trace they leave in the stack.
    if (enhance->hasColorOffsets()) adj._hasNonSupportedAdjustments = true;
    maskRule();
  } else if (const auto* shadows = dynamic_cast<const ApertureImageAdjustmentShadowHighlightOperation*>(typed)) {
    if (!isEnabled || !develop) return;
    // These three are taken over unscaled and only limited to -100 to 100.
    develop->light.highlights = clamp100(shadows->highlightAmount());
    develop->light.shadows = clamp100(shadows->shadowAmount());
    develop->light.midcontrast = clamp100(shadows->midtoneContrast());
    maskRule();
  } else if (const auto* noise = dynamic_cast<const ApertureImageAdjustmentNoiseReductionOperation*>(typed)) {
    if (!isEnabled || !develop) return;
    develop->details.isEnabled = true;
    // An edge detail of 3 gives 100 and 1.5 gives 50; a radius of 2 gives 100.
    develop->details.noiseReductionDetail = clamp0to100(100 * noise->edgeDetail() / 3);
    develop->details.noiseReductionRadius = clamp0to100(50 * noise->radius());
    maskRule();
  } else if (const auto* sharpen = dynamic_cast<const ApertureImageAdjustmentSharpenOperation*>(typed)) {
    if (!isEnabled || !develop) return;
    const double intensity = sharpen->intensity();
    const double radius = sharpen->radius();
    develop->details.isEnabled = true;
    develop->details.sharpening = clamp0to100(100 * intensity);
    // Unlike the noise reduction radius, this one is stored as it is, neither scaled nor limited.
    develop->details.sharpeningRadius = radius;
    maskRule();
    // Compares the unscaled values. Both constants are exact in binary, so plain equality works;
    // the matching entry has a sharpening of 50 and a radius of 1.
    develop->details.isDefaultSharpeningForApp = intensity == 0.5 && radius == 1.0;
  } else if (const auto* balance = dynamic_cast<const ApertureImageAdjustmentWhiteBalanceOperation*>(typed)) {
    if (!develop) return;
    // The colour group is switched on even for a disabled entry; the white balance's own flag
    // tells whether it applies.
    develop->color.isEnabled = true;
    auto& wb = develop->color.wb;
    wb.isEnabled = op.isEnabled;
    const auto colorType = balance->colorType();
    // The colour type decides which values are read: 1 uses warmth and colour of a face, 0 those
    // of a grey, and anything else temperature and tint. Tint is doubled, so 30 becomes 60 and the
    // limit is reached at 50.
    if (colorType == 1) {
      wb.setSkinWarmth(balance->faceWarmth());
      wb.modelColor = balance->faceColor();
    } else if (colorType == 0) {
      wb.setGrayWarmth(balance->grayWarmth());
      wb.modelColor = balance->grayColor();
    } else {
      wb.setTemperature(balance->temperature());
      wb.setTint(clamp100(2 * balance->tint()));
    }
    // A disabled entry keeps the values set above but is marked as shot.
    wb.whiteBalance = op.isEnabled ? WhiteBalance::custom : WhiteBalance::asShot;
  } else if (const auto* rawDecode = dynamic_cast<const ApertureImageAdjustmentRawDecodeOperation*>(typed)) {
    // Fills a raw decode adjustment that the stack already has and does not create one; without it
    // the entry has no effect.
    if (!isEnabled || !adj._rawDecodeAdjustment) return;
    adj._rawDecodeAdjustment->boostAmount = static_cast<double>(rawDecode->boostAmount());
    adj._rawDecodeAdjustment->contrastAmount = static_cast<double>(rawDecode->contrastAmount());
  } else if (const auto* curves = dynamic_cast<const ApertureImageAdjustmentCurvesOperation*>(typed)) {
    if (!isEnabled || !develop) return;
    develop->curves.isEnabled = true;
    develop->curves.rgbCurve = curves->rgbCurve();
    develop->curves.redCurve = curves->redCurve();
    develop->curves.greenCurve = curves->greenCurve();
    develop->curves.blueCurve = curves->blueCurve();
  } else if (const auto* mixer = dynamic_cast<const ApertureImageAdjustmentChannelMixerOperation*>(typed)) {
    if (!develop) return;
    // Written for a disabled entry too, with its flag, whereas the curves above are left alone
    // when the entry is off.
    develop->bwChannelMixer.isEnabled = op.isEnabled;
    develop->bwChannelMixer.bwColorMix =
        ColorMix::rgb(aperture, mixer->redValue(), mixer->greenValue(), mixer->blueValue());
  } else if (const auto* levelsOp = dynamic_cast<const ApertureImageAdjustmentLevelsOperation*>(typed)) {
    if (!develop) return;
    LevelsDevelopmentAdjustment levels(aperture);
    levels.redChannel = levelsOp->redChannel();
    levels.greenChannel = levelsOp->greenChannel();
    levels.blueChannel = levelsOp->blueChannel();
    levels.luminanceChannel = levelsOp->luminanceChannel();
    levels.isEnabled = op.isEnabled;
    develop->levels = levels;
    // The levels are kept in the develop adjustment and also flagged as not supported. The stored
    // flag is the archive's, while this decision follows the entry's.
    if (isEnabled) adj._hasNonSupportedAdjustments = true;
  } else if (const auto* vignette = dynamic_cast<const ApertureImageAdjustmentVignetteOperation*>(typed)) {
    // Handles both vignette classes: a devignette operation is also a vignette operation, so it
    // passes the outer cast, and the cast below separates the two.
    if (!develop) return;
    const double radius = vignette->radius();
    // The sign turns and the scale is 60, so an intensity of 1 gives -60. The midpoint falls by 25
    // for each unit of radius: a radius of 2 gives 50, and from 4 on it stays at 0.
    const double amount = -60 * vignette->intensity();
    const double midpoint = clamp0to100(100 - 25 * radius);
    if (!dynamic_cast<const ApertureImageAdjustmentDevignetteOperation*>(typed)) {
      CreativeVignetting vignetting;
      vignetting.isEnabled = isEnabled;
      vignetting.amount = amount;
      vignetting.midpoint = midpoint;
      // Full feather up to a radius of 1, where the formula also gives 100, so there is no jump. A
      // radius of 2 gives 60, and from 3.5 on the feather is 0.
      vignetting.feather = radius < 1 ? 100.0 : clamp0to100(140 - 40 * radius);
      vignetting.type = vignette->type() != 0 ? VignettingType::Gamma : VignettingType::Exposure;
      develop->vignetting = vignetting;
    } else {
      Devignetting devignetting;
      devignetting.isEnabled = isEnabled;
      devignetting.amount = amount;
      devignetting.midpoint = midpoint;
      develop->devignetting = devignetting;
    }
  } else if (dynamic_cast<const ApertureImageAdjustmentProSharpenOperation*>(typed)) {
    // None of the values is transferred; an active entry only marks the stack.
    if (isEnabled) adj._hasNonSupportedAdjustments = true;
  } else if (name == "RKDustRemovalOperation" || name == "RKRetouchOperation" || name == "DGGNGTintOperation" ||
             name == "DGGNGMultiplyOperation" || name == "DGGNGBlurOperation" || name == "DGGNGDodgeOperation") {
    // Known by name only: their objects are of the unknown class.
    LocalDevelopmentAdjustment local(aperture);
    local.isEnabled = op.isEnabled;
    // Set even when the archive's flag is off, so the two fields have to be read together. A later
    // entry of this group replaces the adjustment an earlier one stored.
    local.hasActiveAdjustments = true;
    adj._localAdjustment = local;
  } else if (name == "RKRedEyeOperation" || name == "RKiPhotoRedEyeOperation") {
    RedEyeDevelopmentAdjustment redEye(aperture);
    redEye.isEnabled = isEnabled;
    // Only the number of spots is kept, not their positions.
    redEye.spotCount = static_cast<std::int64_t>(op.count("inputSpots"));
    adj._redEyeAdjustment = redEye;
  } else if (name == "RKColorOperation" || name == "DGiOSEditsOperation" || name == "DGiPhotoEffectsOperation" ||
             name == "DGGNGSkinSmoothingOperation") {
    if (isEnabled) adj._hasNonSupportedAdjustments = true;
  } else {
    TREMOLINE_KIT_LOG(platform::LogLevel::warning, "Non supported adjustment " + name);
    // Set even for a disabled entry, unlike for the names listed just above.
    adj._hasNonSupportedAdjustments = true;
  }
}

// ---- Version property list ------------------------------------------------------------------

std::vector<ApertureImageAdjustmentData> apertureAdjustmentsFromVersionFile(const std::filesystem::path& file,
                                                                            std::vector<std::string>* failures) {
  // Holds the usable entries in the order of the list. Empty may mean an unreadable file as well
  // as one without adjustments; only the failure list tells the two apart.
  std::vector<ApertureImageAdjustmentData> out;
  // Named by the file unless the decoder's message names it already.
  const auto fail = [&](const std::string& why) {
    // The list is optional; with a null pointer the reasons are dropped.
    if (failures) failures->push_back(why.find(file.string()) != std::string::npos ? why : file.string() + ": " + why);
  };
  // Declared outside the try block because root, list and the entry pointers below all lead into
  // it.
  PlistValue plist;
  try {
    platform::PlistLimits limits;
    limits.maxBytes = kMaxVersionFileBytes;
    plist = platform::Plist::read(file, limits);
  } catch (const std::exception& error) {
    fail(error.what());
    return out;
  }
  const auto* root = plist.dict();
  const auto* list = root ? find(*root, "RKImageAdjustments") : nullptr;
  // A file without the list is normal and is not reported as a failure.
  if (!list || !list->array()) return out;
  for (const auto& element : *list->array()) {
    const auto* entry = element.dict();
    if (!entry || entry->empty()) continue;
    const auto* data = find(*entry, "data");
    // An entry without archive data is passed over silently, while one that has data but lacks its
    // identifying fields is logged and reported below.
    if (!data || !data->data()) continue;
    const auto* name = find(*entry, "name");
    const auto* uuid = find(*entry, "uuid");
    const auto* modelId = find(*entry, "modelId");
    const auto* adjIndex = find(*entry, "adjIndex");
    // Tests presence and type together, since the four values are dereferenced without further
    // checks when the adjustment is built.
    if (!name || !name->string() || !uuid || !uuid->string() || !modelId || !modelId->isInteger() || !adjIndex ||
        !adjIndex->isInteger()) {
      TREMOLINE_KIT_LOG(platform::LogLevel::severe,
                        "[APERTURE_DB_ERROR] Failed to process an Aperture adjustment because some data is corrupt "
                        "in PLIST : " +
                            file.string());
      fail("an adjustment without its name, uuid or index");
      continue;
    }
    // The try block sits inside the loop so that an archive that cannot be decoded costs only its
    // own entry.
    try {
      const auto& bytes = *data->data();
      auto archive = decodeApertureAdjustmentArchive(bytes, file.string());
      // A root that is not a plain dictionary is skipped without a report; only exceptions reach
      // the failure list.
      if (!archive) continue;
      // For the mask, only the presence of the key counts; its value is not read.
      ApertureImageAdjustmentData adjustment(*name->string(), *uuid->string(), *modelId->integer(),
                                             *adjIndex->integer(), *archive, find(*entry, "maskUuid") != nullptr);
      // The entry's own flag decides; an entry without one is on.
      const auto* enabled = find(*entry, "isEnabled");
      adjustment.isEnabled = !enabled || !enabled->boolean() || *enabled->boolean();
      // Must follow the assignment above, as an integer flag has the last word: 0 is off and any
      // other number is on.
      if (enabled && enabled->isInteger()) adjustment.isEnabled = *enabled->integer() != 0;
      out.push_back(std::move(adjustment));
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(platform::LogLevel::severe,
                        "[APERTURE_DB_ERROR] Failed to process an Aperture adjustment because of this error : " +
                            std::string(error.what()));
      fail("the adjustment " + *uuid->string() + ": " + error.what());
    }
  }
  return out;
}

// ---- Stack ----------------------------------------------------------------------------------

ApertureImageAdjustmentStack::ApertureImageAdjustmentStack(bool originalImageIsRaw, std::int64_t originalImageRotation,
                                                           std::int64_t combinedRotation,
                                                           core::CGSize originalImageSize)
    : StoredImageAdjustmentStack(originalImageSize, originalImageIsRaw, originalImageRotation, combinedRotation) {
  // Without this, update would find no develop adjustment and drop the values of exposure, curves
  // and the other operations that write into it.
  _developAdjustment = PhotoDevelopmentAdjustment(CatalogType::aperture());
}

namespace {

// A missing orientation counts as no rotation.
std::int64_t degreesOf(const std::optional<EXIF::EXIFOrientation>& orientation) {
  return orientation ? rotationDegrees(*orientation) : 0;
}

}  // namespace

// The master's rotation comes from its orientation and the combined one from the version itself.
// Missing numbers become 0, so an unknown size gives a stack of size 0, and a later crop takes
// that as its original size.
ApertureImageAdjustmentStack::ApertureImageAdjustmentStack(const AperturePhotoVersionDefinition& version)
    : ApertureImageAdjustmentStack(
          version.hasRawMaster(), degreesOf(version.masterOrientation()), version.rotation().value_or(0),
          core::CGSize{version.masterFileWidth().value_or(0), version.masterFileHeight().value_or(0)}) {}

std::string ApertureImageAdjustmentStack::description() const {
  using adjustments_detail::shortest;
  // U+FE0E after each arrow asks for the plain text form of the character in place of an emoji.
  std::string text = "Original Size : [\u2194\uFE0E:" + shortest(_originalImageSize.width) +
                     " \u2195\uFE0E:" + shortest(_originalImageSize.height);
  // A rotation of 0 is left out, while the adjustments below get a line even when absent.
  if (_originalImageRotation != 0) text += " rot90:" + std::to_string(_originalImageRotation);
  text += "]";
  text += std::string("\nOriginal File is RAW : ") + (_originalImageIsRaw ? "Yes" : "No");
  text += "\nCrop : " + (_cropAdjustment ? _cropAdjustment->description() : std::string("none"));
  text += "\nStraighten : " + (_straightenAdjustment
                                   ? "Straighten [\u2221:" + shortest(_straightenAdjustment->rotation) + "]"
                                   : std::string("none"));
  text += "\nFlip : " + (_flipAdjustment ? _flipAdjustment->description() : std::string("none"));
  text += "\nDevelop Adj: " + (_developAdjustment ? _developAdjustment->description() : std::string(" none"));
  text += "\nLocal Adj: " + (_localAdjustment ? _localAdjustment->description() : std::string("none"));
  text += "\nRedEye Adj: " + (_redEyeAdjustment ? _redEyeAdjustment->description() : std::string("none"));
  // The last two lines show the flags that update sets: the first for masked entries, the second
  // for entries whose effect the stack cannot fully hold.
  text += std::string("\nLocally Applied Adj:") + (_hasStandardAdjustmentsAppliedLocally ? "Yes" : "No");
  text += std::string("\nNS Adj:") + (_hasNonSupportedAdjustments ? "Yes" : "No");
  return text;
}

}  // namespace tremoline::kit
