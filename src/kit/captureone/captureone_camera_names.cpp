/*
 * Turns a camera name into the identifier used by Capture One. A spaced, hyphenated name is first
 * squeezed by compactCameraName, and normalizedCameraName then looks the result up in the
 * translation map that the constructor fills from a fixed table. When the map has no entry,
 * ordered text rules run: brand and series prefixes, then Canon EOS generation suffixes, then a
 * second set of prefixes. The first hit ends the search, so no result is fed back into the map or
 * through a second rule. A name that nothing matches comes out unchanged.
 */
#include "kit/captureone/captureone_camera_names.h"

#include <array>
#include <utility>

namespace tremoline::kit {

namespace {

// Exact, case-sensitive rows of compact name and identifier. A row is needed where the rules would
// give another answer: by rule "CanonEOS1DXMarkII" would become "CanonEOS1DXMk2", but its row
// gives "CanonEOS1DX2". Spellings that differ only in case are separate keys, so "LEICAQ(Typ116)"
// and "LeicaQ(Typ116)" each have a row. Several names can share one target, such as the three rows
// leading to "PanasonicFZ72", so the table can't be inverted. Targets mix upper and lower case and
// are handed out exactly as written here.
const std::pair<const char*, const char*> kTranslation[] = {{"NikonDf", "NikonD1X"},
                                                            {"NikonD1", "NikonD1X"},
                                                            {"Nikon D1", "NikonD1X"},
                                                            {"NIKON D1", "nikond1x"},
                                                            {"NikonD1H", "nikond1x"},
                                                            {"NikonD3S", "NikonD3s"},
                                                            {"NikonD4S", "NikonD4s"},
                                                            {"NikonD300S", "NikonD300s"},
                                                            {"NikonD40X", "NikonD40x"},
                                                            {"Nikon1S2", "NikonS1"},
                                                            {"NikonE5400", "NikonD7200"},
                                                            {"NikonE5700", "NikonD7200"},
                                                            {"NikonE8400", "NikonD7200"},
                                                            {"NikonCoolpixB700", "NikonD7200"},
                                                            {"NikonCoolpixE8800", "NikonD7200"},
                                                            {"NikonZ62", "nikonz6_2"},
                                                            {"NikonZ6II", "nikonz6_2"},
                                                            {"NikonZ72", "nikonz7_2"},
                                                            {"NikonZ7II", "nikonz7_2"},
                                                            {"CanonPowerShotG1", "canonpowershotg11"},
                                                            {"CanonPowerShotPro70", "canonpowershotpro1"},
                                                            {"CanonPowerShotSX1IS", "canonpowershots90"},
                                                            {"CanonPowerShotS30", "canonpowershots90"},
                                                            {"CanonPowerShotS40", "canonpowershots90"},
                                                            {"CanonPowerShotS45", "canonpowershots90"},
                                                            {"CanonPowerShotS50", "canonpowershots90"},
                                                            {"CanonPowerShotS60", "canonpowershots90"},
                                                            {"CanonPowerShotS70", "canonpowershots90"},
                                                            {"CanonPowerShotSX50HS", "canonpowershots90"},
                                                            {"CanonPowerShotSX60HS", "canonpowershots90"},
                                                            {"CanonPowerShotA720IS", ""},
                                                            {"CanonPowerShotSX40HS", ""},
                                                            {"CanonPowerShotSX100IS", ""},
                                                            {"CanonPowerShotSX130IS", ""},
                                                            {"CanonPowerShotSX260HS", ""},
                                                            {"CanonPowerShotSX510HS", ""},
                                                            {"CanonPowerShotA3200IS", ""},
                                                            {"CanonPowerShotSD450", ""},
                                                            {"PanasonicDMCCM1", ""},
                                                            {"SigmaDP1", ""},
                                                            {"SigmaDP1Merrill", ""},
                                                            {"CanonEOSM2", "CanonEOSM"},
                                                            {"CanonEOS1DMarkII", "canoneos1dmarkii"},
                                                            {"CanonEOS1DMarkIIN", "CanonEOS1DMKIIN"},
                                                            {"CanonEOS1DMarkIII", "CanonEOS1DMKIII"},
                                                            {"CanonEOS1DsMarkII", "CanonEOS1DsMKII"},
                                                            {"CanonEOS1DsMarkIII", "CanonEOS1DsMKIII"},
                                                            {"CanonEOS1DXMarkII", "CanonEOS1DX2"},
                                                            {"CanonPowerShotG7XMarkII", "CanonG7XmkII"},
                                                            {"CanonPowerShotG1XMarkII", "CanonG1XmkII"},
                                                            {"CanonPowerShotG1XMarkIII", "CanonG1XMk3"},
                                                            {"CanonPowerShotG9XMarkII", "CanonG9XMk2"},
                                                            {"CanonEOS1D", "canoneos1d"},
                                                            {"CanonEOS1Ds", "canoneos1ds"},
                                                            {"FujifilmXS1", "FujiXS1"},
                                                            {"FujifilmX100S", "FujiX100s"},
                                                            {"FujifilmXE2S", "FujiXE2s"},
                                                            {"FujifilmXT30", "FujiXT30"},
                                                            {"OlympusC5050Z", "OlympusC7070"},
                                                            {"OlympusC5060WZ", "OlympusC7070"},
                                                            {"OlympusC8080WZ", "OlympusC7070"},
                                                            {"OlympusC7070WZ", "OlympusC7070"},
                                                            {"OlympusSP570UZ", "OlympusEP5"},
                                                            {"OlympusEM1MarkII", "OlympusEM1II"},
                                                            {"OlympusEM1MarkIII", "OlympusEM1Mk3"},
                                                            {"OlympusEM10MarkII", "OlympusEM10II"},
                                                            {"OlympusEM10MarkIII", "OlympusEM10Mk3"},
                                                            {"OlympusEM5MarkII", "OlympusEM5II"},
                                                            {"OlympusEM5MarkIII", "OlympusEM5Mk3"},
                                                            {"OlympusE600", "OlympusEPL6"},
                                                            {"OlympusSH2", "OlympusE330"},
                                                            {"OlympusSP320", "OlympusE330"},
                                                            {"OlympusSP350", "OlympusE330"},
                                                            {"OlympusSP500UZ", "OlympusE330"},
                                                            {"KonicaMinoltaMaxxum5D", "MinoltaMaxxum5D"},
                                                            {"KonicaMinoltaMaxxum7D", "MinoltaMaxxum7D"},
                                                            {"MinoltaDiMAGEA1", "MinoltaDiMageA1"},
                                                            {"KonicaMinoltaDiMAGEA2", "MinoltaDiMageA2"},
                                                            {"KonicaMinoltaDiMAGEA200", "MinoltaDiMageA2"},
                                                            {"MinoltaDiMAGE5", "MinoltaDiMageA2"},
                                                            {"MinoltaDiMAGE7", "MinoltaDiMageA2"},
                                                            {"MinoltaDiMAGE7i", "MinoltaDiMageA2"},
                                                            {"MinoltaDiMAGE7Hi", "MinoltaDiMageA2"},
                                                            {"PanasonicDMCFX150", "PanasonicFZ150"},
                                                            {"PanasonicDMCFZ28", "PanasonicFZ45"},
                                                            {"PanasonicDMCFZ35", "PanasonicFZ45"},
                                                            {"PanasonicDMCFZ40", "PanasonicFZ45"},
                                                            {"PanasonicDMCFZ30", "PanasonicFZ45"},
                                                            {"PanasonicDMCFZ50", "PanasonicFZ45"},
                                                            {"PanasonicDMCFZ8", "PanasonicFZ45"},
                                                            {"PanasonicDMCFZ18", "PanasonicFZ45"},
                                                            {"PanasonicDMCZS40", "PanasonicFZ45"},
                                                            {"PanasonicDMCZS50", "PanasonicFZ45"},
                                                            {"PanasonicDMCZS60", "PanasonicFZ45"},
                                                            {"PanasonicDMCZS100", "PanasonicFZ45"},
                                                            {"PanasonicDMCFZ300", "PanasonicFZ200"},
                                                            {"PanasonicDCZS70", "PanasonicFZ200"},
                                                            {"PanasonicDCZS80", "PanasonicFZ200"},
                                                            {"PanasonicDCZS200", "PanasonicFZ200"},
                                                            {"PanasonicDMCFZ70", "PanasonicFZ72"},
                                                            {"PanasonicDCFZ82", "PanasonicFZ72"},
                                                            {"PanasonicDMCGX85", "PanasonicGX8"},
                                                            {"PanasonicDCGX880", "PanasonicGX8"},
                                                            {"PanasonicDMCLX9", "PanasonicLX7"},
                                                            {"PanasonicDMCL10", "PanasonicLX7"},
                                                            {"PanasonicDMCL1", "PanasonicLX3"},
                                                            {"PanasonicDMCLX2", "PanasonicLX3"},
                                                            {"PanasonicDMCLX1", "PanasonicLX3"},
                                                            {"PanasonicDCG95", "PanasonicG9"},
                                                            {"PanasonicDCGF9", "PanasonicG9"},
                                                            {"LeicaC(Typ112)", "LeicaC"},
                                                            {"LeicaDigilux2", "LeicaDLuxTyp109"},
                                                            {"LeicaDLUX(Typ109)", "LeicaDLuxTyp109"},
                                                            {"LeicaDLUX3", "LeicaDigilux3"},
                                                            {"LeicaVLUX(Typ114)", "LeicaVLuxTyp114"},
                                                            {"LeicaVLUX1", "LeicaVLuxTyp114"},
                                                            {"LeicaDLUX4", "LeicaDLux4"},
                                                            {"LeicaDLUX5", "LeicaDLux5"},
                                                            {"LeicaDLUX6", "LeicaDLux6"},
                                                            {"M8DigitalCamera", "LeicaM8"},
                                                            {"LEICAM(Typ240)", "LeicaM240"},
                                                            {"LEICAX2", "LeicaX2"},
                                                            {"LEICAQ(Typ116)", "LeicaQTyp116"},
                                                            {"LeicaQ(Typ116)", "LeicaQTyp116"},
                                                            {"LEICAQ2", "LeicaQ2"},
                                                            {"LEICASL(Typ601)", "LeicaCL"},
                                                            {"LeicaSL(Typ601)", "LeicaCL"},
                                                            {"LEICACL", "LeicaCL"},
                                                            {"PentaxK1MarkII", "PentaxK1M2"},
                                                            {"PentaxKS1", "PentaxKM"},
                                                            {"PentaxKm", "PentaxKM"},
                                                            {"PentaxKr", "PentaxKR"},
                                                            {"PENTAXKr", "PentaxKR"},
                                                            {"PentaxKx", "PentaxKX"},
                                                            {"PENTAXKx", "PentaxKX"},
                                                            {"PentaxK2000", "PentaxK200D"},
                                                            {"PentaxK500", "PentaxK200D"},
                                                            {"Pentax645D", "PentaxK5"},
                                                            {"Pentax645Z", "PentaxK5"},
                                                            {"PENTAX645Z", "PentaxK5"},
                                                            {"PENTAX645D", "PentaxK5"},
                                                            {"PENTAXK500", "PentaxK5"},
                                                            {"PENTAXQ7", "PentaxK5"},
                                                            {"PENTAXQ10", "PentaxK5"},
                                                            {"PENTAXK3MarkIII", "PentaxK3II"},
                                                            {"Pentax*istD", "PentaxStaristD"},
                                                            {"Pentax*istDL", "PentaxStaristDL"},
                                                            {"Pentax*istDL2", "PentaxStaristDL2"},
                                                            {"Pentax*istDS", "PentaxStaristDS"},
                                                            {"Pentax*istDS2", "PentaxStaristDS2"},
                                                            {"SamsungEX1", "SamsungEX2F"},
                                                            {"SamsungNX1100", "SamsungNX1000"},
                                                            {"SamsungNX500", "SamsungNX5"},
                                                            {"SamsungEKGN120", "SamsungNX200"},
                                                            {"SamsungWB2000", "SamsungNX200"},
                                                            {"SamsungGX20", "SamsungNX200"},
                                                            {"SamsungG920F", "SamsungNX200"},
                                                            {"SamsungG935F", "SamsungNX200"},
                                                            {"SamsungGX10", "SamsungNX200"},
                                                            {"SonyHX99", "SonyHX99"},
                                                            {"SonyILCA77M2", "SonyA77M2"},
                                                            {"SonyILCA68", "SonyA68"},
                                                            {"SonyILCA99M2", "SonyA99M2"},
                                                            {"SonyDCZV1B", "SonyA100"}};

// With a start position of 0, rfind can test only the beginning of the text, so a mismatch doesn't
// set off a scan of the whole string as find would. A text shorter than the prefix yields npos and
// so false. An empty prefix matches every text, which matters for the rule arrays below.
bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& text, std::string_view suffix) {
  // The size test must come first: with a shorter text the unsigned subtraction would wrap to a
  // huge position, and compare would throw std::out_of_range. A text equal to the suffix passes
  // with position 0.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Fills only the translation map, which is all that normalizedCameraName reads from the object.
// The remaining members keep their defaults, so isLoaded() is false and hasCameraTable() is false
// after this constructor.
CaptureOneDataHelper::CaptureOneDataHelper() {
  // The literals become std::string keys and values, so lookups compare characters and not
  // pointers. emplace leaves an existing key alone: if a name were entered twice in the table, the
  // upper row would win and the lower one would be dropped silently. Otherwise row order has no
  // effect, since the map sorts by key.
  for (const auto& [from, to] : kTranslation) translation_.emplace(from, to);
}

// Expects the compact form: a rule such as "CanonPowerShotG" can't match "Canon PowerShot G16",
// which would come back as it is. Matching is case-sensitive throughout. The steps run from most
// to least specific, exact name before pattern, because a row must be able to override a rule. For
// example "Nikon1S2" gives "NikonS1" from its row, where the "Nikon1" prefix rule alone would give
// "NikonS2".
std::string CaptureOneDataHelper::normalizedCameraName(const std::string& name) const {
  // The test is whether the key exists, not whether its value has text. "CanonPowerShotSX40HS" has
  // an empty value and returns an empty string here; if empty values were treated as misses, the
  // "CanonPowerShotS" rule would turn it into "CanonSX40HS". Callers must therefore be ready for
  // an empty result from a non-empty name.
  if (const auto it = translation_.find(name); it != translation_.end()) return it->second;
  // Order matters where one prefix begins another: "FujifilmFinePix" has to stand before
  // "Fujifilm", or "FujifilmFinePixX100" would become "FujiFinePixX100" and not "FujiX100". The
  // array size must equal the number of rows. A size that is too large compiles, but leaves empty
  // pairs at the end, and an empty prefix matches every name, so the function would return here
  // and the rules further down would never run.
  static const std::array<std::pair<std::string_view, std::string_view>, 10> prefixes = {{
      {"SonyILCE", "SonyA"},
      {"SonySLT", "Sony"},
      {"SonyDSLR", "Sony"},
      {"SonyDSCRX", "SonyRX"},
      {"FujifilmFinePix", "Fuji"},
      {"Fujifilm", "Fuji"},
      {"CanonPowerShotG", "CanonG"},
      {"CanonPowerShotP", "CanonP"},
      {"CanonPowerShotS", "CanonS"},
      {"PENTAX", "Pentax"},
  }};
  for (const auto& [prefix, replacement] : prefixes) {
    // Swaps the prefix and keeps the rest: "SonyILCE7M3" gives "SonyA" plus "7M3", and
    // "CanonPowerShotG16" gives "CanonG16", the series letter being part of both prefix and
    // replacement. substr can't throw, as the match proves the name is at least as long as the
    // prefix; a name that is only the prefix gives only the replacement. The explicit std::string
    // is there because a string_view can't be joined to a string with +.
    if (startsWith(name, prefix)) return std::string(replacement) + name.substr(prefix.size());
  }
  // The generation suffixes are shortened for EOS names only. Names of other makes that end in
  // "MarkII", such as "OlympusEM1MarkII", depend on their own rows in the table. An EOS name
  // without one of these endings, such as "CanonEOS80D", falls through to the steps below.
  if (startsWith(name, "CanonEOS")) {
    // The order of these rows is free, because the match is made at the end of the name: the last
    // six characters of "MarkIII" are "arkIII", so "MarkII" doesn't match it. As with the
    // prefixes, the size must fit the row count, since an empty suffix would match everything.
    static const std::array<std::pair<std::string_view, std::string_view>, 3> suffixes = {
        {{"MarkII", "Mk2"}, {"MarkIII", "Mk3"}, {"MarkIV", "Mk4"}}};
    for (const auto& [suffix, replacement] : suffixes) {
      // Cuts the suffix off and appends the short form. "CanonEOS5DMarkIII" has 17 characters and
      // the suffix 7, so the first 10, "CanonEOS5D", are kept and the result is "CanonEOS5DMk3".
      // EOS models whose identifier is written differently, such as "CanonEOS1DMarkIII" with
      // "CanonEOS1DMKIII", are caught by the table before reaching this line.
      if (endsWith(name, suffix)) return name.substr(0, name.size() - suffix.size()) + std::string(replacement);
    }
  }
  // None of these prefixes overlaps with the earlier rules or with each other: "PanasonicDMC" has
  // an M where "PanasonicDC" has a C. Both Panasonic forms lose their series code, so
  // "PanasonicDMCGH4" gives "PanasonicGH4" and "PanasonicDCGH5" gives "PanasonicGH5".
  static const std::array<std::pair<std::string_view, std::string_view>, 4> later = {{
      {"PanasonicDMC", "Panasonic"},
      {"PanasonicDC", "Panasonic"},
      {"NikonCoolpix", "Nikon"},
      {"Nikon1", "Nikon"},
  }};
  for (const auto& [prefix, replacement] : later) {
    if (startsWith(name, prefix)) return std::string(replacement) + name.substr(prefix.size());
  }
  // An unmatched name, including an empty one, is returned as given, with no sign that nothing was
  // found. A caller can't tell from the result alone whether the camera is known.
  return name;
}

// Works byte by byte, which leaves UTF-8 text intact because the space and hyphen bytes never
// occur inside a multi-byte character. Letter case, asterisks and parentheses stay, and the table
// keys rely on that: "Pentax *ist DL2" becomes "Pentax*istDL2", which has a row. Tabs and
// underscores also stay. Applying it twice changes nothing more, and a name made up only of spaces
// and hyphens becomes empty.
std::string compactCameraName(std::string_view name) {
  std::string compact;
  for (const char c : name) {
    if (c != ' ' && c != '-') compact += c;
  }
  return compact;
}

}  // namespace tremoline::kit
