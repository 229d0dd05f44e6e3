/*
 * Turns XMP, DxO and ON1 sidecar files, and the XMP packet inside a movie, into one neutral record
 * of values per version. A reader object parses its file once, getVersions hands out versions that
 * share ownership of that reader, and sideCarValues asks a version for its texts, keywords, flag,
 * dates and edits and settles fallbacks between them. Format lookups go through a table of key
 * paths, so a key without a path or entry yields an absent or empty value instead of an error. XMP
 * is also written: the setters change the document in memory and save() puts it on disk. For DxO,
 * the list of image sidecars has to be set before capture dates are read.
 */
#include "kit/sidecars/sidecar_definitions.h"

#include <locale.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "core/util/path_string_helpers.h"
#include "kit/adjustments/develop_settings_xmp.h"
#include "kit/adjustments/older_process_tone.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/xmp_descriptions_detail.h"
#include "kit/metadata/xmp_file.h"
#include "kit/model/catalog_labels.h"
#include "kit/model/version_preview.h"
#include "kit/sidecars/sidecar_adjustment_stacks.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

// The whole part of a number when an int holds it; none for NaN, infinities and anything beyond.
std::optional<int> wholeNumber(double number) {
  // The bounds are one beyond int's own, because the cast drops the fraction: 2147483647.9 still
  // becomes 2147483647, while 2147483648 is refused. The test is written as a negated "inside", so
  // NaN, for which both comparisons are false, is refused too. Casting a value out of range would
  // be undefined behaviour.
  if (!(number > std::numeric_limits<int>::min() - 1.0 && number < std::numeric_limits<int>::max() + 1.0)) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

// A number's text ("4", "2.5", "1e+300") read as a number first, so an exponent is not cut off.
std::optional<int> wholeNumber(const std::optional<std::string>& text) {
  // Text after the number is ignored here, unlike in strictDecimal: "6 x" gives 6. "1e+300" is
  // read whole as a double and then refused by the range check, where an integer parse would have
  // stopped at the "e" and returned 1.
  if (!text) return std::nullopt;
  double value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  auto [next, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || next == begin) return std::nullopt;
  return wholeNumber(value);
}

// Lets sideCarValues treat a property that is present but empty like one that is absent, so an
// empty text does not count as a value of the sidecar.
std::optional<std::string> nonEmpty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

// A whole text read as a number, C locale: no blanks around it and nothing after it.
std::optional<double> strictDecimal(const std::string& text) {
  // Comparing next with end is what makes this strict: "12 " and "12abc" give none. from_chars
  // takes no leading "+", so crsNumber removes it first, and it does accept "inf" and "nan", so a
  // caller that needs a finite number has to test for it, as crsStraighten does.
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [next, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || next != end || text.empty()) return std::nullopt;
  return value;
}

// One XMP coordinate: a decimal followed by its hemisphere letter, XMP's own "48,51.396N" form
// (which is what our folder writer puts in its sidecars), or a plain signed decimal.
std::optional<std::pair<double, std::string>> xmpCoordinate(const std::string& text) {
  // Returns the number with its hemisphere letter, or with an empty letter when the sign alone
  // tells the side: "48.85N" gives 48.85 and "N", "-2.35" gives -2.35 and "". "48,51.396N" fails
  // strictDecimal at the comma and falls through to EXIF::coordinate at the end.
  if (text.empty()) return std::nullopt;
  const std::string reference = text.substr(text.size() - 1);
  // Only a letter is a hemisphere: the last digit of a plain decimal is part of its value.
  if (std::string("NSEWnsew").find(reference) == std::string::npos) {
    if (auto value = strictDecimal(text)) return std::make_pair(*value, std::string());
  } else if (auto value = strictDecimal(text.substr(0, text.size() - 1))) {
    // The letter is passed on as written, upper or lower case.
    return std::make_pair(*value, reference);
  }
  return EXIF::coordinate(text);
}

}  // namespace

// Reads one text that holds latitude and longitude together, such as 48°51'23.76" N 2°21'7.92" E.
// If the pattern is not found, gps stays as it was, and sideCarPosition then sees that both halves
// are missing.
void setCoordinatesFromDegreesMinutesSeconds(EXIF::ExifGPS& gps, const std::string& text) {
  // The degree sign is two bytes in UTF-8, so it stands outside any bracket.
  static const std::regex pattern(
      "(\\d+)\u00b0(\\d+)'(\\d+.\\d+)\"\\s([NS])\\s(\\d+)\u00b0(\\d+)'(\\d+.\\d+)\"\\s([EW])");
  std::smatch match;
  // Nine is the whole match plus eight groups: degrees, minutes, seconds and letter for the
  // latitude in groups 1 to 4, and the same for the longitude in groups 5 to 8. Adding a group to
  // the pattern shifts the indexes passed to set below.
  if (!std::regex_search(text, match, pattern) || match.size() != 9) return;
  // Takes the index of a degrees group and reads the three groups after it. Seconds are folded
  // into decimal minutes, since the setter has no place for them: 51' 23.76" becomes 51 + 23.76 /
  // 60 = 51.396 minutes.
  const auto set = [&](int first, auto setter) {
    const auto degrees = strictDecimal(match[first].str());
    if (!degrees) return;
    const double minutes = strictDecimal(match[first + 1].str()).value_or(0);
    const double seconds = strictDecimal(match[first + 2].str()).value_or(0);
    setter(*degrees, minutes + seconds / 60.0, match[first + 3].str());
  };
  set(1, [&](double d, double m, const std::string& ref) { gps.setLatitude(d, m, ref); });
  set(5, [&](double d, double m, const std::string& ref) { gps.setLongitude(d, m, ref); });
}

// The combined text has precedence over the separate pair. When it is present but does not match,
// the pair is not consulted and the result is none.
std::optional<EXIF::ExifGPS> sideCarPosition(const SideCarValues& sidecar) {
  EXIF::ExifGPS gps;
  if (sidecar.gpsCoordinate) {
    setCoordinatesFromDegreesMinutesSeconds(gps, *sidecar.gpsCoordinate);
  } else if (sidecar.gpsLongitude && sidecar.gpsLatitude) {
    // The two halves are parsed independently, so one may be set and the other not; the check at
    // the end turns that case into no position.
    if (auto longitude = xmpCoordinate(*sidecar.gpsLongitude)) gps.setLongitude(longitude->first, longitude->second);
    if (auto latitude = xmpCoordinate(*sidecar.gpsLatitude)) gps.setLatitude(latitude->first, latitude->second);
  }
  // Half a position would move the photo: only a whole one replaces the file's.
  if (!gps._latitude || !gps._longitude) return std::nullopt;
  return gps;
}

namespace {

// The error_code overload makes a missing or unreachable file yield none instead of an exception.
// File times run on their own clock, so the value is converted to system time and then cast to the
// tick length the callers' type has.
std::optional<std::chrono::system_clock::time_point> modificationDate(const std::string& path) {
  std::error_code error;
  const auto time = fs::last_write_time(path, error);
  if (error) return std::nullopt;
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(time));
}

// Declared ahead because xmpDate below needs it, while the definition stands with the DxO code.
// Unnamed namespaces of one source file are the same namespace, so both name one function.
std::optional<std::chrono::system_clock::time_point> sideCarDate(const std::optional<std::string>& text,
                                                                 const std::string& pattern,
                                                                 const std::optional<MetaTimeZone>& zone);

// Tried first for XMP dates, which have a looser reading to fall back on, and the sole pattern for
// DxO dates. ON1 dates use a different one, given in On1SideCarDefinition::getCaptureDate.
constexpr const char* kSideCarDatePattern = "yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be where char is signed. Work goes byte by byte, so a letter stored in
// several UTF-8 bytes is not folded as a letter.
std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Duplicates removed, z before a by lower-case form; equal lower-case forms keep their first order.
std::vector<std::string> descendingKeywords(const std::vector<std::string>& keywords) {
  std::vector<std::string> unique;
  for (const auto& keyword : keywords) {
    // Duplicates are compared exactly, case included, while the order ignores case: "sky",
    // "Beach", "Sky", "sky" becomes "sky", "Sky", "Beach".
    if (std::find(unique.begin(), unique.end(), keyword) == unique.end()) unique.push_back(keyword);
  }
  std::stable_sort(unique.begin(), unique.end(),
                   [](const std::string& a, const std::string& b) { return lowercased(a) > lowercased(b); });
  return unique;
}

// Reading and both setKeywords overloads use this pair of paths. The first list holds keywords
// with their levels joined by "|", the second the flat ones, and the two are written together so
// that they do not contradict each other.
const std::vector<std::string> kHierarchicalKeywordsPath = {"#lr:hierarchicalSubject", "rdf:Bag", "rdf:li"};
const std::vector<std::string> kPlainKeywordsPath = {"dc:subject", "rdf:Bag", "rdf:li"};

// Absent, empty and unreadable values all come back as none, which is why callers can supply a
// default with value_or without asking which of the three it was.
std::optional<double> crsNumber(const XMPFile& xmp, const char* key) {
  const auto text = xmp.value(key);
  if (!text || text->empty()) return std::nullopt;
  // "+0.50" is how Camera Raw writes a positive value; from_chars takes no sign.
  const std::string digits = (*text)[0] == '+' ? text->substr(1) : *text;
  return strictDecimal(digits);
}

// The post-crop vignette and the lens vignetting correction, with the catalog reader's defaults.
// Camera Raw writes both for every photo; an amount of 0 is no vignette, and a destination must
// not be told it loses one.
void readCrsVignettes(const XMPFile& xmp, PhotoDevelopmentAdjustment& develop) {
  // A missing switch counts as on; the text "false", in whatever case, turns the panel off. A
  // vignette whose panel is off is still recorded, with isEnabled false, so its values are kept.
  const auto enabled = [&](const char* key) {
    const auto flag = xmp.value(key);
    return !flag || lowercased(*flag) != "false";
  };
  if (const auto amount = crsNumber(xmp, "crs:PostCropVignetteAmount"); amount && *amount != 0) {
    CreativeVignetting vignetting;
    vignetting.isEnabled = enabled("crs:EnableEffects");
    vignetting.amount = amount;
    vignetting.midpoint = crsNumber(xmp, "crs:PostCropVignetteMidpoint").value_or(50);
    vignetting.feather = crsNumber(xmp, "crs:PostCropVignetteFeather").value_or(50);
    vignetting.roundness = crsNumber(xmp, "crs:PostCropVignetteRoundness").value_or(0);
    // Left optional, unlike the fields around it: an absent highlight contrast stays absent
    // instead of being given a number.
    vignetting.highlights = crsNumber(xmp, "crs:PostCropVignetteHighlightContrast");
    // Styles 2 and 3 have mappings of their own; 1, a missing style and unknown numbers all become
    // HighlightPriority.
    const auto style = crsNumber(xmp, "crs:PostCropVignetteStyle").value_or(1);
    vignetting.type = style == 2   ? VignettingType::ColorPriority
                      : style == 3 ? VignettingType::PaintOverlay
                                   : VignettingType::HighlightPriority;
    develop.vignetting = vignetting;
  }
  // Independent of the post-crop vignette above: it has its own amount, its own panel switch and
  // its own field, and one photo can carry both.
  if (const auto amount = crsNumber(xmp, "crs:VignetteAmount"); amount && *amount != 0) {
    Devignetting devignetting;
    devignetting.isEnabled = enabled("crs:EnableLensCorrections");
    devignetting.amount = amount;
    devignetting.midpoint = crsNumber(xmp, "crs:VignetteMidpoint").value_or(50);
    develop.devignetting = devignetting;
  }
}

