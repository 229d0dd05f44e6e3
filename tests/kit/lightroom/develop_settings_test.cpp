/*
 * Checks how Lightroom's develop text becomes settings, and how those settings map into the
 * neutral adjustment. The text reaches AdobeDevelopSettings by two roads: a rewrite into JSON that
 * is then parsed, and a one-pass decoder that gives nothing for texts it leaves to the first road.
 * Tests compare the two roads, pin down the kinds of failure and the nesting limit, then cover
 * crops, tone curves in both directions and the mapping. Most of them pass a short body through
 * decode() or mapped(), so a single key can be tried at a time.
 */
#include "kit/lightroom/develop_settings.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "kit/lightroom/lightroom_records.h"
#include "support/kit/kit_log_lines.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit {
namespace {

using tests::LightroomFixture;

// The fixture wraps the body into a whole text and supplies the required keys, which is why an
// empty body decodes and LensProfileSetup reads "LensDefaults" without being given. A body that
// does not decode throws and so fails the calling test.
AdobeDevelopSettings decode(const std::string& body) {
  Adobe_imageDevelopSettings record;
  record.text = LightroomFixture::developText(body);
  return asSettings(record, std::string("V-1"));
}

// The leading "s =" goes, names gain quotes, and a table of plain numbers turns from braces into
// square brackets. An empty table written with two blanks becomes an empty list; with one blank it
// is not taken for a list, which the error cases below depend on.
TEST(DevelopTextReader, RewritesKeysAndListsIntoJSON) {
  const std::string text =
      "s = { AutoLateralCA = 0,\nRedEyeInfo = {  },\nToneCurvePV2012 = { 0,\n0,\n255,\n255 },\nWhiteBalance = \"As "
      "Shot\",\nWhites2012 = 0 }";
  EXPECT_EQ(developTextToJSON(text),
            " { \"AutoLateralCA\" : 0,\n\"RedEyeInfo\" : [  ],\n\"ToneCurvePV2012\" : [ 0,\n0,\n255,\n255 ],\n"
            "\"WhiteBalance\" : \"As Shot\",\n\"Whites2012\" : 0 }");
}

// The Group entry goes with its whole table, while braces directly inside braces become a list of
// objects whose inner tables keep their braces.
TEST(DevelopTextReader, DropsGroupEntriesAndConvertsListsOfTables) {
  const auto json = developTextToJSON(
      "s = { Group = { x = 1 },\nPaintBasedCorrections = { { CorrectionActive = true,\nWhat = \"Correction\" }, "
      "{ CorrectionActive = false } },\nProcessVersion = \"11.0\" }");
  EXPECT_EQ(json.find("Group"), std::string::npos);
  EXPECT_NE(json.find("\"PaintBasedCorrections\" : [ { "), std::string::npos);
}

struct DecodingErrorCase {
  const char* name;
  // Without a value it stands for a record that has no text, which is a different failure from a
  // text that does not read.
  std::optional<std::string> text;
  LightroomError::Case expected;
  const char* detailStart;
  // The severe line of a value of the wrong type; the other failures log nothing of their own.
  const char* logged = nullptr;
};

class DevelopTextErrors : public ::testing::TestWithParam<DecodingErrorCase> {};

// Each case has to fail with the expected kind and with a detail that begins as given. What
// follows the beginning is left open, since it may carry wording of the parser.
TEST_P(DevelopTextErrors, ReportTheKindOfFailure) {
  const auto& c = GetParam();
  Adobe_imageDevelopSettings record;
  record.text = c.text;
  // Made before the call, so that it is already listening when the decoder logs.
  testing::KitLogLines log;
  try {
    asSettings(record, std::string("V-1"));
    // FAIL returns from the test, so the log checks below are reached after a caught error and not
    // after an unexpected success.
    FAIL() << "decoded " << c.name;
  } catch (const LightroomError& error) {
    EXPECT_EQ(error.errorCase(), c.expected) << c.name;
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the detail begins with the expected text.
    EXPECT_EQ(error.detail().rfind(c.detailStart, 0), 0u) << c.name << ": " << error.detail();
  }
  const std::string someAdjustments = "Some Adjustements could not be read for version ";
  if (c.logged) {
    EXPECT_TRUE(log.has(platform::LogLevel::severe, {c.logged})) << log.all();
  } else {
    // Looks for the beginning of the line without the version, so such a line about another
    // version would fail the case too.
    EXPECT_FALSE(log.has(platform::LogLevel::severe, {someAdjustments})) << log.all();
  }
}

// Contains the version "V-1" that the test passes to asSettings; the two have to be changed
// together.
constexpr const char* kDecodingErrorLine =
    "Some Adjustements could not be read for version V-1 from LR because of a decoding error: ";

// The keys a text cannot do without. Cases that add one odd entry to them fail because of that
// entry and not because a key is absent.
const std::string kRequired = "LensProfileEnable = 0,\nLensProfileSetup = \"LensDefaults\",\nProcessVersion = \"11.0\"";

// The kinds follow the stage that fails: no text at all, a text that does not begin with "s = {",
// then everything after that. In the last group the detail tells an absent key, corrupted data and
// a value of the wrong type apart, and the wrong type alone is also logged. So 40.5 for a whole
// number is corrupted data without a log line, while "high" for a number is logged.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevelopTextErrors,
    ::testing::Values(
        DecodingErrorCase{"absent text", std::nullopt, LightroomError::Case::noAdjustmentsInDB, ""},
        DecodingErrorCase{"missing blank", std::string("s ={ ") + kRequired + " }",
                          LightroomError::Case::malformedAdjustmentsInDB,
                          "The adjustment text did not start with s = {"},
        DecodingErrorCase{"missing required key", std::string("s = { AutoLateralCA = 0,\nWhites2012 = 0 }"),
                          LightroomError::Case::unableToConvertAdjustmentToJSON,
                          "Unable to convert to JSON because of expected XMP key that was absent : "},
        DecodingErrorCase{"negative number in a list",
                          "s = { " + kRequired + ",\nToneCurvePV2012 = { 0,\n-1,\n255,\n255 } }",
                          LightroomError::Case::unableToConvertAdjustmentToJSON,
                          "Unable to convert to JSON because of corrupted data : "},
        DecodingErrorCase{"blank and equals sign inside a string",
                          "s = { " + kRequired + ",\nCameraProfile = \"a = b\" }",
                          LightroomError::Case::unableToConvertAdjustmentToJSON,
                          "Unable to convert to JSON because of corrupted data : "},
        DecodingErrorCase{"unknown white balance", "s = { " + kRequired + ",\nWhiteBalance = \"as shot\" }",
                          LightroomError::Case::unableToConvertAdjustmentToJSON,
                          "Unable to convert to JSON because of corrupted data : "},
        DecodingErrorCase{"fraction for a whole number", "s = { " + kRequired + ",\nSharpness = 40.5 }",
                          LightroomError::Case::unableToConvertAdjustmentToJSON,
                          "Unable to convert to JSON because of corrupted data : "},
        DecodingErrorCase{"empty table with one blank", "s = { " + kRequired + ",\nRedEyeInfo = { } }",
                          LightroomError::Case::unableToConvertAdjustmentToJSON,
                          "Unable to convert to JSON because of error : ", kDecodingErrorLine},
        DecodingErrorCase{"text for a number", "s = { " + kRequired + ",\nExposure2012 = \"high\" }",
                          LightroomError::Case::unableToConvertAdjustmentToJSON,
                          "Unable to convert to JSON because of error : ", kDecodingErrorLine},
        DecodingErrorCase{"paint correction without CorrectionActive",
                          "s = { " + kRequired + ",\nPaintBasedCorrections = { { What = \"Correction\" } } }",
                          LightroomError::Case::unableToConvertAdjustmentToJSON,
                          "Unable to convert to JSON because of expected XMP key that was absent : "}),
    [](const auto& info) {
      // GoogleTest takes letters, digits and underscores in a case name, so "absent text" becomes
      // "absent_text". Names must stay distinct after this, or two cases would clash.
      std::string name = info.param.name;
      for (auto& c : name) {
        // The cast is needed because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// ---- One-pass decoding ----

AdobeDevelopSettings decodeThroughJSON(const std::string& text) {
  // The reference for the one-pass decoder: the text is rewritten first and parsed afterwards.
  return AdobeDevelopSettings::fromJSON(developTextToJSON(text), std::nullopt);
}

// Texts as Lightroom writes them: the one-pass decoder reads each, with what the JSON road reads.
TEST(DevelopTextDirectDecoding, GivesWhatTheJSONRoadGives) {
  // Carries a number with an exponent, 1e-05, and a slash inside a text; it is then nested in a
  // list of tables within a correction, next to a list of numbers.
  const std::string mask =
      "{ CenterWeight = 0,\nFullX = 0.51,\nMaskID = \"6A1F\",\nWhat = \"Mask/Gradient\",\nZeroY = 1e-05 }";
  const std::string correction = "{ CorrectionActive = true,\nCorrectionMasks = { " + mask +
                                 " },\nMainCurve = { 0,\n0,\n255,\n255 },\nWhat = \"Correction\" }";
  // Number forms matter here: Sharpness is a whole number, and 40.0 reads as one although 40.5 is
  // refused, and -0 has to come out of both roads alike. The empty first body shows that the
  // fixture's keys alone are enough.
  const std::vector<std::string> bodies = {
      "",
      "AutoLateralCA = 1,\nCameraProfile = \"Adobe Standard\",\nConvertToGrayscale = false,\nCropAngle = -1.25,\n"
      "Exposure2012 = -0.35,\nLensProfileEnable = 1,\nSharpenRadius = 1,\nSharpness = 40.0,\nTemperature = -0,\n"
      "ToneCurvePV2012 = { 0,\n0,\n64,\n80,\n255,\n255 },\nToneCurvePV2012Red = {  },\nWhiteBalance = \"Custom\"",
      // A look: its localised group is cut out with its line; a point list and a table in it.
      "Look = { Amount = 1,\nGroup = { [\"x-default\"] = \"Profiles\" },\nName = \"Adobe Color\",\nParameters = { "
      "ToneCurvePV2012 = { 0,\n0,\n255,\n255 },\nVersion = \"14.1\" },\nUUID = \"B952\" },\nPointColors = {  }",
      "Preset = { Amount = 0.5,\nName = \"Warm\",\nParameters = { ToneCurvePV2012 = { 0,\n5,\n255,\n250 },\n"
      "Vibrance = 10 },\nUUID = \"P-1\" },\nRedEyeInfo = { { pupilSize = 0.25 } },\nRetouchInfo = {  }",
      // Corrections whose masks and curves close before them; a later key wins over an earlier one.
      "GradientBasedCorrections = { " + correction + ",\n" + correction +
          " },\nCircularGradientBasedCorrections = { { CorrectionActive = false } },\nVibrance = 5,\nVibrance = 7",
      // A group table that is not followed by a comma and a line break stays.
      "Look = { Group = { a = { } },\nName = \"x\" }",
      "PaintBasedCorrections = {  },\nRetouchAreas = { { SpotType = \"heal\",\nPoints = { 0.5,\n0.25 } } }",
      // Masks of the current generations: one switched off, one without a switch.
      "MaskGroupBasedCorrections = { " + correction + ",\n{ CorrectionActive = false },\n{ What = \"Correction\" } }",
  };
  for (const auto& body : bodies) {
    const std::string text = LightroomFixture::developText(body);
    const auto direct = decodeDevelopTextDirectly(text);
    // Fatal, because the next line dereferences the result.
    ASSERT_TRUE(direct.has_value()) << text;
    EXPECT_TRUE(*direct == decodeThroughJSON(text)) << text;
  }
}

// What the rewrites would change elsewhere, or the JSON road would refuse, is left to that road.
TEST(DevelopTextDirectDecoding, LeavesOtherTextsToTheJSONRoad) {
  // An empty result is no verdict on the text. It says that this decoder does not vouch for giving
  // what the other road would, so the caller has to take that road, which then either reads the
  // text or reports the error.
  const std::vector<std::string> bodies = {
      "CameraProfile = \"Caf\xC3\xA9\"",                // beyond ASCII
      "CameraProfile = \"a \\\" b\"",                   // an escape
      "CameraProfile = \"a = b\"",                      // a key inside a text
      "ToneCurvePV2012 = { 0,\n-1,\n255,\n255 }",       // not a list for the rewrite
      "RedEyeInfo = { }",                               // an object
      "Exposure2012 = 0.5,",                            // a trailing comma
      "Tint = 1e400",                                   // beyond a double
      "Sharpness = 40.5",                               // a fraction for a whole number
      "MaskGroup = { a = 1 },\nB = 1",                  // the "Group" rewrite inside a key
      "Look = { Group = { a = { },\nName = \"x\" } }",  // a table inside a dropped one
      "RetouchAreas = { { Masks = { { Dabs = { \"d 0.5\" } } } } }",
      // The list of tables would end at the first "} }", inside its first table.
      "GradientBasedCorrections = { { CorrectionActive = true,\nX = { A = 1 } } }",
      // Masks go before the correction masks nested in them.
      "Masks = { { CorrectionMasks = { { What = \"x\" } } } }",
  };
  for (const auto& body : bodies) {
    EXPECT_FALSE(decodeDevelopTextDirectly(LightroomFixture::developText(body)).has_value()) << body;
  }
  // A byte beyond ASCII or a vertical tab anywhere, up to the text's last bytes.
  for (std::size_t pad = 0; pad < 9; ++pad) {
    const auto text = [&](const std::string& odd) {
      return "s = { LensProfileEnable = 0,\nLensProfileSetup = \"LensDefaults\",\nProcessVersion = \"" +
             std::string(pad, '1') + odd + "\" }";
    };
    // The control: the same text with a plain letter decodes, so the refusals below come from the
    // odd byte and not from the padding.
    EXPECT_TRUE(decodeDevelopTextDirectly(text("e")).has_value()) << pad;
    EXPECT_FALSE(decodeDevelopTextDirectly(text("\xC3\xA9")).has_value()) << pad;
    EXPECT_FALSE(decodeDevelopTextDirectly(text("\x80")).has_value()) << pad;
    EXPECT_FALSE(decodeDevelopTextDirectly(text("\v")).has_value()) << pad;
  }
  EXPECT_FALSE(decodeDevelopTextDirectly("s = { AutoLateralCA = 0 }").has_value());  // no required keys
  EXPECT_FALSE(decodeDevelopTextDirectly("s ={ LensProfileEnable = 0 }").has_value());
}

// The text gives 151388160 and 0.1 for the two Upright fields, yet they keep 0 and 0.5.
// Exposure2012 does take its value, and the absent Sharpness stays unset instead of getting a
// default.
TEST(DevelopSettingsModel, FixedFieldsIgnoreTheText) {
  const auto s = decode("UprightVersion = 151388160,\nUprightCenterNormX = 0.1,\nExposure2012 = 0.35");
  EXPECT_EQ(s.UprightVersion, 0);
  EXPECT_EQ(s.UprightCenterNormX, 0.5);
  EXPECT_DOUBLE_EQ(s._SYNTHETIC_CROP_TOLERANCE, 0.00001);
  EXPECT_EQ(s.Exposure2012, 0.35);
  EXPECT_EQ(s.LensProfileSetup, "LensDefaults");
  EXPECT_FALSE(s.Sharpness.has_value());
}

// Key names are matched with their case. "SpotType" does not fill spotType in RetouchInfo, nor the
// other way round in RetouchAreas, but the entry itself still counts, so both lists have one
// element. A list given as empty is present and empty, not absent.
TEST(DevelopSettingsModel, ListsOfCorrectionsAndSpots) {
  const auto s = decode(
      "RedEyeInfo = {  },\nRetouchInfo = { { SpotType = \"heal\" } },\nRetouchAreas = { { spotType = \"clone\" } "
      "},\nWhiteBalance = \"As Shot\"");
  ASSERT_TRUE(s.RedEyeInfo.has_value());
  EXPECT_TRUE(s.RedEyeInfo->empty());
  ASSERT_EQ(s.RetouchInfo->size(), 1u);
  EXPECT_FALSE(s.RetouchInfo->front().spotType.has_value());
  ASSERT_EQ(s.RetouchAreas->size(), 1u);
  EXPECT_FALSE(s.RetouchAreas->front().SpotType.has_value());
  EXPECT_EQ(s.WhiteBalance, WhiteBalance::asShot);
}

// Two hundred tables in one another must end in the same LightroomError as other unreadable text,
// not in an exhausted stack or an exception of the parser's own.
TEST(DevelopSettingsModel, DeeplyNestedTextIsRefused) {
  std::string nested;
  for (int i = 0; i < 200; ++i) nested += "A = { ";
  nested += "B = 1";
  for (int i = 0; i < 200; ++i) nested += " }";
  Adobe_imageDevelopSettings record;
  record.text = "s = { " + kRequired + ",\n" + nested + " }";
  EXPECT_THROW(asSettings(record, std::nullopt), LightroomError);
}

// Sixty-four levels of objects decode (the settings object and 63 tables in it); one more does not.
TEST(DevelopSettingsModel, NestingLimitIsExact) {
  for (const auto& [levels, accepted] : {std::pair{63, true}, std::pair{64, false}}) {
    std::string nested;
    // The brackets inside the text must not count as levels. If they did, 63 tables would add 126
    // more and the accepted case would be refused.
    for (int i = 0; i < levels; ++i) nested += "A = { C = \"[[\",\n";
    nested += "B = 1";
    for (int i = 0; i < levels; ++i) nested += " }";
    Adobe_imageDevelopSettings record;
    record.text = "s = { " + kRequired + ",\n" + nested + " }";
    if (accepted) {
      EXPECT_NO_THROW(asSettings(record, std::nullopt)) << levels;
    } else {
      EXPECT_THROW(asSettings(record, std::nullopt), LightroomError) << levels;
    }
  }
}

// Without an angle, the crop must cover the full frame to count; with one, it is enough that it is
// centred. Edges of 0.1 and 0.9 are centred on 0.5, while 0.1 and 0.8 are centred on 0.45 and
// belong to the user. A missing edge counts as the frame's own, so CropBottom = 0.8 alone is
// already a real crop.
TEST(DevelopSettingsModel, CropTest) {
  struct Case {
    std::string body;
    bool fullFrameOrSynthetic;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"CropLeft = 0,\nCropTop = 0,\nCropRight = 1,\nCropBottom = 1", true},
      {"CropAngle = 0,\nCropLeft = 0,\nCropTop = 0,\nCropRight = 1,\nCropBottom = 1", true},
      {"CropAngle = 5,\nCropLeft = 0.1,\nCropTop = 0.1,\nCropRight = 0.9,\nCropBottom = 0.9", true},
      {"CropAngle = 5,\nCropLeft = 0.1,\nCropTop = 0.1,\nCropRight = 0.8,\nCropBottom = 0.9", false},
      {"CropLeft = 0.1,\nCropTop = 0,\nCropRight = 1,\nCropBottom = 1", false},
      {"CropBottom = 0.8", false},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.body).cropIsFullFrameOrSynthetic(), c.fullFrameOrSynthetic) << c.body;
}

// Edges of a centred crop turned by an angle, as Lightroom records them: the corners of a
// `scale` sized copy of the image frame, turned about the centre, as fractions of the image.
std::string centredCropText(double angleDegrees, double width, double height, double scale) {
  const double theta = angleDegrees * 3.14159265358979323846 / 180;
  const double w = width * scale, h = height * scale;
  // The top-left to bottom-right diagonal of the turned crop, in pixels.
  const double dx = w * std::cos(theta) - h * std::sin(theta);
  // The diagonal (w, h) turned by the angle. Half of it, as a fraction of the image, goes to each
  // side of the centre at 0.5: with no angle and a scale of 0.8, a width of 6000 gives 4800, so
  // the edges lie at 0.1 and 0.9.
  const double dy = w * std::sin(theta) + h * std::cos(theta);
  // Six decimals in the C form whatever the test's locale.
  const auto edge = [](double v) {
    char text[32];
    // std::to_chars writes no terminating zero, so the string is built up to the returned end.
    // Rounding to six decimals moves an edge by at most 0.0000005, well under the crop tolerance
    // of 0.00001.
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6).ptr;
    return std::string(text, end);
  };
  return "CropAngle = " + edge(angleDegrees) + ",\nCropLeft = " + edge(0.5 - dx / width / 2) +
         ",\nCropTop = " + edge(0.5 - dy / height / 2) + ",\nCropRight = " + edge(0.5 + dx / width / 2) +
         ",\nCropBottom = " + edge(0.5 + dy / height / 2);
}

