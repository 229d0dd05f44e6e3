/*
 * Turns the texts and numbers of a Capture One layer row into the kit's neutral adjustments.
 * buildAdjustments ties the steps together: adjustmentStack fills in local edits, straightening,
 * flip and crop, then applyCaptureOneLayer sets the develop values, and the finished stack is
 * stored on the version. The default layer is the reference that tells an edit from the
 * application's own starting value for dehaze, sharpening and noise reduction. The text readers
 * return nullopt for what they cannot read; an unreadable curve in an edited set throws instead,
 * and adjustmentStack catches that, marks the stack as holding unsupported adjustments and passes
 * the message on.
 */
#include "kit/captureone/captureone_adjustments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "kit/adjustments/captureone_image_adjustment_stack.h"
#include "kit/adjustments/color_mix.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/captureone_constants.h"
#include "kit/model/dg_control_point.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit::captureone_detail {

using platform::LogLevel;

namespace {

// Used both for comparing and as the curve of a channel that has no text, so it must stay readable
// by extractCurve. The comparison is by characters: "0,0;1,1" draws the same line but counts as an
// edit.
constexpr std::string_view kIdentityCurve = "0.000,0.000;1.000,1.000";
// Compared as text, so "1;1;1" does not match and goes on to be read as multipliers.
constexpr std::string_view kNeutralWhiteBalance = "1.000000;1.000000;1.000000";
constexpr std::string_view kEmptyCrop = "0.000000;0.000000;0.000000;0.000000";

// Views into `text`, which outlives them: these texts are split for every stack that is built.
void splitInto(std::vector<std::string_view>& parts, std::string_view text, char separator) {
  // Clearing keeps the capacity, so a caller that splits in a loop can pass the same vector again
  // without a new allocation.
  parts.clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    // A missing separator gives npos, which the minimum turns into the end of the text; start then
    // passes the size and the loop stops. Empty pieces are dropped: "a;;b;" gives "a" and "b", so
    // the number of pieces does not show that a field was empty.
    const auto end = std::min(text.find(separator, start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::string_view> pieces(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  splitInto(parts, text, separator);
  return parts;
}

// A whole piece that is a number in the C locale's form.
std::optional<double> strictReal(std::string_view piece) {
  if (piece.empty() || std::isspace(static_cast<unsigned char>(piece.front()))) return std::nullopt;
  double value = 0;
  const char* begin = piece.data();
  if (*begin == '+') ++begin;
  const auto [end, error] = std::from_chars(begin, piece.data() + piece.size(), value);
  // The number has to fill the piece: "1.5" reads, while "1.5x" and "1.5 " give nullopt.
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Fixes all three arguments to double. std::clamp deduces a single type, so a double value with
// the integer limits used below would not compile.
double clamped(double value, double low, double high) { return std::clamp(value, low, high); }

// A colour balance is three multipliers, red, green and blue; all of 1 leaves the colours. One that
// does not read is taken as set: it is never counted as no edit.
bool balances(const std::optional<std::string>& text) {
  if (!text) return false;
  const auto parts = pieces(*text, ';');
  if (parts.size() != 3) return true;
  // An unreadable part gives nullopt, and nullopt != 1.0 is true, so it counts as an edit without
  // a test of its own. "1.000;1;1" is neutral, "1;1;1.1" is not.
  return std::any_of(parts.begin(), parts.end(), [](std::string_view part) { return strictReal(part) != 1.0; });
}

// Colour balance and film grain have no neutral values the writers take.
bool holdsToolsWithoutNeutralValues(const ZVARIANTLAYER& layer) {
  if (balances(layer.ZCOLORBALANCE) || balances(layer.ZCOLORBALANCESHADOW) || balances(layer.ZCOLORBALANCEMIDTONE) ||
      balances(layer.ZCOLORBALANCEHIGHLIGHT))
    return true;
  return layer.ZFILMGRAINAMOUNT && *layer.ZFILMGRAINAMOUNT != 0;
}

// A text of numbers whose form only Capture One knows (distortion, light fall-off): blank or all
// zeros leaves the photo; anything else, unreadable included, corrects it.
bool correctsByText(const std::optional<std::string>& text) {
  if (!text) return false;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text->size()) {
    // Several separators are accepted at once, which splitInto cannot do. "0;0|0.0" comes out as
    // three zeros and corrects nothing, while "0;abc" corrects, because nullopt differs from 0.0
    // too.
    const auto end = std::min(text->find_first_of(";|, \t\r\n", start), text->size());
    if (end > start) parts.push_back(std::string_view(*text).substr(start, end - start));
    start = end + 1;
  }
  return std::any_of(parts.begin(), parts.end(), [](std::string_view part) { return strictReal(part) != 0.0; });
}

// Lens and keystone corrections have no setting in the neutral model: every writer leaves them at
// rest, as its own default layer holds them (no distortion or fall-off text, chromatic aberration
// off, no purple fringing, LCC fall-off off, no keystone tilt).
bool holdsLensCorrections(const ZVARIANTLAYER& layer) {
  if (correctsByText(layer.ZLENSDISTORTION) || correctsByText(layer.ZLENSLIGHTFALLOFF)) return true;
  if (layer.ZLENSCHROMABRENABLED.value_or(false)) return true;
  if (layer.ZLENSPURPLEFRINGINGAMOUNT.value_or(0) != 0) return true;
  // A fall-off that is switched on without a recorded amount counts as full, 100; only a recorded
  // 0 makes it harmless.
  if (layer.ZLENSLCCLIGHTFALLOFF.value_or(false) && layer.ZLENSLCCLIGHTFALLOFFAMOUNT.value_or(100) != 0) return true;
  const bool tilted = layer.ZGEOMETRYKEYSTONETILTX.value_or(0) != 0 || layer.ZGEOMETRYKEYSTONETILTY.value_or(0) != 0;
  // The tilt is scaled by the amount: a tilt of 3 with amount 0 leaves the photo alone, and with
  // no amount it counts as applied in full.
  return tilted && layer.ZGEOMETRYKEYSTONEAMOUNT.value_or(100) != 0;
}

// Spot and dust removals are kept as texts of their own; an empty or blank one removes nothing.
bool holdsSpotRemovals(const ZVARIANTLAYER& layer) {
  const auto holds = [](const std::optional<std::string>& text) {
    // std::isspace is undefined for negative values, and a plain char can be negative for bytes
    // beyond ASCII, hence the cast.
    return text &&
           std::any_of(text->begin(), text->end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
  };
  return holds(layer.ZSPOTS) || holds(layer.ZRELATIVESPOTS) || holds(layer.ZRELATIVEDUST);
}

// A value of the layer that differs from the default layer's (absent in the layer never differs).
bool differs(const std::optional<double>& value, const std::optional<double>& reference) {
  // The comparison is exact, with no tolerance. A true result also proves that the value is
  // present, and the callers rely on that when they dereference it. A value of 5 with no reference
  // differs.
  return value && (!reference || *reference != *value);
}

// What is left after the nearest whole quarter turn, between -45 and 45: 92 gives 2, 88 gives -2
// and 180 gives 0. With the default rounding mode a tie goes to the even quarter, so 45 stays 45
// while 135 becomes -45.
double remainderOfQuarter(double rotation) { return rotation - 90.0 * std::nearbyint(rotation / 90.0); }

// A photo without a recorded orientation counts as not turned.
std::int64_t degreesOf(const std::optional<COImageOrientation>& orientation) {
  return orientation ? rotationDegrees(*orientation) : 0;
}

// Left-to-right reading of numbers and separators, blanks skipped before each item and at the end.
class Scanner {
 public:
  // Keeps only a view, so the text must outlive the scanner. A failed read may step over blanks
  // but never over the item itself.
  explicit Scanner(std::string_view text) : text_(text) {}

  template <typename Real>
  std::optional<Real> real() {
    // The extent of the number is found by hand first and only that stretch is given to
    // from_chars. Digits are required, so words that from_chars would accept, such as "inf" or
    // "nan", are refused here.
    skipBlanks();
    const std::size_t start = position_;
    std::size_t at = position_;
    if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
    const std::size_t digitsFrom = at;
    while (at < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at]))) ++at;
    // One digit on either side of the point is enough: "5." and ".5" read, a lone "." or "-" does
    // not.
    bool digits = at > digitsFrom;
    if (at < text_.size() && text_[at] == '.') {
      const std::size_t fractionFrom = ++at;
      while (at < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at]))) ++at;
      digits = digits || at > fractionFrom;
    }
    if (!digits) return std::nullopt;
    if (at < text_.size() && (text_[at] == 'e' || text_[at] == 'E')) {
      std::size_t exponent = at + 1;
      if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-')) ++exponent;
      const std::size_t exponentDigits = exponent;
      while (exponent < text_.size() && std::isdigit(static_cast<unsigned char>(text_[exponent]))) ++exponent;
      // The exponent belongs to the number only if it has digits. In "2e;" the number is 2 and the
      // "e" is left for the next read, which then fails on it.
      if (exponent > exponentDigits) at = exponent;
    }
    // from_chars takes no leading "+".
    const std::size_t from = text_[start] == '+' ? start + 1 : start;
    Real value{};
    const auto result = std::from_chars(text_.data() + from, text_.data() + at, value);
    if (result.ptr != text_.data() + at) return std::nullopt;
    position_ = at;
    return value;
  }

  std::optional<std::int64_t> integer() {
    skipBlanks();
    if (position_ >= text_.size()) return std::nullopt;
    const std::size_t from = text_[position_] == '+' ? position_ + 1 : position_;
    std::int64_t value = 0;
    const auto result = std::from_chars(text_.data() + from, text_.data() + text_.size(), value);
    // Reading stops at the first character that is not a digit, so "1|0" gives 1 and leaves "|0".
    // A number too large for 64 bits is an error and leaves the position where it was.
    if (result.ec != std::errc() || result.ptr == text_.data() + from) return std::nullopt;
    position_ = static_cast<std::size_t>(result.ptr - text_.data());
    return value;
  }

  bool separator(char c) {
    skipBlanks();
    // The character is consumed only when it matches, so a caller can give up here without having
    // lost any input.
    if (position_ >= text_.size() || text_[position_] != c) return false;
    ++position_;
    return true;
  }

  bool atEnd() {
    skipBlanks();
    // Readers finish with this test so that a text with something after its last value, such as
    // "1;1;1;", is refused as a whole.
    return position_ == text_.size();
  }

 private:
  void skipBlanks() {
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t' ||
                                        text_[position_] == '\n' || text_[position_] == '\r'))
      ++position_;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

