/*
 * Builds a synthetic Lightroom catalog for benchmarks by filling a fixture database with seeded
 * random rows, and keeps finished catalogs on disk for reuse. The upper helpers turn random draws
 * into text, first as numbers and identifiers, then as Lua tables that are assembled into a
 * develop text. The generator writes lookup tables, folders and keywords before the images,
 * because image rows refer to their ids, and then adds the collections and stacks that refer to
 * the images. One random engine is passed through the whole run, so adding, removing or reordering
 * a draw changes what follows it. Facts gathered while writing can also be counted back from a
 * finished file.
 */
#include "bench/support/lightroom_bench_catalog.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "support/kit/lightroom/lightroom_fixture.h"

#ifndef TREMOLINE_BENCH_CACHE_DIR
#define TREMOLINE_BENCH_CACHE_DIR ""
#endif

namespace tremoline::bench {

namespace {

namespace fs = std::filesystem;
using core::db::Database;
using core::db::DatabaseValue;
using core::db::Statement;
using core::db::StatementArguments;

// Bump when the generated content changes, so stale cached catalogs are not reused.
constexpr int kGeneratorVersion = 1;

// These kinds go into the creationId column. The count queries near the end spell the collection
// and smart collection strings out again, so a change here must be made there too.
constexpr const char* kCollection = "com.adobe.ag.library.collection";
constexpr const char* kGroup = "com.adobe.ag.library.group";
constexpr const char* kSmart = "com.adobe.ag.library.smart_collection";

// ---- Random values ---------------------------------------------------------------------------

std::int64_t between(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
  // Both ends are included, so between(random, 1, 8) can return 8. The standard leaves low > high
  // undefined, so callers must not pass an empty range.
  return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

// The high end is excluded, unlike in between().
double realBetween(std::mt19937_64& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

// Takes one draw whatever the outcome. Callers often use it as the right side of &&, where a false
// left side skips the draw altogether.
bool chance(std::mt19937_64& random, double probability) { return std::bernoulli_distribution(probability)(random); }

// Returns a reference into the array, so the array has to outlive the result. The tables passed
// here are static or constexpr for that reason, and an empty one would give between() an invalid
// range.
template <class T, std::size_t N>
const T& pick(std::mt19937_64& random, const std::array<T, N>& items) {
  // The upper bound is N - 1 because between() includes it.
  return items[static_cast<std::size_t>(between(random, 0, static_cast<std::int64_t>(N) - 1))];
}

// Uses the low four bits of a fresh engine value per digit, so a 32-digit id moves the engine on
// by 32 steps.
std::string hex(std::mt19937_64& random, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(static_cast<std::size_t>(digits));
  for (int i = 0; i < digits; ++i) text += kDigits[random() & 15];
  return text;
}

// The usual 8-4-4-4-12 grouping in upper case, 36 characters long. The digits are plain random
// ones, with no version or variant bits set.
std::string uuid(std::mt19937_64& random) {
  return hex(random, 8) + "-" + hex(random, 4) + "-" + hex(random, 4) + "-" + hex(random, 4) + "-" + hex(random, 12);
}

// Locale-independent, shortest round-trip text of a number, as Lightroom writes reals.
std::string number(double value) {
  // The shortest round-trip form of a double needs at most 24 characters, as in
  // "-2.2250738585072014e-308", so 32 are enough and the error code needs no check. to_chars
  // writes no terminator, which is why the string is cut at result.ptr.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Rounds to the nearest multiple of step: 0.254 with step 0.01 becomes 25.4, then 25, then "0.25".
// The product is a binary double, so the text can carry more digits than the step has. A small
// negative such as -0.004 ends as negative zero and prints as "-0".
std::string rounded(double value, double step) { return number(std::round(value / step) * step); }

// Pads to two digits for dates and times: 7 gives "07" and 12 stays "12". Meant for values from 0
// to 99.
std::string two(int value) { return value < 10 ? "0" + std::to_string(value) : std::to_string(value); }

// ---- Develop texts ---------------------------------------------------------------------------

using Entry = std::pair<std::string, std::string>;

// Adds the quotes but escapes nothing, so the text must hold no quote, backslash or line break of
// its own.
std::string quotedText(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A Lua table as Lightroom serialises it: "{ a = 1,\nb = 2 }", keys sorted, "{  }" when empty.
std::string table(std::vector<Entry> entries) {
  // Values are written exactly as given, so a string must already have gone through quotedText()
  // and a nested table through table() or list().
  if (entries.empty()) return "{  }";
  // The copy taken by value is sorted here, so callers may append entries in any order. The
  // comparison is by byte and the sort is not stable, so keys should be unique.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
  std::string text = "{ ";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += ",\n";
    text += entries[i].first;
    text += " = ";
    text += entries[i].second;
  }
  return text + " }";
}

// Framed like table(), but the items keep their order. Curves depend on that, because their
// numbers are read in x, y pairs.
std::string list(const std::vector<std::string>& items) {
  if (items.empty()) return "{  }";
  std::string text = "{ ";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ",\n";
    text += items[i];
  }
  return text + " }";
}

// The items are tables already turned into text, so nothing is quoted or sorted at this level.
std::string tableList(const std::vector<std::string>& tables) { return list(tables); }

// Returns a flat list of x, y pairs that starts at 0, 0 and ends at 255, 255. A linear curve has
// just those two points and draws nothing from the engine.
std::string curve(std::mt19937_64& random, bool linear) {
  std::vector<std::string> points{"0", "0"};
  if (!linear) {
    const int inner = static_cast<int>(between(random, 2, 5));
    int x = 0;
    for (int i = 1; i <= inner; ++i) {
      // The largest step shrinks as points are added, which keeps x rising and short of the end
      // point. With 2 inner points the step is 20 to 85 and x reaches at most 170; with 5 it is 20
      // to 42 and x reaches at most 210.
      x = std::min(250, x + static_cast<int>(between(random, 20, 255 / (inner + 1))));
      // y stays within 18 of x, so the curve follows the diagonal, though y can dip from one point
      // to the next.
      const int y = std::clamp(x + static_cast<int>(between(random, -18, 18)), 0, 255);
      points.push_back(std::to_string(x));
      points.push_back(std::to_string(y));
    }
  }
  points.push_back("255");
  points.push_back("255");
  return list(points);
}

// Returns unsorted entries for the caller to pass to table(). The mask arrives as finished text
// and becomes the single item of CorrectionMasks.
std::vector<Entry> localCorrection(std::mt19937_64& random, std::string maskTable) {
  std::vector<Entry> entries{
      {"CorrectionActive", chance(random, 0.9) ? "true" : "false"},
      {"CorrectionAmount", "1"},
      {"CorrectionMasks", tableList({std::move(maskTable)})},
      {"CorrectionName", quotedText("")},
      {"CorrectionSyncID", quotedText(hex(random, 32))},
      {"MainCurve", list({"0", "0", "255", "255"})},
      {"RedCurve", list({"0", "0", "255", "255"})},
      {"GreenCurve", list({"0", "0", "255", "255"})},
      {"BlueCurve", list({"0", "0", "255", "255"})},
      {"What", quotedText("Correction")},
  };
  // About 85 in 100 of these sliders stay at 0. A slider that moves takes a second draw for its
  // value, so the number of draws differs from one correction to the next.
  for (const char* key : {"LocalBlacks2012",     "LocalBrightness",  "LocalClarity",
                          "LocalClarity2012",    "LocalContrast",    "LocalContrast2012",
                          "LocalDefringe",       "LocalDehaze",      "LocalGrain",
                          "LocalHighlights2012", "LocalHue",         "LocalLuminanceNoise",
                          "LocalMoire",          "LocalSaturation",  "LocalShadows2012",
                          "LocalSharpness",      "LocalTemperature", "LocalTexture",
                          "LocalTint",           "LocalToningHue",   "LocalToningSaturation",
                          "LocalWhites2012"}) {
    entries.emplace_back(key, chance(random, 0.15) ? rounded(realBetween(random, -0.6, 0.6), 0.01) : "0");
  }
  entries.emplace_back("LocalExposure", "0");
  // Drawn without a chance() test, so a correction normally changes at least the exposure.
  entries.emplace_back("LocalExposure2012", rounded(realBetween(random, -1.2, 0.8), 0.01));
  return entries;
}

// The line runs mostly downwards: ZeroY lies in 0.3 to 0.6 and FullY in 0.7 to 1.0, while FullX
// stays within 0.05 of ZeroX. A braced list is evaluated from left to right, so moving an entry
// changes the values drawn for a given seed even though table() sorts the keys afterwards.
std::string gradientMask(std::mt19937_64& random, int index) {
  const double x = realBetween(random, 0.2, 0.8);
  return table({{"CenterWeight", "0"},
                {"FullX", number(x + realBetween(random, -0.05, 0.05))},
                {"FullY", number(realBetween(random, 0.7, 1.0))},
                {"MaskActive", "true"},
                {"MaskBlendMode", "0"},
                {"MaskID", quotedText(hex(random, 32))},
                {"MaskInverted", "false"},
                {"MaskName", quotedText("Linear Gradient " + std::to_string(index))},
                {"MaskSubType", "0"},
                {"MaskValue", "1"},
                {"MaskVersion", "2"},
                {"What", quotedText("Mask/Gradient")},
                {"ZeroX", number(x)},
                {"ZeroY", number(realBetween(random, 0.3, 0.6))}});
}

// Right and Bottom are offsets from Left and Top, so the box has a positive size and stays inside
// the 0 to 1 range. The largest case is 0.5 + 0.45 = 0.95.
std::string radialMask(std::mt19937_64& random, int index) {
  const double left = realBetween(random, 0.05, 0.5);
  const double top = realBetween(random, 0.05, 0.5);
  return table({{"Angle", rounded(realBetween(random, 0, 180), 0.001)},
                {"Bottom", number(top + realBetween(random, 0.1, 0.45))},
                {"Feather", "50"},
                {"Flipped", "false"},
                {"Left", number(left)},
                {"MaskActive", "true"},
                {"MaskBlendMode", "0"},
                {"MaskID", quotedText(hex(random, 32))},
                {"MaskInverted", chance(random, 0.5) ? "true" : "false"},
                {"MaskName", quotedText("Radial Gradient " + std::to_string(index))},
                {"MaskSubType", "1"},
                {"MaskValue", "1"},
                {"MaskVersion", "2"},
                {"Right", number(left + realBetween(random, 0.1, 0.45))},
                {"Roundness", "0"},
                {"Top", number(top)},
                {"What", quotedText("Mask/CircularGradient")}});
}

// Assembled by hand because of the nested Group table; only Parameters goes through table(). That
// inner table has its own ConvertToGrayscale entry, fixed at false, which matters to the text
// search in writeImage.
std::string look(std::mt19937_64& random) {
  static constexpr std::array<std::pair<const char*, const char*>, 4> kLooks{{
      {"Adobe Color", "B952C231111CD8E0ECCF14B86BAA7077"},
      {"Adobe Landscape", "0D4A57A9A52BD6F6F0F1F0A1EAF1A6C7"},
      {"Adobe Portrait", "D6496412E06A83F4BAA5E3EB3A3B0C83"},
      {"Adobe Vivid", "EA1DE074F188405965EF399C72C221D9"},
  }};
  // Name and id are picked as a pair with one draw, so they belong together. The bindings refer to
  // the static table.
  const auto& [name, id] = pick(random, kLooks);
  // The localised group name is a table; Lightroom writes it before the other entries.
  std::string text = "{ Amount = 1,\nGroup = { [\"x-default\"] = \"Profiles\" },\n";
  text += "Name = " + quotedText(name) + ",\nParameters = " +
          table({{"CameraProfile", quotedText("Adobe Standard")},
                 {"ConvertToGrayscale", "false"},
                 {"LookTable", quotedText(hex(random, 32))},
                 {"ProcessVersion", quotedText("11.0")},
                 {"RGBTable", quotedText(hex(random, 32))},
                 {"RGBTableAmount", "0.5"},
                 {"ToneCurvePV2012", curve(random, false)},
                 {"ToneCurvePV2012Blue", list({"0", "0", "255", "255"})},
                 {"ToneCurvePV2012Green", list({"0", "0", "255", "255"})},
                 {"ToneCurvePV2012Red", list({"0", "0", "255", "255"})},
                 {"Version", quotedText("14.1")}}) +
          ",\nSupportsAmount = false,\nSupportsMonochrome = false,\nSupportsOutputReferred = false,\nUUID = " +
          quotedText(id) + " }";
  return text;
}

// ---- Catalog content -------------------------------------------------------------------------

struct FormatSpec {
  // Stored in Adobe_images.fileFormat. The loop over masters compares it with "RAW" and "DNG" to
  // decide whether an image counts as raw.
  const char* fileFormat;
  // Keeps the letter case of the file name. The file rows store it like this and also in lower
  // case.
  const char* extension;
  int bitDepth;
  double share;  // cumulative
};

// Each share is the upper end of a range of rolls, so the rows must stay in rising order and end
// at 1.00. JPG covers 0.65 up to 0.90, a quarter of the photos, and the RAW and DNG rows together
// cover the first 65 in 100.
constexpr std::array<FormatSpec, 9> kFormats{{
    {"RAW", "CR3", 16, 0.22},
    {"RAW", "NEF", 16, 0.38},
    {"RAW", "ARW", 16, 0.50},
    {"RAW", "RAF", 16, 0.55},
    {"DNG", "dng", 16, 0.65},
    {"JPG", "jpg", 8, 0.90},
    {"TIFF", "tif", 16, 0.94},
    {"HEIC", "HEIC", 8, 0.98},
    {"PNG", "png", 8, 1.00},
}};

// Takes the first row whose share lies above the roll: 0.30 is past CR3 at 0.22 and lands on NEF
// at 0.38.
const FormatSpec& formatFor(std::mt19937_64& random) {
  const double roll = realBetween(random, 0, 1);
  for (const auto& format : kFormats) {
    if (roll < format.share) return format;
  }
  // Reached only if the distribution rounds its result up to 1, which floating-point rounding can
  // allow.
  return kFormats.back();
}

// The position in this and the following value tables, plus one, is the id_local that intern()
// gives the value. Reordering a table therefore changes which value an id stands for.
constexpr std::array<const char*, 8> kCameras{
    "Canon EOS R5", "Canon EOS 5D Mark IV", "NIKON Z 7_2", "NIKON D850", "ILCE-7RM4",
    "X-T4",         "iPhone 14 Pro",        "DJI FC3582"};
constexpr std::array<const char*, 8> kLenses{
    "RF24-70mm F2.8 L IS USM", "EF70-200mm f/2.8L IS III USM", "NIKKOR Z 24-120mm f/4 S",   "AF-S NIKKOR 50mm f/1.4G",
    "FE 24-105mm F4 G OSS",    "XF16-55mmF2.8 R LM WR",        "iPhone 14 Pro back camera", "24.0 mm f/1.7"};
// writeImage draws references to the city, country, code, state, location, job and creator tables
// with literal upper bounds, such as 12 for this one. A new entry is not referenced until its
// bound is raised, and a removed one leaves references to ids that do not exist.
constexpr std::array<const char*, 12> kCities{"Paris", "Lyon",   "Berlin",    "Lisbon", "Reykjavik", "Kyoto",
                                              "Oslo",  "Boston", "Vancouver", "Porto",  "Seville",   "Bergen"};
constexpr std::array<const char*, 6> kCountries{"France", "Germany", "Portugal", "Iceland", "Japan", "Norway"};
// Listed in the order of kCountries, but an image draws its country and its code separately, so
// the two need not agree.
constexpr std::array<const char*, 6> kIsoCodes{"FR", "DE", "PT", "IS", "JP", "NO"};
constexpr std::array<const char*, 4> kCreators{"Alice Martin", "Bruno Keller", "Chloe Dubois", "Studio North"};
constexpr std::array<const char*, 6> kStates{"Ile-de-France", "Berlin", "Lisboa", "Hofudborgarsvaedi", "Kyoto", "Oslo"};
constexpr std::array<const char*, 5> kJobs{"WED-2019-06", "ED-0412", "TRAVEL", "PORTFOLIO", "CLIENT-88"};
constexpr std::array<const char*, 8> kLocations{"Old Town",  "Harbour",   "Cathedral",    "Market Hall",
                                                "City Park", "Riverside", "Main Station", "Hill Top"};
constexpr std::array<const char*, 12> kEvents{"Wedding", "Holiday", "Birthday", "Hike",     "Concert", "Portraits",
                                              "Street",  "Family",  "Studio",   "Football", "Garden",  "Roadtrip"};
// The generator makes 8 subgroups of 5 keywords under each category, so 13 categories give 520
// leaf keywords.
constexpr std::array<const char*, 13> kKeywordCategories{"Places",  "Events",   "Subjects", "Animals", "Nature",
                                                         "Objects", "Colour",   "Mood",     "Seasons", "Technique",
                                                         "Clients", "Projects", "Travel"};

// Camera, lens, capture time, rating and size come from the caller and match the image's other
// rows. Exposure, aperture, focal length and sensitivity are drawn here and do not match the
// harvested EXIF row. Texts are inserted without XML escaping, so camera and lens names must
// contain no quotes, ampersands or angle brackets.
std::string xmpPacket(std::mt19937_64& random, const std::string& camera, const std::string& lens,
                      const std::string& captureTime, std::int64_t rating, std::int64_t width, std::int64_t height) {
  // Some values are written as fractions: an FNumber drawn as 28 becomes "28/10", or f/2.8. The
  // sensitivity is 100 shifted left by 0 to 5 places, which gives 100, 200 and so on up to 3200.
  std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000, 0000/00/00-00:00:00        "
      "\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\"\n"
      "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
      "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
      "    xmlns:aux=\"http://ns.adobe.com/exif/1.0/aux/\"\n"
      "    xmlns:exifEX=\"http://cipa.jp/exif/1.0/\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
      "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
      "    xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "   tiff:Make=\"Manufacturer\"\n"
      "   tiff:Model=\"" +
      camera +
      "\"\n"
      "   tiff:ImageWidth=\"" +
      std::to_string(width) +
      "\"\n"
      "   tiff:ImageLength=\"" +
      std::to_string(height) +
      "\"\n"
      "   tiff:Orientation=\"1\"\n"
      "   exif:ExifVersion=\"0231\"\n"
      "   exif:ExposureTime=\"1/" +
      std::to_string(between(random, 30, 4000)) +
      "\"\n"
      "   exif:FNumber=\"" +
      std::to_string(between(random, 14, 110)) +
      "/10\"\n"
      "   exif:ExposureProgram=\"3\"\n"
      "   exif:DateTimeOriginal=\"" +
      captureTime +
      "\"\n"
      "   exif:FocalLength=\"" +
      std::to_string(between(random, 14, 200)) +
      "/1\"\n"
      "   exif:PixelXDimension=\"" +
      std::to_string(width) +
      "\"\n"
      "   exif:PixelYDimension=\"" +
      std::to_string(height) +
      "\"\n"
      "   exifEX:LensModel=\"" +
      lens +
      "\"\n"
      "   exifEX:PhotographicSensitivity=\"" +
      std::to_string(100 << between(random, 0, 5)) +
      "\"\n"
      "   aux:SerialNumber=\"" +
      hex(random, 12) +
      "\"\n"
      "   aux:LensInfo=\"240/10 700/10 28/10 28/10\"\n"
      "   xmp:CreatorTool=\"Firmware 1.8.1\"\n"
      "   xmp:ModifyDate=\"" +
      captureTime +
      "\"\n"
      "   xmp:CreateDate=\"" +
      captureTime +
      "\"\n"
      "   xmp:Rating=\"" +
      std::to_string(rating) +
      "\"\n"
      "   photoshop:DateCreated=\"" +
      captureTime +
      "\"\n"
      "   xmpMM:DocumentID=\"xmp.did:" +
      hex(random, 32) +
      "\"\n"
      "   xmpMM:OriginalDocumentID=\"" +
      hex(random, 32) +
      "\"\n"
      "   xmpMM:InstanceID=\"xmp.iid:" +
      hex(random, 32) +
      "\">\n"
      "   <xmpMM:History>\n"
      "    <rdf:Seq>\n"
      "     <rdf:li\n"
      "      stEvt:action=\"saved\"\n"
      "      stEvt:instanceID=\"xmp.iid:" +
      hex(random, 32) +
      "\"\n"
      "      stEvt:when=\"" +
      captureTime +
      "\"\n"
      "      stEvt:softwareAgent=\"Adobe Photoshop Lightroom Classic 12.4 (Macintosh)\"\n"
      "      stEvt:changed=\"/metadata\"/>\n"
      "    </rdf:Seq>\n"
      "   </xmpMM:History>\n"
      "  </rdf:Description>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n";
  return xmp;
}

// One prepared INSERT, run once per row.
class Inserter {
 public:
  // The SQL is compiled once here and reused for each row, which matters when a statement runs
  // hundreds of thousands of times.
  Inserter(Database& db, const std::string& sql) : statement_(db.prepare(sql)) {}
  // Arguments go to the question marks in order. Columns whose value is a literal in the SQL take
  // none, so the list can be shorter than the column list.
  void add(const StatementArguments& arguments) {
    statement_.bind(arguments);
    statement_.execute();
  }

 private:
  Statement statement_;
};

// The part of an image that later steps still need: the copy made from a master, and the search
// for stacks.
struct ImageRow {
  std::int64_t id = 0;
  std::int64_t master = 0;  // 0 for a master
  // The AgLibraryFolder id of the shoot. Stacks compare it to stay within one folder.
  std::int64_t folder = 0;
  // Has the form "2013-08-05T10:01:55.123". writeImage cuts day, month and year out by position,
  // so the layout must not change.
  std::string captureTime;
  bool isRaw = false;
};

}  // namespace

// Draws a few yes-or-no traits first, collects the settings that follow from them, and leaves the
// ordering to table(). The result depends only on the engine's state and isRaw.
std::string realisticDevelopText(std::mt19937_64& random, bool isRaw) {
  const bool edited = chance(random, 0.85);
  // Gives the slider's value as text. In an unedited image it is 0 without any draw; in an edited
  // one it gets a value from the range in 60 of 100 cases and is 0 otherwise.
  const auto slider = [&](std::int64_t low, std::int64_t high) {
    return std::to_string(edited && chance(random, 0.6) ? between(random, low, high) : 0);
  };
  const bool grayscale = chance(random, 0.08);
  const bool cropped = edited && chance(random, 0.35);
  // The traits build on one another: 85 in 100 images are edited, 35 in 100 of those are cropped,
  // and 40 in 100 of the cropped ones are straightened, or about 12 in 100 overall.
  const bool straightened = cropped && chance(random, 0.4);
  const bool customCurve = edited && chance(random, 0.5);
  // These entries are drawn in the order written and sorted only at the end. Keys added further
  // down must not repeat one from this list, since table() does not merge duplicates.
  std::vector<Entry> e{
      {"AutoGrayscaleMix", grayscale ? "true" : "false"},
      {"AutoLateralCA", chance(random, 0.5) ? "1" : "0"},
      {"AutoWhiteVersion", "134348800"},
      {"Blacks2012", slider(-40, 20)},
      {"BlueHue", "0"},
      {"BlueSaturation", "0"},
      {"Brightness", "0"},
      {"CameraProfile", quotedText(isRaw ? "Adobe Standard" : "Embedded")},
      {"CameraProfileDigest", quotedText(hex(random, 32))},
      {"Clarity2012", slider(-10, 40)},
      {"ColorGradeBlending", "50"},
      {"ColorGradeGlobalHue", "0"},
      {"ColorGradeGlobalLum", "0"},
      {"ColorGradeGlobalSat", "0"},
      {"ColorGradeHighlightLum", "0"},
      {"ColorGradeMidtoneHue", slider(0, 359)},
      {"ColorGradeMidtoneLum", "0"},
      {"ColorGradeMidtoneSat", slider(0, 20)},
      {"ColorGradeShadowLum", "0"},
      {"ColorNoiseReduction", isRaw ? "25" : "0"},
      {"ColorNoiseReductionDetail", "50"},
      {"ColorNoiseReductionSmoothness", "50"},
      {"Contrast", "0"},
      {"Contrast2012", slider(-20, 40)},
      {"ConvertToGrayscale", grayscale ? "true" : "false"},
      {"CropConstrainAspectRatio", "true"},
      {"DefringeGreenAmount", "0"},
      {"DefringeGreenHueHi", "60"},
      {"DefringeGreenHueLo", "40"},
      {"DefringePurpleAmount", "0"},
      {"DefringePurpleHueHi", "70"},
      {"DefringePurpleHueLo", "30"},
      {"Dehaze", slider(0, 25)},
      {"EnableCalibration", "true"},
      {"EnableCircularGradientBasedCorrections", "true"},
      {"EnableColorAdjustments", "true"},
      {"EnableDetail", "true"},
      {"EnableEffects", "true"},
      {"EnableGradientBasedCorrections", "true"},
      {"EnableGrayscaleMix", "true"},
      {"EnableLensCorrections", "true"},
      {"EnableMaskGroupBasedCorrections", "true"},
      {"EnablePaintBasedCorrections", "true"},
      {"EnableRedEye", "true"},
      {"EnableRetouch", "true"},
      {"EnableSplitToning", "true"},
      {"EnableToneCurve", "true"},
      {"EnableTransform", "true"},
      {"Exposure", "0"},
      {"Exposure2012", edited ? rounded(realBetween(random, -1.5, 1.5), 0.01) : "0"},
      {"GrainAmount", "0"},
      {"GrainFrequency", "50"},
      {"GrainSize", "25"},
      {"GreenHue", "0"},
      {"GreenSaturation", "0"},
      {"HasSettings", "true"},
      {"Highlights2012", slider(-80, 10)},
      {"LensManualDistortionAmount", "0"},
      {"LensProfileDigest", quotedText(hex(random, 32))},
      {"LensProfileDistortionScale", "100"},
      {"LensProfileEnable", isRaw ? "1" : "0"},
      {"LensProfileFilename", quotedText("Canon EOS R5 (RF24-70mm F2.8 L IS USM) - RAW.lcp")},
      {"LensProfileName", quotedText("Adobe (Canon RF24-70mm F2.8 L IS USM)")},
      {"LensProfileSetup", quotedText("LensDefaults")},
      {"LensProfileVignettingScale", "100"},
      {"Look", look(random)},
      {"LuminanceNoiseReductionContrast", "0"},
      {"LuminanceNoiseReductionDetail", "50"},
      {"LuminanceSmoothing", slider(0, 30)},
      {"OverrideLookVignette", "false"},
      {"ParametricDarks", "0"},
      {"ParametricHighlightSplit", "75"},
      {"ParametricHighlights", "0"},
      {"ParametricLights", "0"},
      {"ParametricMidtoneSplit", "50"},
      {"ParametricShadowSplit", "25"},
      {"ParametricShadows", "0"},
      {"PerspectiveAspect", "0"},
      {"PerspectiveHorizontal", "0"},
      {"PerspectiveRotate", "0"},
      {"PerspectiveScale", "100"},
      {"PerspectiveUpright", "0"},
      {"PerspectiveVertical", "0"},
      {"PerspectiveX", "0"},
      {"PerspectiveY", "0"},
      {"PointColors", "{  }"},
      {"PostCropVignetteAmount", slider(-30, 0)},
      {"PostCropVignetteFeather", "50"},
      {"PostCropVignetteHighlightContrast", "0"},
      {"PostCropVignetteMidpoint", "50"},
      {"PostCropVignetteRoundness", "0"},
      {"PostCropVignetteStyle", "1"},
      {"ProcessVersion", quotedText("11.0")},
      {"RedEyeInfo", "{  }"},
      {"RedHue", "0"},
      {"RedSaturation", "0"},
      {"RetouchInfo", "{  }"},
      {"Saturation", slider(-20, 20)},
      {"Shadows", "0"},
      {"Shadows2012", slider(-10, 60)},
      {"ShadowTint", "0"},
      {"SharpenDetail", "25"},
      {"SharpenEdgeMasking", slider(0, 40)},
      {"SharpenRadius", chance(random, 0.8) ? "1" : "1.2"},
      {"Sharpness", isRaw ? "40" : "0"},
      {"SplitToningBalance", "0"},
      {"SplitToningHighlightHue", slider(0, 359)},
      {"SplitToningHighlightSaturation", slider(0, 25)},
      {"SplitToningShadowHue", slider(0, 359)},
      {"SplitToningShadowSaturation", slider(0, 25)},
      {"Texture", slider(-10, 30)},
      {"ToneCurveName2012", quotedText(customCurve ? "Custom" : "Linear")},
      {"ToneCurvePV2012", curve(random, !customCurve)},
      {"ToneCurvePV2012Blue", curve(random, !customCurve || chance(random, 0.7))},
      {"ToneCurvePV2012Green", curve(random, !customCurve || chance(random, 0.7))},
      {"ToneCurvePV2012Red", curve(random, !customCurve || chance(random, 0.7))},
      {"UprightCenterMode", "0"},
      {"UprightCenterNormX", "0.5"},
      {"UprightCenterNormY", "0.5"},
      {"UprightFocalLength35mm", "35"},
      {"UprightFocalMode", "0"},
      {"UprightFourSegmentsCount", "0"},
      {"UprightPreview", "false"},
      {"UprightTransformCount", "6"},
      {"UprightVersion", "151388160"},
      {"Version", quotedText("15.4")},
      {"Vibrance", slider(-10, 35)},
      {"VignetteAmount", "0"},
      {"Whites2012", slider(-30, 30)},
  };
  // Six entries, numbered 0 to 5, to agree with UprightTransformCount above.
  for (int t = 0; t < 6; ++t) {
    e.emplace_back("UprightTransform_" + std::to_string(t), list({"0", "0", "0", "0", "0", "1", "0", "0", "0", "0"}));
  }
  // Eight colours with four settings each add 32 entries. The grey mixer moves only in a grayscale
  // image, while the other three follow the ordinary slider rule.
  for (const char* colour : {"Aqua", "Blue", "Green", "Magenta", "Orange", "Purple", "Red", "Yellow"}) {
    e.emplace_back(std::string("GrayMixer") + colour, grayscale ? std::to_string(between(random, -40, 40)) : "0");
    e.emplace_back(std::string("HueAdjustment") + colour, slider(-15, 15));
    e.emplace_back(std::string("SaturationAdjustment") + colour, slider(-25, 25));
    e.emplace_back(std::string("LuminanceAdjustment") + colour, slider(-20, 20));
  }
  // Raw images carry an absolute temperature and tint, the others only offsets from what is
  // already in the pixels. Both branches add WhiteBalance, so the key is there exactly once.
  if (isRaw) {
    e.emplace_back("Temperature", std::to_string(between(random, 2800, 7800)));
    e.emplace_back("Tint", std::to_string(between(random, -20, 30)));
    e.emplace_back("WhiteBalance", quotedText(chance(random, 0.6) ? "As Shot" : "Custom"));
  } else {
    e.emplace_back("IncrementalTemperature", slider(-20, 20));
    e.emplace_back("IncrementalTint", slider(-10, 10));
    e.emplace_back("WhiteBalance", quotedText("As Shot"));
  }
  if (cropped) {
    // Left and top lie within 0.12 of 0, and right and bottom within 0.12 of 1, so a crop keeps at
    // least 0.76 of each side.
    const double left = realBetween(random, 0.0, 0.12), top = realBetween(random, 0.0, 0.12);
    e.emplace_back("CropLeft", number(left));
    e.emplace_back("CropTop", number(top));
    e.emplace_back("CropRight", number(1 - realBetween(random, 0.0, 0.12)));
    e.emplace_back("CropBottom", number(1 - realBetween(random, 0.0, 0.12)));
    e.emplace_back("CropAngle", straightened ? rounded(realBetween(random, -4, 4), 0.001) : "0");
  } else {
    // The plain "0" is a marker as well as a value: writeImage looks for "CropLeft = 0," to
    // recognise an uncropped image.
    e.emplace_back("CropLeft", "0");
    e.emplace_back("CropTop", "0");
    e.emplace_back("CropRight", "1");
    e.emplace_back("CropBottom", "1");
    e.emplace_back("CropAngle", "0");
  }
  // Applies to 20 in 100 edited images, or 17 in 100 of all. The key is left out when there are no
  // gradients, instead of being written as an empty table.
  if (edited && chance(random, 0.2)) {
    std::vector<std::string> corrections;
    const int count = static_cast<int>(between(random, 1, 2));
    // The mask is an argument, so it is drawn in full before the correction around it. The numbers
    // in the mask names start at 1.
    for (int i = 1; i <= count; ++i) corrections.push_back(table(localCorrection(random, gradientMask(random, i))));
    e.emplace_back("GradientBasedCorrections", tableList(corrections));
  }
  if (edited && chance(random, 0.1)) {
    std::vector<std::string> corrections;
    const int count = static_cast<int>(between(random, 1, 3));
    for (int i = 1; i <= count; ++i) corrections.push_back(table(localCorrection(random, radialMask(random, i))));
    e.emplace_back("CircularGradientBasedCorrections", tableList(corrections));
  }
  return "s = " + table(std::move(e));
}

// Writes a new catalog at path and returns what was put in it. The facts are counted during
// writing and should equal what countLightroomBenchCatalog reads back from the file.
LightroomBenchCatalogFacts generateLightroomBenchCatalog(const std::string& path, std::int64_t imageCount,
                                                         std::uint64_t seed) {
  if (imageCount < 10) throw std::invalid_argument("a benchmark catalog needs at least 10 images");
  // Thrown before the fixture opens the path, so the existing file is left as it is.
  if (fs::exists(path)) throw std::invalid_argument("the benchmark catalog already exists: " + path);
  std::mt19937_64 random(seed);
  LightroomBenchCatalogFacts facts;
  facts.images = imageCount;
  // Integer division: 1005 images become 100 virtual copies and 905 masters. With the minimum of
  // 10 there is still one copy.
  facts.virtualCopies = imageCount / 10;
  facts.masters = imageCount - facts.virtualCopies;

  tests::LightroomFixture fixture(path);
  // A reference into the fixture, which has to stay alive while the statements below are used.
  Database& db = fixture.db();
  // Trades durability for speed: with the journal in memory and no syncing, a crash can leave a
  // damaged file. Both settings come before the transaction because SQLite does not allow
  // synchronous to be changed inside one.
  db.execute("PRAGMA journal_mode = MEMORY");
  db.execute("PRAGMA synchronous = OFF");
  // One transaction covers all the rows that follow. Otherwise each INSERT would commit by itself,
  // which is far slower.
  core::db::Transaction transaction(db);
  fixture.setVariable("Adobe_storeProviderID", uuid(random));

  // Interned EXIF and IPTC values.
  const auto intern = [&](const std::string& table, const auto& values) {
    // The table name is joined into the SQL because SQLite can bind values but not names. Ids
    // start at 1 and follow the order of the array.
    Inserter insert(db, "INSERT INTO " + table + " (id_local, searchIndex, value) VALUES (?, ?, ?)");
    std::int64_t id = 0;
    for (const char* value : values) {
      ++id;
      insert.add({id, "/" + std::string(value) + "/", std::string(value)});
    }
  };
  intern("AgInternedExifCameraModel", kCameras);
  intern("AgInternedExifLens", kLenses);
  intern("AgInternedIptcCity", kCities);
  intern("AgInternedIptcCountry", kCountries);
  intern("AgInternedIptcIsoCountryCode", kIsoCodes);
  intern("AgInternedIptcCreator", kCreators);
  intern("AgInternedIptcState", kStates);
  intern("AgInternedIptcJobIdentifier", kJobs);
  intern("AgInternedIptcLocation", kLocations);
  {
    Inserter insert(db, "INSERT INTO AgInternedExifCameraSN (id_local, searchIndex, value) VALUES (?, ?, ?)");
    for (std::int64_t id = 1; id <= 8; ++id) {
      // Gives eight distinct serial numbers, from 10007919 for id 1 to 10063352 for id 8. The EXIF
      // rows refer to them with a draw from 1 to 8.
      const auto serial = std::to_string(10000000 + id * 7919);
      insert.add({id, "/" + serial + "/", serial});
    }
  }

  // Two volumes, most photos on the archive disk.
  const std::array<std::string, 2> roots{"/Volumes/Photo Archive/Lightroom/", "/Volumes/Travel SSD/Photos/"};
  {
    Inserter insert(db,
                    "INSERT INTO AgLibraryRootFolder (id_local, id_global, absolutePath, name, "
                    "relativePathFromCatalog) VALUES (?, ?, ?, ?, NULL)");
    // The ids 1 and 2 are the values that root takes in the folder loop below.
    insert.add({1, uuid(random), roots[0], std::string("Lightroom")});
    insert.add({2, uuid(random), roots[1], std::string("Photos")});
  }

  // Folders of about 120 photos each ("2019/2019-06-22 Wedding/"), under one folder per year.
  const std::int64_t folderCount = std::max<std::int64_t>(1, facts.masters / 120);
  // Both vectors are indexed by shoot number, which an image gets from its master number divided
  // by 120. For 10,000 images there are 9,000 masters and so 75 shoots.
  std::vector<std::int64_t> folderOfShoot(static_cast<std::size_t>(folderCount));
  std::vector<std::string> dateOfShoot(static_cast<std::size_t>(folderCount));
  {
    Inserter insert(db,
                    "INSERT INTO AgLibraryFolder (id_local, id_global, parentId, pathFromRoot, rootFolder, visibility) "
                    "VALUES (?, ?, ?, ?, ?, NULL)");
    // One parent folder per root and year, made when a shoot first needs it. Year and shoot
    // folders share the nextId sequence.
    std::map<std::pair<int, int>, std::int64_t> yearFolders;
    std::int64_t nextId = 1;
    for (std::int64_t f = 0; f < folderCount; ++f) {
      // Seven of each ten consecutive shoots go to the first root.
      const int root = (f % 10) < 7 ? 1 : 2;
      // Spreads the shoots evenly over 2012 to 2023. With 75 shoots, number 10 gives 120 / 75 = 1,
      // so 2013, and number 74 gives 888 / 75 = 11, so 2023.
      const int year = 2012 + static_cast<int>(f * 12 / folderCount);
      // Counts months over the same twelve years, so it agrees with the year above. With 75
      // shoots, number 10 gives 1440 / 75 = 19, which is month 7 counted from 0 in the second
      // year, hence 8.
      const int month = static_cast<int>(1 + (f * 12 * 12 / folderCount) % 12);
      // Stops at 28 so that the day exists in each month.
      const int day = static_cast<int>(between(random, 1, 28));
      auto& yearFolder = yearFolders[{root, year}];
      // A new map entry starts at 0, which cannot be a real id because nextId starts at 1. The
      // reference writes the new id straight into the map.
      if (!yearFolder) {
        yearFolder = nextId++;
        insert.add(
            {yearFolder, uuid(random), DatabaseValue(), std::to_string(year) + "/", static_cast<std::int64_t>(root)});
      }
      const std::string date = std::to_string(year) + "-" + two(month) + "-" + two(day);
      const std::int64_t id = nextId++;
      // pathFromRoot repeats the year, as in "2013/2013-08-05 Wedding/", because it is relative to
      // the root folder and not to the parent.
      insert.add({id, uuid(random), yearFolder, std::to_string(year) + "/" + date + " " + pick(random, kEvents) + "/",
                  static_cast<std::int64_t>(root)});
      folderOfShoot[static_cast<std::size_t>(f)] = id;
      dateOfShoot[static_cast<std::size_t>(f)] = date;
    }
    // One import session per shoot.
    Inserter import(db, "INSERT INTO AgLibraryImport (id_local, imageCount, importDate, name) VALUES (?, ?, ?, ?)");
    for (std::int64_t f = 0; f < folderCount; ++f) {
      import.add({f + 1, std::int64_t{120}, dateOfShoot[static_cast<std::size_t>(f)] + "T21:14:05",
                  chance(random, 0.3) ? DatabaseValue(std::string("Import from card")) : DatabaseValue()});
    }
  }

  // Keywords: a tree of categories, and people.
  std::vector<std::int64_t> leafKeywords;
  // Kept apart from leafKeywords so that only faces draw from it.
  std::vector<std::int64_t> people;
  {
    Inserter insert(db,
                    "INSERT INTO AgLibraryKeyword (id_local, id_global, dateCreated, genealogy, keywordType, "
                    "lc_name, name, parent) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    std::int64_t nextId = 2;  // 1 is the root the fixture made
    // The genealogy argument is the parent's path, and the new id is appended to it. The first
    // category gets id 2 and path "/2", its first subgroup "/2/3", and the first leaf below that
    // "/2/3/4". The root's own id is not part of a path.
    const auto add = [&](const std::string& name, std::int64_t parent, const std::string& genealogy,
                         const DatabaseValue& type) {
      const std::int64_t id = nextId++;
      std::string lower = name;
      // tolower is undefined for negative values, which a plain char can hold, hence the cast.
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      insert.add({id, uuid(random), 600000000.0 + static_cast<double>(id), genealogy + "/" + std::to_string(id), type,
                  lower, name, parent});
      return id;
    };
    // Each category makes 1 + 8 + 40 keywords, so the 13 of them make 637.
    for (const char* category : kKeywordCategories) {
      const auto top = add(category, 1, "", DatabaseValue());
      for (int i = 1; i <= 8; ++i) {
        const auto middle =
            add(std::string(category) + " " + std::to_string(i), top, "/" + std::to_string(top), DatabaseValue());
        for (int j = 1; j <= 5; ++j) {
          // Only the leaves are collected, so images are not linked directly to a category or a
          // subgroup.
          leafKeywords.push_back(add(std::string(category) + " " + std::to_string(i) + "." + std::to_string(j), middle,
                                     "/" + std::to_string(top) + "/" + std::to_string(middle), DatabaseValue()));
        }
      }
    }
    const auto peopleRoot = add("People", 1, "", DatabaseValue());
    // The draw for a face's person assumes exactly these 120 people.
    for (int i = 1; i <= 120; ++i) {
      people.push_back(add("Person " + std::to_string(i), peopleRoot, "/" + std::to_string(peopleRoot),
                           DatabaseValue(std::string("person"))));
    }
    // nextId began at 2, so the difference is the number added without the root: 637 from the
    // categories plus People and its 120 persons, 758 in total.
    facts.keywords = nextId - 2;
  }

  // This and the following statements are prepared outside writeImage, because they run for each
  // file or image.
  Inserter file(
      db,
      "INSERT INTO AgLibraryFile (id_local, id_global, baseName, extension, folder, idx_filename, "
      "lc_idx_filename, lc_idx_filenameExtension, modTime, originalFilename) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?)");
  // There are 21 columns but 20 arguments, as colorChannels is the literal 3.
  Inserter image(
      db,
      "INSERT INTO Adobe_images (id_local, id_global, aspectRatioCache, bitDepth, captureTime, colorChannels, "
      "colorLabels, copyCreationTime, copyName, fileFormat, fileHeight, fileWidth, masterImage, orientation, "
      "originalCaptureTime, pick, positionInFolder, rating, rootFile, touchCount, touchTime) VALUES (?, ?, "
      "?, ?, ?, 3, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  Inserter develop(db,
                   "INSERT INTO Adobe_imageDevelopSettings (id_local, croppedHeight, croppedWidth, digest, fileHeight, "
                   "fileWidth, grayscale, hasDevelopAdjustments, image, processVersion, settingsID, text, "
                   "validatedForVersion) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '11.0', ?, ?, 0.0)");
  Inserter additional(db,
                      "INSERT INTO Adobe_AdditionalMetadata (id_local, id_global, image, isRawFile, "
                      "lastSynchronizedTimestamp, xmp) VALUES (?, ?, ?, ?, ?, ?)");
  Inserter exif(db,
                "INSERT INTO AgHarvestedExifMetadata (id_local, image, aperture, cameraModelRef, cameraSNRef, dateDay, "
                "dateMonth, dateYear, flashFired, focalLength, gpsLatitude, gpsLongitude, gpsSequence, hasGPS, "
                "isoSpeedRating, lensRef, shutterSpeed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)");
  Inserter harvestedIptc(db,
                         "INSERT INTO AgHarvestedIptcMetadata (id_local, image, cityRef, copyrightState, countryRef, "
                         "creatorRef, isoCountryCodeRef, jobIdentifierRef, locationDataOrigination, "
                         "locationGPSSequence, locationRef, stateRef) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, -1, ?, ?)");
  Inserter iptc(db, "INSERT INTO AgLibraryIPTC (id_local, caption, copyright, image) VALUES (?, ?, ?, ?)");
  Inserter importImage(db, "INSERT INTO AgLibraryImportImage (id_local, image, import) VALUES (?, ?, ?)");
  Inserter keywordImage(db, "INSERT INTO AgLibraryKeywordImage (id_local, image, tag) VALUES (?, ?, ?)");
  Inserter face(db,
                "INSERT INTO AgLibraryFace (id_local, image, tl_x, tl_y, tr_x, tr_y, bl_x, bl_y, br_x, br_y, "
                "imageOrientation, orientation, origination, regionType, version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, 0.0, 1, 1, 2)");
  Inserter keywordFace(
      db, "INSERT INTO AgLibraryKeywordFace (id_local, face, keyFace, tag, userPick) VALUES (?, ?, ?, ?, 1)");

  // Which masters get a virtual copy: a tenth of the images, spread over the catalog.
  std::vector<char> hasCopy(static_cast<std::size_t>(facts.masters), 0);
  // Spaces the copies evenly: 100 images give 10 copies over 90 masters, so masters 0, 9, 18 and
  // so on up to 81. There are at least nine masters per copy, so no two values of c hit the same
  // one and exactly virtualCopies flags are set.
  for (std::int64_t c = 0; c < facts.virtualCopies; ++c) {
    hasCopy[static_cast<std::size_t>(c * facts.masters / facts.virtualCopies)] = 1;
  }

  // writeImage and the loop below advance these counters by reference. They start at 1, so the
  // totals taken afterwards subtract 1.
  std::int64_t nextImage = 1;
  std::int64_t nextKeywordLink = 1;
  std::int64_t nextFace = 1;
  std::vector<ImageRow> images;
  images.reserve(static_cast<std::size_t>(imageCount));
  // Writes the rows of one image across the per-image tables, using row.id as id_local in most of
  // them. A virtual copy shares file, size, orientation, camera and lens with its master, but the
  // rest is drawn again, so it has its own rating, edits, keywords and position.
  const auto writeImage = [&](const ImageRow& row, std::int64_t fileId, const FormatSpec& format, std::int64_t width,
                              std::int64_t height, const std::string& orientation, const DatabaseValue& copyName,
                              const std::string& camera, const std::string& lens, std::int64_t cameraRef,
                              std::int64_t lensRef) {
    const std::int64_t rating = chance(random, 0.4) ? between(random, 1, 5) : 0;
    // 1 for 10 in 100 images; the second test runs only for the others, so about 2.7 in 100 get
    // -1.
    const std::int64_t pickValue = chance(random, 0.1) ? 1 : chance(random, 0.03) ? -1 : 0;
    static constexpr std::array<const char*, 7> kLabels{"", "", "", "Red", "Yellow", "Green", "Blue"};
    const double touch = 500000000.0 + static_cast<double>(between(random, 0, 250000000));
    // These two orientations turn the picture by a quarter, so the cached ratio is inverted while
    // fileWidth and fileHeight stay as stored. A 6000 by 4000 file gives 1.5 upright and 0.667
    // turned.
    const bool portrait = orientation == "BC" || orientation == "DA";
    image.add({row.id,
               uuid(random),
               portrait ? double(height) / double(width) : double(width) / double(height),
               std::int64_t{format.bitDepth},
               row.captureTime,
               std::string(pick(random, kLabels)),
               row.master ? DatabaseValue(touch - 1000.0) : DatabaseValue(-63113817600.0),
               copyName,
               std::string(format.fileFormat),
               double(height),
               double(width),
               row.master ? DatabaseValue(row.master) : DatabaseValue(),
               orientation,
               row.captureTime,
               pickValue,
               std::string("z"),
               rating,
               fileId,
               between(random, 0, 40),
               touch});
    const std::string text = realisticDevelopText(random, row.isRaw);
    facts.developTextBytes += static_cast<std::int64_t>(text.size());
    // Reads the crop back from the text so that the columns agree with it. An uncropped image has
    // exactly "CropLeft = 0,", whereas a crop continues with a decimal point or other digits. The
    // comma can be relied on because CropRight sorts after CropLeft.
    const bool cropped = text.find("CropLeft = 0,") == std::string::npos;
    // The cropped size uses fractions of its own, so it matches the text in whether there is a
    // crop, not in its exact extent.
    const double croppedWidth = cropped ? std::round(double(width) * realBetween(random, 0.75, 0.98)) : double(width);
    const double croppedHeight =
        cropped ? std::round(double(height) * realBetween(random, 0.75, 0.98)) : double(height);
    // The grayscale search cannot be misled by the nested look, whose ConvertToGrayscale is false.
    develop.add({row.id, croppedHeight, croppedWidth, hex(random, 32), double(height), double(width),
                 std::int64_t{text.find("ConvertToGrayscale = true") != std::string::npos}, std::int64_t{1}, row.id,
                 uuid(random), text});
    additional.add({row.id, uuid(random), row.id, std::int64_t{row.isRaw}, touch,
                    xmpPacket(random, camera, lens, row.captureTime, rating, width, height)});
    const bool gps = chance(random, 0.3);
    // Day, month and year are taken from the capture time by position: characters 8 and 9, 5 and
    // 6, and 0 to 3. Latitude and longitude are null exactly when hasGPS is 0.
    exif.add({row.id, row.id, rounded(realBetween(random, 1.0, 8.0), 0.01), cameraRef, between(random, 1, 8),
              std::stod(row.captureTime.substr(8, 2)), std::stod(row.captureTime.substr(5, 2)),
              std::stod(row.captureTime.substr(0, 4)), std::int64_t{chance(random, 0.1)},
              double(between(random, 14, 200)), gps ? DatabaseValue(realBetween(random, 35, 65)) : DatabaseValue(),
              gps ? DatabaseValue(realBetween(random, -10, 30)) : DatabaseValue(), std::int64_t{gps},
              std::int64_t{100} << between(random, 0, 5), lensRef, rounded(realBetween(random, 3, 12), 0.01)});
    // One draw decides for the whole place, so city, country, code, location and state are either
    // all set or all null. The creator is set in either case, and the job has a chance of its own.
    const bool located = chance(random, 0.3);
    const auto ref = [&](std::int64_t high) {
      return located ? DatabaseValue(between(random, 1, high)) : DatabaseValue();
    };
    harvestedIptc.add({row.id, row.id, ref(12), std::int64_t{1}, ref(6), between(random, 1, 4), ref(6),
                       chance(random, 0.2) ? DatabaseValue(between(random, 1, 5)) : DatabaseValue(),
                       std::string(located ? "manual" : "unset"), ref(8), ref(6)});
    iptc.add({row.id,
              chance(random, 0.2) ? DatabaseValue(std::string("A moment at the ") + pick(random, kLocations))
                                  : DatabaseValue(),
              chance(random, 0.6) ? DatabaseValue(std::string("(c) 2023 ") + pick(random, kCreators)) : DatabaseValue(),
              row.id});
    const int links = static_cast<int>(between(random, 0, 6));
    std::vector<std::int64_t> tags;
    for (int k = 0; k < links; ++k) {
      const auto tag = leafKeywords[static_cast<std::size_t>(
          between(random, 0, static_cast<std::int64_t>(leafKeywords.size()) - 1))];
      // A keyword drawn twice is dropped and not replaced, so an image can end with fewer links
      // than were drawn. No image is linked to the same keyword twice.
      if (std::find(tags.begin(), tags.end(), tag) != tags.end()) continue;
      tags.push_back(tag);
      keywordImage.add({nextKeywordLink++, row.id, tag});
    }
    // Only masters get faces, so a virtual copy does not repeat those of its master.
    if (!row.master && chance(random, 0.08)) {
      const int count = static_cast<int>(between(random, 1, 2));
      for (int k = 0; k < count; ++k) {
        // The ranges keep the face inside the picture: x + w is at most 0.9, and y + h at most 0.7
        // + 0.26 = 0.96.
        const double x = realBetween(random, 0.1, 0.7), y = realBetween(random, 0.1, 0.7);
        const double w = realBetween(random, 0.05, 0.2), h = w * 1.3;
        // The corners follow the column order: top left, top right, bottom left, bottom right.
        face.add({nextFace, row.id, x, y, x + w, y, x, y + h, x + w, y + h, orientation});
        const auto person = people[static_cast<std::size_t>(between(random, 0, 119))];
        keywordFace.add({nextFace, nextFace, std::int64_t{0}, person});
        // If both faces are drawn as the same person, there are two face rows but one keyword
        // link.
        if (std::find(tags.begin(), tags.end(), person) == tags.end()) {
          tags.push_back(person);
          keywordImage.add({nextKeywordLink++, row.id, person});
        }
        ++nextFace;
      }
    }
  };

  for (std::int64_t m = 0; m < facts.masters; ++m) {
    // Masters left over from the division join the last shoot. With 9,010 masters and 75 shoots,
    // master 9,005 would be in shoot 75 and is moved to 74. With fewer than 120 masters there is
    // just shoot 0.
    const std::int64_t shoot = std::min(folderCount - 1, m / 120);
    const auto& format = formatFor(random);
    // Wrapped in string_view so that the texts are compared; comparing the bare pointers would not
    // do that.
    const bool isRaw = std::string_view(format.fileFormat) == "RAW" || std::string_view(format.fileFormat) == "DNG";
    static constexpr std::array<std::pair<std::int64_t, std::int64_t>, 4> kSizes{
        {{8192, 5464}, {6000, 4000}, {8256, 5504}, {4032, 3024}}};
    const auto& [width, height] = pick(random, kSizes);
    // 80 in 100 are "AB", and the rest split evenly between the two turned orientations.
    const std::string orientation = chance(random, 0.8) ? "AB" : chance(random, 0.5) ? "BC" : "DA";
    // References start at 1, so the names are looked up with the reference minus one. The XMP text
    // and the EXIF row therefore name the same camera and lens.
    const auto cameraRef = between(random, 1, static_cast<std::int64_t>(kCameras.size()));
    const auto lensRef = between(random, 1, static_cast<std::int64_t>(kLenses.size()));
    ImageRow row;
    row.id = nextImage++;
    row.folder = folderOfShoot[static_cast<std::size_t>(shoot)];
    row.isRaw = isRaw;
    // Photos of a shoot are 23 seconds apart from 10:00:00 on. Master 125 is the sixth of its
    // shoot: 5 * 23 = 115 seconds, so 10:01:55.
    const auto seconds = m % 120 * 23;
    row.captureTime = dateOfShoot[static_cast<std::size_t>(shoot)] + "T" + two(static_cast<int>(10 + seconds / 3600)) +
                      ":" + two(static_cast<int>(seconds / 60 % 60)) + ":" + two(static_cast<int>(seconds % 60)) + "." +
                      std::to_string(between(random, 100, 999));
    // Numbers run from 1000 to 9999 and start again after 9,000 masters. That is 75 shoots later,
    // so a repeated number falls in a different folder.
    const std::string baseName =
        std::string(isRaw && format.extension[0] == 'N' ? "DSC_" : "IMG_") + std::to_string(1000 + m % 9000);
    const std::string fileName = baseName + "." + format.extension;
    std::string lower = fileName;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string extension = format.extension;
    for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // File ids count masters only, while image ids also count copies. Master 0 has a copy, so it
    // takes images 1 and 2, and master 1 becomes image 3 with file 2.
    const std::int64_t fileId = m + 1;
    file.add({fileId, uuid(random), baseName, std::string(format.extension), row.folder, fileName, lower, extension,
              500000000.0 + static_cast<double>(m), fileName});
    writeImage(row, fileId, format, width, height, orientation, DatabaseValue(), kCameras[cameraRef - 1],
               kLenses[lensRef - 1], cameraRef, lensRef);
    // Shoot numbers start at 0 and import ids at 1. Virtual copies get no import row, as no file
    // was imported for them.
    importImage.add({row.id, row.id, shoot + 1});
    images.push_back(row);
    if (hasCopy[static_cast<std::size_t>(m)]) {
      // Takes over folder, capture time and raw flag from the master. The copy is stored right
      // after it, so image ids in the vector rise without gaps.
      ImageRow copy = row;
      copy.id = nextImage++;
      copy.master = row.id;
      static constexpr std::array<const char*, 4> kCopyNames{"Copy 1", "Black & White", "Square crop", "Copy 2"};
      writeImage(copy, fileId, format, width, height, orientation, std::string(pick(random, kCopyNames)),
                 kCameras[cameraRef - 1], kLenses[lensRef - 1], cameraRef, lensRef);
      images.push_back(copy);
    }
  }
  facts.keywordLinks = nextKeywordLink - 1;
  facts.faces = nextFace - 1;

  // Collections in organisation folders, smart collections, and the quick collection.
  {
    Inserter collection(db,
                        "INSERT INTO AgLibraryCollection (id_local, creationId, genealogy, imageCount, name, parent, "
                        "systemOnly) VALUES (?, ?, ?, NULL, ?, ?, ?)");
    Inserter member(db,
                    "INSERT INTO AgLibraryCollectionImage (id_local, collection, image, pick, positionInCollection) "
                    "VALUES (?, ?, ?, 0, ?)");
    Inserter counter(db,
                     "INSERT INTO AgLibraryCollectionImageChangeCounter (collectionImage, collection, image, "
                     "changeCounter) VALUES (?, ?, ?, ?)");
    Inserter content(db,
                     "INSERT INTO AgLibraryCollectionContent (id_local, collection, content, owningModule) VALUES (?, "
                     "?, ?, 'ag.library.smart_collection')");
    std::int64_t nextId = 1;
    std::vector<std::int64_t> groups;
    for (int g = 0; g < 15; ++g) {
      // The first five groups are at the top and the other ten go below them, two to each: group 7
      // lands under group 2, both counted from 0.
      const auto parent = g >= 5 ? DatabaseValue(groups[static_cast<std::size_t>(g % 5)]) : DatabaseValue();
      groups.push_back(nextId);
      collection.add({nextId++, std::string(kGroup), std::string(""), "Projects " + std::to_string(g + 1), parent,
                      std::int64_t{0}});
    }
    const std::int64_t collectionCount = std::max<std::int64_t>(10, imageCount / 400);
    std::int64_t nextMember = 1;
    for (std::int64_t c = 0; c < collectionCount; ++c) {
      const auto id = nextId++;
      collection.add({id, std::string(kCollection), std::string(""),
                      std::string(pick(random, kEvents)) + " selects " + std::to_string(c + 1),
                      chance(random, 0.8) ? DatabaseValue(groups[static_cast<std::size_t>(between(random, 0, 14))])
                                          : DatabaseValue(),
                      std::int64_t{0}});
      // Never more than an eighth of the images. Together with a stride of at most 7, the walk
      // below ends before it has gone once around the catalog, so a collection does not hold an
      // image twice.
      const std::int64_t count = std::min<std::int64_t>(between(random, 30, 600), imageCount / 8);
      const std::int64_t stride = between(random, 1, 7);
      const std::int64_t start = between(random, 0, imageCount - 1);
      for (std::int64_t k = 0; k < count; ++k) {
        // Image ids run from 1 to imageCount, hence the wrap and the added 1. With 1,000 images,
        // start 995 and stride 3, the ids are 996, 999 and then 2. Virtual copies are included,
        // since they have ids like any other image.
        const auto imageId = (start + k * stride) % imageCount + 1;
        member.add({nextMember, id, imageId, static_cast<double>(k)});
        // Uses the same id as the membership row it belongs to.
        counter.add({nextMember, id, imageId, between(random, 1, 5)});
        ++nextMember;
      }
    }
    facts.collections = collectionCount;
    for (int s = 0; s < 25; ++s) {
      const auto id = nextId++;
      collection.add({id, std::string(kSmart), std::string(""), "Smart " + std::to_string(s + 1),
                      chance(random, 0.5) ? DatabaseValue(groups[0]) : DatabaseValue(), std::int64_t{0}});
      // A smart collection has a rule in place of member rows. Number 9 asks for a rating of at
      // least 5 and the keyword "Places 2", and the keyword names match the subgroups of the first
      // category.
      content.add({id, id,
                   "s = { { criteria = \"rating\",\noperation = \">=\",\nvalue = " + std::to_string(s % 5 + 1) +
                       ",\nvalue2 = 0 },\n{ criteria = \"keywords\",\noperation = \"any\",\nvalue = \"Places " +
                       std::to_string(s % 8 + 1) + "\",\nvalue2 = \"\" },\ncombine = \"intersect\" }"});
    }
    facts.smartCollections = 25;
    // Marked as systemOnly and given no members. It is not part of facts.collections, which the
    // count query mirrors with systemOnly = 0.
    collection.add({nextId++, std::string(kCollection), std::string(""), std::string("Quick Collection"),
                    DatabaseValue(), std::int64_t{1}});
  }

  // Folder stacks: bursts of two to four neighbouring masters of one folder.
  {
    Inserter stack(db, "INSERT INTO AgLibraryFolderStack (id_local, id_global, collapsed, text) VALUES (?, ?, ?, '')");
    Inserter stackImage(
        db,
        "INSERT INTO AgLibraryFolderStackImage (id_local, collapsed, image, position, stack) VALUES (?, "
        "?, ?, ?, ?)");
    std::int64_t nextStack = 1, nextMember = 1;
    // Stops early enough that the images right after a stack's first one still exist in the
    // vector.
    for (std::size_t i = 0; i + 4 < images.size();) {
      // A stack starts only at a master, and the chance is drawn only for masters.
      if (images[i].master || !chance(random, 0.015)) {
        ++i;
        continue;
      }
      const auto collapsed = std::int64_t{chance(random, 0.7)};
      const auto id = nextStack++;
      stack.add({id, uuid(random), collapsed});
      int position = 1;
      for (std::size_t j = i; j < i + static_cast<std::size_t>(between(random, 2, 4)) && j < images.size(); ++j) {
        // Copies and images from the next folder are passed over without using up a position, so
        // the positions run 1.0, 2.0 and on without gaps.
        if (images[j].master || images[j].folder != images[i].folder) continue;
        stackImage.add({nextMember++, collapsed, images[j].id, std::to_string(position++) + ".0", id});
      }
      // Moves past the images just considered, so no image can be in two stacks.
      i += 5;
    }
    facts.stacks = nextStack - 1;
  }
  // Must come before the close, since nothing has been committed until here.
  transaction.commit();
  fixture.close();
  return facts;
}

// Recovers the facts of a catalog that was generated earlier, for example one taken from the
// cache. It opens the file read-only so that counting cannot change what is being measured.
LightroomBenchCatalogFacts countLightroomBenchCatalog(const std::string& path) {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  Database db(path, configuration);
  // A null result counts as 0, which is what sum() gives for a table without rows.
  const auto count = [&](const char* sql) { return db.fetchValue<std::int64_t>(sql).value_or(0); };
  LightroomBenchCatalogFacts facts;
  facts.images = count("SELECT count(*) FROM Adobe_images");
  facts.virtualCopies = count("SELECT count(*) FROM Adobe_images WHERE masterImage IS NOT NULL");
  facts.masters = facts.images - facts.virtualCopies;
  facts.keywords = count("SELECT count(*) FROM AgLibraryKeyword WHERE parent IS NOT NULL");
  facts.keywordLinks = count("SELECT count(*) FROM AgLibraryKeywordImage");
  facts.collections = count(
      "SELECT count(*) FROM AgLibraryCollection WHERE creationId = "
      "'com.adobe.ag.library.collection' AND systemOnly = 0");
  facts.smartCollections =
      count("SELECT count(*) FROM AgLibraryCollection WHERE creationId = 'com.adobe.ag.library.smart_collection'");
  facts.stacks = count("SELECT count(*) FROM AgLibraryFolderStack");
  facts.faces = count("SELECT count(*) FROM AgLibraryFace");
  // length() counts characters, not bytes. The generated develop texts are plain ASCII, so the
  // result equals the byte total kept during generation.
  facts.developTextBytes = count("SELECT sum(length(text)) FROM Adobe_imageDevelopSettings");
  return facts;
}

// Returns the path of a finished catalog with this many images, generating it only when none is
// there. A folder set in the environment wins over the one built in, unless the variable is empty.
std::string cachedLightroomBenchCatalog(std::int64_t imageCount) {
  const char* overridden = std::getenv("TREMOLINE_BENCH_CACHE");
  fs::path folder = overridden && *overridden ? fs::path(overridden) : fs::path(TREMOLINE_BENCH_CACHE_DIR);
  // The user id in the name gives each user a separate folder within the shared temporary
  // directory.
  if (folder.empty()) folder = fs::temp_directory_path() / ("tremoline-bench-" + std::to_string(getuid()));
  fs::create_directories(folder);
  // Replaces the permissions on each call, also for a folder that already existed or was named in
  // the environment.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  // The generator version is part of the name, so a new version misses the old file and generates
  // again. The seed is not part of it, so this function should keep to a single seed.
  const auto name = "lightroom-" + std::to_string(imageCount) + "-v" + std::to_string(kGeneratorVersion) + ".lrcat";
  const auto path = folder / name;
  if (fs::is_regular_file(path)) return path.string();
  // Written beside under a private name and renamed, so an interrupted run leaves no half catalog.
  std::string pattern = (folder / (name + ".XXXXXX")).string();
  // mkstemp overwrites the X's in place with a unique ending and creates the file, so pattern
  // holds the real name afterwards.
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) throw std::runtime_error("cannot create a file in the benchmark cache " + folder.string());
  close(descriptor);
  // The generator refuses a path that exists, so the empty file is removed and only its unique
  // name is used.
  fs::remove(pattern);
  try {
    generateLightroomBenchCatalog(pattern, imageCount);
  } catch (...) {
    // The error_code form does not throw, so a failed clean-up cannot replace the exception that
    // is passed on below.
    std::error_code ignored;
    fs::remove(pattern, ignored);
    throw;
  }
  // Both names are in the same folder, so the rename is a single step and other processes see
  // either no catalog or a complete one. If another run finished first, its file is replaced.
  fs::rename(pattern, path);
  return path.string();
}

// The peak covers the process's whole life and does not go down. A catalog generated earlier in
// the same process is therefore included in the figure.
std::int64_t peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // Linux reports kilobytes
}

}  // namespace tremoline::bench