// With the image's size, a centred crop with an angle is Lightroom's automatic crop only when it
// is the largest the turned image holds; a smaller centred crop is the user's.
TEST(DevelopSettingsModel, ACentredCropWithAnAngleIsAutomaticOnlyAtItsLargest) {
  const double width = 6000, height = 4000;
  struct Case {
    double angle, scale;
    bool automatic;
  };
  // The turned crop fits when its bounding box does: scale times (width c + height s) may not
  // exceed the width, nor scale times (width s + height c) the height. At 5 degrees on 6000 by
  // 4000 the limits are about 0.949 and 0.887, and the smaller one holds. The absolute value makes
  // -5 give the same scale as 5.
  const auto largest = [&](double angle) {
    const double t = std::abs(angle) * 3.14159265358979323846 / 180, c = std::cos(t), s = std::sin(t);
    return std::min(width / (width * c + height * s), height / (width * s + height * c));
  };
  // A scale at 0.999 of the largest still counts as automatic, which leaves room for small
  // deviations in recorded edges; 0.8 of it does not.
  const Case cases[] = {
      {5, largest(5), true},        {-5, largest(-5), true}, {12.5, largest(12.5), true},
      {5, largest(5) * 0.8, false}, {-3, 0.5, false},        {5, largest(5) * 0.999, true},
  };
  for (const auto& c : cases) {
    const auto text = centredCropText(c.angle, width, height, c.scale);
    const auto settings = decode(text);
    EXPECT_EQ(settings.cropIsFullFrameOrSynthetic(core::CGSize{width, height}), c.automatic) << text;
    EXPECT_TRUE(settings.cropIsFullFrameOrSynthetic()) << "without a size every centred crop counts: " << text;
  }
  // An off-centre crop with an angle is the user's whatever its size.
  EXPECT_FALSE(decode("CropAngle = 5,\nCropLeft = 0.1,\nCropTop = 0.1,\nCropRight = 0.8,\nCropBottom = 0.9")
                   .cropIsFullFrameOrSynthetic(core::CGSize{width, height}));
}

