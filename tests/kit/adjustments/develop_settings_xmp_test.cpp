/*
 * Turns Camera Raw settings held in XMP text into a develop adjustment and checks the result part
 * by part: light, colour, effects, curves, channel mixes, grading and detail. preset() wraps
 * attributes and child elements in a packet, developAdjustmentFromXMP() reads it, and the tests
 * compare the fields; one test reads the same packet from a temporary file. A number that is
 * missing or unreadable leaves an optional field empty, while a document that cannot be parsed
 * throws. The number conversions in xmp_detail are also tested directly.
 */
#include "kit/adjustments/develop_settings_xmp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "captured_log.h"

namespace tremoline::kit {
namespace {

// A Lightroom Classic preset, as the application writes it, reduced to what the reader uses.
std::string preset(const std::string& attributes, const std::string& elements = "") {
  // The first raw string stops inside the start tag of rdf:Description, so attributes must be
  // name="value" pairs with the crs: prefix, while elements become children of that tag.
  return R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="Adobe XMP Core 7.0">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/" )" +
         attributes + ">\n" + elements + R"(
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";
}

// Some entries are odd on purpose: a green curve item with three numbers, a blue one with a letter
// in it and one outside 0 to 255, a highlight hue written as 45.0, and contrast and temperature
// values that the reader is expected to pass over.
const std::string kFixture = preset(
    R"(crs:PresetType="Normal" crs:Cluster="Film Looks" crs:Version="13.1" crs:Exposure2012="+0.35"
       crs:Whites2012="15" crs:Blacks2012="-12" crs:Vibrance="10" crs:Saturation="-5" crs:Clarity2012="8"
       crs:Dehaze="2" crs:Texture="0" crs:ConvertToGrayscale="False" crs:HueAdjustmentRed="-4"
       crs:HueAdjustmentAqua="12" crs:SaturationAdjustmentBlue="-20" crs:LuminanceAdjustmentGreen="6"
       crs:SplitToningShadowHue="220" crs:SplitToningShadowSaturation="15" crs:ColorGradeShadowLum="0"
       crs:ColorGradeMidtoneHue="30" crs:ColorGradeMidtoneSat="5" crs:ColorGradeMidtoneLum="-3"
       crs:SplitToningHighlightHue="45.0" crs:SplitToningHighlightSaturation="20" crs:ColorGradeHighlightLum="0"
       crs:Contrast2012="40" crs:Temperature="6500")",
    R"(<crs:Name><rdf:Alt><rdf:li xml:lang="x-default">Warm Film</rdf:li><rdf:li xml:lang="de">Warmer Film</rdf:li></rdf:Alt></crs:Name>
   <crs:Group><rdf:Alt><rdf:li xml:lang="x-default">Looks</rdf:li></rdf:Alt></crs:Group>
   <crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>128, 140</rdf:li><rdf:li>255, 255</rdf:li></rdf:Seq></crs:ToneCurvePV2012>
   <crs:ToneCurvePV2012Red><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>255, 255</rdf:li></rdf:Seq></crs:ToneCurvePV2012Red>
   <crs:ToneCurvePV2012Green><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>12, 40, 7</rdf:li></rdf:Seq></crs:ToneCurvePV2012Green>
   <crs:ToneCurvePV2012Blue><rdf:Seq><rdf:li>10, x, 20</rdf:li><rdf:li>300,-5</rdf:li></rdf:Seq></crs:ToneCurvePV2012Blue>)");

TEST(DevelopSettingsXMP, PresetFixtureDecodesIntoTheAdjustment) {
  CapturedLog log;
  auto a = developAdjustmentFromXMP(kFixture, "Warm Film.xmp");
  EXPECT_EQ(a.model, CatalogType::lightroom());
  // crs:Name carries two languages; the x-default text is the one taken.
  EXPECT_EQ(a.presetName, "Warm Film");
  // The collection comes from the crs:Cluster attribute and the group from the crs:Group element.
  EXPECT_EQ(a.presetCollection, "Film Looks");
  EXPECT_EQ(a.presetGroup, "Looks");
  EXPECT_EQ(a.light.exposure, 0.35);
  EXPECT_EQ(a.light.whites, 15);
  EXPECT_EQ(a.light.blacks, -12);
  EXPECT_FALSE(a.light.contrast) << "not read from presets";
  EXPECT_TRUE(a.light.isEnabled);
  EXPECT_EQ(a.color.vibrance, 10);
  EXPECT_EQ(a.color.saturation, -5);
  // The packet does say Temperature 6500, but with no temperature taken from it the white balance
  // stays as shot.
  EXPECT_FALSE(a.color.wb.temperature());
  EXPECT_EQ(a.color.wb.whiteBalance, WhiteBalance::asShot);
  EXPECT_EQ(a.effects.clarity, 8);
  // A stored "0" is a value that is present; an absent optional would fail this comparison.
  EXPECT_EQ(a.effects.texture, 0);
  EXPECT_TRUE(a.effects.isEnabled) << "a preset's values apply";
  EXPECT_FALSE(a.bwChannelMixer.isEnabled);
  EXPECT_FALSE(a.details.isEnabled);

  ASSERT_TRUE(a.curves.rgbCurve);
  ASSERT_EQ(a.curves.rgbCurve->size(), 3u);
  // Curve coordinates are divided by 255, so the item "128, 140" becomes about (0.502, 0.549).
  EXPECT_DOUBLE_EQ((*a.curves.rgbCurve)[1]->x(), 128 / 255.0);
  EXPECT_DOUBLE_EQ((*a.curves.rgbCurve)[1]->y(), 140 / 255.0);
  ASSERT_TRUE(a.curves.redCurve);
  EXPECT_FALSE(a.curves.greenCurve) << "an item of three numbers spoils the curve";
  ASSERT_TRUE(a.curves.blueCurve) << "the unreadable middle piece is dropped first";
  // "10, x, 20" loses its middle piece and leaves two numbers, 10 and 20, which make a valid
  // point. The green item "12, 40, 7" has three readable numbers and so makes none.
  EXPECT_DOUBLE_EQ((*a.curves.blueCurve)[0]->y(), 20 / 255.0);
  // Points outside the range are kept without clamping: "300,-5" gives about (1.176, -0.020). It
  // also shows that the space after the comma is optional.
  EXPECT_DOUBLE_EQ((*a.curves.blueCurve)[1]->x(), 300 / 255.0);
  EXPECT_DOUBLE_EQ((*a.curves.blueCurve)[1]->y(), -5 / 255.0);
  EXPECT_FALSE(a.curves.lumaCurve);
  EXPECT_TRUE(a.curves.isEnabled);
  // Only the green curve may log an error. Neither the piece dropped from the blue curve nor the
  // incomplete highlight zone adds a line.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("Unable to extract TonalCurve because of corrupted data : [12, 40, 7]"),
            std::string::npos);