// Local corrections, masks, spot removal, grain, lens and perspective corrections, and the tone of
// the older processes, which the neutral model holds no values of: the version has to say it
// carries tools a destination is not given.
bool holdsCrsToolsWithoutNeutralValues(const pugi::xml_document& merged, const XMPFile& xmp) {
  // Looks at the first rdf:Description alone, so the document must already have its descriptions
  // merged. In pugixml a missing child is an empty node whose own children are empty, so the
  // chained look-ups need no checks between them.
  const auto description = merged.document_element().child("rdf:RDF").child("rdf:Description");
  for (const char* list : {"crs:MaskGroupBasedCorrections", "crs:GradientBasedCorrections",
                           "crs:CircularGradientBasedCorrections", "crs:PaintBasedCorrections", "crs:RetouchAreas",
                           "crs:RetouchInfo", "crs:RedEyeInfo"}) {
    // One rdf:li is enough. A list that is present but has no entries does not count as a tool in
    // use.
    if (description.child(list).child("rdf:Seq").child("rdf:li")) return true;
  }
  const auto grain = crsNumber(xmp, "crs:GrainAmount");
  // An absent grain amount and an amount of 0 both mean no grain, so neither makes the version
  // report a tool.
  if (grain && *grain != 0) return true;
  // Lens and perspective corrections (Upright among them), under their panels' switches; Camera Raw
  // writes them at rest for every photo.
  const auto switchedOn = [&](const char* key) {
    const auto flag = xmp.value(key);
    return !flag || lowercased(*flag) != "false";
  };
  // True when the value is present and differs from its resting value. Rest is 0 except where a
  // caller says otherwise: a perspective scale of 100 is unmoved, 105 is moved, and an absent key
  // is at rest.
  const auto moved = [&](const char* key, double rest = 0) {
    const auto value = crsNumber(xmp, key);
    return value && *value != rest;
  };
  // The file kind is not in the sidecar: either kind's default tone is at rest.
  const auto crsValue = [&](std::string_view name) { return crsNumber(xmp, ("crs:" + std::string(name)).c_str()); };
  // Its point curve is read only as the 2012 one: a linear or the default medium-contrast one is no edit.
  const auto curve = xmp.value("crs:ToneCurveName");
  // A document that names no curve counts as not curved; a name other than the two listed does
  // count.
  const bool curved = curve && *curve != "Linear" && *curve != "Medium Contrast";
  if (holdsOlderProcessTone(crsNumber(xmp, "crs:ProcessVersion"), crsValue, std::nullopt, curved)) return true;
  // Each group below counts only while its panel's switch is on: a red hue of 20 with calibration
  // switched off does not mark the version. The first group that has moved decides the result.
  if (switchedOn("crs:EnableCalibration") &&
      (moved("crs:ShadowTint") || moved("crs:RedHue") || moved("crs:RedSaturation") || moved("crs:GreenHue") ||
       moved("crs:GreenSaturation") || moved("crs:BlueHue") || moved("crs:BlueSaturation")))
    return true;
  if (switchedOn("crs:EnableToneCurve") && (moved("crs:ParametricShadows") || moved("crs:ParametricDarks") ||
                                            moved("crs:ParametricLights") || moved("crs:ParametricHighlights")))
    return true;
  if (switchedOn("crs:EnableLensCorrections") &&
      (moved("crs:LensProfileEnable") || moved("crs:LensManualDistortionAmount") || moved("crs:AutoLateralCA") ||
       moved("crs:DefringePurpleAmount") || moved("crs:DefringeGreenAmount")))
    return true;
  // Last test, so its outcome is the function's answer. The scale is the one value here whose rest
  // is 100; comparing it with 0 would mark an untouched photo as edited.
  return switchedOn("crs:EnableTransform") &&
         (moved("crs:PerspectiveUpright") || moved("crs:PerspectiveVertical") || moved("crs:PerspectiveHorizontal") ||
          moved("crs:PerspectiveRotate") || moved("crs:PerspectiveScale", 100) || moved("crs:PerspectiveAspect") ||
          moved("crs:PerspectiveX") || moved("crs:PerspectiveY"));
}

// darktable lists in its history the modules it sets up for every raw and the presets it applies
// by itself, so entries alone do not tell an edited photo; it keeps hashes of the history as set up,
// after those presets and as it stands, and counts a photo as altered when the last is neither of
// the others. Without the hashes (files older than them) nothing tells, so nothing is named; a
// history rolled back before its first entry holds no edit either.
bool holdsDarktableEdits(const pugi::xml_document& merged) {
  const auto description = merged.document_element().child("rdf:RDF").child("rdf:Description");
  // XML leaves the choice of a namespace prefix to the writer, so the one bound to darktable's
  // namespace is looked up instead of assumed. The search climbs from the description towards the
  // root, because a binding holds for everything beneath its element, and the nearest one is
  // taken.
  std::string prefix;
  for (auto node = description; node && prefix.empty(); node = node.parent()) {
    for (const auto& attribute : node.attributes()) {
      const std::string_view name = attribute.name();
      if (name.rfind("xmlns:", 0) == 0 && std::string_view(attribute.value()) == "http://darktable.sf.net/") {
        // Cuts the six characters of "xmlns:" and adds a colon, so a binding "xmlns:dt" gives
        // "dt:", ready to stand before a property name.
        prefix = std::string(name.substr(6)) + ":";
        break;
      }
    }
  }
  // No binding means that the document can hold no darktable properties.
  if (prefix.empty()) return false;
  // RDF lets a simple property be written as an attribute or as a child element, so both forms are
  // tried, the attribute first.
  const auto property = [&prefix](const pugi::xml_node& node, const char* key) -> std::optional<std::string> {
    const std::string name = prefix + key;
    if (const auto attribute = node.attribute(name.c_str())) return std::string(attribute.value());
    if (const auto element = node.child(name.c_str())) return std::string(element.text().get());
    return std::nullopt;
  };
  const auto current = property(description, "history_current_hash");
  // Only the current hash has to be there. A missing basic or auto hash is an absent optional,
  // which is unequal to the current text, so it neither matches nor ends the check.
  if (!current || current->empty() || current == property(description, "history_basic_hash") ||
      current == property(description, "history_auto_hash"))
    return false;
  // Number of history entries in force, counted from the start. A missing, unreadable, zero or
  // negative value means that nothing is applied.
  const auto end = property(description, "history_end");
  int applied = 0;
  if (!end || std::from_chars(end->data(), end->data() + end->size(), applied).ec != std::errc() || applied <= 0)
    return false;
  const auto history = description.child((prefix + "history").c_str()).child("rdf:Seq");
  // An entry counts when its number lies below the applied count: with a count of 3, entries 0, 1
  // and 2 are in force and 3 and later are rolled back. One entry in force is enough, because the
  // hashes have already shown that the history differs from its automatic state.
  for (const auto& entry : history.children("rdf:li")) {
    const auto num = property(entry, "num");
    int number = 0;
    if (num && std::from_chars(num->data(), num->data() + num->size(), number).ec == std::errc() && number >= 0 &&
        number < applied)
      return true;
  }
  return false;
}

// The crop Camera Raw keeps as fractions of the unturned image, top-left based; the neutral crop
// counts from the bottom.
std::optional<CropAdjustment> crsCrop(const XMPFile& xmp) {
  // Crop edges are ignored unless this switch reads "true"; its absence means no crop.
  const auto hasCrop = xmp.value("crs:HasCrop");
  if (!hasCrop || lowercased(*hasCrop) != "true") return std::nullopt;
  const auto left = crsNumber(xmp, "crs:CropLeft"), top = crsNumber(xmp, "crs:CropTop");
  const auto right = crsNumber(xmp, "crs:CropRight"), bottom = crsNumber(xmp, "crs:CropBottom");
  // All four edges are needed, and right must exceed left and bottom exceed top, or the size
  // computed below would be zero or negative.
  if (!left || !top || !right || !bottom || *right <= *left || *bottom <= *top) return std::nullopt;
  CropAdjustment crop;
  crop.model = CatalogType::lightroom();
  crop.isEnabled = true;
  // A size of 1 by 1 marks the crop as being in fractions; XmpImageAdjustmentStack::placedOnFile
  // looks for it before moving the crop onto pixels.
  crop.originalSize = {1, 1};
  // Edges left 0.1, top 0.2, right 0.9 and bottom 0.7 give a size of 0.8 by 0.5. Since Camera Raw
  // measures from the top and the neutral crop from the bottom, the origin is 0.1 and 1 - 0.7 =
  // 0.3.
  crop.newSize = {*right - *left, *bottom - *top};
  crop.origin = {*left, 1 - *bottom};
  return crop;
}

// Lightroom's crop angle turns the crop frame: the image is straightened the other way, as the
// catalog's own CropAngle is read.
std::optional<StraightenAdjustment> crsStraighten(const XMPFile& xmp) {
  const auto angle = crsNumber(xmp, "crs:CropAngle");
  // An angle of 0 is no straightening. Infinities and NaN are dropped here because placedOnFile
  // feeds the angle to sine and cosine.
  if (!angle || *angle == 0 || !std::isfinite(*angle)) return std::nullopt;
  StraightenAdjustment straighten;
  straighten.model = CatalogType::lightroom();
  straighten.isEnabled = true;
  // Degrees with the sign turned: a crop angle of 2.5 becomes a rotation of -2.5.
  straighten.rotation = -*angle;
  return straighten;
}

}  // namespace