// Four values, one for each channel. The midtone is compared with this low text as well, because a
// midtone of 0 means the middle between shadow and highlight.
constexpr std::string_view kNeutralLowLevels = "0.000000;0.000000;0.000000;0.000000";
constexpr std::string_view kNeutralHighLevels = "1.000000;1.000000;1.000000;1.000000";

// The hue of a colour as a fraction of a turn; grey and black give 0.
double hueOf(double red, double green, double blue) {
  const double largest = std::max({red, green, blue});
  const double smallest = std::min({red, green, blue});
  const double saturation = largest == 0 ? 0 : (largest - smallest) / largest;
  // For grey the three differences below are all 0; a small divisor in place of 0 makes the hue 0
  // and not NaN. Black is caught one line earlier, where the division by the largest value is
  // avoided.
  const double difference = saturation == 0 ? 0.00001 : largest - smallest;
  double hue = 0;
  // Red wins a tie, so yellow (1, 1, 0) takes this branch and gives 1, a sixth of a turn. Green's
  // branch is centred on 2 and blue's on 4, counted in sixths.
  if (red == largest) {
    hue = (green - blue) / difference;
  } else if (green == largest) {
    hue = (blue - red) / difference + 2;
  } else {
    hue = (red - green) / difference + 4;
  }
  // A hue just below red is negative, and fmod would keep the sign; adding whole turns first
  // brings it into 0 to 1. Red 1, green 0, blue 0.5 gives -0.5, then -0.083, and finally about
  // 0.917.
  return std::fmod(hue / 6 + 1000, 1.0);
}

}  // namespace