  EXPECT_TRUE(a.hslChannelMixer.isEnabled);
  ASSERT_TRUE(a.hslChannelMixer.hueColorMix && a.hslChannelMixer.saturationColorMix &&
              a.hslChannelMixer.lightnessColorMix);
  EXPECT_EQ(a.hslChannelMixer.hueColorMix->redValue, -4);
  EXPECT_EQ(a.hslChannelMixer.hueColorMix->cyanValue, 12) << "Aqua is the cyan channel";
  EXPECT_EQ(a.hslChannelMixer.saturationColorMix->blueValue, -20);
  EXPECT_EQ(a.hslChannelMixer.lightnessColorMix->greenValue, 6);
  EXPECT_TRUE(a.hslChannelMixer.lightnessColorMix->isActive);
  EXPECT_EQ(a.hslChannelMixer.hueColorMix->source(), CatalogType::lightroom());

  ASSERT_TRUE(a.colorGrading);
  EXPECT_TRUE(a.colorGrading->isEnabled);
  // A zone is put together from two families of keys: hue and saturation from SplitToningShadowHue
  // and SplitToningShadowSaturation, the third number from ColorGradeShadowLum. The midtones take
  // all three from ColorGradeMidtone keys.
  EXPECT_EQ(a.colorGrading->shadows, (HSLCorrection{220, 15, 0}));
  EXPECT_EQ(a.colorGrading->midTones, (HSLCorrection{30, 5, -3}));
  // One unreadable number resets the whole zone, so the readable saturation of 20 is not kept
  // either.
  EXPECT_EQ(a.colorGrading->highlights, (HSLCorrection{0, 0, 0})) << "45.0 is no integer: the zone is incomplete";
  EXPECT_EQ(a.colorGrading->global, (HSLCorrection{0, 0, 0}));
  EXPECT_TRUE(a.hasValues());