// The path is kept beside the parsed document because three things need it later: save() writes
// there, the last edit date is that file's time, and getImageAdjustmentStack reads the file anew.
XmpSideCarDefinition::XmpSideCarDefinition(std::string fullPath, std::shared_ptr<XMPFile> xmpFile)
    : fullPath_(std::move(fullPath)), xmpFile_(std::move(xmpFile)) {}

// The refusal check comes before the file is parsed. A refused file and one that does not parse
// both give null without a message; sideCarReadFailure supplies the reason for a caller that wants
// to report it.
std::shared_ptr<XmpSideCarDefinition> XmpSideCarDefinition::fromFile(const std::string& path) {
  if (sideCarRefusal(path)) return nullptr;
  std::shared_ptr<XMPFile> document = XMPFile::fromFile(path);
  if (!document) return nullptr;
  return std::make_shared<XmpSideCarDefinition>(path, std::move(document));
}

// An XMP document describes one version, without an identifier, so the list has exactly one
// element and callers may take front() directly.
std::vector<SideCarVersion> XmpSideCarDefinition::getVersions() {
  // Versions share this reader (a copy shares the document), so a write through one is seen by all.
  std::shared_ptr<SideCarDefinition> self = weak_from_this().lock();
  // lock() returns null when no shared_ptr owns this object. A version must hold an owner that
  // keeps its reader alive, so a copy is made for it in that case.
  if (!self) self = std::make_shared<XmpSideCarDefinition>(*this);
  return {SideCarVersion{std::nullopt, self}};
}

// None when the key has no place in XMP, when there is no document, or when the property is
// absent. The version argument is unused because there is just one.
std::optional<std::string> XmpSideCarDefinition::getStringValue(const SideCarVersion&, SideCarMetadata key) const {
  const auto& path = xmpPath(key);
  if (!xmpFile_ || path.empty()) return std::nullopt;
  auto value = xmpFile_->valueAtPath(path);
  // darktable keeps colour labels in a property of its own. Its first label stands in when the
  // document has no ordinary one, and sideCarValues collects the rest in labelsBeyondOne.
  if (!value && key == SideCarMetadata::Label) {
    if (const auto labels = xmpFile_->darktableColorLabels(); !labels.empty()) value = labels.front();
  }
  return value;
}

std::optional<std::vector<std::string>> XmpSideCarDefinition::getArrayValue(const SideCarVersion&,
                                                                            SideCarMetadata key) const {
  const auto& path = xmpPath(key);
  if (!xmpFile_ || path.empty()) return std::nullopt;
  // A path of one step is a plain property, not a list. It is given as a list of one, or as an
  // empty list when absent; none is reserved for a key without a path or a reader without a
  // document.
  if (path.size() == 1) {
    if (auto value = xmpFile_->value(path[0])) return std::vector<std::string>{*value};
    return std::vector<std::string>{};
  }
  return xmpFile_->valuesAtPath(path);
}

