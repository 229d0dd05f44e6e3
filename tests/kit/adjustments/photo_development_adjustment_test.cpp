/*
 * Checks the develop adjustment and its nested groups: which groups a catalog kind lists, which
 * edits count as values, how white balance setters interact, and how the parts describe
 * themselves. Most tests build a fresh adjustment or group, apply one small edit and ask a derived
 * question, with tables of cases where several edits share the question. White balance needs the
 * most care, since its setters also choose the model that gives the stored numbers their meaning,
 * so the order of calls matters. Groups are copied by value, but the colour mixes inside them are
 * shared pointers.
 */
#include "kit/adjustments/photo_development_adjustment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tremoline::kit {
namespace {

using PDA = PhotoDevelopmentAdjustment;

Curve curve(std::initializer_list<std::pair<double, double>> points) {
  Curve result;
  // A new control point is allocated for each pair, so two curves built here share no points.
  for (auto [x, y] : points) result.push_back(std::make_shared<DGControlPoint>(x, y));
  return result;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<CatalogType>& allKinds() {
  static const std::vector<CatalogType> kinds = {CatalogType::aperture(),       CatalogType::lightroom(),
                                                 CatalogType::newApplePhotos(), CatalogType::captureOne(),
                                                 CatalogType::luminar4(),       CatalogType::fileSystem()};
  return kinds;
}

TEST(PhotoDevelopmentAdjustment, DefaultIsEnabledWithoutValues) {
  for (const auto& kind : allKinds()) {
    PDA adjustment(kind);
    EXPECT_TRUE(adjustment.groupIsEnabled()) << kind.name();
    EXPECT_FALSE(adjustment.hasValues()) << kind.name();
    EXPECT_TRUE(adjustment.light.isEnabled);
    EXPECT_TRUE(adjustment.color.isEnabled);
    // Light and color start enabled while white balance and details start disabled, so an enabled
    // adjustment says nothing about its nested groups.
    EXPECT_FALSE(adjustment.color.wb.isEnabled);
    EXPECT_EQ(adjustment.color.wb.wbModel(), WBModel::TemperatureAndTint);
    EXPECT_EQ(adjustment.color.wb.whiteBalance, WhiteBalance::asShot);
    EXPECT_FALSE(adjustment.details.isEnabled);
    EXPECT_FALSE(adjustment.colorGrading || adjustment.levels || adjustment.vignetting || adjustment.devignetting);
  }
}

TEST(PhotoDevelopmentAdjustment, GroupListPerKind) {
  struct Case {
    CatalogType kind;
    std::size_t groups;
  };
  for (const auto& [kind, groups] : std::vector<Case>{{CatalogType::aperture(), 10},
                                                      {CatalogType::captureOne(), 10},
                                                      {CatalogType::luminar4(), 10},
                                                      {CatalogType::lightroom(), 9},
                                                      {CatalogType::newApplePhotos(), 5},
                                                      {CatalogType::fileSystem(), 2}}) {
    PDA adjustment(kind);
    auto list = adjustment.adjustmentGroups();
    EXPECT_EQ(list.size(), groups) << kind.name();
    // In the lists of 9 and 10 an absent optional group still takes its slot as a null pointer.
    // Code that walks the list must check for null, and the positions stay fixed.
    if (groups >= 9) {
      EXPECT_EQ(list[groups - 1], nullptr) << "absent devignetting is an empty slot";
      EXPECT_EQ(list[groups - 2], nullptr);
    }
  }
  // Copies: changing the adjustment afterwards does not change the list.
  PDA adjustment(CatalogType::aperture());
  auto list = adjustment.adjustmentGroups();
  adjustment.light.exposure = 1;
  // The list was taken before the exposure was set. If it held pointers to the live groups, slot 0
  // would follow the edit.
  EXPECT_FALSE(list[0]->hasValues());
}

TEST(PhotoDevelopmentAdjustment, WhichEditsCountAsValues) {
  struct Case {
    const char* what;
    std::function<void(PDA&)> edit;
    bool hasValues;
  };
  // Two rules are easy to miss in this table. NaN counts as a value, as it compares unequal to
  // zero. A black and white mix counts even at 0, 0, 0, while the alternative mix does not count
  // at all.
  const std::vector<Case> cases = {
      {"exposure", [](PDA& a) { a.light.exposure = 0.5; }, true},
      {"zero exposure", [](PDA& a) { a.light.exposure = 0; }, false},
      {"nan contrast", [](PDA& a) { a.light.contrast = NAN; }, true},
      {"brightness only", [](PDA& a) { a.light.brightness = 30; }, true},
      {"sharpening only", [](PDA& a) { a.details.sharpening = 40; }, true},
      {"default sharpening",
       [](PDA& a) {
         // For Lightroom, sharpening counts although details are not among its groups, and this
         // flag cancels it. Noise reduction alone does not count.
         a.details.sharpening = 40;
         a.details.isDefaultSharpeningForApp = true;
       },
       false},
      {"noise reduction only", [](PDA& a) { a.details.noiseReductionAmount = 20; }, false},
      {"colour grading only",
       [](PDA& a) {
         // The optional has to be filled before a field is written through the arrow, which is
         // undefined on an empty optional. A filled but untouched grading is no value either.
         a.colorGrading = PDA::ColorGrading{};
         a.colorGrading->shadows.hue = 40;
       },
       true},
      {"global grading only",
       [](PDA& a) {
         a.colorGrading = PDA::ColorGrading{};
         a.colorGrading->global.luminance = 5;
       },
       true},
      {"empty grading", [](PDA& a) { a.colorGrading = PDA::ColorGrading{}; }, false},
      {"levels only",
       [](PDA& a) {
         a.levels = LevelsDevelopmentAdjustment(a.model);
         a.levels->luminanceChannel.high.dest = 0.9;
       },
       true},
      {"saturation", [](PDA& a) { a.color.saturation = -10; }, true},
      {"bw mix", [](PDA& a) { a.bwChannelMixer.bwColorMix = ColorMix::rgb(a.model, 0, 0, 0); }, true},
      {"alt mix only", [](PDA& a) { a.bwChannelMixer.altColorMix = ColorMix::rgb(a.model, 1, 1, 1); }, false},
      {"identity curve",
       [](PDA& a) {
         a.curves.rgbCurve = curve({{0, 0}, {1, 1}});
       },
       false},
  };
  for (const auto& c : cases) {
    PDA adjustment(CatalogType::lightroom());
    c.edit(adjustment);
    EXPECT_EQ(adjustment.hasValues(), c.hasValues) << c.what;
  }
  // Details are not a Lightroom group, but an Aperture one.
  PDA aperture(CatalogType::aperture());
  aperture.details.sharpening = 40;
  EXPECT_TRUE(aperture.adjustmentGroups()[2]->hasValues());
}

TEST(PhotoDevelopmentAdjustment, LightTests) {
  PDA::Light light;
  light.whites = 0;
  EXPECT_TRUE(light.hasWhitesOrBlacks()) << "presence, not value";
  EXPECT_FALSE(light.hasHighlightsMidcontrastOrShadows());
  light.midcontrast = 0;
  EXPECT_TRUE(light.hasHighlightsMidcontrastOrShadows());
  // Whites and midcontrast are both present at 0, so the presence tests above answer yes while the
  // value test answers no.
  EXPECT_FALSE(light.hasValues());
}

TEST(PhotoDevelopmentAdjustment, WhiteBalanceSettersFollowTheirModel) {
  PDA::WB wb;
  wb.setTemperature(6500);
  EXPECT_EQ(wb.wbModel(), WBModel::TemperatureAndTint);
  // With a temperature in kelvin the offset is (temperature - 5000) / 100, here (6500 - 5000) /
  // 100 = 15. After setTemperatureOffset() the number is already an offset and comes back
  // unchanged, as 6500.
  EXPECT_EQ(wb.temperatureOffset(), 15);
  wb.setTemperatureOffset(6500);
  EXPECT_EQ(wb.wbModel(), WBModel::RGBTemperatureAndTint);
  EXPECT_EQ(wb.temperatureOffset(), 6500);
  wb.setTintOffset(3);
  EXPECT_EQ(wb.tint(), 3);
  wb.setGrayWarmth(0.4);
  // The last setter called decides the model, so a reader that sets several values must end with
  // the one whose model it wants.
  EXPECT_EQ(wb.wbModel(), WBModel::ApertureNaturalGray);
  wb.setSkinWarmth(0.2);
  EXPECT_EQ(wb.wbModel(), WBModel::ApertureSkinTones);
  wb.setXyzRAW(std::array<float, 3>{0.9f, 1, 0.8f});
  EXPECT_EQ(wb.wbModel(), WBModel::XYZCaptureOneRAW);

  PDA::WB jpeg;
  jpeg.setTemperature(5400);
  jpeg.setTint(12);
  jpeg.setXyzJPEG(std::nullopt);
  EXPECT_EQ(jpeg.temperature(), 5400) << "an absent white point leaves the values";
  // A present JPEG white point replaces the earlier 5400 and 12 with zeros, not with absent
  // values, so temperatureOffset() is 0 here rather than empty.
  jpeg.setXyzJPEG(std::array<float, 3>{0.95f, 1, 1.05f});
  EXPECT_EQ(jpeg.wbModel(), WBModel::XYZCaptureOneJPEG);
  EXPECT_EQ(jpeg.temperature(), 0);
  EXPECT_EQ(jpeg.tint(), 0);
  EXPECT_EQ(jpeg.temperatureOffset(), 0);
  EXPECT_FALSE(jpeg.hasTemperatureTintOffset());

  PDA::WB plain;
  plain.whiteBalance = WhiteBalance::custom;
  // Custom alone supplies no temperature, so there is no offset to compute, which differs from an
  // offset of 0.
  EXPECT_FALSE(plain.temperatureOffset());
  plain.setTemperature(4000);
  plain.setTint(0);
  EXPECT_EQ(plain.temperatureOffset(), -10);
  EXPECT_TRUE(plain.hasTemperatureTintOffset());
  // 5000 is the neutral point: its offset is 0, and with a tint of 0 nothing is left to report.
  // The 4000 above gave (4000 - 5000) / 100 = -10.
  plain.setTemperature(5000);
  EXPECT_FALSE(plain.hasTemperatureTintOffset());
}

TEST(PhotoDevelopmentAdjustment, TemperatureOffsetOfAWhitePoint) {
  PDA::WB wb;
  wb.setXyzRAW(std::array<float, 3>{0.95047f, 1.0f, 1.08883f});  // D65, about 6504 K
  auto offset = wb.temperatureOffset();
  ASSERT_TRUE(offset);
  // A RAW white point has no stored temperature, so the offset comes from an estimate: (6504 -
  // 5000) / 100 = 15.04. The tolerance of 0.2 allows an error of 20 K.
  EXPECT_NEAR(*offset, 15.04, 0.2);
  wb.setXyzRAW(std::nullopt);
  EXPECT_FALSE(wb.temperatureOffset());
  EXPECT_EQ(description(WBModel::TemperatureAndTint).empty(), false);
}

TEST(PhotoDevelopmentAdjustment, WhiteBalanceCustomisation) {
  struct Case {
    const char* what;
    std::function<void(PDA::WB&)> edit;
    bool customized;
  };
  // As shot is not customised, whatever values are stored. Otherwise the model decides:
  // temperature and tint must both be present, though a tint of 0 will do; grey needs a model
  // colour; RGB offsets need one that is not zero; a white point is enough even at 1, 1, 1.
  const std::vector<Case> cases = {
      {"as shot with values",
       [](PDA::WB& wb) {
         wb.setTemperature(5500);
         wb.setTint(3);
       },
       false},
      {"shade without tint",
       [](PDA::WB& wb) {
         wb.whiteBalance = WhiteBalance::shade;
         wb.setTemperature(5500);
       },
       false},
      {"custom temperature and tint",
       [](PDA::WB& wb) {
         wb.whiteBalance = WhiteBalance::custom;
         wb.setTemperature(5500);
         wb.setTint(0);
       },
       true},
      {"grey without colour",
       [](PDA::WB& wb) {
         wb.whiteBalance = WhiteBalance::custom;
         wb.setGrayWarmth(0.5);
       },
       false},
      {"grey with colour",
       [](PDA::WB& wb) {
         wb.whiteBalance = WhiteBalance::custom;
         wb.setGrayWarmth(0.5);
         wb.modelColor = core::RGBAComponents{0.5, 0.5, 0.5, 1};
       },
       true},
      {"rgb offsets zero",
       [](PDA::WB& wb) {
         wb.whiteBalance = WhiteBalance::custom;
         wb.setTemperatureOffset(0);
         wb.setTintOffset(0);
       },
       false},
      {"rgb offset",
       [](PDA::WB& wb) {
         wb.whiteBalance = WhiteBalance::custom;
         wb.setTemperatureOffset(0);
         wb.setTintOffset(2);
       },
       true},
      {"xyz",
       [](PDA::WB& wb) {
         wb.whiteBalance = WhiteBalance::custom;
         wb.setXyzRAW(std::array<float, 3>{1, 1, 1});
       },
       true},
  };
  for (const auto& c : cases) {
    PDA::WB wb;
    c.edit(wb);
    EXPECT_EQ(wb.isCustomized(), c.customized) << c.what;
    // hasValues() gives the same answer as isCustomized() although isEnabled is left at its
    // default of false, so neither depends on that switch here.
    EXPECT_EQ(wb.hasValues(), c.customized) << c.what;
  }
  PDA::WB wb;
  EXPECT_TRUE(wb.isAsShot());
  wb.isEnabled = true;
  wb.whiteBalance = WhiteBalance::daylight;
  EXPECT_FALSE(wb.isAsShot());
  EXPECT_EQ(whiteBalanceFromRawValue("As Shot"), WhiteBalance::asShot);
  EXPECT_EQ(rawValue(WhiteBalance::autoBalance), "Auto");
  // Raw values are matched with their case, so the lower-case spelling finds nothing.
  EXPECT_FALSE(whiteBalanceFromRawValue("as shot"));
  EXPECT_FALSE(wbModelFromRawValue(6));
  EXPECT_EQ(localizationKey(WBModel::XYZCaptureOneJPEG), "WBModel.XYZTriStimulus.JPEG");
}

TEST(PhotoDevelopmentAdjustment, CustomCurves) {
  struct Case {
    const char* what;
    Curve points;
    bool custom;
  };
  // A curve is plain only as exactly the two points (0, 0) and (1, 1). The check looks at points
  // and not at shape, so a third point on the same line makes it custom, and so does an empty
  // curve, unlike an absent one.
  const std::vector<Case> cases = {
      {"identity", curve({{0, 0}, {1, 1}}), false},
      {"three points", curve({{0, 0}, {0.5, 0.5}, {1, 1}}), true},
      {"one point", curve({{0, 0}}), true},
      {"empty", curve({}), true},
      {"lifted blacks", curve({{0, 0.1}, {1, 1}}), true},
  };
  for (const auto& c : cases) {
    PDA::Curves curves;
    curves.lumaCurve = c.points;
    EXPECT_EQ(curves.hasCustomCurves(), c.custom) << c.what;
  }
  PDA::Curves curves;
  curves.redCurve = curve({{0, 0}, {1, 1}});
  // Red is the identity, so it is green's first point at x = 0.2 that makes the group custom. One
  // channel is enough.
  curves.greenCurve = curve({{0.2, 0}, {1, 1}});
  EXPECT_TRUE(curves.hasCustomCurves());
  EXPECT_EQ(curves.description(),
            "Curves[Off] rgb = NoCurve ; red = [ControlPoint[x=0.000,y=0.000], ControlPoint[x=1.000,y=1.000]] ; green "
            "= [ControlPoint[x=0.200,y=0.000], ControlPoint[x=1.000,y=1.000]] ; blue = No Curve");
}

TEST(PhotoDevelopmentAdjustment, MixersAndGrading) {
  PDA::HSLChannelMixer hsl;
  hsl.hueReference = ColorMix::full(CatalogType::lightroom(), 1, 1, 1, 1, 1, 1, 1, 1);
  // A hue reference and a smoothness only steer the mixer, so they are no values by themselves.
  hsl.smoothness = 4;
  EXPECT_FALSE(hsl.hasValues());
  hsl.saturationColorMix = std::make_shared<ColorMix>(CatalogType::lightroom(), ColorMixType::FullColorMix);
  EXPECT_FALSE(hsl.hasValues()) << "an inactive mix is no value";
  // Setting a channel activates the mix, and that is what turns hasValues() to true.
  hsl.saturationColorMix->setValue(5, ColorMixColor::blue);
  EXPECT_TRUE(hsl.hasValues());

  PDA first(CatalogType::lightroom());
  first.bwChannelMixer.bwColorMix = ColorMix::rgb(CatalogType::lightroom(), 1, 2, 3);
  PDA copy = first;
  // This compares pointers: both adjustments hold the same mix object, so a change made through
  // one is seen by the other. Replace the mix with a new one to edit a copy on its own.
  EXPECT_EQ(copy.bwChannelMixer.bwColorMix, first.bwChannelMixer.bwColorMix) << "mixes are shared";
  EXPECT_TRUE(copy == first);
  copy.light.exposure = 1;
  EXPECT_FALSE(copy == first) << "groups are copied by value";

  PDA::ColorGrading grading;
  grading.highlights = {10, 20, 30};
  EXPECT_EQ(grading.highlights.description(), "H:10 S:20 L:30");
  // The expected text has highlights, midtones and shadows but no global entry, and the values
  // print without decimals.
  EXPECT_EQ(grading.description(),
            "ColorGrading[Off] \nhighlights = H:10 S:20 L:30 \nmidTones = H:0 S:0 L:0 "
            "\nshadows = H:0 S:0 L:0");
}

TEST(PhotoDevelopmentAdjustment, DescriptionsIgnoreTheLocale) {
  PDA adjustment(CatalogType::lightroom());
  adjustment.light.exposure = 1.25;
  adjustment.color.wb.setTemperature(5500);
  adjustment.cameraWB.cameraWB = EXIF::EXIFWhiteBalance::Manual;
  adjustment.cameraWB.lightSource = EXIF::EXIFLightSource::D65;
  adjustment.presetName = "Warm";
  adjustment.levels = LevelsDevelopmentAdjustment(CatalogType::lightroom());
  const auto text = adjustment.description();
  // rfind with position 0 can match only at the start, so this tests the prefix of the text.
  EXPECT_EQ(text.rfind("Basic Develop Settings:\n📸 camera WB: cameraWB: Manual, lightSource: D65\n", 0), 0u) << text;
  // The full description prints an absent tint as nan, while the short forms of light and white
  // balance further down print a dash.
  EXPECT_NE(text.find("🎨 color: Color(isEnabled: yes, whiteBalance: As Shot, temperature: 5500.00, tint: nan,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("exposure: 1.25"), std::string::npos) << text;
  EXPECT_NE(text.find("\n🧮 levels: LevelsAdjustments[Off]"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n🎚 preset: Warm in collection -")) << text;
  // A present number is right-aligned to ten characters after its label, so the run of spaces is
  // part of the expected text.
  EXPECT_EQ(adjustment.light.description(),
            "Light[yes], Ex:     1.250, Wh: -, Bl: -, Hi: -, Sh: -, Br: -, Co: -, mCo: -");
  EXPECT_EQ(adjustment.color.wb.description(), "WB[no], As Shot[temp], Te:      5500, Ti: -");
  PDA::WB xyz;
  xyz.setXyzRAW(std::array<float, 3>{0.5f, 1, 0.25f});
  // An absent offset is set between two identical white points; the last setter must bring back
  // the XYZ RAW form. Only the prefix is compared, as an estimated temperature follows.
  xyz.setTemperatureOffset(std::nullopt);
  xyz.setXyzRAW(std::array<float, 3>{0.5f, 1, 0.25f});
  EXPECT_EQ(xyz.description().rfind("WB[no], As Shot[xyz.RAW], X:0.500, Y:1.0, Z:0.250, Te (est): ", 0), 0u);
  PDA::CameraWB none;
  EXPECT_EQ(none.description(), "cameraWB: -, lightSource: -");
}

}  // namespace
}  // namespace tremoline::kit