// ---- Curves ----

TEST(LightroomCurves, ExtractAndWriteRoundTrip) {
  // Lightroom counts curve positions from 0 to 255 and the model from 0 to 1, so 64 and 80 become
  // 64/255 and 80/255, and writing them gives the whole numbers back. The longer name with "Red"
  // must not be taken for the plain curve, and a curve the text lacks gives no value.
  const std::string text = LightroomFixture::developText(
      "ToneCurvePV2012 = { 0,\n0,\n64,\n80,\n255,\n255 },\nToneCurvePV2012Red = { 0,\n0,\n255,\n255 }");
  const auto curve = extractCurve(text, "ToneCurvePV2012");
  ASSERT_TRUE(curve.has_value());
  ASSERT_EQ(curve->size(), 3u);
  EXPECT_DOUBLE_EQ((*curve)[1]->x(), 64.0 / 255.0);
  EXPECT_DOUBLE_EQ((*curve)[1]->y(), 80.0 / 255.0);
  EXPECT_EQ(lightroomCurveText("ToneCurvePV2012", *curve), "ToneCurvePV2012 = { 0,\n0,\n64,\n80,\n255,\n255 }");
  const auto red = extractCurve(text, "ToneCurvePV2012Red");
  ASSERT_TRUE(red.has_value());
  EXPECT_EQ(red->size(), 2u);
  EXPECT_FALSE(extractCurve(text, "ToneCurvePV2012Blue").has_value());
}