namespace {

// The full pattern is tried first and the looser reading after it, so a date lacking seconds or an
// offset is still understood.
std::optional<std::chrono::system_clock::time_point> xmpDate(const std::optional<std::string>& text) {
  if (auto date = sideCarDate(text, kSideCarDatePattern, std::nullopt)) return date;
  // XMP dates leave out what they do not know: the seconds, the fraction, the offset. One without
  // an offset is the wall clock where it was taken, as a catalog's floating date.
  if (!text) return std::nullopt;
  const auto recorded = recordedDateFromText(*text);
  if (!recorded) return std::nullopt;
  // With an offset, the recorded wall clock is converted into an instant: 10:00 at +02:00 means
  // 08:00 UTC. Without one, the wall clock is kept unchanged.
  const auto date = recorded->utcOffset ? instantOfFloatingDate(recorded->date, *recorded->utcOffset) : recorded->date;
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(date);
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> XmpSideCarDefinition::getCaptureDate(
    const SideCarVersion& version) const {
  return xmpDate(getStringValue(version, SideCarMetadata::CaptureDateUpdatedByUser));
}

std::optional<std::chrono::system_clock::time_point> XmpSideCarDefinition::getLastEditDate(
    const SideCarVersion&) const {
  // The modification time of the file stands for the edit date, so rewriting the sidecar changes
  // this value as well.
  return modificationDate(fullPath_);
}

// XMP flags travel as two marker keywords. If both are present, the one later in the list wins; if
// neither is, the result is none, which differs from PhotoStatusFlag::none.
std::optional<PhotoStatusFlag> XmpSideCarDefinition::getFlag(const SideCarVersion& version) const {
  const auto keywords = getKeywords(version);
  if (!keywords) return std::nullopt;
  std::optional<PhotoStatusFlag> flag;
  for (const auto& keyword : *keywords) {
    if (keyword == kRejectedFlagKeyword) flag = PhotoStatusFlag::rejected;
    if (keyword == kPickedFlagKeyword) flag = PhotoStatusFlag::picked;
  }
  return flag;
}

// Absent only when there is no document. A document without keywords gives an empty list.
std::optional<std::vector<std::string>> XmpSideCarDefinition::getKeywords(const SideCarVersion&) const {
  if (!xmpFile_) return std::nullopt;
  return keywordsWithHierarchy(xmpFile_->valuesAtPath(kHierarchicalKeywordsPath),
                               xmpFile_->valuesAtPath(kPlainKeywordsPath));
}

// With the path "Places|France|Paris" and the flat list "Places", "France", "Paris", "Sunset", the
// result is "Places|France|Paris" followed by "Sunset". Without paths, the flat list is returned
// unchanged.
std::vector<std::string> keywordsWithHierarchy(std::vector<std::string> hierarchical, std::vector<std::string> plain) {
  if (hierarchical.empty()) return plain;
  // The flat list repeats the levels of the hierarchy (Lightroom writes every level); a flat keyword
  // that is no level of any path was given without one and stays a keyword of its own.
  std::set<std::string> levels;
  for (const auto& path : hierarchical) {
    // Levels go into a set because several paths usually share their upper levels, and each flat
    // keyword below is looked up in it once.
    for (auto& level : keywordPathLevels(path)) levels.insert(std::move(level));
  }
  for (auto& keyword : plain) {
    if (!keyword.empty() && !levels.count(keyword)) hierarchical.push_back(std::move(keyword));
  }
  return hierarchical;
}

// Splits at "|" and drops empty levels: "A||B|" gives "A" and "B", and an empty path gives
// nothing.
std::vector<std::string> keywordPathLevels(const std::string& path) {
  std::vector<std::string> levels;
  // The bound includes path.size(), so a trailing bar leads to one last round with an empty level.
  // substr accepts a start equal to the length and throws for a larger one, which cannot occur
  // because the loop ends once no further bar is found.
  for (std::size_t start = 0; start <= path.size();) {
    const auto bar = path.find('|', start);
    std::string level = path.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (!level.empty()) levels.push_back(std::move(level));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return levels;
}

// Null means that the photo has no edits worth reporting, or that its settings cannot be read. The
// result mixes two sources: the preset reader and the tool checks work on text read again from
// disk, while crsNumber asks the open document, so setter changes that are not saved are missing
// from the first.
std::shared_ptr<const ImageAdjustmentStack> XmpSideCarDefinition::getImageAdjustmentStack(const SideCarVersion&) const {
  if (!xmpFile_) return nullptr;
  // The settings are read from the one description the document is merged into (exiftool gives
  // the camera-raw schema a description of its own).
  const auto text = readSideCarFile(fullPath_);
  if (!text) return nullptr;
  pugi::xml_document document;
  if (!document.load_buffer(text->data(), text->size())) return nullptr;
  // Wrapping goes before merging. The checks further down expect rdf:RDF beneath an outer root
  // element and everything in its first rdf:Description, and a document whose root is rdf:RDF
  // itself does not have that shape.
  xmp_detail::wrapBareRDF(document);
  xmp_detail::mergeDescriptions(document);
  // The preset reader takes text, so the merged tree is written out again, raw and without
  // indentation.
  std::ostringstream merged;
  document.save(merged, "", pugi::format_raw);
  PhotoDevelopmentAdjustment develop(CatalogType::lightroom());
  // Settings that the preset reader rejects end the method with no stack; nothing partly filled is
  // handed on.
  try {
    develop = developAdjustmentFromXMP(merged.str(), fullPath_);
  } catch (const XMPDevelopSettingsError&) {
    return nullptr;
  }
  // Values the preset reading leaves out, which a photo's own settings carry.
  const XMPFile& xmp = *xmpFile_;
  // These three are assigned even when the key is missing, so the fields then become absent
  // whatever the preset reader left in them.
  develop.light.contrast = crsNumber(xmp, "crs:Contrast2012");
  develop.light.highlights = crsNumber(xmp, "crs:Highlights2012");
  develop.light.shadows = crsNumber(xmp, "crs:Shadows2012");
  auto& wb = develop.color.wb;
  // A white balance name the model does not know leaves the mode as the preset reader set it.
  if (auto balance = xmp.value("crs:WhiteBalance")) {
    if (auto known = whiteBalanceFromRawValue(*balance)) wb.whiteBalance = *known;
  }
  const auto temperature = crsNumber(xmp, "crs:Temperature");
  const auto tint = crsNumber(xmp, "crs:Tint");
  const auto temperatureOffset = crsNumber(xmp, "crs:IncrementalTemperature");
  const auto tintOffset = crsNumber(xmp, "crs:IncrementalTint");
  // Both offsets are required for the relative form. With just one of them, the absolute
  // temperature and tint are used instead.
  if (temperatureOffset && tintOffset) {
    // A JPEG's white balance is relative to the shot: offsets, as the catalog reader keeps them.
    wb.setTemperatureOffset(temperatureOffset);
    wb.setTintOffset(tintOffset);
    wb.setWBModel(WBModel::RGBTemperatureAndTint);
  } else {
    // The two absolute values are set independently, so either may be missing. A tint of 75
    // becomes 75 * 100 / 150 = 50, and one of 180 becomes 120 and is held at 100.
    if (temperature) wb.setTemperature(temperature);
    // Camera Raw's tint runs from -150 to 150; the neutral one, as the other readers fill it, to 100.
    if (tint) wb.setTint(std::clamp(*tint * 100.0 / 150.0, -100.0, 100.0));
  }
  // The mode decides, not the numbers: a photo left as shot may still carry a temperature, and
  // that is no edit.
  wb.isEnabled = wb.whiteBalance != WhiteBalance::asShot;
  readCrsVignettes(xmp, develop);
  // Both checks need the merged document. The result marks the version as having edits that cannot
  // be carried over, and it also counts as a value below, so a photo edited solely with such tools
  // still gets a stack.
  const bool untranslated = holdsCrsToolsWithoutNeutralValues(document, xmp) || holdsDarktableEdits(document);
  auto crop = crsCrop(xmp);
  auto straighten = crsStraighten(xmp);
  // Settings are often written for photos nobody has touched, so a stack is made only when
  // something differs from rest. Detail values count only while that panel is enabled. The test
  // has to stay ahead of the moves below, which empty develop, crop and straighten.
  const bool anyValue =
      develop.light.hasValues() || develop.color.hasValues() || develop.effects.hasValues() ||
      develop.curves.hasValues() || develop.hslChannelMixer.isEnabled || develop.colorGrading.has_value() ||
      develop.bwChannelMixer.isEnabled ||
      (develop.details.isEnabled &&
       (develop.details.hasValues() || develop.details.noiseReductionAmount || develop.details.colorNoiseReduction)) ||
      wb.isEnabled || crop.has_value() || straighten.has_value() || untranslated ||
      (develop.vignetting && develop.vignetting->hasValues()) ||
      (develop.devignetting && develop.devignetting->hasValues());
  if (!anyValue) return nullptr;
  auto stack = std::make_shared<XmpImageAdjustmentStack>(std::move(develop), std::move(crop), std::move(straighten));
  // The constructor starts this mark as false, so it has to be set afterwards.
  stack->setHasNonSupportedAdjustments(untranslated);
  return stack;
}

// Writes the paths in ascending order without regard to case, whereas the overload that takes no
// version writes them descending. Exact duplicates are removed; keywords that differ only in case
// stay, in the order given.
void XmpSideCarDefinition::setKeywords(const SideCarVersion&, const std::vector<std::string>& keywords) {
  if (!xmpFile_) return;
  std::vector<std::string> sorted;
  for (const auto& keyword : keywords) {
    if (std::find(sorted.begin(), sorted.end(), keyword) == sorted.end()) sorted.push_back(keyword);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::string& a, const std::string& b) { return lowercased(a) < lowercased(b); });
  std::vector<std::string> plain;
  for (const auto& keyword : sorted) {
    // The flat list gets the last level of each path: "Places|Paris" is written there as "Paris",
    // and a keyword without a bar is written whole. There is one flat entry per path, in the same
    // order.
    const auto bar = keyword.rfind('|');
    plain.push_back(bar == std::string::npos ? keyword : keyword.substr(bar + 1));
  }
  xmpFile_->setValuesAtPath(sorted, kHierarchicalKeywordsPath);
  xmpFile_->setValuesAtPath(plain, kPlainKeywordsPath);
}

// The flag is stored among the keywords, so setting it rewrites both lists. getKeywords has
// already joined them, which means a keyword found only in the flat list is written to the
// hierarchical one too.
void XmpSideCarDefinition::setFlag(const SideCarVersion& version, PhotoStatusFlag flag) {
  setKeywords(version, replacingFlagKeyword(flag, getKeywords(version)));
}

// Does nothing for a key that has no path in XMP. Like the other setters it changes the document
// in memory only.
void XmpSideCarDefinition::setStringValue(const SideCarVersion&, SideCarMetadata key, const std::string& value) {
  const auto& path = xmpPath(key);
  if (!xmpFile_ || path.empty()) return;
  xmpFile_->setValueAtPath(value, path);
}

// Changes made through the setters reach the disk here. One call covers several changes, and
// without it they end with the document.
void XmpSideCarDefinition::save() {
  if (xmpFile_) xmpFile_->write(fullPath_, false);
}

// An empty version will do, since the XMP reader ignores that argument. A missing document gives
// an empty list, so callers cannot tell it from a photo without keywords.
std::vector<std::string> XmpSideCarDefinition::keywords() const {
  return getKeywords(SideCarVersion{}).value_or(std::vector<std::string>{});
}

// Order is descending and the flat list has no repeats: "Paris" and "Places|Paris" are sorted as
// "Places|Paris", "Paris", and both end in the leaf "Paris", which is written once.
void XmpSideCarDefinition::setKeywords(const std::vector<std::string>& keywords) {
  if (!xmpFile_) return;
  const auto sorted = descendingKeywords(keywords);
  std::vector<std::string> leaves;
  for (const auto& path : sorted) {
    const auto bar = path.find_last_of('|');
    const std::string leaf = bar == std::string::npos ? path : path.substr(bar + 1);
    if (std::find(leaves.begin(), leaves.end(), leaf) == leaves.end()) leaves.push_back(leaf);
  }
  xmpFile_->setValuesAtPath(sorted, kHierarchicalKeywordsPath);
  xmpFile_->setValuesAtPath(leaves, kPlainKeywordsPath);
}

void XmpSideCarDefinition::setFlag(PhotoStatusFlag flag) { setKeywords(replacingFlagKeyword(flag, keywords())); }

// False means nothing was changed: no document, an unknown field name, or a field without a place
// in XMP. True says that the document in memory was given the value; save() is still needed.
bool XmpSideCarDefinition::setValue(const std::string& field, const std::string& value) {
  if (!xmpFile_) return false;
  const auto key = sideCarMetadataFromName(field);
  if (!key || xmpPath(*key).empty()) return false;
  const auto& path = xmpPath(*key);
  // A list gets this one item; a text in several languages gets it as its default one.
  if (path.size() == 3 && path[1] != "rdf:Alt") {
    xmpFile_->setValuesAtPath({value}, path);
  } else {
    xmpFile_->setValueAtPath(value, path);
  }
  return true;
}

std::optional<SideCarValues> readXMPSideCar(const std::string& path) {
  auto definition = XmpSideCarDefinition::fromFile(path);
  if (!definition) return std::nullopt;
  // The version holds an owner of the reader, and the values keep the version, so the reader
  // outlives this function's own pointer.
  return sideCarValues(definition->getVersions().front());
}

// None when the movie has no embedded packet or the packet does not parse. The movie's path takes
// the place of a sidecar's, so the last edit date is the modification time of the movie file.
std::optional<SideCarValues> readMovieXMP(const std::string& moviePath) {
  const auto packet = embeddedXMPPacket(moviePath);
  if (!packet) return std::nullopt;
  std::shared_ptr<XMPFile> document = XMPFile::fromData(*packet);
  if (!document) return std::nullopt;
  auto definition = std::make_shared<XmpSideCarDefinition>(moviePath, std::move(document));
  return sideCarValues(definition->getVersions().front());
}

// Common to all three formats; details of one format are reached by casting the version's reader.
// The order of steps matters for the date: the text and date are read first, ON1 then rewrites the
// text, and the XMP fallback runs last because it depends on what the earlier steps left empty.
SideCarValues sideCarValues(const SideCarVersion& version) {
  using K = SideCarMetadata;
  SideCarValues values;
  values.version = version;
  const auto text = [&](K key) { return nonEmpty(version.getStringValue(key)); };
  values.title = text(K::Title);
  values.caption = text(K::Description);
  values.copyright = text(K::Copyright);
  // Several creators become one text: "A" and "B" give "A, B". The separator is added only when
  // something has been joined already, so an empty first entry does not leave a leading comma.
  if (auto creators = version.getArrayValue(K::ContactCreator); creators && !creators->empty()) {
    std::string joined;
    for (const auto& creator : *creators) joined += (joined.empty() ? "" : ", ") + creator;
    values.creator = nonEmpty(joined);
  }
  values.usageTerms = text(K::UsageTerms);
  // The star count goes into the rating, and if the written number had a fraction, the original
  // text is kept as well, so that what the stars cannot say is not lost.
  if (const auto written = text(K::Rating)) {
    if (const auto rating = metadata_detail::parseRating(*written)) {
      values.rating = rating->stars;
      if (rating->fraction) values.ratingFraction = *written;
    }
  }
  values.label = text(K::Label);
  // Applies only when the document has no label of its own, which is when values.label came from
  // darktable's first colour. The remaining colours are kept from the second on, so the first is
  // not listed twice.
  if (const auto* xmp = dynamic_cast<const XmpSideCarDefinition*>(version.sideCarDef.get());
      xmp && xmp->xmpFile() && !xmp->xmpFile()->valueAtPath(xmpPath(K::Label))) {
    auto labels = xmp->xmpFile()->darktableColorLabels();
    if (labels.size() > 1) values.labelsBeyondOne.assign(labels.begin() + 1, labels.end());
  }
  if (auto keywords = version.getKeywords(); keywords && !keywords->empty()) {
    // The two marker keywords express the flag, which is read separately into values.flag; left in
    // the list they would show up as ordinary keywords. If they were the only ones, the result is
    // an empty list.
    std::erase_if(*keywords, [](const std::string& k) { return k == kPickedFlagKeyword || k == kRejectedFlagKeyword; });
    values.keywords = *keywords;
  }
  if (auto orientation = wholeNumber(text(K::Orientation))) {
    // EXIF defines orientations 1 to 8. Another number is dropped, so the field stays absent.
    if (*orientation >= 1 && *orientation <= 8) values.orientation = orientation;
  }
  values.captureDateText = text(K::CaptureDateUpdatedByUser);
  values.gpsCoordinate = text(K::GPSCoordinate);
  values.gpsLongitude = text(K::GPSCoordinateLong);
  values.gpsLatitude = text(K::GPSCoordinateLat);
  values.versionUuid = version.uuid;
  values.isMasterVersion = version.isMasterVersion();
  values.flag = version.getFlag();
  values.captureDate = version.getCaptureDate();
  // ON1's offset travels with its date, as an XMP date's does: the wall clock ON1 shows.
  if (const auto* on1 = dynamic_cast<const On1SideCarDefinition*>(version.sideCarDef.get());
      on1 && values.captureDate) {
    // The text written below has room for hours and minutes only, so an offset that is not a whole
    // number of minutes is left out and the original text stays.
    if (const auto offset = on1->captureDateOffset(version); offset && *offset % 60 == 0) {
      // Adding the offset moves the instant to the local clock: 15:00 UTC with -12600 seconds
      // gives 11:30. floor rounds towards the past for dates before 1970 too, where a plain cast
      // would round towards zero.
      const auto wall = std::chrono::floor<std::chrono::seconds>(*values.captureDate) + std::chrono::seconds(*offset);
      const std::time_t clock = std::chrono::system_clock::to_time_t(wall);
      std::tm parts{};
      // The offset is already added, so the fields are taken as UTC; localtime_r would add the
      // zone of the running machine on top.
      gmtime_r(&clock, &parts);
      // Sign and size are split because division and remainder of a negative number would each
      // carry a minus: -12600 is written as "-" with 12600 / 3600 = 3 and 1800 / 60 = 30, giving
      // "-03:30".
      const int magnitude = *offset < 0 ? -*offset : *offset;
      char text[96];
      std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", parts.tm_year + 1900,
                    parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, *offset < 0 ? '-' : '+',
                    magnitude / 3600, (magnitude % 3600) / 60);
      values.captureDateText = text;
    }
  }
  const auto* xmp = dynamic_cast<const XmpSideCarDefinition*>(version.sideCarDef.get());
  if (xmp && xmp->xmpFile()) {
    // The model keeps one text of each: the others would go without a word.
    static const std::pair<K, const char*> alternatives[] = {
        {K::Title, "title"}, {K::Description, "caption"}, {K::Copyright, "copyright"}, {K::UsageTerms, "usage terms"}};
    // Builds notes such as "title in fr, de" for the languages that are not carried over. front()
    // needs a path with at least one step, so a key added to this table must have a place in XMP.
    for (const auto& [key, what] : alternatives) {
      const auto languages = xmp->xmpFile()->otherLanguages(xmpPath(key).front());
      if (languages.empty()) continue;
      std::string text = std::string(what) + " in ";
      for (std::size_t i = 0; i < languages.size(); ++i) text += (i ? ", " : "") + languages[i];
      values.otherLanguageTexts.push_back(std::move(text));
    }
  }
  // XMP dates may name a year or a month alone: such an original date gives way to the date
  // created, and is reported when nothing else dates the photo.
  if (xmp && values.captureDateText && !values.captureDate) values.unreadDateText.swap(values.captureDateText);
  // Bridge and Photo Mechanic record a scan's date as its IPTC date created alone (XMP's other
  // form of the date taken); the file's own date, where it has one, stands before it.
  if (xmp && xmp->xmpFile() && !values.captureDateText) {
    // Reached when there is no capture date text, or when the line above has just moved an
    // unreadable one away; that is why the swap comes first. A readable date created then fills
    // both date fields and is marked as such.
    const auto created = nonEmpty(xmp->xmpFile()->value("photoshop:DateCreated"));
    if (auto date = xmpDate(created)) {
      values.captureDateText = created;
      values.captureDate = date;
      values.captureDateIsDateCreated = true;
    } else if (created && !values.unreadDateText) {
      // An original date that could not be read has already taken this field and is not
      // overwritten; the date created is reported only when the field is free.
      values.unreadDateText = created;
    }
  }
  values.lastEditDate = version.getLastEditDate();
  values.adjustments = version.getImageAdjustmentStack();
  return values;
}

// ---- DxO ----

namespace {

// Dates of sidecars are read the same whatever the user's locale.
std::optional<std::chrono::system_clock::time_point> sideCarDate(const std::optional<std::string>& text,
                                                                 const std::string& pattern,
                                                                 const std::optional<MetaTimeZone>& zone) {
  // An absent, empty or unparsable text gives none. Zone is passed for formats that keep the
  // offset outside the text, as ON1 does; the other callers pass none.
  if (!text || text->empty()) return std::nullopt;
  auto date = metadata_detail::parseDate(*text, pattern, zone);
  if (!date) return std::nullopt;
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(*date);
}

// The first of a DxO file's versions: of the items with both a "Uuid" and a "CreationDate", the
// earliest made (file order among equal dates); any version when only one item says so.
std::optional<std::string> dxoFirstVersion(const std::vector<const DOPValue*>& items, bool& anyVersionIsFirst) {
  // Items lacking either text are left out. Dates are compared as text, which follows time as long
  // as they share one layout. The stable sort keeps file order among equal dates, so the answer
  // does not change between runs.
  std::vector<std::pair<std::string, std::string>> pairs;  // (creation date, uuid)
  for (const auto* item : items) {
    const auto* uuid = item->value("Uuid");
    const auto* created = item->value("CreationDate");
    auto uuidText = uuid ? uuid->stringValue() : std::nullopt;
    auto createdText = created ? created->stringValue() : std::nullopt;
    if (uuidText && createdText) pairs.emplace_back(*createdText, *uuidText);
  }
  // Tells the caller that just one item is dated. The identifier is returned as well, but
  // isMasterVersion looks at this mark first.
  anyVersionIsFirst = pairs.size() == 1;
  if (pairs.empty()) return std::nullopt;
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return pairs.front().second;
}

// A DOP file's tree, or null when it cannot be read or parsed.
std::shared_ptr<DOPValue> readDOPFile(const std::string& path) {
  // Reading and parsing failures both give null and leave no log entry here;
  // DxoSideCarDefinition::make logs a parsing failure.
  const auto text = readSideCarText(path);
  if (!text) return nullptr;
  try {
    return DOPParser(*text).root();
  } catch (const DOPParseError&) {
    return nullptr;
  }
}

// Counts what dxoList would return, without building it: a lone string is one element, and a
// number or other scalar is none. The two functions have to agree, because a size of 0 is how an
// unedited version is recognised.
std::size_t dxoListSize(const DOPValue& value) {
  if (value.kind == DOPValue::Kind::list) return value.items.size();
  if (value.kind == DOPValue::Kind::dictionary) return value.entries.size();
  return value.kind == DOPValue::Kind::string ? 1 : 0;
}

// Lets callers treat a list, a dictionary and a single string alike. The pointers refer into the
// parsed tree, so they are valid only while its root is alive, and elements may be null.
std::vector<const DOPValue*> dxoList(const DOPValue& value) {
  std::vector<const DOPValue*> list;
  if (value.kind == DOPValue::Kind::list) {
    for (const auto& item : value.items) list.push_back(item.get());
  } else if (value.kind == DOPValue::Kind::dictionary) {
    for (const auto& entry : value.entries) list.push_back(entry.second.get());
  } else if (value.kind == DOPValue::Kind::string) {
    list.push_back(&value);
  }
  return list;
}

// The items of the file's source: one per version, a list or a dictionary in the file.
std::vector<const DOPValue*> dxoItems(const DOPValue* root) {
  // A missing step on the way gives an empty list. The pointers belong to the tree, as in dxoList,
  // and the items are not filtered here: dxoDictionaryItems does that.
  const DOPValue* sidecar = root ? root->value("Sidecar") : nullptr;
  const DOPValue* source = sidecar ? sidecar->value("Source") : nullptr;
  const DOPValue* items = source ? source->value("Items") : nullptr;
  std::vector<const DOPValue*> list;
  if (!items) return list;
  if (items->kind == DOPValue::Kind::list) {
    for (const auto& item : items->items) list.push_back(item.get());
  } else {
    for (const auto& entry : items->entries) list.push_back(entry.second.get());
  }
  return list;
}

}  // namespace

std::shared_ptr<DxoSideCarDefinition> DxoSideCarDefinition::make(SideCarType type, const std::string& path,
                                                                 const std::optional<std::string>& masterPath) {
  // The settings file's path must begin with the whole path of its image: "/a/IMG.CR2.dop" fits
  // "/a/IMG.CR2" but not "/a/IMG.JPG". Without a master path this is not checked.
  if (masterPath && path.compare(0, masterPath->size(), *masterPath) != 0) return nullptr;
  std::shared_ptr<DxoSideCarDefinition> definition(new DxoSideCarDefinition());
  definition->type_ = type;
  definition->fullPath_ = path;
  // A file too large or no file at all is refused before it is opened: it would hold the run.
  if (const auto refusal = sideCarRefusal(path)) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "[DXO Side Car] " + *refusal);
    return nullptr;
  }
  // The two failures end differently: text that cannot be read leaves a reader without a tree,
  // which lists no versions, while text that does not parse is logged and gives no reader.
  const auto text = readSideCarText(path);
  // An unreadable file is a reader without versions.
  if (!text) return definition;
  try {
    definition->root_ = DOPParser(*text).root();
  } catch (const DOPParseError& error) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      "[DXO Side Car] Can't parse dop file " + path + ". Error :" + error.what() + " ");
    return nullptr;
  }
  return definition;
}