// Reads "x,y;x,y;..." into control points in the order of the text, without sorting them. One bad
// point voids the whole curve, and a text without any points is corrupt too, so a returned curve
// is never empty.
std::optional<Curve> extractCurve(const std::string& text) {
  Curve curve;
  const auto points = pieces(text, ';');
  bool corrupt = points.empty();
  std::vector<std::string_view> xy;
  for (const auto point : points) {
    splitInto(xy, point, ',');
    // Exactly two coordinates are asked for, and strictReal allows no blanks around them.
    const auto x = xy.size() == 2 ? strictReal(xy[0]) : std::nullopt;
    const auto y = xy.size() == 2 ? strictReal(xy[1]) : std::nullopt;
    if (!x || !y) {
      corrupt = true;
      break;
    }
    curve.push_back(std::make_shared<DGControlPoint>(*x, *y));
  }
  if (corrupt) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Unable to extract TonalCurve because of corrupted data : " + text);
    return std::nullopt;
  }
  return curve;
}

// Three numbers separated by ";", with blanks allowed between them. Anything else, including a
// fourth value, gives nullopt and no partial result.
std::optional<std::array<float, 3>> whiteBalanceMultipliers(const ZVARIANTLAYER& layer) {
  if (!layer.ZWHITEBALANCE) return std::nullopt;
  Scanner scanner(*layer.ZWHITEBALANCE);
  std::array<float, 3> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0 && !scanner.separator(';')) return std::nullopt;
    const auto value = scanner.real<float>();
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  if (!scanner.atEnd()) return std::nullopt;
  return values;
}

// The same reading as for the white balance, with four values: red, green, blue and luminance, in
// the order in which levelsAdjustment hands them to its channels.
std::optional<std::array<double, 4>> extractLevels(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  Scanner scanner(*text);
  std::array<double, 4> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0 && !scanner.separator(';')) return std::nullopt;
    const auto value = scanner.real<double>();
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  if (!scanner.atEnd()) return std::nullopt;
  return values;
}

std::optional<std::array<double, 4>> absoluteMidtoneLevels(const ZVARIANTLAYER& layer) {
  const auto midtone = extractLevels(layer.ZMIDTONE);
  // Each text is read only if the one before it was, so a present highlight proves that all three
  // are there.
  const auto shadow = midtone ? extractLevels(layer.ZLEVELSSHADOW) : std::nullopt;
  const auto highlight = shadow ? extractLevels(layer.ZLEVELSHIGHLIGHT) : std::nullopt;
  if (!highlight) return std::nullopt;
  std::array<double, 4> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double m = (*midtone)[i], s = (*shadow)[i], h = (*highlight)[i];
    // The stored midtone is relative: -1 lies on the shadow, 0 halfway and 1 on the highlight.
    // With shadow 0.1, highlight 0.9 and midtone 0.5 the result is 0.5 * 0.8 * 0.5 + 0.5 = 0.7.
    values[i] = m * (h - s) * 0.5 + (s + h) * 0.5;
  }
  return values;
}