// Numbers are read in pairs, so a list of three gives no curve at all instead of a shortened one.
// An empty table is different: it gives a curve that is present and has no points.
TEST(LightroomCurves, EdgeCasesOfExtraction) {
  EXPECT_FALSE(extractCurve(std::nullopt, "ToneCurvePV2012").has_value());
  EXPECT_FALSE(extractCurve("ToneCurvePV2012 = { 0,\n0,\n255 }", "ToneCurvePV2012").has_value());
  const auto empty = extractCurve("ToneCurvePV2012 = {  }", "ToneCurvePV2012");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  // Only the red curve: the name must be followed by a blank and "=".
  EXPECT_FALSE(extractCurve("ToneCurvePV2012Red = { 0,\n0,\n255,\n255 }", "ToneCurvePV2012").has_value());
  // The later top-level entry wins over a nested one.
  const auto later =
      extractCurve("Look = { ToneCurvePV2012 = { 0,\n10,\n255,\n255 } },\nToneCurvePV2012 = { 0,\n20,\n255,\n255 }",
                   "ToneCurvePV2012");
  ASSERT_TRUE(later.has_value());
  EXPECT_DOUBLE_EQ((*later)[0]->y(), 20.0 / 255.0);
}

// The four curves found in one search of the text are the ones each search by name finds.
TEST(LightroomCurves, TheFourCurvesTogetherAreTheOnesFoundByName) {
  // The test asks for agreement between the two ways of searching and does not state which curve
  // is right. The hard texts are those where one name is part of another: "RedX" is not the red
  // curve, and two names run together must be treated alike by both.
  const std::vector<std::string> texts{
      "ToneCurvePV2012 = { 0,\n0,\n64,\n80,\n255,\n255 },\nToneCurvePV2012Red = { 0,\n0,\n255,\n255 }",
      "ToneCurvePV2012Blue = { 0,\n5,\n255,\n250 },\nToneCurvePV2012Green = { 0,\n0,\n128,\n140,\n255,\n255 }",
      "Look = { ToneCurvePV2012Red = { 0,\n10,\n255,\n255 } },\nToneCurvePV2012Red = { 0,\n20,\n255,\n255 }",
      // A later entry that does not read leaves the earlier one; an odd list gives none.
      "ToneCurvePV2012 = { 0,\n30,\n255,\n255 },\nToneCurvePV2012 = { x },\nToneCurvePV2012Green = { 0,\n0,\n255 }",
      "ToneCurvePV2012RedX = { 0,\n0,\n255,\n255 },\nToneCurvePV2012 = {  }",
      "ToneCurvePV2012ToneCurvePV2012Blue = { 0,\n1,\n255,\n255 }",
      "",
  };
  // The lists hold pointers, so comparing them directly would compare addresses; the coordinates
  // are compared instead. Exact equality is fitting because both sides come from the same text.
  const auto same = [](const std::optional<DGControlPointList>& a, const std::optional<DGControlPointList>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i)
      if ((*a)[i]->x() != (*b)[i]->x() || (*a)[i]->y() != (*b)[i]->y()) return false;
    return true;
  };
  for (const auto& body : texts) {
    Adobe_imageDevelopSettings record;
    record.text = LightroomFixture::developText(body);
    const auto curves = toneCurves(record);
    EXPECT_TRUE(same(curves.rgb, extractCurve(record.text, "ToneCurvePV2012"))) << body;
    EXPECT_TRUE(same(curves.red, extractCurve(record.text, "ToneCurvePV2012Red"))) << body;
    EXPECT_TRUE(same(curves.green, extractCurve(record.text, "ToneCurvePV2012Green"))) << body;
    EXPECT_TRUE(same(curves.blue, extractCurve(record.text, "ToneCurvePV2012Blue"))) << body;
  }
  // A record without text gives no curve and no error.
  EXPECT_TRUE(toneCurves(Adobe_imageDevelopSettings{}).red == std::nullopt);
}

