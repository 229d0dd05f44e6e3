/*
 * Checks colour arithmetic between RGB, XYZ, Lab, LCH, Luv, HSV and HSL, and then the profiles
 * that convert whole images. The arithmetic is compared with known values and by converting there
 * and back, with tolerances that allow for rounding. The profile tests build or load ICC data,
 * convert small images and compare channels. Two of them listen to the shared imaging logger, so
 * they must remove their destinations before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/imaging/color_profile.h"
#include "core/imaging/color_spaces.h"
#include "core/imaging/imaging_log.h"
#include "support/image_fixtures.h"

namespace tremoline::core {
namespace {

TEST(ColorSpaces, WhitePointGivesNeutralLab) {
  // Lab is measured relative to a white point, so the white itself must come out as lightness 100
  // with no colour. The white point is brought to the unscaled range before the conversion.
  const LABColor lab = Illuminants::D65_2deg.whitePoint().toUnscaled().toLAB();
  EXPECT_NEAR(lab.l, 100, 1e-3);
  EXPECT_NEAR(lab.a, 0, 1e-3);
  EXPECT_NEAR(lab.b, 0, 1e-3);
}

TEST(ColorSpaces, KnownVectors) {
  // sRGB red: the published XYZ and Lab of (1, 0, 0).
  const XYZColor red = RGB_Color{1, 0, 0, 1}.toXYZ();
  EXPECT_NEAR(red.X(), 0.4124564, 1e-9);
  EXPECT_NEAR(red.Y(), 0.2126729, 1e-9);
  const LABColor lab = red.toLAB();
  EXPECT_NEAR(lab.l, 53.24, 0.01);
  EXPECT_NEAR(lab.a, 80.09, 0.02);
  EXPECT_NEAR(lab.b, 67.20, 0.02);
  const LCHColor lch = lab.toLCH();
  // Chroma is the length of the (a, b) vector and hue its angle in degrees: the angle of (80.09,
  // 67.20) is close to 40.
  EXPECT_NEAR(lch.c, std::hypot(lab.a, lab.b), 1e-12);
  EXPECT_NEAR(lch.h, 39.999, 0.01);
  // White in Luv is (100, 0, 0).
  const LuvColor white = XYZColor(0.95047, 1.0, 1.08883).toLuv(Illuminants::D65_2deg);
  EXPECT_NEAR(white.L, 100, 1e-4);
  EXPECT_NEAR(white.u, 0, 1e-3);
  EXPECT_NEAR(white.v, 0, 1e-3);
}

TEST(ColorSpaces, RoundTrips) {
  // The darkest colour stays below 0.04045, where the sRGB curve is a straight line, while the
  // other two reach the power part.
  for (const RGB_Color c :
       {RGB_Color{0.2, 0.5, 0.8, 1}, RGB_Color{0.9, 0.1, 0.3, 0.5}, RGB_Color{0.01, 0.02, 0.03, 1}}) {
    const RGB_Color back = c.toXYZ().toRGB();
    EXPECT_NEAR(back.r, c.r, 1e-5);
    EXPECT_NEAR(back.g, c.g, 1e-5);
    EXPECT_NEAR(back.b, c.b, 1e-5);
    const RGB_Color viaLab = c.toLAB().toRGB();
    EXPECT_NEAR(viaLab.g, c.g, 1e-4);
    const RGB_Color viaLch = c.toLCH().toRGB();
    EXPECT_NEAR(viaLch.b, c.b, 1e-4);
    const XYZColor xyz = c.toXYZ();
    // Luv depends on the white point, so the same illuminant has to be given in both directions.
    const XYZColor viaLuv = xyz.toLuv(Illuminants::D65_2deg).toXYZ(Illuminants::D65_2deg);
    EXPECT_NEAR(viaLuv.X(), xyz.X(), 1e-5);
    EXPECT_NEAR(viaLuv.Y(), xyz.Y(), 1e-5);
    EXPECT_NEAR(viaLuv.Z(), xyz.Z(), 1e-5);
  }
  // Values outside 0 to 1 are not clipped on the way, so a negative red stays negative.
  EXPECT_LT((RGB_Color{-0.2, 0.5, 0.5, 1}.toXYZ().toRGB().r), 0);
}

TEST(ColorSpaces, BlackHsvAndHex) {
  // Black has X, Y and Z of 0, which makes the divisor in the Luv chromaticity 0. The result must
  // be plain zeros and not NaN.
  EXPECT_EQ(XYZColor(0, 0, 0).toLuv(Illuminants::D65_10deg), (LuvColor{0, 0, 0}));
  // In a grey the largest and smallest channel are equal, so hue has no meaning and is reported as
  // 0.
  const auto grey = RGB_Color{0.5, 0.5, 0.5, 1}.hsv();
  EXPECT_NEAR(grey[0], 0, 1e-9);
  EXPECT_EQ(grey[1], 0);
  EXPECT_EQ(grey[2], 0.5);
  EXPECT_NEAR((RGB_Color{1, 0, 0, 1}.hsv()[0]), 0, 1e-9);
  // hsv() gives hue as a fraction of a full turn, so green is 1/3, whereas fromHSV takes degrees
  // and treats 360 like 0.
  EXPECT_NEAR((RGB_Color{0, 1, 0, 1}.hsv()[0]), 1.0 / 3, 1e-9);
  EXPECT_NEAR((RGB_Color{0, 0, 1, 1}.hsv()[0]), 2.0 / 3, 1e-9);
  EXPECT_EQ(RGB_Color::fromHSV(360, 1, 1), RGB_Color::fromHSV(0, 1, 1));
  // 0.5 * 255 = 127.5 is rounded up to 128, hex 80. Reading it back gives 128 / 255, so the trip
  // through hex is not exact.
  EXPECT_EQ((RGB_Color{1, 0.5, 0, 1}.hexString()), "#FF8000");
  EXPECT_EQ((RGB_Color{0, 0, 0, 1}.hexString()), "#000000");
  // Components above 1 are not clamped: 1.2 * 255 = 306 is hex 132, so red takes three digits and
  // the text grows by one.
  EXPECT_EQ((RGB_Color{1.2, 0, 0, 1}.hexString()), "#1320000");
  EXPECT_EQ(RGB_Color::fromHex(std::string_view("#FF8000"))->g, 128 / 255.0);
  EXPECT_FALSE(RGB_Color::fromHex(std::string_view("FF8000")).has_value());
  EXPECT_FALSE(RGB_Color::fromHex(std::nullopt).has_value());
}

TEST(ColorSpaces, EqualityInterpolationAndText) {
  // The last argument says whether the values are scaled by 100, and equality compares the colours
  // and not the stored numbers.
  EXPECT_EQ(XYZColor(0.5, 0.5, 0.5, 1, false), XYZColor(50, 50, 50, 1, true));
  // Hue takes the short way round: from 350 to 10 is 20 degrees across 0, so the middle is 0 and
  // not 180.
  EXPECT_NEAR((LCHColor{50, 20, 350, 1}.interpolated(LCHColor{50, 20, 10, 1}, 0.5).h), 0, 1e-9);
  EXPECT_FALSE(XYZColor::fromArray({1, 2}).has_value());
  EXPECT_FALSE(XYZColor::fromArray({1, 2, 3, 4}).has_value());
  EXPECT_TRUE(XYZColor::fromArray({1, 2, 3}).has_value());
  EXPECT_EQ(XYZColor(0.5, 1, 2).description(), "XYZ Color X=0.5, Y=1.0, Z=2.0");
  EXPECT_EQ(XYZColor(0.5, 1, 2).description(2), "XYZ Color X=0.50, Y=1.00, Z=2.00");
  // A request for 40 decimals falls back to the fixed form.
  EXPECT_EQ(XYZColor(0.5, 1, 2).description(40), XYZColor(0.5, 1, 2).fixedDescription());
  EXPECT_EQ((LuvColor{1, 2.5, -3}.description()), "Luv Color L=1.0, u=2.5, v=-3.0");
  EXPECT_EQ((RGB_Color{1, 0.5, 0, 1}.description()), "RGBColor [#FF8000] r=1.000, g=0.500, b=0.000, alpha=1.000");
}

TEST(ColorSpaces, RGBJsonNeedsEveryKey) {
  const RGB_Color c{0.25, 0.5, 0.75, 1};
  EXPECT_EQ(RGB_Color::fromJSON(c.jsonText()), c);
  EXPECT_FALSE(RGB_Color::fromJSON(R"({"r":1,"g":1,"b":1})").has_value());
  // A number written as a string is refused, just like the missing alpha above.
  EXPECT_FALSE(RGB_Color::fromJSON(R"({"r":"1","g":1,"b":1,"alpha":1})").has_value());
}

TEST(ColorSpaces, HslAndHsv) {
  // Hue is in degrees here. Value is 0.5 + 1 * min(0.5, 0.5) = 1, and going back, lightness is 1 *
  // (1 - 1 / 2) = 0.5.
  const auto hsv = ColorUtils::hslToHsv(120, 1, 0.5);
  EXPECT_EQ(hsv[0], 120);
  EXPECT_NEAR(hsv[1], 1, 1e-12);
  EXPECT_NEAR(hsv[2], 1, 1e-12);
  const auto hsl = ColorUtils::hsvToHsl(120, 1, 1);
  EXPECT_NEAR(hsl[2], 0.5, 1e-12);
  const RGB_Color green = RGB_Color::fromHSL(120, 1, 0.5);
  EXPECT_NEAR(green.g, 1, 1e-12);
  EXPECT_NEAR(green.r, 0, 1e-12);
}

TEST(ColorProfiles, TheFourLibraryProfilesAreGenerated) {
  for (const auto& profile : {CoreColorProfile::ProPhoto(), CoreColorProfile::WideGamut(), CoreColorProfile::CIERGB(),
                              CoreColorProfile::MelissaRGB()}) {
    auto sync = profile.colorSyncProfile();
    ASSERT_TRUE(sync.has_value()) << profile.displayName();
    // An ICC header alone takes 128 bytes, so a usable profile must be larger.
    EXPECT_GT(sync->data.size(), 128u);
    auto space = profile.colorSpace();
    ASSERT_TRUE(space) << profile.displayName();
    EXPECT_EQ(space->model(), CGColorSpace::Model::rgb);
  }
  EXPECT_EQ(CoreColorProfile::ProPhoto().displayName(), "Pro Photo");
  EXPECT_FALSE(profileInModule("NoSuchProfile").has_value());
}

TEST(ColorProfiles, SRGBToSRGBIsIdentityWithinOne) {
  const CGImage image = testing::sceneImage(40, 30);
  auto converted = ImageColorProfiles::convertColorProfile(image, CoreColorProfile::sRGB(), CoreColorProfile::sRGB());
  ASSERT_TRUE(converted.has_value());
  EXPECT_EQ(converted->width(), 40u);
  EXPECT_EQ(converted->alphaInfo(), CGImageAlphaInfo::first);
  const auto a = image.straightRGBA(), b = converted->straightRGBA();
  ASSERT_EQ(a.size(), b.size());
  int worst = 0;
  // Keeps the largest difference over all channels, so one bad byte is enough to fail. The sizes
  // are asserted equal first because both buffers share the index.
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  EXPECT_LE(worst, 1);
}

TEST(ColorProfiles, ProPhotoTransformMovesSaturatedColoursInward) {
  const CGImage red = testing::solidImage(4, 4, 255, 0, 0);
  auto converted = ImageColorProfiles::convertColorProfile(red, CoreColorProfile::sRGB(), CoreColorProfile::ProPhoto());
  ASSERT_TRUE(converted.has_value());
  const auto p = converted->straightRGBA();
  EXPECT_LT(p[0], 255);
  EXPECT_GT(p[1], 0);  // sRGB red lies inside ProPhoto: its green channel is no longer 0
  // Converting back swaps the two profiles. The tolerance of 3 leaves room for rounding to 8 bits
  // in both conversions.
  auto back =
      ImageColorProfiles::convertColorProfile(*converted, CoreColorProfile::ProPhoto(), CoreColorProfile::sRGB());
  ASSERT_TRUE(back.has_value());
  EXPECT_NEAR(back->straightRGBA()[0], 255, 3);
  EXPECT_NEAR(back->straightRGBA()[1], 0, 3);
}

TEST(ColorProfiles, UnknownProfilesAndErrorTexts) {
  const CGImage image = testing::solidImage(2, 2, 1, 2, 3);
  try {
    ImageColorProfiles::convertColorProfile(image, CoreColorProfile::sRGB(), CoreColorProfile::named("NoSuchSpace"));
    // Reached if nothing was thrown. FAIL records the failure and returns, so it does not end up
    // in the catch block.
    FAIL() << "expected an error";
  } catch (const CoreColorSyncError& e) {
    EXPECT_EQ(e.code(), CoreColorSyncError::Code::unKnownProfile);
    EXPECT_EQ(e.description(), "Unknown color profile NoSuchSpace");
  }
  EXPECT_EQ(CoreColorSyncError(CoreColorSyncError::Code::cannotBuildColorSyncTransform).description(),
            "Cannot build the colorsync transformation");
  EXPECT_THROW(ImageColorProfiles::matchToWorkingSpace(image, CoreColorProfile::named("nope")), CoreColorSyncError);
}

TEST(ColorProfiles, MatchToWorkingSpaceWithGammaOneIsUnchanged) {
  const CGImage image = testing::sceneImage(16, 16);
  const CGImage plain = ImageColorProfiles::matchToWorkingSpace(image, CoreColorProfile::sRGB());
  const CGImage gammaOne = ImageColorProfiles::matchToWorkingSpace(image, CoreColorProfile::sRGB(), 1.0);
  EXPECT_EQ(plain.straightRGBA(), gammaOne.straightRGBA());
  const CGImage darker = ImageColorProfiles::matchToWorkingSpace(image, CoreColorProfile::sRGB(), 2.0);
  // Compares the red byte of pixel 100, at column 4 of row 6. The added 1 allows equality, since a
  // power leaves 0 and full intensity as they are.
  EXPECT_LT(darker.straightRGBA()[4 * 100], plain.straightRGBA()[4 * 100] + 1);
}

TEST(ColorProfiles, AnInvalidProfileFileIsLoggedAndRefused) {
  testing::ImagingTempDir dir;
  testing::writeBytes(dir.path() / "ICCProfiles" / "Broken.icc", {1, 2, 3, 4});
  // Mine.icc holds real profile bytes under another name, which shows that the file is found by
  // its name in the folder.
  testing::writeBytes(dir.path() / "ICCProfiles" / "Mine.icc", profileInModule("WideGamut", std::nullopt)->data);
  std::vector<std::string> lines;
  imagingLogger().addCallbackDestination(platform::LogLevel::verbose,
                                         [&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
  EXPECT_FALSE(profileInModule("Broken", dir.path()).has_value());
  EXPECT_FALSE(profileInModule("Absent", dir.path()).has_value());
  EXPECT_TRUE(profileInModule("Mine", dir.path()).has_value());
  // The callback writes to a local vector, so it must be gone before the test returns. It is
  // removed ahead of the ASSERT, which would leave the function early on failure.
  imagingLogger().removeAllDestinations();
  // Three lookups give one line: the unreadable profile is logged, while an absent file and a good
  // one stay silent.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Error creating profile Broken: "), std::string::npos);
}

TEST(ColorProfiles, AMissingResourceFolderIsAnErrorNotAnAbort) {
  std::vector<std::string> lines;
  imagingLogger().addCallbackDestination(platform::LogLevel::verbose,
                                         [&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
  // The standard profiles are still made; other names are simply absent.
  EXPECT_TRUE(profileInModule("ProPhoto", std::nullopt).has_value());
  EXPECT_FALSE(profileInModule("Custom", std::nullopt).has_value());
  imagingLogger().removeAllDestinations();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("resource folder"), std::string::npos);
}

TEST(ColorProfiles, HexStringOfColoursInAdobeRGB) {
  // The text has eight digits with alpha last. Components are written as they stand in their own
  // space, so red in Adobe RGB is still FF0000, and a single grey value fills all three channels.
  EXPECT_EQ(CGColor::rgb(1, 0, 0, 1, CGColorSpace::adobeRGB1998()).hexString(), "#FF0000FF");
  EXPECT_EQ(CGColor::gray(1, 1).hexString(), "#FFFFFFFF");
}

}  // namespace
}  // namespace tremoline::core
