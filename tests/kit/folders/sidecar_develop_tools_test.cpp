// Develop tools of a Camera Raw sidecar beyond light and colour: vignettes, split toning of the
// generations before colour grading, and the tools the neutral model has no values for.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using tremoline::testing::cameraRawSidecar;

std::shared_ptr<const ImageAdjustmentStack> stackOf(const std::string& text) {
  tests::TemporaryFolder folder;
  const auto path = (folder.path() / "IMG_1.xmp").string();
  testing::writeText(path, text);
  const auto sidecar = XmpSideCarDefinition::fromFile(path);
  if (!sidecar) return nullptr;
  return sidecar->getImageAdjustmentStack(sidecar->getVersions().front());
}

// The post-crop vignette and the lens vignetting correction, on the scales the catalog reader of
// Lightroom gives them, so that a writer that keeps vignettes receives them.
TEST(SidecarDevelopTools, VignettesReadAsTheCatalogReaderReadsThem) {
  const auto stack =
      stackOf(cameraRawSidecar("   crs:PostCropVignetteAmount=\"-30\"\n   crs:PostCropVignetteMidpoint=\"40\"\n"
                               "   crs:PostCropVignetteFeather=\"70\"\n   crs:PostCropVignetteRoundness=\"+10\"\n"
                               "   crs:PostCropVignetteStyle=\"2\"\n   crs:VignetteAmount=\"+25\"\n"
                               "   crs:VignetteMidpoint=\"60\"\n"));
  ASSERT_TRUE(stack && stack->developAdjustment());
  const auto develop = *stack->developAdjustment();
  ASSERT_TRUE(develop.vignetting);
  EXPECT_TRUE(develop.vignetting->isEnabled);
  EXPECT_EQ(develop.vignetting->amount, -30);
  EXPECT_EQ(develop.vignetting->midpoint, 40);
  EXPECT_EQ(develop.vignetting->feather, 70);
  EXPECT_EQ(develop.vignetting->roundness, 10);
  EXPECT_EQ(develop.vignetting->type, VignettingType::ColorPriority);
  ASSERT_TRUE(develop.devignetting);
  EXPECT_TRUE(develop.devignetting->isEnabled);
  EXPECT_EQ(develop.devignetting->amount, 25);
  EXPECT_EQ(develop.devignetting->midpoint, 60);
  EXPECT_FALSE(stack->hasNonSupportedAdjustments());

  // Camera Raw's values at rest are no vignette.
  const auto atRest = stackOf(cameraRawSidecar(
      "   crs:Exposure2012=\"+0.50\"\n   crs:PostCropVignetteAmount=\"0\"\n   crs:PostCropVignetteMidpoint=\"50\"\n"
      "   crs:VignetteAmount=\"0\"\n"));
  ASSERT_TRUE(atRest && atRest->developAdjustment());
  EXPECT_FALSE(atRest->developAdjustment()->vignetting);
  EXPECT_FALSE(atRest->developAdjustment()->devignetting);
}

// A sidecar of Lightroom 9 or older has split toning without the zones' luminance.
TEST(SidecarDevelopTools, SplitToningWithoutLuminanceIsKept) {
  const auto stack =
      stackOf(cameraRawSidecar("   crs:SplitToningShadowHue=\"220\"\n   crs:SplitToningShadowSaturation=\"25\"\n"
                               "   crs:SplitToningHighlightHue=\"45\"\n   crs:SplitToningHighlightSaturation=\"30\"\n"
                               "   crs:SplitToningBalance=\"0\"\n"));
  ASSERT_TRUE(stack && stack->developAdjustment());
  const auto grading = stack->developAdjustment()->colorGrading;
  ASSERT_TRUE(grading);
  EXPECT_TRUE(grading->isEnabled);
  EXPECT_EQ(grading->shadows, (HSLCorrection{220, 25, 0}));
  EXPECT_EQ(grading->highlights, (HSLCorrection{45, 30, 0}));
}