// The point list is read as the JSON array of whole or decimal numbers (without sign or exponent)
// it would be: the JSON parser itself says which lists read, and to what.
TEST(LightroomCurves, PointListsReadAsTheirJsonArray) {
  // Plays the role of the expected result: it gives the numbers when the parser accepts the list
  // and nothing when it does not. No list below has a sign or an exponent, because JSON would
  // accept those where the curve reader does not.
  const auto viaJson = [](const std::string& list) -> std::optional<std::vector<double>> {
    try {
      const auto array = nlohmann::json::parse("[ " + list + " ]");
      std::vector<double> numbers;
      for (const auto& value : array) {
        // A whole number beyond 64 bits is a float to the parser, not a number the reader takes.
        if (value.is_number_float() && list.find('.') != std::string::npos) {
          numbers.push_back(value.get<double>());
          continue;
        }
        // The limit is that of a signed 64-bit number: 9223372036854775807 is accepted, one more
        // still parses as unsigned and is turned down here, and 18446744073709551616 has already
        // become a float.
        if (!value.is_number_integer() ||
            (value.is_number_unsigned() &&
             value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
          return std::nullopt;
        }
        numbers.push_back(static_cast<double>(value.get<std::int64_t>()));
      }
      return numbers;
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
  };
  // The lists probe the edges of JSON's grammar: a leading zero as in "00", missing or doubled
  // commas, a dot without digits on one side, and the form feed and vertical tab, which JSON does
  // not count as blanks although carriage return and tab are.
  for (const std::string list : {"0,\n0,\n255,\n255",
                                 "",
                                 "  \n ",
                                 "0,0",
                                 "0 , 255",
                                 "00,1",
                                 "0,01",
                                 "1,,2",
                                 "1,",
                                 ",1",
                                 "1 2",
                                 "R,1",
                                 "1,R",
                                 "\f0,0",
                                 "0,0\v",
                                 "\r\n0,\r\n0\t",
                                 "9223372036854775807,1",
                                 "9223372036854775808,1",
                                 "18446744073709551615,1",
                                 "18446744073709551616,1",
                                 "99999999999999999999999,0",
                                 "0,\n0,\n255",
                                 "127.5,\n63.75",
                                 "0.0,1.25",
                                 "00.5,1",
                                 "1.,2",
                                 "1,.5"}) {
    SCOPED_TRACE("list [" + list + "]");
    const auto expected = viaJson(list);
    const auto curve = extractCurve("ToneCurvePV2012 = { " + list + " }", "ToneCurvePV2012");
    // Three numbers are a valid array but leave a point without its y, so an odd count is expected
    // to give no curve. An empty list has an even count of zero and goes on to the checks below.
    if (!expected || expected->size() % 2 != 0) {
      EXPECT_FALSE(curve.has_value());
      continue;
    }
    ASSERT_TRUE(curve.has_value());
    ASSERT_EQ(curve->size(), expected->size() / 2);
    for (std::size_t k = 0; k < curve->size(); ++k) {
      EXPECT_DOUBLE_EQ((*curve)[k]->x(), (*expected)[2 * k] / 255.0);
      EXPECT_DOUBLE_EQ((*curve)[k]->y(), (*expected)[2 * k + 1] / 255.0);
    }
  }
}

// Of two points with the same x the first stays, so (0.5, 0.6) is dropped. An x slightly above 1
// is pulled back to 255, as 1.004 shows, while 1.006 is too far out and the point is skipped. The
// y has no such limit: 1.2 is written as 306.
TEST(LightroomCurves, WriterSkipsRepeatedAndOutOfRangePoints) {
  const auto p = [](double x, double y) { return std::make_shared<DGControlPoint>(x, y); };
  EXPECT_EQ(lightroomCurveText("ToneCurvePV2012", {p(0, 0), p(0.5, 0.5), p(0.5, 0.6), p(1, 1)}),
            "ToneCurvePV2012 = { 0,\n0,\n127.5,\n127.5,\n255,\n255 }");
  EXPECT_EQ(lightroomCurveText("ToneCurvePV2012", {}), "ToneCurvePV2012 = {  }");
  EXPECT_EQ(lightroomCurveText("C", {p(1.004, 0.5)}), "C = { 255,\n127.5 }");
  EXPECT_EQ(lightroomCurveText("C", {p(1.006, 0.5)}), "C = {  }");
  EXPECT_EQ(lightroomCurveText("C", {p(1, 1.2)}), "C = { 255,\n306 }");
}

// A point between two of Lightroom's steps keeps its place: read back, it is the point written
// (a Capture One point kept with three decimals, a Photos point at a quarter).
TEST(LightroomCurves, PointsBetweenStepsReadBackAsWritten) {
  const auto p = [](double x, double y) { return std::make_shared<DGControlPoint>(x, y); };
  // The x of 0.251 comes before 0.25, and both survive: the points are neither sorted nor merged
  // when they lie close together, just when x repeats.
  const DGControlPointList points{
      p(0, 0), p(0.251, 0.22), p(0.25, 0.2), p(0.753, 0.784), p(0.999, 0.999), p(64.0 / 255, 80.0 / 255), p(1, 1)};
  const auto text = lightroomCurveText("ToneCurvePV2012", points);
  // A quarter of 255 is 63.75 and a fifth is 51, so the fraction is kept where there is one and no
  // decimals are added where there is none.
  EXPECT_NE(text.find("63.75,\n51"), std::string::npos) << text;
  EXPECT_NE(text.find("64,\n80,"), std::string::npos) << "a whole step stays a whole number: " << text;
  const auto back = extractCurve(LightroomFixture::developText(text), "ToneCurvePV2012");
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->size(), points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    // Compared exactly, without the small allowance of EXPECT_DOUBLE_EQ: the written digits must
    // be enough to restore the same double after multiplying by 255 and dividing again.
    EXPECT_EQ((*back)[k]->x(), points[k]->x()) << k;
    EXPECT_EQ((*back)[k]->y(), points[k]->y()) << k;
  }
}

TEST(LightroomHelpers, MixerLinesLabelsPicksAndRepeatedX) {
  // The first number is red and the fifth is cyan, which Lightroom calls aqua. Red is limited from
  // 130 to 100 and -12.6 is rounded to -13. The lines do not follow the order of the arguments:
  // aqua comes first and red seventh.
  auto mix = ColorMix::full(CatalogType::lightroom(), 130, 0, 0, 0, -12.6, 0, 0, 0);
  const auto lines = lightroomGrayMixerLines(*mix);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "GrayMixerAqua =  -13");
  EXPECT_EQ(lines[6], "GrayMixerRed =  100");
  // Orange has no label here, and an empty text says so instead of a nearby colour.
  EXPECT_EQ(lightroomColorLabel(PhotoColorTag::orange), "");
  EXPECT_EQ(lightroomColorLabel(PhotoColorTag::purple), "Purple");
  EXPECT_EQ(lightroomPick(PhotoStatusFlag::rejected), -1);
  const auto p = [](double x, double y) { return std::make_shared<DGControlPoint>(x, y); };
  // The first point at each x wins, so the middle point keeps y = 0.5 and not 0.6. Three points at
  // the same x leave one.
  const auto reduced = removingRepeatedX({p(0, 0), p(0, 0.1), p(0.5, 0.5), p(0.5, 0.6), p(1, 1)});
  ASSERT_EQ(reduced.size(), 3u);
  EXPECT_DOUBLE_EQ(reduced[1]->y(), 0.5);
  EXPECT_EQ(removingRepeatedX({p(0.3, 0), p(0.3, 1), p(0.3, 2)}).size(), 1u);
}