  // Equality goes by value, mixes and curve points included, not by shared object.
  auto again = developAdjustmentFromXMP(kFixture, "Warm Film.xmp");
  EXPECT_NE(again.hslChannelMixer.hueColorMix, a.hslChannelMixer.hueColorMix);
  EXPECT_TRUE(again == a);
  // The fixture has no purple adjustment, so this changes a single channel behind the shared
  // pointer, and equality has to notice it.
  again.hslChannelMixer.hueColorMix->setValue(1, ColorMixColor::purple);
  EXPECT_FALSE(again == a);
}

TEST(DevelopSettingsXMP, WhatIsNotReadStaysAbsent) {
  // Properties of a second description are not read (a sidecar's descriptions are merged first).
  auto a = developAdjustmentFromXMP(
      R"(<x:xmpmeta><rdf:RDF><rdf:Description><crs:Whites2012><rdf:Seq/></crs:Whites2012></rdf:Description>
         <rdf:Description crs:Blacks2012="5"/></rdf:RDF></x:xmpmeta>)");
  EXPECT_FALSE(a.light.whites) << "an element holding a structure is no number";
  EXPECT_FALSE(a.light.blacks);
  EXPECT_FALSE(a.colorGrading);
  EXPECT_FALSE(a.hslChannelMixer.isEnabled);
  EXPECT_FALSE(a.hslChannelMixer.hueColorMix);
  EXPECT_FALSE(a.effects.isEnabled);
  EXPECT_FALSE(a.hasValues());
  // A document without the expected levels is read as having no values.
  for (std::string text : {"<x:xmpmeta/>", "<other><rdf:RDF/></other>", "<?xml version=\"1.0\"?><!-- nothing -->"}) {
    auto empty = developAdjustmentFromXMP(text);
    EXPECT_FALSE(empty.presetName) << text;
    EXPECT_FALSE(empty.hasValues()) << text;
    // The third text has no root element at all, yet it must return an empty adjustment and not
    // throw; the model is set even then.
    EXPECT_EQ(empty.model, CatalogType::lightroom());
  }
}