namespace {

// Drops null entries and whatever is not a dictionary, so callers may look up members without
// checking each item first.
std::vector<const DOPValue*> dxoDictionaryItems(const DOPValue* root) {
  std::vector<const DOPValue*> list = dxoItems(root);
  std::erase_if(list, [](const DOPValue* item) { return !item || item->kind != DOPValue::Kind::dictionary; });
  return list;
}

// The value at a key's path from the item; absent on a missing key.
const DOPValue* dxoValue(const DOPValue* item, SideCarMetadata key) {
  // Null may be passed in: a version that matches no item then gives null here, which spares the
  // callers a check of their own.
  const DOPValue* value = item;
  for (const auto& step : dxoPath(key)) {
    if (!value) return nullptr;
    value = value->value(step);
  }
  return value;
}

// Rating and orientation have to be numbers in the file and are none otherwise; other keys use the
// value's own text.
std::optional<std::string> dxoText(const DOPValue& value, SideCarMetadata key) {
  if (key == SideCarMetadata::Rating || key == SideCarMetadata::Orientation) {
    if (value.kind != DOPValue::Kind::number) return std::nullopt;
    // A plain number without a fraction part when it is whole.
    if (std::isfinite(value.number) && value.number == std::floor(value.number) && std::fabs(value.number) < 1e15) {
      return std::to_string(static_cast<long long>(value.number));
    }
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.number);
    return error == std::errc() ? std::optional<std::string>(std::string(buffer, end)) : std::nullopt;
  }
  return value.stringValue();
}

}  // namespace

// Two absent identifiers compare equal, so a version without one matches the first item that has
// none. The pointer refers into root_ and lasts as long as the reader's tree.
const DOPValue* DxoSideCarDefinition::item(const SideCarVersion& version) const {
  for (const DOPValue* candidate : dxoDictionaryItems(root_.get())) {
    const DOPValue* uuid = candidate->value("Uuid");
    const auto text = uuid ? uuid->stringValue() : std::nullopt;
    if (text == version.uuid) return candidate;
  }
  return nullptr;
}

std::vector<SideCarVersion> DxoSideCarDefinition::getVersions() {
  std::shared_ptr<SideCarDefinition> self = weak_from_this().lock();
  if (!self) self = std::make_shared<DxoSideCarDefinition>(*this);
  std::vector<SideCarVersion> versions;
  // Versions come in file order. Items without a readable "Uuid" are left out, since item() could
  // not tell them apart afterwards.
  for (const DOPValue* candidate : dxoDictionaryItems(root_.get())) {
    const DOPValue* uuid = candidate->value("Uuid");
    if (auto text = uuid ? uuid->stringValue() : std::nullopt) versions.push_back({*text, self});
  }
  return versions;
}

