/*
 * Turns the text of an XMP document into a Lightroom-kind adjustment. A file is measured and read
 * into memory, then takes the same path as text handed in directly: a size check, the pugixml
 * parse, and one function that looks properties up by their "crs:" names. Look-ups give optional
 * text and the converters in xmp_detail an optional value, so an unreadable setting ends as absent
 * or as a default without stopping the rest. The detail, effects and curve switches are worked out
 * last, because they depend on the values read before them.
 */
#include "kit/adjustments/develop_settings_xmp.h"

#include <locale.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "kit/adjustments/camera_raw_details.h"
#include "kit/mlmodels/mlmodels_log.h"

namespace tremoline::kit {

namespace {

// Presets are small; anything larger is not a develop preset and is refused before parsing.
constexpr std::uintmax_t kMaxXMPSize = 16 * 1024 * 1024;

// A simple value, written as an attribute of the description (Lightroom) or as an element of
// its own (exiftool: <crs:Exposure2012>+0.50</crs:Exposure2012>); both forms read alike.
std::optional<std::string> attributeText(const pugi::xml_node& settings, const char* name) {
  // The attribute wins when both forms exist. Its text is returned as written, so a blank beside
  // the number later makes extractDouble and extractInt refuse it.
  if (auto attribute = settings.attribute(name)) return std::string(attribute.value());
  auto element = settings.child(name);
  // An element that opens with a child element is a structure such as a list, not a simple value,
  // and counts as absent. An element without content gives empty text, which the converters turn
  // into an absent value.
  if (!element || element.first_child().type() == pugi::node_element) return std::nullopt;
  std::string_view text = element.text().get();
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return std::string();
  return std::string(text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1));
}

// "rdf:Alt" / first "rdf:li" / its text.
std::optional<std::string> alternativeText(const pugi::xml_node& settings, const char* name) {
  auto item = settings.child(name).child("rdf:Alt").child("rdf:li");
  if (!item) return std::nullopt;
  return std::string(item.text().get());
}

// Needed for the pieces of a curve point because extractInt refuses blanks: "64, 128" splits into
// "64" and " 128", and the second would be lost untrimmed.
std::string trimmedSpacesAndTabs(std::string_view text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t");
  return std::string(text.substr(begin, end - begin + 1));
}

// The "rdf:li" items of the element's first "rdf:Seq", each read as the integers of its
// comma-separated text; items without text are skipped, pieces that are no integer dropped.
std::optional<std::vector<std::vector<std::int64_t>>> integerLists(const pugi::xml_node& element) {
  auto sequence = element.child("rdf:Seq");
  std::vector<std::vector<std::int64_t>> lists;
  bool anyItem = false;
  for (auto item : sequence.children("rdf:li")) {
    // Set before the test for empty text, so a sequence of nothing but empty items gives an empty
    // list and not an absent one. extractCurve then returns a curve without points.
    anyItem = true;
    std::string text = item.text().get();
    if (text.empty()) continue;
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    while (true) {
      auto comma = text.find(',', start);
      auto piece = trimmedSpacesAndTabs(
          std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      // A dropped piece shortens the list: "12, x" leaves one number, and extractCurve then
      // rejects the curve because it wants two per item.
      if (auto number = xmp_detail::extractInt(piece)) numbers.push_back(*number);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    lists.push_back(std::move(numbers));
  }
  if (!anyItem) return std::nullopt;
  return lists;
}

std::optional<Curve> readCurve(const pugi::xml_node& settings, const char* name) {
  auto lists = integerLists(settings.child(name));
  if (!lists) return std::nullopt;
  return xmp_detail::extractCurve(*lists);
}

// The component indexes kPrefixes and must be 0, 1 or 2. A property that is missing or unreadable
// is stored as 0, which leaves the mix inactive unless another hue has a non-zero value.
std::shared_ptr<ColorMix> extractColorMix(const pugi::xml_node& settings, const CatalogType& source, int component) {
  static constexpr const char* kPrefixes[] = {"Hue", "Saturation", "Luminance"};
  // Camera Raw keeps all eight hues: an RGB mix would tell every reader of it that orange, yellow,
  // aqua, purple and magenta mean nothing.
  auto mix = std::make_shared<ColorMix>(source, ColorMixType::FullColorMix);
  for (auto color : allColorMixColors()) {
    std::string colour(rawValue(color));
    // The property name is built from the hue name, but Camera Raw calls this hue aqua: component
    // 0 with cyan reads "crs:HueAdjustmentAqua". The rename comes before the first letter is made
    // a capital, since it replaces the whole word.
    if (color == ColorMixColor::cyan) colour = "aqua";
    colour[0] = static_cast<char>(colour[0] - 'a' + 'A');
    std::string name = std::string("crs:") + kPrefixes[component] + "Adjustment" + colour;
    mix->setValue(xmp_detail::extractDouble(attributeText(settings, name.c_str())).value_or(0), color);
  }
  return mix;
}

// A zone is present when its hue and saturation read as integers. The split toning of the
// generations before colour grading has no luminance; it is then 0, the slider's rest.
std::optional<HSLCorrection> gradingZone(const pugi::xml_node& settings, const char* hue, const char* saturation,
                                         const char* luminance) {
  auto h = xmp_detail::extractInt(attributeText(settings, hue));
  if (!h) return std::nullopt;
  auto s = xmp_detail::extractInt(attributeText(settings, saturation));
  if (!s) return std::nullopt;
  auto l = xmp_detail::extractInt(attributeText(settings, luminance));
  return HSLCorrection{*h, *s, l.value_or(0)};
}

PhotoDevelopmentAdjustment fromDocument(const pugi::xml_document& document) {
  using xmp_detail::extractBool;
  using xmp_detail::extractDouble;
  PhotoDevelopmentAdjustment adjustment(CatalogType::lightroom());
  // Null nodes answer empty look-ups, so a missing level leaves every value absent.
  const pugi::xml_node settings = document.document_element().child("rdf:RDF").child("rdf:Description");

  adjustment.presetName = alternativeText(settings, "crs:Name");
  adjustment.presetCollection = attributeText(settings, "crs:Cluster");
  adjustment.presetGroup = alternativeText(settings, "crs:Group");
  adjustment.color.vibrance = extractDouble(attributeText(settings, "crs:Vibrance"));
  adjustment.color.saturation = extractDouble(attributeText(settings, "crs:Saturation"));
  adjustment.light.exposure = extractDouble(attributeText(settings, "crs:Exposure2012"));
  adjustment.light.whites = extractDouble(attributeText(settings, "crs:Whites2012"));
  adjustment.light.blacks = extractDouble(attributeText(settings, "crs:Blacks2012"));
  adjustment.effects.clarity = extractDouble(attributeText(settings, "crs:Clarity2012"));
  adjustment.effects.dehaze = extractDouble(attributeText(settings, "crs:Dehaze"));
  adjustment.effects.texture = extractDouble(attributeText(settings, "crs:Texture"));
  adjustment.curves.redCurve = readCurve(settings, "crs:ToneCurvePV2012Red");
  adjustment.curves.greenCurve = readCurve(settings, "crs:ToneCurvePV2012Green");
  adjustment.curves.blueCurve = readCurve(settings, "crs:ToneCurvePV2012Blue");
  adjustment.curves.rgbCurve = readCurve(settings, "crs:ToneCurvePV2012");
  adjustment.bwChannelMixer.isEnabled = extractBool(attributeText(settings, "crs:ConvertToGrayscale")) == true;

  // The presence of the red hue property, whatever its value, decides whether the three mixes are
  // read. With it, mixes of zeros still leave the mixer enabled; without it, the mixer keeps its
  // initial state.
  if (attributeText(settings, "crs:HueAdjustmentRed")) {
    adjustment.hslChannelMixer.isEnabled = true;
    adjustment.hslChannelMixer.hueColorMix = extractColorMix(settings, CatalogType::lightroom(), 0);
    adjustment.hslChannelMixer.saturationColorMix = extractColorMix(settings, CatalogType::lightroom(), 1);
    adjustment.hslChannelMixer.lightnessColorMix = extractColorMix(settings, CatalogType::lightroom(), 2);
  }

  // Shadows and highlights take hue and saturation from the split toning names and luminance from
  // the colour grading names; midtones and global use colour grading names throughout. A document
  // with split toning alone fills two zones at most.
  auto shadows =
      gradingZone(settings, "crs:SplitToningShadowHue", "crs:SplitToningShadowSaturation", "crs:ColorGradeShadowLum");
  auto midTones =
      gradingZone(settings, "crs:ColorGradeMidtoneHue", "crs:ColorGradeMidtoneSat", "crs:ColorGradeMidtoneLum");
  auto highlights = gradingZone(settings, "crs:SplitToningHighlightHue", "crs:SplitToningHighlightSaturation",
                                "crs:ColorGradeHighlightLum");
  auto global = gradingZone(settings, "crs:ColorGradeGlobalHue", "crs:ColorGradeGlobalSat", "crs:ColorGradeGlobalLum");
  // One present zone is enough for a grading, and the others become a default HSLCorrection. With
  // no zone, a stored balance or blending has no effect.
  if (shadows || midTones || highlights || global) {
    PhotoDevelopmentAdjustment::ColorGrading grading;
    grading.isEnabled = true;
    grading.shadows = shadows.value_or(HSLCorrection{});
    grading.midTones = midTones.value_or(HSLCorrection{});
    grading.highlights = highlights.value_or(HSLCorrection{});
    grading.global = global.value_or(HSLCorrection{});
    grading.balance = xmp_detail::extractInt(attributeText(settings, "crs:SplitToningBalance")).value_or(0);
    // A missing or unreadable blending counts as 50, unlike the balance above, which falls back to
    // 0.
    grading.blending = xmp_detail::extractInt(attributeText(settings, "crs:ColorGradeBlending")).value_or(50);
    adjustment.colorGrading = grading;
  }

  // Sharpening and noise reduction, on the scales the Lightroom catalog reader gives them. Whether
  // the file is raw is not known here; the raw default of colour noise reduction is taken.
  CameraRawDetailSliders sliders;
  sliders.sharpness = extractDouble(attributeText(settings, "crs:Sharpness"));
  sliders.sharpenRadius = extractDouble(attributeText(settings, "crs:SharpenRadius"));
  sliders.sharpenDetail = extractDouble(attributeText(settings, "crs:SharpenDetail"));
  sliders.luminanceSmoothing = extractDouble(attributeText(settings, "crs:LuminanceSmoothing"));
  sliders.luminanceDetail = extractDouble(attributeText(settings, "crs:LuminanceNoiseReductionDetail"));
  sliders.luminanceContrast = extractDouble(attributeText(settings, "crs:LuminanceNoiseReductionContrast"));
  sliders.colorNoiseReduction = extractDouble(attributeText(settings, "crs:ColorNoiseReduction"));
  sliders.colorDetail = extractDouble(attributeText(settings, "crs:ColorNoiseReductionDetail"));
  sliders.colorSmoothness = extractDouble(attributeText(settings, "crs:ColorNoiseReductionSmoothness"));
  applyCameraRawDetails(adjustment.details, sliders, true);
  auto& details = adjustment.details;
  const bool anyDetail = details.sharpening || details.sharpeningRadius || details.sharpeningDetail ||
                         details.noiseReductionAmount || details.colorNoiseReduction;
  // The stored switch can turn the details off but not on: without a detail value the result is
  // off even for "true", and with one a missing or unreadable switch counts as on.
  details.isEnabled = anyDetail && extractBool(attributeText(settings, "crs:EnableDetail")).value_or(true);

  // A preset's values are meant to apply: a group that carries values is switched on, so that a
  // writer that checks the switch does not drop the preset's clarity or curves.
  adjustment.effects.isEnabled = adjustment.effects.hasValues();
  adjustment.curves.isEnabled = adjustment.curves.hasValues();
  return adjustment;
}

}  // namespace

namespace xmp_detail {

std::optional<double> extractDouble(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  // strtod skips leading white space by itself, so the first character is tested beforehand. The
  // cast keeps isspace defined for bytes above 127, which may be negative as plain char.
  if (std::isspace(static_cast<unsigned char>((*text)[0])) != 0) return std::nullopt;
  // strtod of the POSIX locale whatever the process locale is (a German one reads "1,5").
  static const locale_t posix = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  // The locale is made once and kept for the process. If that fails, this and later calls answer
  // absent instead of reading by the process locale.
  if (posix == static_cast<locale_t>(nullptr)) return std::nullopt;
  char* end = nullptr;
  double value = strtod_l(text->c_str(), &end, posix);
  if (end == text->c_str() || end != text->c_str() + text->size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> extractInt(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view digits(*text);
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  // Accumulate negatively so that the most negative 64-bit value still fits.
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    // Tests for overflow before it happens, as signed overflow is undefined. With value at
    // -922337203685477580, digit 8 passes and reaches the most negative number, while digit 9
    // gives a bound of -922337203685477579 and is refused.
    if (value < (INT64_MIN + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  // The most negative value has no positive counterpart, so "9223372036854775808" is absent while
  // the same digits after a minus are read.
  if (value == INT64_MIN) return std::nullopt;
  return -value;
}

std::optional<bool> extractBool(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string lower = *text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "true") return true;
  if (lower == "false") return false;
  return std::nullopt;
}

// One bad item discards the curve as a whole, points already made included, so a caller does not
// get a curve with a gap. An empty list gives a present curve without points.
std::optional<Curve> extractCurve(const std::vector<std::vector<std::int64_t>>& items) {
  Curve points;
  for (const auto& item : items) {
    if (item.size() != 2) {
      std::string numbers = "[";
      for (std::size_t i = 0; i < item.size(); ++i) {
        if (i > 0) numbers += ", ";
        numbers += std::to_string(item[i]);
      }
      numbers += "]";
      mlmodelsLogError([&] { return "Unable to extract TonalCurve because of corrupted data : " + numbers; },
                       "extractCurve(from:)");
      return std::nullopt;
    }
    // An item of 51 and 102 becomes the point (0.2, 0.4). Points keep the order of the items and
    // are neither sorted nor clamped here.
    auto point = std::make_shared<DGControlPoint>();
    point->setX(static_cast<double>(item[0]) / 255.0);
    point->setY(static_cast<double>(item[1]) / 255.0);
    points.push_back(std::move(point));
  }
  return points;
}

}  // namespace xmp_detail

PhotoDevelopmentAdjustment developAdjustmentFromXMP(std::string_view xmlText, std::string_view sourceName) {
  // Text of exactly kMaxXMPSize bytes is still accepted. The file reader has its own check, but
  // this one also covers text handed in directly and a file that grew after it was measured.
  if (xmlText.size() > kMaxXMPSize) {
    throw XMPDevelopSettingsError(XMPDevelopSettingsError::Case::malformedDocument,
                                  std::string(sourceName) + " is too large to be an XMP document");
  }
  pugi::xml_document document;
  auto result = document.load_buffer(xmlText.data(), xmlText.size(), pugi::parse_default, pugi::encoding_auto);
  // A well-formed document without any element is read as one without develop values.
  if (!result && result.status != pugi::status_no_document_element) {
    throw XMPDevelopSettingsError(XMPDevelopSettingsError::Case::malformedDocument,
                                  std::string(sourceName) + " is not well-formed XML (" + result.description() +
                                      " at offset " + std::to_string(result.offset) + ")");
  }
  return fromDocument(document);
}

PhotoDevelopmentAdjustment developAdjustmentFromXMPFile(const std::filesystem::path& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  if (error) {
    throw XMPDevelopSettingsError(XMPDevelopSettingsError::Case::unreadableFile,
                                  "Cannot read the XMP file " + path.string() + ": " + error.message());
  }
  // Checked before the file is opened, so that a huge one is not loaded into memory. It counts as
  // malformedDocument, the same case as for oversized text.
  if (size > kMaxXMPSize) {
    throw XMPDevelopSettingsError(XMPDevelopSettingsError::Case::malformedDocument,
                                  "The XMP file " + path.string() + " is too large");
  }
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    throw XMPDevelopSettingsError(XMPDevelopSettingsError::Case::unreadableFile,
                                  "Cannot open the XMP file " + path.string());
  }
  std::ostringstream text;
  // An empty file puts nothing into the text stream; the parser then reports no document element,
  // and the result is an adjustment without develop values.
  text << stream.rdbuf();
  return developAdjustmentFromXMP(text.str(), path.string());
}

}  // namespace tremoline::kit