// exiftool writes every simple value as an element of its own; both forms read alike.
TEST(DevelopSettingsXMP, ElementFormReadsLikeTheAttributeForm) {
  const std::pair<const char*, const char*> values[] = {
      {"Exposure2012", "+0.50"},
      {"Whites2012", "+5"},
      {"Blacks2012", "-7"},
      {"Vibrance", "+20"},
      {"Saturation", "-5"},
      {"Clarity2012", "+15"},
      {"Dehaze", "+3"},
      {"Texture", "+10"},
      {"HueAdjustmentRed", "-4"},
      {"SaturationAdjustmentBlue", "-20"},
      {"LuminanceAdjustmentAqua", "6"},
      {"SplitToningShadowHue", "220"},
      {"SplitToningShadowSaturation", "15"},
      {"ColorGradeShadowLum", "0"},
      {"ConvertToGrayscale", "False"},
      {"Sharpness", "60"},
      {"SharpenRadius", "+1.5"},
      {"SharpenDetail", "30"},
      {"LuminanceSmoothing", "20"},
      {"LuminanceNoiseReductionDetail", "55"},
      {"LuminanceNoiseReductionContrast", "10"},
      {"ColorNoiseReduction", "40"},
      {"ColorNoiseReductionDetail", "60"},
      {"ColorNoiseReductionSmoothness", "45"},
  };
  // Both forms are built from the one table, so they cannot drift apart when a key is added.
  std::string attributes, elements;
  for (const auto& [key, value] : values) {
    attributes += std::string("crs:") + key + "=\"" + value + "\" ";
    elements += std::string("<crs:") + key + ">" + value + "</crs:" + key + ">\n";
  }
  const auto fromAttributes = developAdjustmentFromXMP(preset(attributes));
  const auto fromElements = developAdjustmentFromXMP(preset("", elements));
  EXPECT_TRUE(fromElements == fromAttributes);
  const auto& a = fromElements;
  // Two adjustments that had read nothing would also be equal, so the values themselves are
  // checked as well.
  EXPECT_EQ(a.light.exposure, 0.5);
  EXPECT_EQ(a.light.whites, 5);
  EXPECT_EQ(a.light.blacks, -7);
  EXPECT_EQ(a.color.vibrance, 20);
  EXPECT_EQ(a.color.saturation, -5);
  EXPECT_EQ(a.effects.clarity, 15);
  EXPECT_EQ(a.effects.dehaze, 3);
  EXPECT_EQ(a.effects.texture, 10);
  ASSERT_TRUE(a.hslChannelMixer.isEnabled && a.hslChannelMixer.hueColorMix);
  EXPECT_EQ(a.hslChannelMixer.hueColorMix->redValue, -4);
  EXPECT_EQ(a.hslChannelMixer.saturationColorMix->blueValue, -20);
  EXPECT_EQ(a.hslChannelMixer.lightnessColorMix->cyanValue, 6);
  ASSERT_TRUE(a.colorGrading);
  EXPECT_EQ(a.colorGrading->shadows, (HSLCorrection{220, 15, 0}));
  // Sharpening and noise reduction on the scales the Lightroom catalog reader gives them.
  EXPECT_TRUE(a.details.isEnabled);
  // Two values change scale: sharpness 60 in the packet becomes 40, and a radius of 1.5 becomes
  // 15. The detail value of 30 and the noise reduction values below pass through unchanged.
  EXPECT_DOUBLE_EQ(*a.details.sharpening, 40);
  EXPECT_DOUBLE_EQ(*a.details.sharpeningRadius, 15);
  EXPECT_EQ(a.details.sharpeningDetail, 30);
  EXPECT_FALSE(a.details.isDefaultSharpeningForApp);
  EXPECT_EQ(a.details.noiseReductionAmount, 20);
  EXPECT_EQ(a.details.noiseReductionDetail, 55);
  EXPECT_EQ(a.details.noiseReductionContrast, 10);
  EXPECT_EQ(a.details.colorNoiseReduction, 40);
  EXPECT_EQ(a.details.colorNoiseReductionDetail, 60);
  EXPECT_EQ(a.details.colorNoiseReductionSmoothness, 45);
}