std::optional<std::string> DxoSideCarDefinition::getStringValue(const SideCarVersion& version,
                                                                SideCarMetadata key) const {
  const DOPValue* value = dxoValue(item(version), key);
  if (!value) return std::nullopt;
  return dxoText(*value, key);
}

// None means that the key is missing; a key whose elements have no text gives an empty list. Null
// elements are skipped.
std::optional<std::vector<std::string>> DxoSideCarDefinition::getArrayValue(const SideCarVersion& version,
                                                                            SideCarMetadata key) const {
  const DOPValue* value = dxoValue(item(version), key);
  if (!value) return std::nullopt;
  std::vector<std::string> texts;
  for (const DOPValue* element : dxoList(*value)) {
    if (!element) continue;
    if (auto text = dxoText(*element, key)) texts.push_back(*text);
  }
  return texts;
}

std::optional<std::chrono::system_clock::time_point> DxoSideCarDefinition::getCaptureDate(
    const SideCarVersion& version) const {
  // The image's XMP sidecar decides whether PhotoLab's shot date stands.
  const fs::path settings(fullPath_);
  // Two extensions are removed: "IMG.CR2.dop" has the stem "IMG.CR2", whose stem is "IMG", so
  // "IMG.xmp" in the same folder is looked for first.
  fs::path xmp = settings.parent_path() / (fs::path(settings.stem()).stem().string() + ".xmp");
  std::error_code error;
  if (!fs::is_regular_file(xmp, error)) {
    // Trees from Windows and Mac disks spell it "IMG.XMP" or "img.xmp" as well; the scan pairs it.
    const std::string key = core::fileSystemNameKey(xmp.filename().string());
    // Candidates come from setImageSideCars, so that has to be called before the date is asked
    // for; otherwise only the exact spelling is found. A match needs the same folder as well as
    // the same name key.
    for (const auto& sidecar : imageSideCars_) {
      const fs::path candidate(sidecar);
      if (candidate.parent_path() == xmp.parent_path() &&
          core::fileSystemNameKey(candidate.filename().string()) == key) {
        xmp = candidate;
        break;
      }
    }
  }
  auto file = XMPFile::fromFile(xmp.string());
  // The XMP file is a condition, not the source: if it is missing, unreadable or without an
  // original date, there is no capture date, and otherwise the date returned is the one in the DxO
  // settings.
  if (!file || !file->value("exif:DateTimeOriginal")) return std::nullopt;
  return sideCarDate(getStringValue(version, SideCarMetadata::CaptureDateUpdatedByUser), kSideCarDatePattern,
                     std::nullopt);
}

std::optional<std::chrono::system_clock::time_point> DxoSideCarDefinition::getLastEditDate(
    const SideCarVersion& version) const {
  return sideCarDate(getStringValue(version, SideCarMetadata::LastEditDate), kSideCarDatePattern, std::nullopt);
}

// The codes are DxO's own and differ from ON1's: "0" is picked here and unflagged there, and "2"
// is unflagged here and rejected there. Other texts give none, which leaves the flag undecided.
std::optional<PhotoStatusFlag> DxoSideCarDefinition::getFlag(const SideCarVersion& version) const {
  const auto text = getStringValue(version, SideCarMetadata::Flag);
  if (text == "0") return PhotoStatusFlag::picked;
  if (text == "1") return PhotoStatusFlag::rejected;
  if (text == "2") return PhotoStatusFlag::none;
  return std::nullopt;
}

// Cache entries are found by identifier, so a version without one has no previews. readDxOPreviews
// parses the settings file again instead of using root_.
std::vector<VersionPreview> DxoSideCarDefinition::getPreviews(const SideCarVersion& version) const {
  if (!version.uuid) return {};
  return readDxOPreviews(fullPath_, *version.uuid);
}

std::optional<std::vector<std::string>> DxoSideCarDefinition::getKeywords(const SideCarVersion& version) const {
  const DOPValue* found = item(version);
  const DOPValue* keywords = found ? found->value("Keywords") : nullptr;
  if (!keywords) return std::nullopt;
  std::vector<std::string> joined;
  // An entry is a list of levels or a single string: "Places" and "Paris" in one entry become
  // "Places|Paris", the same form the XMP paths have, and a lone string stays a keyword of one
  // level.
  for (const DOPValue* entry : dxoList(*keywords)) {
    std::string keyword;
    if (entry) {
      for (const DOPValue* level : dxoList(*entry)) {
        if (auto text = level ? level->stringValue() : std::nullopt) keyword += (keyword.empty() ? "" : "|") + *text;
      }
    }
    joined.push_back(keyword);
  }
  return joined;
}

std::shared_ptr<const ImageAdjustmentStack> DxoSideCarDefinition::getImageAdjustmentStack(
    const SideCarVersion& version) const {
  const DOPValue* found = item(version);
  const DOPValue* settings = found ? found->value("Settings") : nullptr;
  const DOPValue* overrides = settings ? settings->value("Overrides") : nullptr;
  // Empty overrides mean that the version is unedited, so it gets no stack.
  if (!overrides || dxoListSize(*overrides) == 0) return nullptr;
  // The settings belong to the image named by the file without its "dop".
  const std::string imagePath = fullPath_.substr(0, fullPath_.size() - std::min<std::size_t>(fullPath_.size(), 4));
  // The path has lost its last four characters, ".dop", so "/a/IMG.CR2.dop" is passed as
  // "/a/IMG.CR2", and its extension decides whether the original is raw. The minimum with the
  // length keeps the subtraction from wrapping round on a shorter path.
  return std::make_shared<DxoImageAdjustmentStack>(*overrides, imagePath);
}

// The cases are asked in this order: without a tree, every version is the master; with exactly one
// dated item, every version is too; with no dated item, only a version lacking an identifier is;
// otherwise it is the version with the earliest date.
bool DxoSideCarDefinition::isMasterVersion(const SideCarVersion& version) const {
  if (!root_) return true;
  const auto list = dxoDictionaryItems(root_.get());
  bool anyVersionIsFirst = false;
  const auto first = dxoFirstVersion(list, anyVersionIsFirst);
  if (anyVersionIsFirst) return true;
  if (!first) return !version.uuid;
  return version.uuid && version.uuid == first;
}

std::optional<std::vector<SideCarValues>> readDxOSideCar(const std::string& path,
                                                         const std::optional<std::string>& masterPath,
                                                         const std::vector<std::string>& imageSideCars) {
  auto definition = DxoSideCarDefinition::make(SideCarType::dxo, path, masterPath);
  if (!definition) return std::nullopt;
  // Must come before the loop below, because sideCarValues asks for the capture date and that
  // look-up uses this list.
  definition->setImageSideCars(imageSideCars);
  // An unreadable file says nothing at all.
  std::error_code error;
  // make also returns a reader when the text could not be read, so a path that is no regular file
  // is sorted out here. The caller can thus tell none, nothing read, from an empty list, a file
  // without versions.
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::vector<SideCarValues> versions;
  for (const auto& version : definition->getVersions()) versions.push_back(sideCarValues(version));
  return versions;
}

// ---- DxO previews ----

std::optional<DxoFileVersionNumber> dxoFileVersionNumberFromRawValue(int raw) {
  if (raw == 6) return DxoFileVersionNumber::PhotolabV6andBefore;
  if (raw == 7) return DxoFileVersionNumber::PhotolabV7;
  return std::nullopt;
}

// A version text that begins with "18" selects the newer cache layout. Other texts, and a file
// without a version, count as the older one, for which dxoCachePath searches both caches.
DxoFileVersionNumber dxoFileVersionNumber(const DOPValue* root) {
  const DOPValue* sidecar = root ? root->value("Sidecar") : nullptr;
  const DOPValue* version = sidecar ? sidecar->value("Version") : nullptr;
  const auto text = version ? version->stringValue() : std::nullopt;
  return text && text->rfind("18", 0) == 0 ? DxoFileVersionNumber::PhotolabV7
                                           : DxoFileVersionNumber::PhotolabV6andBefore;
}

namespace {

// The first entry of the uuid's cache folder whose name begins with the uuid; names are sorted so
// the answer does not depend on the file system's listing order.
std::optional<std::string> dxoCacheEntry(const fs::path& folder, const std::string& versionUuid, bool logSearch) {
  // A folder that does not exist sets the error code and gives none, the usual case for a version
  // that has no entry in the cache.
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return std::nullopt;
  if (logSearch) TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[VersionPreview] Search for URL in " + folder.string());
  std::vector<std::string> names;
  for (const auto& entry : listing) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    if (name.rfind(versionUuid, 0) == 0) return (folder / name).string();
  }
  return std::nullopt;
}

std::optional<std::string> dxoCachePath(const std::string& versionUuid, DxoFileVersionNumber fileVersion,
                                        const fs::path& photoLab7, const fs::path& photoLab6, bool logSearch) {
  // The first two characters name the two folder levels, so a shorter identifier has no place in
  // the cache.
  if (versionUuid.size() < 2) return std::nullopt;
  // The uuid comes from the file: its letters must stay folder names inside the cache.
  if (versionUuid[0] == '/' || versionUuid[1] == '/' || versionUuid[0] == '\0' || versionUuid[1] == '\0') {
    return std::nullopt;
  }
  // An identifier beginning with "AB" leads to the folder "A/B". Each level is a single character,
  // so ".." cannot arise as a folder name.
  const fs::path subfolder = fs::path(std::string(1, versionUuid[0])) / std::string(1, versionUuid[1]);
  std::error_code error;
  // The newer cache is searched first whatever the file's version; the older one follows only for
  // files that are not of the newer version.
  if (fs::is_directory(photoLab7, error)) {
    if (auto found = dxoCacheEntry(photoLab7 / subfolder, versionUuid, logSearch)) return found;
  }
  if (fileVersion == DxoFileVersionNumber::PhotolabV7) return std::nullopt;
  const fs::path folder = photoLab6 / subfolder;
  if (logSearch) TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[VersionPreview] Search for URL in " + folder.string());
  // Passes false because this folder has just been logged above.
  return dxoCacheEntry(folder, versionUuid, false);
}

VersionPreview dxoPreview(const std::string& versionUuid, PreviewQuality quality, const std::string& path) {
  // Lowered first, so the comparison with "opentry" and the type look-up do not depend on the case
  // of the file name.
  std::string extension = pathExtension(path);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // PhotoLab's cache entries are JPEG files under their own extension.
  const ImageType type = extension == "opentry" ? ImageType::JPG : imageTypeFromFileExtension(extension);
  return VersionPreview(versionUuid, quality, type, std::nullopt, std::nullopt, path, std::nullopt, std::nullopt,
                        EXIF::EXIFOrientation::TopLeft, std::nullopt);
}