// ---- Mapping into the neutral model ----

PhotoDevelopmentAdjustment mapped(const std::string& body, bool isRaw = true) {
  // Starts from a fresh Lightroom adjustment each time, so whatever a test finds set comes from
  // the mapping or from the defaults. Bodies count as raw files unless told otherwise, which
  // matters for sharpening and noise reduction.
  PhotoDevelopmentAdjustment adjustment(CatalogType::lightroom());
  applyLightroomSettings(adjustment, decode(body), isRaw);
  return adjustment;
}

// Tint is limited to the range from -100 to 100. Incremental values win over absolute ones when
// both are given, and they change the model to the RGB one, since 20 is then an offset and not a
// temperature. A named balance such as Daylight keeps its name and drops the recorded temperature.
TEST(LightroomMapping, WhiteBalance) {
  auto a = mapped("Temperature = 5500,\nTint = 150");
  EXPECT_EQ(a.color.wb.temperature(), 5500);
  EXPECT_EQ(a.color.wb.tint(), 100);
  EXPECT_EQ(a.color.wb.wbModel(), WBModel::TemperatureAndTint);
  EXPECT_EQ(mapped("Temperature = 5500,\nTint = -300").color.wb.tint(), -100);
  a = mapped("IncrementalTemperature = 20,\nIncrementalTint = -10,\nTemperature = 5000,\nTint = 3");
  EXPECT_EQ(a.color.wb.wbModel(), WBModel::RGBTemperatureAndTint);
  EXPECT_EQ(a.color.wb.temperature(), 20);
  EXPECT_EQ(a.color.wb.tint(), -10);
  a = mapped("Temperature = 5500,\nWhiteBalance = \"Daylight\"");
  EXPECT_FALSE(a.color.wb.temperature().has_value());
  EXPECT_FALSE(a.color.wb.tint().has_value());
  EXPECT_EQ(a.color.wb.whiteBalance, WhiteBalance::daylight);
}