bool hasLevels(const ZVARIANTLAYER& layer) {
  // Texts are compared, not numbers: "0;0;0;0" is not the neutral text.
  const auto is = [](const std::optional<std::string>& text, std::string_view neutral) {
    return text && *text == neutral;
  };
  // False only when all five texts are present and neutral. An absent text therefore counts as
  // levels too, and levelsAdjustment has to cope with it.
  return !(is(layer.ZLEVELSSHADOW, kNeutralLowLevels) && is(layer.ZLEVELSTARGETSHADOW, kNeutralLowLevels) &&
           is(layer.ZMIDTONE, kNeutralLowLevels) && is(layer.ZLEVELSHIGHLIGHT, kNeutralHighLevels) &&
           is(layer.ZLEVELSTARGETHIGHLIGHT, kNeutralHighLevels));
}

std::optional<LevelsDevelopmentAdjustment> levelsAdjustment(const ZVARIANTLAYER& layer) {
  if (!hasLevels(layer)) return std::nullopt;
  const auto shadow = extractLevels(layer.ZLEVELSSHADOW);
  const auto highlight = extractLevels(layer.ZLEVELSHIGHLIGHT);
  const auto targetShadow = extractLevels(layer.ZLEVELSTARGETSHADOW);
  const auto targetHighlight = extractLevels(layer.ZLEVELSTARGETHIGHLIGHT);
  const auto midtone = absoluteMidtoneLevels(layer);
  if (!shadow || !highlight || !targetShadow || !targetHighlight || !midtone) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Levels were detected in C1 but some of the data was nil");
    return std::nullopt;
  }
  LevelsDevelopmentAdjustment levels(CatalogType::captureOne());
  // The order must match the order of the values in the texts, since both are walked with the same
  // index.
  const std::array<LevelsDevelopmentAdjustment::Channel*, 4> channels = {&levels.redChannel, &levels.greenChannel,
                                                                         &levels.blueChannel, &levels.luminanceChannel};
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const double s = (*shadow)[i], h = (*highlight)[i], ts = (*targetShadow)[i], th = (*targetHighlight)[i];
    const double m = (*midtone)[i];
    // The output side has no midtone of its own: its middle is halfway between black and white.
    const double tm = (ts + th) * 0.5;
    auto& channel = *channels[i];
    // Five points, input first and output second, with the two quarter points halfway between
    // their neighbours. For shadow 0, midtone 0.6 and highlight 1 with an output of 0 to 1 they
    // are (0, 0), (0.3, 0.25), (0.6, 0.5), (0.8, 0.75) and (1, 1).
    channel.low = {s, ts};
    channel.shadow = {(s + m) * 0.5, (ts + tm) * 0.5};
    channel.mid = {m, tm};
    channel.highlight = {(h + m) * 0.5, (th + tm) * 0.5};
    channel.high = {h, th};
  }
  levels.isEnabled = false;
  return levels;
}

std::optional<PhotoDevelopmentAdjustment::HSLChannelMixer> extractCorrections(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto entries = pieces(*text, ';');
  // Empty entries are dropped by the split, so a trailing ";" does no harm, but an entry left
  // blank in the middle changes the count and the text is refused. The loop below reads the first
  // eight of the nine.
  if (entries.size() != 9) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Unable to extract Color Corrections because of unexpected count of points " +
                                           std::to_string(entries.size()) + " : " + *text);
    return std::nullopt;
  }
  const auto source = CatalogType::captureOne();
  auto hue = std::make_shared<ColorMix>(source, ColorMixType::FullColorMix);
  // Every one of the eight ranges has a saturation and a lightness: an RGB mix would tell its
  // readers that five of them mean nothing.
  auto saturation = std::make_shared<ColorMix>(source, ColorMixType::FullColorMix);
  auto lightness = std::make_shared<ColorMix>(source, ColorMixType::FullColorMix);
  auto reference = std::make_shared<ColorMix>(source, ColorMixType::RGBMix);
  // The position in the text decides the range: the first entry is magenta, the eighth red.
  // Reordering this list would give colours each other's settings.
  constexpr std::array<ColorMixColor, 8> ranges = {ColorMixColor::magenta, ColorMixColor::purple, ColorMixColor::blue,
                                                   ColorMixColor::cyan,    ColorMixColor::green,  ColorMixColor::yellow,
                                                   ColorMixColor::orange,  ColorMixColor::red};
  std::vector<std::string_view> fields;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    splitInto(fields, entries[i], ',');
    std::array<double, 18> f{};
    bool readable = fields.size() == 18;
    // Only the fields listed here have to be numbers; the others may hold anything, but they must
    // be there, because the positions depend on all 18.
    for (const std::size_t k : {6, 7, 8, 3, 4, 5, 10, 14}) {
      if (!readable) break;
      const auto value = strictReal(fields[k]);
      readable = value.has_value();
      if (value) f[k] = *value;
    }
    if (!readable) {
      TREMOLINE_KIT_LOG(LogLevel::error, "Unable to extract Color Corrections because of corrupted data : " + *text);
      // One unreadable range drops the whole mixer, so no caller sees some ranges set and others
      // missing.
      return std::nullopt;
    }
    // A value a rounding error away from one of six decimals is that value: a written -4 reads back
    // as -4, not as -3.9999999999999996. Any other keeps every digit of the scale.
    const auto millionths = [](double value) {
      const double snapped = std::round(value * 1e6) / 1e6;
      return std::abs(snapped - value) < 1e-12 ? snapped : value;
    };
    // The three shifts are brought to the scale of the mixer. A hue of 15 with a factor of 1 in
    // field 10 gives 0.5, a saturation of 40 gives 50 and a lightness of 2.5 gives 50.
    hue->setValue(millionths(f[3] / 30 * f[10]), ranges[i]);
    saturation->setValue(millionths(f[4] * 100 / 80), ranges[i]);
    lightness->setValue(millionths(f[5] * 100 / 5), ranges[i]);
    // Fields 6 to 8 are the red, green and blue of the colour that the range is built on; pure
    // green gives a reference of 2/6, about 0.333.
    reference->setValue(hueOf(f[6], f[7], f[8]), ranges[i]);
  }
  PhotoDevelopmentAdjustment::HSLChannelMixer mixer;
  // Returned switched off: applyCaptureOneLayer switches it on once it has taken the mixer over.
  mixer.isEnabled = false;
  mixer.hueReference = reference;
  mixer.hueColorMix = hue;
  mixer.saturationColorMix = saturation;
  mixer.lightnessColorMix = lightness;
  return mixer;
}