// An existing file the settings name below their folder. The text comes from the file: an absolute
// path, one that climbs out with "..", or one through a link (the scan follows none: it could lead
// anywhere on the disk) names no file of this tree.
std::optional<std::string> dxoFileInside(const fs::path& folder, const std::string& relative) {
  if (!core::isUsablePathText(relative) || fs::path(relative).has_root_path()) return std::nullopt;
  // First the text is resolved against the folder; the loop below then checks the result step by
  // step on the disk.
  const auto inside = platform::VolumeService::resolveInside(folder.string(), relative);
  if (!inside) return std::nullopt;
  fs::path current = folder;
  // Each component below the folder is examined in turn, because a link in the middle of the path
  // leads elsewhere just as one at its end does. symlink_status describes the link itself, where
  // status would follow it and hide it.
  for (const auto& part : fs::path(*inside).lexically_relative(folder)) {
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    current /= part;
    std::error_code error;
    const auto status = fs::symlink_status(current, error);
    if (error || fs::is_symlink(status) || !fs::exists(status)) return std::nullopt;
  }
  // No components were added, so the text named the folder itself, which is not an export.
  if (current == folder) return std::nullopt;
  return current.string();
}

// The newest export of a processed version, when it lies beside the settings file or below it.
std::optional<std::string> dxoFullSizeOutput(const DOPValue& item, const fs::path& folder) {
  const DOPValue* outputs = item.value("OutputItems");
  const DOPValue* status = item.value("ProcessingStatus");
  // Anything but a processing status of exactly 3 gives no export, even when outputs are listed.
  if (!outputs || !status || status->kind != DOPValue::Kind::number || status->number != 3) return std::nullopt;
  struct Output {
    std::optional<std::string> name, path;
    std::string date;
  };
  std::vector<Output> records;
  for (const DOPValue* output : dxoList(*outputs)) {
    if (!output || output->kind != DOPValue::Kind::dictionary) continue;
    const DOPValue* date = output->value("ModificationDate");
    auto dateText = date ? date->stringValue() : std::nullopt;
    // An output without a date cannot be ranked, so it is left out.
    if (!dateText) continue;
    const DOPValue* name = output->value("Name");
    const DOPValue* outputPath = output->value("Path");
    records.push_back(
        {name ? name->stringValue() : std::nullopt, outputPath ? outputPath->stringValue() : std::nullopt, *dateText});
  }
  // Dates are compared as text, latest first, with file order kept among equals. Only the first
  // record is used: if its file is gone, older exports are not tried.
  std::stable_sort(records.begin(), records.end(), [](const Output& a, const Output& b) { return a.date > b.date; });
  if (records.empty()) return std::nullopt;
  const Output& newest = records.front();
  // A name is a file beside the settings; one that would leave that folder is not used.
  if (newest.name && core::isPlainPathComponent(*newest.name)) return dxoFileInside(folder, *newest.name);
  // The path is used only when the newest record has no name that is a plain file name. A usable
  // name whose file is missing has already ended the search above.
  if (newest.path && !newest.path->empty()) return dxoFileInside(folder, *newest.path);
  return std::nullopt;
}

}  // namespace

// Preview and thumbnail share one search over different cache folders; this one logs where it
// looks, the thumbnail search does not.
std::optional<std::string> dxoJPGPreviewPath(const std::string& versionUuid, DxoFileVersionNumber fileVersion) {
  return dxoCachePath(versionUuid, fileVersion, KespCatalogKitConstants::dxoPhotoLab7PreviewsURL(),
                      KespCatalogKitConstants::dxoPhotoLab6PreviewsURL(), true);
}

std::optional<std::string> dxoJPGThumbnailPath(const std::string& versionUuid, DxoFileVersionNumber fileVersion) {
  return dxoCachePath(versionUuid, fileVersion, KespCatalogKitConstants::dxoPhotoLab7ThumbnailsURL(),
                      KespCatalogKitConstants::dxoPhotoLab6ThumbnailsURL(), false);
}

// Returns up to three renderings: the cached preview, the cached thumbnail and the full-size
// export, in that order. Each is added only if its file is found, and an unreadable settings file
// or an unknown identifier gives an empty list.
std::vector<VersionPreview> readDxOPreviews(const std::string& path, const std::string& versionUuid) {
  std::vector<VersionPreview> previews;
  const auto root = readDOPFile(path);
  if (!root) return previews;
  const DOPValue* item = nullptr;
  for (const DOPValue* candidate : dxoItems(root.get())) {
    if (!candidate || candidate->kind != DOPValue::Kind::dictionary) continue;
    const DOPValue* uuid = candidate->value("Uuid");
    if (uuid && uuid->stringValue() == versionUuid) {
      item = candidate;
      break;
    }
  }
  if (!item) return previews;
  // Only an edited version has renderings of its own.
  const DOPValue* settings = item->value("Settings");
  const DOPValue* overrides = settings ? settings->value("Overrides") : nullptr;
  if (!overrides || dxoListSize(*overrides) == 0) return previews;
  const DxoFileVersionNumber fileVersion = dxoFileVersionNumber(root.get());
  if (auto preview = dxoJPGPreviewPath(versionUuid, fileVersion)) {
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[VersionPreview] path of preview " + *preview);
    previews.push_back(dxoPreview(versionUuid, PreviewQuality::largeSize, *preview));
  }
  if (auto thumbnail = dxoJPGThumbnailPath(versionUuid, fileVersion)) {
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[VersionPreview] thumbnail of preview " + *thumbnail);
    previews.push_back(dxoPreview(versionUuid, PreviewQuality::smallSize, *thumbnail));
  }
  if (auto output = dxoFullSizeOutput(*item, fs::path(path).parent_path())) {
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[VersionPreview] fullsize preview " + *output);
    previews.push_back(dxoPreview(versionUuid, PreviewQuality::fullSize, *output));
  }
  return previews;
}

// ---- ON1 ----

namespace {

// Brings JSON scalars to text so that later comparisons see one form: the number 4 and the string
// "4" both become "4", which is what getFlag tests. Null, arrays and objects give an empty text.
std::string on1Text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  if (value.is_number()) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
    return error == std::errc() ? std::string(buffer, end) : std::string();
  }
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  return {};
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

namespace {

// The document of an ON1 sidecar; null when unreadable, not JSON or nested beyond reason.
nlohmann::json readON1Document(const std::string& path) {
  // The nullptr returned here becomes a JSON null, not a null pointer, so callers test is_null or
  // is_object.
  const auto text = readSideCarText(path);
  if (!text) return nullptr;
  // ON1 files are flat, so a document nested deeper than a few levels is refused before parsing.
  int depth = 0, deepest = 0;
  // Brackets inside strings are text and must not count. The escape mark makes the scan skip the
  // character after a backslash, so an escaped quote does not end the string.
  bool inString = false, escaped = false;
  for (char c : *text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"')
      inString = true;
    else if (c == '{' || c == '[')
      deepest = std::max(deepest, ++depth);
    else if (c == '}' || c == ']')
      --depth;
  }
  // Depth is the number of brackets open at once, not their total: a thousand photos side by side
  // add no more depth than one.
  if (deepest > 64) return nullptr;
  // The last argument turns exceptions off, so text that is not JSON comes back as a discarded
  // value, which the next line sorts out together with documents whose top level is not an object.
  nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return nullptr;
  return document;
}

// Accepts the type as a number, a boolean or text, so 2, 2.0 and "2" all give 2. Text has to be a
// number to its end: "2x" gives 0, as does a missing type.
int on1Type(const nlohmann::json& photo) {
  auto type = photo.find("type");
  if (type == photo.end()) return 0;
  if (type->is_number()) return wholeNumber(type->get<double>()).value_or(0);
  if (type->is_boolean()) return type->get<bool>() ? 1 : 0;
  if (type->is_string()) {
    int value = 0;
    const std::string text = type->get<std::string>();
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
  }
  return 0;
}

bool hasSettings(const nlohmann::json& photo) {
  auto settings = photo.find("settings");
  // An empty settings object counts as unedited, so such a photo gets no adjustment stack.
  return settings != photo.end() && settings->is_object() && !settings->empty();
}

}  // namespace

// Holds the parsed JSON behind a shared pointer, so a copy of the reader made in getVersions
// refers to the same document instead of duplicating it.
struct On1SideCarDefinition::Document {
  nlohmann::json json;
};

std::shared_ptr<On1SideCarDefinition> On1SideCarDefinition::make(SideCarType type, const std::string& path,
                                                                 const std::optional<std::string>& masterPath) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return nullptr;
  if (const auto refusal = sideCarRefusal(path)) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "[ON1 Side Car] " + *refusal);
    return nullptr;
  }
  // Tested apart from parsing, because a file without read permission gives no reader, while a
  // readable file that is not JSON gives one that finds nothing.
  if (::access(path.c_str(), R_OK) != 0) return nullptr;
  std::shared_ptr<On1SideCarDefinition> definition(new On1SideCarDefinition());
  definition->type_ = type;
  definition->fullPath_ = path;
  definition->masterPath_ = masterPath;
  auto document = std::make_shared<Document>();
  // Not JSON: a reader whose every look-up finds nothing.
  document->json = readON1Document(path);
  definition->document_ = std::move(document);
  return definition;
}

namespace {

// Photos are members of one object, keyed by identifier; an absent identifier is looked up as the
// empty key. The pointer refers into the document, which must outlive its use.
const nlohmann::json* on1Photo(const nlohmann::json& document, const std::optional<std::string>& uuid) {
  if (!document.is_object()) return nullptr;
  auto photos = document.find("photos");
  if (photos == document.end() || !photos->is_object()) return nullptr;
  auto photo = photos->find(uuid.value_or(""));
  if (photo == photos->end() || !photo->is_object()) return nullptr;
  return &*photo;
}

// The metadata entry at a key's path; null when any member on the way is missing.
nlohmann::json on1Entry(const nlohmann::json* photo, SideCarMetadata key) {
  if (!photo) return nullptr;
  auto metadata = photo->find("metadata");
  if (metadata == photo->end()) return nullptr;
  const nlohmann::json* value = &*metadata;
  for (const auto& step : on1Path(key)) {
    if (!value->is_object()) return nullptr;
    auto next = value->find(step);
    if (next == value->end()) return nullptr;
    value = &*next;
  }
  // Returns a copy. A member that is missing and one that is JSON null look the same to the
  // caller, and both mean unset.
  return *value;
}

}  // namespace