// The amount goes from a scale of 150 to one of 100, so 40 becomes about 26.67, and the radius is
// multiplied by ten within 0 to 30, so 3.5 gives 30 and -1 gives 0. The default flag needs more
// than the right amount: on a raw file 40 with radius 1 counts with a detail of 25 but not without
// it. An amount of 0 is the default for other files and a user's choice on a raw one.
TEST(LightroomMapping, Sharpening) {
  struct Case {
    std::string body;
    bool isRaw;
    double sharpening, radius;
    bool isDefault;
  };
  const std::vector<Case> cases = {
      {"Sharpness = 150", true, 100, 0, false},
      {"Sharpness = 40,\nSharpenRadius = 3.5", true, 40 * 100.0 / 150.0, 30, false},
      {"Sharpness = 40,\nSharpenRadius = -1", true, 40 * 100.0 / 150.0, 0, false},
      {"Sharpness = 40,\nSharpenRadius = 1.0,\nSharpenDetail = 25", true, 40 * 100.0 / 150.0, 10, true},
      {"Sharpness = 40,\nSharpenRadius = 1.0", true, 40 * 100.0 / 150.0, 10, false},
      {"Sharpness = 0", false, 0, 0, true},
      {"Sharpness = 0", true, 0, 0, false},
      // Lightroom's text of an image never sharpened by hand has no amount: its kind's default.
      {"SharpenDetail = 25,\nSharpenEdgeMasking = 0,\nSharpenRadius = 1", false, 0, 10, true},
      {"SharpenDetail = 25,\nSharpenEdgeMasking = 0,\nSharpenRadius = 1", true, 40 * 100.0 / 150.0, 10, true},
      {"", false, 0, 0, true},
      {"", true, 40 * 100.0 / 150.0, 0, true},
      // A radius of its own on a raw file sharpens it by the default amount with that radius.
      {"SharpenDetail = 25,\nSharpenRadius = 2", true, 40 * 100.0 / 150.0, 20, false},
  };
  for (const auto& c : cases) {
    const auto a = mapped(c.body, c.isRaw);
    // Both values are dereferenced unchecked, so each case also relies on the mapping filling
    // them, even for an empty body.
    EXPECT_DOUBLE_EQ(*a.details.sharpening, c.sharpening) << c.body;
    EXPECT_DOUBLE_EQ(*a.details.sharpeningRadius, c.radius) << c.body;
    EXPECT_EQ(a.details.isDefaultSharpeningForApp, c.isDefault) << c.body << " raw=" << c.isRaw;
  }
}