// Masks, gradients, brushes, spot removal and grain have no neutral values: the version says it
// holds tools no destination is given, also when they are its only edit.
TEST(SidecarDevelopTools, ToolsWithoutNeutralValuesAreNamedUntranslated) {
  const std::string correction =
      "<rdf:Seq><rdf:li><rdf:Description crs:What=\"Correction\" crs:CorrectionAmount=\"1\" "
      "crs:CorrectionActive=\"true\" crs:LocalExposure2012=\"0.5\"/></rdf:li></rdf:Seq>";
  struct Case {
    const char* name;
    std::string attributes, elements;
    bool untranslated;
  };
  const Case cases[] = {
      {"mask group", "", "<crs:MaskGroupBasedCorrections>" + correction + "</crs:MaskGroupBasedCorrections>", true},
      {"graduated filter", "", "<crs:GradientBasedCorrections>" + correction + "</crs:GradientBasedCorrections>", true},
      {"radial filter", "",
       "<crs:CircularGradientBasedCorrections>" + correction + "</crs:CircularGradientBasedCorrections>", true},
      {"brush", "", "<crs:PaintBasedCorrections>" + correction + "</crs:PaintBasedCorrections>", true},
      {"spot removal", "",
       std::string("<crs:RetouchAreas><rdf:Seq><rdf:li><rdf:Description crs:SpotType=\"heal\"/></rdf:li>") +
           "</rdf:Seq></crs:RetouchAreas>",
       true},
      {"grain", "   crs:GrainAmount=\"25\"\n   crs:GrainSize=\"25\"\n", "", true},
      {"grain at rest", "   crs:GrainAmount=\"0\"\n   crs:Exposure2012=\"+0.50\"\n", "", false},
      {"empty mask list", "   crs:Exposure2012=\"+0.50\"\n",
       "<crs:MaskGroupBasedCorrections><rdf:Seq/></crs:MaskGroupBasedCorrections>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stack = stackOf(cameraRawSidecar(c.attributes, c.elements));
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->hasNonSupportedAdjustments(), c.untranslated);
  }
}