std::optional<CreativeVignetting> creativeVignetting(const ZVARIANTLAYER& layer) {
  if (!layer.ZLENSVIGNETTING || layer.ZLENSVIGNETTING->empty()) return std::nullopt;
  Scanner scanner(*layer.ZLENSVIGNETTING);
  const auto value = scanner.real<float>();
  std::array<std::int64_t, 3> flags{};
  if (!value) return std::nullopt;
  // The form is an amount and three integers, separated by "|". A missing flag or trailing text
  // voids the vignetting as a whole.
  for (auto& flag : flags) {
    if (!scanner.separator('|')) return std::nullopt;
    const auto read = scanner.integer();
    if (!read) return std::nullopt;
    flag = *read;
  }
  if (!scanner.atEnd()) return std::nullopt;
  CreativeVignetting vignetting;
  vignetting.isEnabled = true;
  // An amount of -2 becomes -50.
  vignetting.amount = static_cast<double>(*value) * 100 * 0.25;
  // The second flag is tested before the third, so it wins if both are 1. "-2|0|0|1" is elliptic
  // on the crop, and with neither set the shape is circular on the crop.
  vignetting.type = flags[1] == 1   ? VignettingType::Circular
                    : flags[2] == 1 ? VignettingType::EllipticOnCrop
                                    : VignettingType::CircularOnCrop;
  return vignetting;
}