// An unset value and a zero mean different things. On a raw file, colour noise reduction at 25 is
// Lightroom's default and stays unset, while 0 is kept because somebody turned it off. On other
// files both stay unset. Values out of range are limited, so 150 becomes 100 and -3 becomes 0.
TEST(LightroomMapping, NoiseReduction) {
  struct Case {
    std::string body;
    bool isRaw;
    // The order is that of the checks in the loop; an empty pair of braces in a case stands for a
    // value that must be unset.
    std::optional<double> amount, detail, contrast, color, colorDetail, colorSmoothness;
  };
  const std::vector<Case> cases = {
      {"LuminanceSmoothing = 35,\nLuminanceNoiseReductionDetail = 60,\nLuminanceNoiseReductionContrast = 20,\n"
       "ColorNoiseReduction = 40,\nColorNoiseReductionDetail = 70,\nColorNoiseReductionSmoothness = 55",
       true, 35, 60, 20, 40, 70, 55},
      // Lightroom's defaults: no smoothing (its detail and contrast do nothing), colour 25.
      {"LuminanceSmoothing = 0,\nLuminanceNoiseReductionDetail = 50,\nColorNoiseReduction = 25,\n"
       "ColorNoiseReductionDetail = 50",
       true,
       {},
       {},
       {},
       {},
       {},
       {}},
      {"ColorNoiseReduction = 0", true, {}, {}, {}, 0, {}, {}},
      {"ColorNoiseReduction = 0", false, {}, {}, {}, {}, {}, {}},
      {"ColorNoiseReduction = 25", false, {}, {}, {}, {}, {}, {}},
      {"LuminanceSmoothing = 150,\nColorNoiseReduction = -3", true, 100, {}, {}, 0, {}, {}},
      {"", true, {}, {}, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body + (c.isRaw ? " raw" : " not raw"));
    const auto details = mapped(c.body, c.isRaw).details;
    EXPECT_EQ(details.noiseReductionAmount, c.amount);
    EXPECT_EQ(details.noiseReductionDetail, c.detail);
    EXPECT_EQ(details.noiseReductionContrast, c.contrast);
    EXPECT_EQ(details.colorNoiseReduction, c.color);
    EXPECT_EQ(details.colorNoiseReductionDetail, c.colorDetail);
    EXPECT_EQ(details.colorNoiseReductionSmoothness, c.colorSmoothness);
  }
}

// An amount alone is enough for a vignette: midpoint and feather fall back to 50 and roundness to
// 0, and a missing style means highlight priority. Switching lens corrections off keeps the
// devignetting but disables it, so its values are not lost.
TEST(LightroomMapping, VignettesAndBlackAndWhite) {
  auto a = mapped("PostCropVignetteAmount = -20");
  ASSERT_TRUE(a.vignetting.has_value());
  EXPECT_TRUE(a.vignetting->isEnabled);
  EXPECT_EQ(a.vignetting->amount, -20);
  EXPECT_EQ(a.vignetting->midpoint, 50);
  EXPECT_EQ(a.vignetting->feather, 50);
  EXPECT_EQ(a.vignetting->roundness, 0);
  EXPECT_FALSE(a.vignetting->highlights.has_value());
  EXPECT_EQ(a.vignetting->type, VignettingType::HighlightPriority);
  EXPECT_EQ(mapped("PostCropVignetteAmount = 10,\nPostCropVignetteStyle = 2").vignetting->type,
            VignettingType::ColorPriority);
  a = mapped("VignetteAmount = 30,\nEnableLensCorrections = false");
  ASSERT_TRUE(a.devignetting.has_value());
  EXPECT_FALSE(a.devignetting->isEnabled);
  EXPECT_EQ(a.devignetting->midpoint, 50);
  // Lightroom's values at rest, which it writes for every photo, are no vignette.
  a = mapped(
      "PostCropVignetteAmount = 0,\nPostCropVignetteMidpoint = 50,\nPostCropVignetteFeather = 50,\n"
      "VignetteAmount = 0,\nVignetteMidpoint = 50");
  EXPECT_FALSE(a.vignetting);
  EXPECT_FALSE(a.devignetting);
  // Grey mixer values count once the photo is converted to greyscale; without the conversion no
  // mix is made of them.
  EXPECT_FALSE(mapped("GrayMixerRed = 20").bwChannelMixer.bwColorMix);
  a = mapped("ConvertToGrayscale = true,\nGrayMixerAqua = 20");
  ASSERT_TRUE(a.bwChannelMixer.bwColorMix);
  EXPECT_EQ(a.bwChannelMixer.bwColorMix->cyanValue, 20);
}

// Switching colour adjustments off removes the hue mix altogether. Grading has three outcomes: a
// hue without saturation is kept but disabled, a global saturation of 5 enables it, and switching
// split toning off leaves no grading at all.
TEST(LightroomMapping, ColourMixesAndGrading) {
  auto a = mapped("HueAdjustmentRed = 180");
  ASSERT_TRUE(a.hslChannelMixer.hueColorMix);
  // Limited to 100, although the text says 180.
  EXPECT_EQ(a.hslChannelMixer.hueColorMix->redValue, 100);
  EXPECT_FALSE(mapped("EnableColorAdjustments = false,\nHueAdjustmentRed = 20").hslChannelMixer.hueColorMix);
  a = mapped("SplitToningHighlightHue = 40");
  ASSERT_TRUE(a.colorGrading.has_value());
  EXPECT_FALSE(a.colorGrading->isEnabled);
  EXPECT_TRUE(mapped("ColorGradeGlobalSat = 5").colorGrading->isEnabled);
  EXPECT_FALSE(mapped("EnableSplitToning = false").colorGrading.has_value());
}

// With nothing but the required keys, some values become zero and others stay unset: brightness,
// saturation and clarity are 0, exposure has no value.
TEST(LightroomMapping, EmptySettings) {
  const auto a = mapped("");
  EXPECT_TRUE(a.light.isEnabled);
  EXPECT_EQ(a.light.brightness, 0);
  EXPECT_FALSE(a.light.exposure.has_value());
  EXPECT_EQ(a.color.saturation, 0);
  EXPECT_EQ(a.color.wb.whiteBalance, WhiteBalance::asShot);
  EXPECT_EQ(a.effects.clarity, 0);
  EXPECT_TRUE(a.details.isEnabled);
  // The mix exists but is inactive, and the grading below exists but is disabled. Presence alone
  // does not tell that a group has an effect, so a reader has to look at the flag too; an absent
  // vignette, in contrast, has no value at all.
  EXPECT_FALSE(a.hslChannelMixer.hueColorMix->isActive);
  ASSERT_TRUE(a.colorGrading.has_value());
  EXPECT_FALSE(a.colorGrading->isEnabled);
  EXPECT_FALSE(a.vignetting.has_value());
}

}  // namespace
}  // namespace tremoline::kit