// A photo last developed in the 2003 or 2010 process keeps its tone in the older sliders and curve,
// which mean other things than the 2012 ones the neutral model holds: an edited one says it holds
// tools no destination is given. Their rest (the raw default or the rendered one, the sidecar does
// not say which file it is of) and the older keys beside a current process are no such edit.
TEST(SidecarDevelopTools, ToneOfAnOlderProcessIsNamedUntranslated) {
  const auto sidecar = [](const std::string& process, const std::string& attributes) {
    auto text = cameraRawSidecar(attributes + "   crs:Saturation=\"+10\"\n");
    const std::string current = "crs:ProcessVersion=\"11.0\"";
    text.replace(text.find(current), current.size(), "crs:ProcessVersion=\"" + process + "\"");
    return text;
  };
  const struct {
    const char* name;
    std::string text;
    bool untranslated;
  } cases[] = {
      {"2010 exposure", sidecar("5.7", "   crs:Exposure=\"+1.25\"\n"), true},
      {"2003 exposure", sidecar("5.0", "   crs:Exposure=\"-0.50\"\n"), true},
      {"2010 fill light", sidecar("5.7", "   crs:FillLight=\"30\"\n"), true},
      {"2010 recovery", sidecar("5.7", "   crs:HighlightRecovery=\"40\"\n"), true},
      {"2010 clarity", sidecar("5.7", "   crs:Clarity=\"+25\"\n"), true},
      {"2010 brightness", sidecar("5.7", "   crs:Brightness=\"+20\"\n"), true},
      {"2010 contrast", sidecar("5.7", "   crs:Contrast=\"+40\"\n"), true},
      {"2010 blacks", sidecar("5.7", "   crs:Shadows=\"8\"\n"), true},
      {"2010 strong contrast curve", sidecar("5.7", "   crs:ToneCurveName=\"Strong Contrast\"\n"), true},
      {"2010 medium contrast curve", sidecar("5.7", "   crs:ToneCurveName=\"Medium Contrast\"\n"), false},
      {"2010 at the raw rest",
       sidecar("5.7",
               "   crs:Exposure=\"0.00\"\n   crs:HighlightRecovery=\"0\"\n   crs:FillLight=\"0\"\n"
               "   crs:Shadows=\"5\"\n   crs:Brightness=\"+50\"\n   crs:Contrast=\"+25\"\n   crs:Clarity=\"0\"\n"),
       false},
      {"2010 at the rendered rest",
       sidecar("5.7", "   crs:Exposure=\"0.00\"\n   crs:Shadows=\"0\"\n   crs:Brightness=\"0\"\n"
                      "   crs:Contrast=\"0\"\n"),
       false},
      {"older keys beside the 2012 process", sidecar("6.7", "   crs:Exposure=\"+1.25\"\n"), false},
      {"older keys beside a current process", sidecar("11.0", "   crs:FillLight=\"30\"\n"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stack = stackOf(c.text);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->hasNonSupportedAdjustments(), c.untranslated);
  }
}

// Lens profile, distortion, chromatic aberration and fringe corrections and perspective transforms
// (Upright among them) have no neutral values: a corrected photo says it holds tools no destination
// is given. Camera Raw writes them at rest for every photo, which corrects nothing, as do
// corrections under their panel's switch turned off.
TEST(SidecarDevelopTools, LensAndPerspectiveCorrectionsAreNamedUntranslated) {
  const struct {
    const char* name;
    std::string attributes;
    bool untranslated;
  } cases[] = {
      {"lens profile", "   crs:LensProfileEnable=\"1\"\n   crs:LensProfileSetup=\"LensDefaults\"\n", true},
      {"manual distortion", "   crs:LensManualDistortionAmount=\"-12\"\n", true},
      {"chromatic aberration", "   crs:AutoLateralCA=\"1\"\n", true},
      {"purple fringe", "   crs:DefringePurpleAmount=\"4\"\n", true},
      {"green fringe", "   crs:DefringeGreenAmount=\"3\"\n", true},
      {"upright", "   crs:PerspectiveUpright=\"2\"\n", true},
      {"vertical perspective", "   crs:PerspectiveVertical=\"-20\"\n", true},
      {"perspective scale", "   crs:PerspectiveScale=\"90\"\n", true},
      {"perspective offset", "   crs:PerspectiveX=\"+4.5\"\n", true},
      {"lens panel switched off",
       "   crs:EnableLensCorrections=\"False\"\n   crs:LensProfileEnable=\"1\"\n   crs:Exposure2012=\"+0.50\"\n",
       false},
      {"transform switched off",
       "   crs:EnableTransform=\"False\"\n   crs:PerspectiveUpright=\"2\"\n   crs:Exposure2012=\"+0.50\"\n", false},
      {"at rest",
       "   crs:Exposure2012=\"+0.50\"\n   crs:LensProfileEnable=\"0\"\n   crs:LensManualDistortionAmount=\"0\"\n"
       "   crs:AutoLateralCA=\"0\"\n   crs:DefringePurpleAmount=\"0\"\n   crs:DefringeGreenAmount=\"0\"\n"
       "   crs:PerspectiveUpright=\"0\"\n   crs:PerspectiveVertical=\"0\"\n   crs:PerspectiveHorizontal=\"0\"\n"
       "   crs:PerspectiveRotate=\"0.0\"\n   crs:PerspectiveScale=\"100\"\n   crs:PerspectiveAspect=\"0\"\n"
       "   crs:PerspectiveX=\"0.00\"\n   crs:PerspectiveY=\"0.00\"\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stack = stackOf(cameraRawSidecar(c.attributes));
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->hasNonSupportedAdjustments(), c.untranslated);
  }
}

// The calibration panel and the parametric tone curve have no neutral values either: a photo with
// either moved says it holds tools no destination is given, instead of arriving with another look.
TEST(SidecarDevelopTools, CalibrationAndParametricCurveAreNamedUntranslated) {
  const struct {
    const char* name;
    std::string attributes;
    bool untranslated;
  } cases[] = {
      {"shadow tint", "   crs:ShadowTint=\"+8\"\n", true},
      {"red primary hue", "   crs:RedHue=\"-15\"\n", true},
      {"blue primary saturation", "   crs:BlueSaturation=\"+30\"\n", true},
      {"parametric shadows", "   crs:ParametricShadows=\"-20\"\n", true},
      {"parametric highlights", "   crs:ParametricHighlights=\"+12\"\n", true},
      {"calibration switched off",
       "   crs:EnableCalibration=\"False\"\n   crs:RedHue=\"-15\"\n   crs:Exposure2012=\"+0.50\"\n", false},
      {"tone curve switched off",
       "   crs:EnableToneCurve=\"False\"\n   crs:ParametricDarks=\"10\"\n   crs:Exposure2012=\"+0.50\"\n", false},
      {"at rest",
       "   crs:Exposure2012=\"+0.50\"\n   crs:ShadowTint=\"0\"\n   crs:RedHue=\"0\"\n   crs:RedSaturation=\"0\"\n"
       "   crs:GreenHue=\"0\"\n   crs:GreenSaturation=\"0\"\n   crs:BlueHue=\"0\"\n   crs:BlueSaturation=\"0\"\n"
       "   crs:ParametricShadows=\"0\"\n   crs:ParametricDarks=\"0\"\n   crs:ParametricLights=\"0\"\n"
       "   crs:ParametricHighlights=\"0\"\n   crs:ParametricShadowSplit=\"25\"\n   crs:ParametricMidtoneSplit=\"50\"\n"
       "   crs:ParametricHighlightSplit=\"75\"\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stack = stackOf(cameraRawSidecar(c.attributes));
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->hasNonSupportedAdjustments(), c.untranslated);
  }
}

// darktable keeps its edits in its own history in the XMP file: the neutral model has none of its
// values, so an edited photo says it holds tools no destination is given rather than arriving
// unedited without a word. darktable also lists there what it sets up and applies by itself for any
// raw; its hashes of the history tell the photos the user edited, so no other one is named.
TEST(SidecarDevelopTools, ADarktableHistoryIsNamedUntranslated) {
  const auto darktable = [](const char* historyEnd, const std::string& hashes) {
    return std::string(
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
               " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
               "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" xmlns:darktable=\"http://darktable.sf.net/\"\n"
               "    xmp:Rating=\"3\" xmpMM:DerivedFrom=\"IMG_1.CR2\" darktable:xmp_version=\"5\"\n"
               "    darktable:auto_presets_applied=\"1\" ") +
           hashes + " darktable:history_end=\"" + historyEnd +
           "\">\n"
           "   <darktable:history><rdf:Seq>\n"
           "    <rdf:li darktable:num=\"0\" darktable:operation=\"exposure\" darktable:enabled=\"1\"\n"
           "     darktable:modversion=\"6\" darktable:params=\"00000000cdcccc3e\" darktable:multi_name=\"\"/>\n"
           "    <rdf:li darktable:num=\"1\" darktable:operation=\"crop\" darktable:enabled=\"1\"\n"
           "     darktable:modversion=\"1\" darktable:params=\"cdcccc3d\" darktable:multi_name=\"\"/>\n"
           "   </rdf:Seq></darktable:history>\n"
           "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
  };
  const auto hashes = [](const char* current) {
    return std::string("darktable:history_basic_hash=\"5d1c8e0f7a2b4c6d\" ") +
           "darktable:history_auto_hash=\"9e3f0a1b2c4d6e8f\" darktable:history_current_hash=\"" + current + "\"";
  };
  const struct {
    const char* name;
    const char* historyEnd;
    std::string hashes;
    bool named;
  } cases[] = {
      {"edited", "2", hashes("0b7e2d4c6a8f1e3d"), true},
      {"edited, then rolled back to the start", "0", hashes("0b7e2d4c6a8f1e3d"), false},
      {"only what darktable applied by itself", "2", hashes("9e3f0a1b2c4d6e8f"), false},
      {"only the modules darktable sets up", "2", hashes("5d1c8e0f7a2b4c6d"), false},
      {"a history without darktable's hashes", "2", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stack = stackOf(darktable(c.historyEnd, c.hashes));
    EXPECT_EQ(stack && stack->hasNonSupportedAdjustments(), c.named);
  }
}

}  // namespace
}  // namespace tremoline::kit