void applyCaptureOneLayer(PhotoDevelopmentAdjustment& develop, const ZVARIANTLAYER& layer,
                          const ZVARIANTLAYER& defaultLayer, const std::optional<std::string>& masterPath,
                          bool masterIsRaw, bool isAsShotWB, const std::optional<std::array<float, 3>>& asShotXYZ) {
  auto& wb = develop.color.wb;
  // White balance starts afresh, so nothing from an earlier use of this object survives when the
  // layer has no text or one that cannot be applied.
  wb = PhotoDevelopmentAdjustment::WB();
  if (layer.ZWHITEBALANCE) {
    if (*layer.ZWHITEBALANCE == kNeutralWhiteBalance || isAsShotWB) {
      wb.whiteBalance = WhiteBalance::asShot;
      // A master that is not raw has no camera values to go back to: as shot is written as
      // temperature 0 and tint 0. A raw one gets its measured values if they are known, and
      // otherwise only the as-shot mark.
      if (!masterIsRaw) {
        wb.isEnabled = true;
        wb.setTemperature(0.0);
        wb.setTint(0.0);
        wb.setWBModel(WBModel::RGBTemperatureAndTint);
      } else if (asShotXYZ) {
        wb.setXyzRAW(asShotXYZ);
        wb.setWBModel(WBModel::XYZCaptureOneRAW);
      }
    } else if (const auto multipliers = whiteBalanceMultipliers(layer); multipliers && masterPath && !masterIsRaw) {
      // A raw master's temperature needs its camera's colour matrices: left as shot (not evaluated here).
      wb.isEnabled = true;
      wb.setTemperature(0.0);
      wb.setTint(0.0);
      wb.setXyzJPEG(multipliers);
      wb.setWBModel(WBModel::XYZCaptureOneJPEG);
      wb.whiteBalance = WhiteBalance::custom;
    }
  }
  develop.color.isEnabled = true;
  // Values absent from the layer leave the develop object's own, here and in the light settings
  // below.
  if (layer.ZSATURATION) develop.color.saturation = clamped(*layer.ZSATURATION, -100, 100);
  develop.color.vibrance = 0.0;

  auto& light = develop.light;
  light.isEnabled = true;
  // Exposure is taken as it is, while the sliders after it are held within -100 to 100.
  if (layer.ZEXPOSURE) light.exposure = *layer.ZEXPOSURE;
  // Brightness and contrast are doubled before the limit applies: 30 becomes 60, and 70 would be
  // 140 and becomes 100.
  if (layer.ZBRIGHTNESS) light.brightness = clamped(*layer.ZBRIGHTNESS * 2, -100, 100);
  if (layer.ZCONTRAST) light.contrast = clamped(*layer.ZCONTRAST * 2, -100, 100);
  if (layer.ZHIGHLIGHTRECOVERY) light.highlights = clamped(*layer.ZHIGHLIGHTRECOVERY, -100, 100);
  if (layer.ZSHADOWRECOVERY) light.shadows = clamped(*layer.ZSHADOWRECOVERY, -100, 100);
  if (layer.ZBLACKRECOVERY) light.blacks = clamped(*layer.ZBLACKRECOVERY, -100, 100);
  if (layer.ZWHITERECOVERY) light.whites = clamped(*layer.ZWHITERECOVERY, -100, 100);

  develop.effects.isEnabled = true;
  if (layer.ZCLARITY) develop.effects.clarity = *layer.ZCLARITY;
  develop.structure.isEnabled = true;
  if (layer.ZCLARITYSTRUCTURE) develop.structure.definition = *layer.ZCLARITYSTRUCTURE;
  // Dehaze is a setting of its own: a layer that holds another amount than its default has it.
  if (differs(layer.ZDEHAZEAMOUNT, defaultLayer.ZDEHAZEAMOUNT.value_or(0.0)) && *layer.ZDEHAZEAMOUNT != 0)
    develop.effects.dehaze = *layer.ZDEHAZEAMOUNT;

  // An absent switch leaves the mixer untouched, while a present one is copied even when it is
  // off. The colours are read only when it is on, and a missing one counts as 0.
  if (layer.ZBWENABLED) {
    develop.bwChannelMixer.isEnabled = *layer.ZBWENABLED;
    if (*layer.ZBWENABLED) {
      develop.bwChannelMixer.bwColorMix = ColorMix::captureOne(
          CatalogType::captureOne(), layer.ZBWRED.value_or(0), layer.ZBWGREEN.value_or(0), layer.ZBWBLUE.value_or(0),
          layer.ZBWCYAN.value_or(0), layer.ZBWMAGENTA.value_or(0), layer.ZBWYELLOW.value_or(0));
    }
  }

  // Each channel curve counts on its own: an edited red curve under an untouched RGB curve is an edit.
  const std::array<std::pair<const std::optional<std::string>*, std::optional<Curve>*>, 5> curves = {{
      {&layer.ZGRADATIONCURVE, &develop.curves.rgbCurve},
      {&layer.ZGRADATIONCURVERED, &develop.curves.redCurve},
      {&layer.ZGRADATIONCURVEGREEN, &develop.curves.greenCurve},
      {&layer.ZGRADATIONCURVEBLUE, &develop.curves.blueCurve},
      {&layer.ZGRADATIONCURVEY, &develop.curves.lumaCurve},
  }};
  // An absent curve is no edit, and a present one is compared by its text, not by its points.
  const bool edited = std::any_of(curves.begin(), curves.end(),
                                  [](const auto& curve) { return *curve.first && **curve.first != kIdentityCurve; });
  develop.curves.isEnabled = edited;
  if (edited) {
    for (const auto& [text, target] : curves) {
      // Once one curve is edited all five are filled in, the absent ones with the straight line,
      // so an enabled set of curves has no gaps.
      const std::string value = *text ? **text : std::string(kIdentityCurve);
      auto parsed = extractCurve(value);
      if (!parsed) {
        // Leaves the function at once: the colour mixer, levels, vignetting and details below are
        // not filled in, and what was set above stays. adjustmentStack marks such a stack.
        throw CaptureOneError(CaptureOneError::Case::malformedAdjustmentsInDB, value,
                              "Unable to extract TonalCurve because of corrupted data : " + value);
      }
      *target = std::move(parsed);
    }
  }

  if (layer.ZCOLORCORRECTIONS && *layer.ZCOLORCORRECTIONS != kDefaultColorCorrections) {
    // Corrections that cannot be read are logged by extractCorrections and leave the mixer as it
    // was; unlike a bad curve they do not throw.
    if (auto mixer = extractCorrections(layer.ZCOLORCORRECTIONS)) {
      develop.hslChannelMixer = std::move(*mixer);
      develop.hslChannelMixer.isEnabled = true;
    }
  }
  if (hasLevels(layer)) develop.levels = levelsAdjustment(layer);
  // Assigned in any case, so a layer without a readable vignetting clears one that was there.
  develop.vignetting = creativeVignetting(layer);

  auto& details = develop.details;
  const bool amountDiffers = differs(layer.ZUSMAMOUNT, defaultLayer.ZUSMAMOUNT);
  const bool thresholdDiffers = differs(layer.ZUSMTHRESHOLD, defaultLayer.ZUSMTHRESHOLD);
  if (layer.ZUSMAMOUNT) {
    details.isEnabled = true;
    // An amount of 180 becomes 18.
    details.sharpening = clamped(*layer.ZUSMAMOUNT / 10, 0, 100);
  }
  if (layer.ZUSMTHRESHOLD) {
    details.isEnabled = true;
    // A threshold of 12 is the full 100, and 3 gives 25.
    details.sharpeningDetail = clamped(*layer.ZUSMTHRESHOLD * 100 / 12, 0, 100);
  }
  if (layer.ZUSMRADIUS) {
    details.isEnabled = true;
    // Maps 0.2 to 2.5 onto 0 to 30: a radius of 1.35 gives 1.15 * 30 / 2.3 = 15.
    details.sharpeningRadius = clamped((*layer.ZUSMRADIUS - 0.2) * 30 / 2.3, 0, 30);
  }
  const bool radiusDefault =
      !layer.ZUSMRADIUS || (defaultLayer.ZUSMRADIUS && *defaultLayer.ZUSMRADIUS == *layer.ZUSMRADIUS);
  // Sharpening that equals the default layer's, or is absent, is not an edit: the flag says so and
  // the three values go to 0. This has to come after the assignments above, because it overwrites
  // them.
  if (!amountDiffers && !thresholdDiffers && radiusDefault) {
    details.isDefaultSharpeningForApp = true;
    details.isEnabled = true;
    details.sharpening = 0.0;
    details.sharpeningRadius = 0.0;
    details.sharpeningDetail = 0.0;
  }
  // Noise reduction is taken over only when it differs from the default; an equal amount leaves
  // the details alone.
  if (differs(layer.ZNOISEREDUCTIONAMOUNT, defaultLayer.ZNOISEREDUCTIONAMOUNT)) {
    details.isEnabled = true;
    details.noiseReductionRadius = clamped(*layer.ZNOISEREDUCTIONAMOUNT, 0, 100);
  }
  if (differs(layer.ZNOISEDETAILSAMOUNT, defaultLayer.ZNOISEDETAILSAMOUNT)) {
    details.isEnabled = true;
    details.noiseReductionDetail = clamped(*layer.ZNOISEDETAILSAMOUNT, 0, 100);
  }
}