// Camera Raw writes its defaults into every sidecar: they are no edit.
TEST(DevelopSettingsXMP, DefaultSharpeningAndNoiseReductionAreNoEdit) {
  const auto a = developAdjustmentFromXMP(preset(
      R"(crs:Sharpness="40" crs:SharpenRadius="+1.0" crs:SharpenDetail="25" crs:LuminanceSmoothing="0"
         crs:LuminanceNoiseReductionDetail="50" crs:ColorNoiseReduction="25" crs:ColorNoiseReductionDetail="50")"));
  // The sharpening counts as the default when amount, detail and radius are as written here (40,
  // 25 and 1.0), and then hasValues() is false although the packet names these keys.
  EXPECT_TRUE(a.details.isDefaultSharpeningForApp);
  EXPECT_FALSE(a.details.hasValues());
  EXPECT_FALSE(a.details.noiseReductionAmount);
  EXPECT_FALSE(a.details.noiseReductionDetail) << "the detail of no smoothing does nothing";
  EXPECT_FALSE(a.details.colorNoiseReduction);
  // Noise reduction switched off where the default is on is an edit.
  const auto off = developAdjustmentFromXMP(preset(R"(crs:ColorNoiseReduction="0" crs:EnableDetail="True")"));
  // Zero is treated differently for the two kinds of smoothing. A LuminanceSmoothing of 0 is the
  // default and above left the field absent; a ColorNoiseReduction of 0 differs from its default
  // of 25, so it is stored as a real 0.
  EXPECT_EQ(off.details.colorNoiseReduction, 0);
  EXPECT_TRUE(off.details.isEnabled);
  const auto disabled = developAdjustmentFromXMP(preset(R"(crs:LuminanceSmoothing="30" crs:EnableDetail="False")"));
  // EnableDetail switches the group off but does not discard the amount that was read.
  EXPECT_EQ(disabled.details.noiseReductionAmount, 30);
  EXPECT_FALSE(disabled.details.isEnabled);
}

TEST(DevelopSettingsXMP, GreyscaleMixesAndGrading) {
  struct Case {
    const char* attribute;
    bool bw;
  };
  // Only the word "true", in any letter case, turns the grey mixer on; "1" and "yes" do not. The
  // last case shows that a true value under some other key has no effect.
  for (const auto& [attribute, bw] : std::vector<Case>{{R"(crs:ConvertToGrayscale="True")", true},
                                                       {R"(crs:ConvertToGrayscale="TRUE")", true},
                                                       {R"(crs:ConvertToGrayscale="1")", false},
                                                       {R"(crs:ConvertToGrayscale="yes")", false},
                                                       {R"(crs:Other="true")", false}}) {
    EXPECT_EQ(developAdjustmentFromXMP(preset(attribute)).bwChannelMixer.isEnabled, bw) << attribute;
  }
  auto gate = developAdjustmentFromXMP(preset(R"(crs:HueAdjustmentRed="not a number")"));
  // The presence of the key enables the mixer, whatever its text. The unreadable red hue then
  // counts as zero, which is why the mix exists but is not active.
  EXPECT_TRUE(gate.hslChannelMixer.isEnabled);
  ASSERT_TRUE(gate.hslChannelMixer.hueColorMix);
  EXPECT_FALSE(gate.hslChannelMixer.hueColorMix->isActive);
  EXPECT_EQ(gate.hslChannelMixer.hueColorMix->type(), ColorMixType::FullColorMix) << "all eight hues are read";
  auto nan = developAdjustmentFromXMP(preset(R"(crs:HueAdjustmentRed="0" crs:SaturationAdjustmentPurple="nan")"));
  // "nan" parses as a number and is passed on. It needs isnan, because NaN is not equal even to
  // itself.
  EXPECT_TRUE(std::isnan(nan.hslChannelMixer.saturationColorMix->purpleValue));
  EXPECT_TRUE(nan.hslChannelMixer.saturationColorMix->isActive);

  auto global = developAdjustmentFromXMP(
      preset(R"(crs:ColorGradeGlobalHue="10" crs:ColorGradeGlobalSat="20" crs:ColorGradeGlobalLum="-5")"));
  ASSERT_TRUE(global.colorGrading);
  EXPECT_EQ(global.colorGrading->global, (HSLCorrection{10, 20, -5}));
  // The zones that the packet does not mention are zero once any one zone is complete.
  EXPECT_EQ(global.colorGrading->shadows, (HSLCorrection{}));
  EXPECT_TRUE(global.hasValues()) << "a global grade is an edit";
  auto incomplete = developAdjustmentFromXMP(preset(R"(crs:SplitToningShadowHue="25.0" crs:ColorGradeShadowLum="3")"));
  // The hue 25.0 is no integer and the saturation is missing, so no zone is complete and the whole
  // grading is absent. In the fixture, other zones were complete, and there the bad one was merely
  // zeroed.
  EXPECT_FALSE(incomplete.colorGrading);
}

TEST(DevelopSettingsXMP, CurveSequences) {
  auto curves = developAdjustmentFromXMP(preset("", R"(<crs:ToneCurvePV2012><rdf:Seq></rdf:Seq></crs:ToneCurvePV2012>
   <crs:ToneCurvePV2012Red><rdf:Seq><rdf:li></rdf:li><rdf:li/></rdf:Seq></crs:ToneCurvePV2012Red>
   <crs:ToneCurvePV2012Blue><rdf:Seq><rdf:li>7</rdf:li></rdf:Seq></crs:ToneCurvePV2012Blue>)"));
  EXPECT_FALSE(curves.curves.rgbCurve) << "a sequence without items";
  // An empty curve and an absent one are different states, so the optional has to be tested before
  // the size.
  ASSERT_TRUE(curves.curves.redCurve) << "items without text give an empty curve";
  EXPECT_TRUE(curves.curves.redCurve->empty());
  EXPECT_FALSE(curves.curves.blueCurve) << "one number is no point";
}

TEST(DevelopSettingsXMP, NumberConversionsIgnoreTheLocale) {
  using xmp_detail::extractDouble;
  using xmp_detail::extractInt;
  struct DoubleCase {
    std::optional<std::string> text;
    std::optional<double> value;
  };
  // The whole text must form the number: a space on either side or a decimal comma gives nothing,
  // where a conversion that stopped early would read "0,5" as 0. A leading plus, an exponent,
  // hexadecimal and infinity are accepted.
  for (const auto& [text, value] : std::vector<DoubleCase>{{"+15", 15.0},
                                                           {"1e1", 10.0},
                                                           {"0.5", 0.5},
                                                           {"0x10", 16.0},
                                                           {"-inf", -INFINITY},
                                                           {" 15", std::nullopt},
                                                           {"15 ", std::nullopt},
                                                           {"0,5", std::nullopt},
                                                           {"", std::nullopt},
                                                           {std::nullopt, std::nullopt}}) {
    EXPECT_EQ(extractDouble(text), value) << text.value_or("(absent)");
  }
  // Kept out of the table because EXPECT_EQ on two NaN values would fail.
  EXPECT_TRUE(std::isnan(*extractDouble("nan")));
  struct IntCase {
    std::string text;
    std::optional<std::int64_t> value;
  };
  // Both ends of the 64-bit range are readable, and one past the top gives no value instead of
  // wrapping or clamping. "+-5" is refused too, so accepting a leading plus must not leave a valid
  // "-5" behind.
  for (const auto& [text, value] : std::vector<IntCase>{{"12", 12},
                                                        {"+7", 7},
                                                        {"-9223372036854775808", INT64_MIN},
                                                        {"9223372036854775807", INT64_MAX},
                                                        {"9223372036854775808", std::nullopt},
                                                        {"12.0", std::nullopt},
                                                        {" 12", std::nullopt},
                                                        {"+-5", std::nullopt},
                                                        {"-", std::nullopt}}) {
    EXPECT_EQ(extractInt(text), value) << text;
  }
  EXPECT_EQ(xmp_detail::extractBool("fAlSe"), false);
  EXPECT_FALSE(xmp_detail::extractBool("no"));
}

TEST(DevelopSettingsXMP, MalformedDocumentsAreAClearError) {
  try {
    // The elements are never closed. If the call returned, FAIL would report it; otherwise the
    // error has to carry the file name passed as the second argument.
    developAdjustmentFromXMP("<x:xmpmeta><rdf:RDF>", "Broken.xmp");
    FAIL() << "no error";
  } catch (const XMPDevelopSettingsError& error) {
    EXPECT_EQ(error.errorCase(), XMPDevelopSettingsError::Case::malformedDocument);
    EXPECT_NE(std::string(error.what()).find("Broken.xmp"), std::string::npos);
  }
  // A file that cannot be opened is reported with the same exception type as a malformed one.
  EXPECT_THROW(developAdjustmentFromXMPFile("/nonexistent/preset.xmp"), XMPDevelopSettingsError);

  // The process id keeps test processes that run at the same time from sharing the file.
  auto path = std::filesystem::temp_directory_path() / ("tremoline-preset-" + std::to_string(::getpid()) + ".xmp");
  // The stream is a temporary that is destroyed at the end of this statement, so the text is
  // flushed and the file closed before the next line reads it.
  std::ofstream(path) << kFixture;
  auto fromFile = developAdjustmentFromXMPFile(path);
  std::filesystem::remove(path);
  // The temporary file has another name, so this one can only have come from the packet.
  EXPECT_EQ(fromFile.presetName, "Warm Film");
}

}  // namespace
}  // namespace tremoline::kit