std::vector<SideCarVersion> On1SideCarDefinition::getVersions() {
  std::shared_ptr<SideCarDefinition> self = weak_from_this().lock();
  if (!self) self = std::make_shared<On1SideCarDefinition>(*this);
  std::vector<SideCarVersion> versions;
  // Without the image's path there is nothing to match photos against, so no versions are given
  // even if the document holds some.
  if (!masterPath_ || !document_ || !document_->json.is_object()) return versions;
  auto photos = document_->json.find("photos");
  if (photos == document_->json.end() || !photos->is_object()) return versions;
  // One ON1 file can describe several images that share a stem. For the master "IMG.CR2", a photo
  // named "IMG.cr2" is kept and "IMG.jpg" is not. A photo without a name has an empty extension
  // and fits only a master without one.
  const std::string extension = lowered(pathExtension(fs::path(*masterPath_).filename().string()));
  for (const auto& [id, photo] : photos->items()) {
    if (!photo.is_object()) continue;
    const std::string name = photo.contains("name") ? on1Text(photo["name"]) : std::string();
    if (lowered(pathExtension(name)) != extension) continue;
    versions.push_back({id, self});
  }
  return versions;
}

std::optional<std::string> On1SideCarDefinition::getStringValue(const SideCarVersion& version,
                                                                SideCarMetadata key) const {
  if (!version.uuid) return std::nullopt;
  if (!document_) return std::string();
  // A key the photo does not hold is unset, so the file's own value stands for it.
  const nlohmann::json entry = on1Entry(on1Photo(document_->json, version.uuid), key);
  if (entry.is_null()) return std::nullopt;
  return on1Text(entry);
}

std::optional<std::vector<std::string>> On1SideCarDefinition::getArrayValue(const SideCarVersion& version,
                                                                            SideCarMetadata key) const {
  if (!version.uuid) return std::nullopt;
  std::vector<std::string> texts;
  if (!document_) return texts;
  const nlohmann::json entry = on1Entry(on1Photo(document_->json, version.uuid), key);
  if (entry.is_array()) {
    // A value that is not an array is passed over, so the result is then an empty list.
    for (const auto& element : entry) texts.push_back(on1Text(element));
  }
  return texts;
}

std::optional<int> On1SideCarDefinition::captureDateOffset(const SideCarVersion& version) const {
  const nlohmann::json* photo = document_ ? on1Photo(document_->json, version.uuid) : nullptr;
  if (!photo) return std::nullopt;
  auto metadata = photo->find("metadata");
  if (metadata == photo->end() || !metadata->is_object()) return std::nullopt;
  auto offset = metadata->find("CaptureDateOffset");
  if (offset == metadata->end() || !offset->is_number()) return std::nullopt;
  const long long seconds = offset->get<long long>();
  // Seconds east of GMT, accepted strictly between -18 and +18 hours. A value outside gives none,
  // and the capture date is then read without a zone.
  if (seconds <= -18 * 3600 || seconds >= 18 * 3600) return std::nullopt;
  return static_cast<int>(seconds);
}

std::optional<std::chrono::system_clock::time_point> On1SideCarDefinition::getCaptureDate(
    const SideCarVersion& version) const {
  const auto capture = getStringValue(version, SideCarMetadata::CaptureDateUpdatedByUser);
  if (!capture) return std::nullopt;
  // ON1 writes the capture date in English, with its offset from GMT beside it.
  std::optional<MetaTimeZone> zone;
  // The offset is turned into a zone name: 19800 seconds give 19800 / 3600 = 5 and 1800 / 60 = 30,
  // so "GMT+05:30". The sign is written separately, so both divisions work on a positive number.
  if (const auto offset = captureDateOffset(version)) {
    char identifier[32];
    const int magnitude = *offset < 0 ? -*offset : *offset;
    std::snprintf(identifier, sizeof identifier, "GMT%c%02d:%02d", *offset < 0 ? '-' : '+', magnitude / 3600,
                  (magnitude % 3600) / 60);
    zone = MetaTimeZone{identifier};
  }
  return sideCarDate(capture, "EEE MMM dd HH:mm:ss yyyy", zone);
}

std::optional<std::chrono::system_clock::time_point> On1SideCarDefinition::getLastEditDate(
    const SideCarVersion&) const {
  // The time of the whole file, so all versions in one ON1 sidecar share the same edit date.
  return modificationDate(fullPath_);
}

std::optional<PhotoStatusFlag> On1SideCarDefinition::getFlag(const SideCarVersion& version) const {
  // The codes are compared as text after on1Text, so it does not matter whether the file holds a
  // number or a string. A code not listed gives none.
  const auto text = getStringValue(version, SideCarMetadata::Flag);
  if (text == "0") return PhotoStatusFlag::none;
  if (text == "2") return PhotoStatusFlag::rejected;
  if (text == "4") return PhotoStatusFlag::picked;
  return std::nullopt;
}

std::optional<std::vector<std::string>> On1SideCarDefinition::getKeywords(const SideCarVersion& version) const {
  return getArrayValue(version, SideCarMetadata::Keywords);
}

std::shared_ptr<const ImageAdjustmentStack> On1SideCarDefinition::getImageAdjustmentStack(
    const SideCarVersion& version) const {
  const nlohmann::json* photo = document_ ? on1Photo(document_->json, version.uuid) : nullptr;
  // Only the presence of settings matters here; what they contain is not examined. The photo's
  // name, if it has one, decides whether the original counts as raw.
  if (!photo || !hasSettings(*photo)) return nullptr;
  const std::optional<std::string> name =
      photo->contains("name") ? std::optional<std::string>(on1Text((*photo)["name"])) : std::nullopt;
  return std::make_shared<On1ImageAdjustmentStack>(name);
}

bool On1SideCarDefinition::isMasterVersion(const SideCarVersion& version) const {
  const nlohmann::json* photo = document_ ? on1Photo(document_->json, version.uuid) : nullptr;
  // Type 2 marks the master. An unknown photo, or a reader without a document, gives false.
  return photo && on1Type(*photo) == 2;
}

std::optional<SideCarValues> readON1SideCar(const std::string& path, const std::string& masterPath) {
  auto definition = On1SideCarDefinition::make(SideCarType::on1, path, masterPath);
  if (!definition) return std::nullopt;
  const auto versions = definition->getVersions();
  if (versions.empty()) return std::nullopt;
  // Gives one version, the master if there is one. Otherwise it is the first, which means the
  // smallest identifier and not the first in the file, because nlohmann::json keeps object members
  // sorted by key.
  for (const auto& version : versions) {
    if (version.isMasterVersion()) return sideCarValues(version);
  }
  return sideCarValues(versions.front());
}

// Gives every version that fits the master's extension. None means that no reader could be made;
// an empty list means that the file holds no fitting photo.
std::optional<std::vector<SideCarValues>> readON1SideCarVersions(const std::string& path,
                                                                 const std::string& masterPath) {
  auto definition = On1SideCarDefinition::make(SideCarType::on1, path, masterPath);
  if (!definition) return std::nullopt;
  std::vector<SideCarValues> versions;
  for (const auto& version : definition->getVersions()) versions.push_back(sideCarValues(version));
  return versions;
}

// Returns a message for the user, or none when there is nothing to report. A path that is no
// regular file counts as nothing to report, and so do types without a reader. The steps follow the
// readers' own, so each message names the first one that fails.
std::optional<std::string> sideCarReadFailure(SideCarType type, const std::string& path) {
  if (type == SideCarType::xmp) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    if (auto refusal = sideCarRefusal(path)) return refusal;
    // Read as bytes so that a file that cannot be opened, one that is blank and one that is not
    // XMP can be told apart.
    const auto bytes = readSideCarFile(path);
    if (!bytes) return "The XMP sidecar " + path + " cannot be opened: it is not read";
    // An empty file holds nothing to lose.
    if (bytes->find_first_not_of(" \t\r\n") == std::string::npos || XMPFile::fromData(*bytes)) return std::nullopt;
    return "The XMP sidecar " + path + " does not parse as XMP: it is not read";
  }
  if (type != SideCarType::dxo && type != SideCarType::on1) return std::nullopt;
  const std::string kind = type == SideCarType::dxo ? "DxO" : "ON1";
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  if (auto refusal = sideCarRefusal(path)) return refusal;
  const auto text = readSideCarText(path);
  if (!text) return "The " + kind + " sidecar " + path + " cannot be opened: it is not read";
  if (type == SideCarType::dxo) {
    std::shared_ptr<DOPValue> root;
    try {
      root = DOPParser(*text).root();
    } catch (const DOPParseError& failure) {
      return "The DxO sidecar " + path + " does not parse (" + failure.what() + "): it is not read";
    }
    // Parsing alone is not enough: a file can be well formed and still have its items elsewhere,
    // and the reader would then list no versions without saying so.
    const auto items = dxoDictionaryItems(root.get());
    if (items.empty())
      return "The DxO sidecar " + path + " holds no items in a layout this reader knows: it is not read";
    // Only an item with an identifier is a version; the rating and edits of the others are lost.
    if (std::none_of(items.begin(), items.end(), [](const DOPValue* item) {
          const DOPValue* uuid = item->value("Uuid");
          return uuid && uuid->stringValue();
        }))
      return "The DxO sidecar " + path + " holds no item with an identifier: it is not read";
    return std::nullopt;
  }
  // Null stands for several cases at once: unreadable, not JSON, nested too deeply, or a top level
  // that is not an object.
  const nlohmann::json document = readON1Document(path);
  if (document.is_null()) return "The ON1 sidecar " + path + " does not parse: it is not read";
  auto photos = document.find("photos");
  if (photos == document.end() || !photos->is_object() || photos->empty())
    return "The ON1 sidecar " + path + " holds no photos in a layout this reader knows: it is not read";
  return std::nullopt;
}

// The extension alone chooses the reader, and an unknown one gives null. XMP has no use for the
// master path; DxO checks it if given; ON1 needs it, since its reader lists no versions without
// it.
std::shared_ptr<SideCarDefinition> makeSideCarDefinition(const std::string& path,
                                                         const std::optional<std::string>& masterPath) {
  const auto type = sideCarTypeFromExtension(pathExtension(path));
  if (!type) return nullptr;
  switch (*type) {
    case SideCarType::xmp:
      return XmpSideCarDefinition::fromFile(path);
    case SideCarType::on1:
      return On1SideCarDefinition::make(*type, path, masterPath);
    case SideCarType::dxo:
      return DxoSideCarDefinition::make(*type, path, masterPath);
    case SideCarType::noneOrUnmanaged:
      break;
  }
  return nullptr;
}

}  // namespace tremoline::kit