// Needs crop.originalSize set beforehand, because the vertical edges are measured from its height.
// Without a readable rectangle the crop is left as it was and not enabled.
void applyCaptureOneCrop(CropAdjustment& crop, const ZVARIANTLAYER& layer) {
  const auto rect = rectFromCaptureOneString(layer.ZCROP);
  if (!rect) return;
  double width = rect->width;
  double height = rect->height;
  const double quarter = layer.ZROTATION ? 90.0 * std::nearbyint(*layer.ZROTATION / 90.0) : 0.0;
  // The number of quarter turns, 0 to 3, with the sign dropped: -90 gives 1 and 180 gives 2. Only
  // odd or even matters, since an odd number swaps width and height.
  const auto turns = static_cast<std::int64_t>(std::fmod(std::fabs(quarter), 360.0) / 90.0);
  if (turns % 2 == 1) std::swap(width, height);
  // Capture One measures the centre with y from the bottom of the master.
  const double imageHeight = crop.originalSize.height;
  // x and y are the centre of the rectangle. On a master 4000 high, a centre of (3000, 1500) with
  // a size of 2000 by 1000 gives left 2000, right 4000, top 2000 and bottom 3000.
  const double left = rect->x - width / 2;
  const double right = rect->x + width / 2;
  const double top = imageHeight - (rect->y + height / 2);
  const double bottom = imageHeight - (rect->y - height / 2);
  // In radians, and left unset when the rotation consists of whole quarter turns only.
  std::optional<double> angle;
  if (layer.ZROTATION && remainderOfQuarter(*layer.ZROTATION) != 0) {
    angle = remainderOfQuarter(*layer.ZROTATION) * M_PI / 180.0;
  }
  // The neutral crop keeps its origin at the lower-left corner: the top-down edges are turned over.
  crop.applyCropEdges(angle, false, false, true, crop.originalSize, core::CGSize{width, height}, left, top, right,
                      bottom);
  crop.isEnabled = true;
}

// Returns a stack in any case where a standard exception stops the reading; the second value then
// holds the message. What was filled in before the exception is kept, so the stack may be partial,
// and its unsupported mark shows that.
BuiltAdjustments adjustmentStack(const CaptureOneVersionDefinition& version, const ZVARIANTLAYER& layer,
                                 const ZVARIANTLAYER& defaultLayer) {
  auto stack = std::make_shared<CaptureOneImageAdjustmentStack>(
      core::CGSize{version.masterFileWidth().value_or(0), version.masterFileHeight().value_or(0)},
      version._hasRawMaster, degreesOf(version._master ? version._master->coOrientation : std::nullopt),
      degreesOf(version.coOrientation));
  // A layer holds edits of part of the photo, which no writer carries: they have to be named. So
  // do spot removals, as Lightroom's are.
  if (version.hasAdjustmentLayers || holdsSpotRemovals(layer)) {
    // Only the two flags are set besides the source: the stack tells that there are local edits,
    // not what they do.
    LocalDevelopmentAdjustment local(CatalogType::captureOne());
    local.isEnabled = true;
    local.hasActiveAdjustments = true;
    stack->_localAdjustment = local;
  }
  if (layer.ZROTATION) {
    // Whole quarter turns are not straightening. A rotation of 91.5 is kept as 1.5, and one of 90
    // adds nothing.
    const double rest = remainderOfQuarter(*layer.ZROTATION);
    if (rest != 0 || std::isnan(rest)) {
      StraightenAdjustment straighten;
      straighten.model = CatalogType::captureOne();
      straighten.isEnabled = true;
      straighten.rotation = rest;
      stack->_straightenAdjustment = straighten;
    }
  }
  // An absent flip code is no flip.
  if (layer.ZFLIP && *layer.ZFLIP != 0) {
    FlipAdjustment flip;
    flip.model = CatalogType::captureOne();
    flip.isEnabled = true;
    // 2 flips vertically and 1 horizontally; any other code that is not 0 is kept as an adjustment
    // without a flip.
    flip.type = *layer.ZFLIP == 2   ? FlipType::FlipVertical
                : *layer.ZFLIP == 1 ? FlipType::FlipHorizontal
                                    : FlipType::noFlip;
    stack->_flipAdjustment = flip;
  }
  std::optional<std::string> failure;
  try {
    const auto rect = rectFromCaptureOneString(layer.ZCROP);
    // A rectangle with a side below 0.001 is no crop.
    if (rect && !(rect->width < 0.001) && !(rect->height < 0.001)) {
      // Only an explicit false lets the crop through. An absent value is treated like a crop that
      // reaches outside the image, which marks the stack as unsupported.
      if (!layer.ZCROPOUTSIDEIMAGE || *layer.ZCROPOUTSIDEIMAGE) {
        stack->_hasNonSupportedAdjustments = true;
      } else if (const auto width = version.masterFileWidth(), height = version.masterFileHeight(); width && height) {
        CropAdjustment crop;
        crop.model = CatalogType::captureOne();
        // Has to be set before applyCaptureOneCrop, which reads it.
        crop.originalSize = core::CGSize{*width, *height};
        crop.newSize = core::CGSize{0, 0};
        applyCaptureOneCrop(crop, layer);
        stack->_cropAdjustment = crop;
      }
    }
    // Comes after the crop, so an unreadable curve costs the develop settings that follow it but
    // not the crop.
    applyCaptureOneLayer(*stack->_developAdjustment, layer, defaultLayer, version.masterPath(), version._hasRawMaster,
                         version.isAsShotWB, version.asShotXYZ());
    stack->_developAdjustment->presetName = version.styleName();
    // The mark is only ever set in this function and never taken back, so a crop outside the image
    // stays marked here.
    if (holdsToolsWithoutNeutralValues(layer) || holdsLensCorrections(layer)) stack->_hasNonSupportedAdjustments = true;
  } catch (const std::exception& error) {
    // What could not be read is never taken for an exact conversion.
    stack->_hasNonSupportedAdjustments = true;
    failure = "Cannot build the adjustements for CP virtual copy 'uuid=" + version._uuid.text() +
              "' because of an unexpected error. The error was : " + error.what();
  }
  return {std::move(stack), std::move(failure)};
}

std::optional<std::string> buildAdjustments(CaptureOneVersionDefinition& version, const ZVARIANTLAYER* combinedLayer,
                                            const ZVARIANTLAYER* defaultLayer) {
  // nullopt is returned both here and after a success. Here the version is left untouched, so
  // hasAdjustments, not the result, tells whether a stack was built.
  if (!combinedLayer || !defaultLayer) return std::nullopt;
  const auto& layer = *combinedLayer;
  auto [stack, failure] = adjustmentStack(version, layer, *defaultLayer);
  if (layer.ZCROP && *layer.ZCROP != kEmptyCrop) {
    const auto values = fourValuesFromCaptureOneString(*layer.ZCROP);
    // The third and fourth values are the width and height of the crop, which become the pixel
    // size of the version: "3000;1500;2000;1000" makes it 2000 by 1000. Sides below one pixel
    // leave the size as it was.
    if (values[2] >= 1 && values[3] >= 1) {
      version._pixelWidth = values[2];
      version._pixelHeight = values[3];
    }
  }
  // Set even when there is a failure message, since the partial stack is stored all the same.
  version.hasAdjustments = true;
  version.hasEnabledAdjustments = true;
  version._adjustments = std::move(stack);
  return failure;
}

}  // namespace tremoline::kit::captureone_detail
