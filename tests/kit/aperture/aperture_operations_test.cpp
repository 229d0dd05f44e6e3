/*
 * Checks how Aperture's stored image adjustments become typed values, from property-list
 * dictionaries built in memory. An operation name and its dictionary go to a factory that picks
 * the class; the getters of that class then read "inputKeys" by key and type and fall back to
 * defaults. ApertureImageAdjustmentData wraps such an operation and applies it to an
 * ApertureImageAdjustmentStack, which may also start from a photo version. The last test sends
 * retouch and red-eye objects through a keyed archive and back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

#include "kit/aperture/aperture_adjustments.h"
#include "kit/aperture/aperture_archive_objects.h"
#include "kit/aperture/aperture_definitions.h"
#include "platform/plist/keyed_archive.h"

namespace tremoline::kit {
namespace {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

// Builds the top level of an operation's archive. "enabled" is written only when the caller passes
// a value, so that a missing key and an explicit false can be tested apart.
PlistDict root(PlistDict inputKeys, std::optional<bool> enabled = std::nullopt) {
  PlistDict dict{{"inputKeys", std::move(inputKeys)}};
  if (enabled) dict["enabled"] = *enabled;
  return dict;
}

// The type_info is held by reference. Objects that typeid yields live until the program ends, so
// the reference stays valid.
struct OperationCase {
  const char* name;
  const std::type_info& type;
  const char* debugText;
};

// Every named operation with no parameters: its class, and its text with the defaults.
TEST(ApertureOperations, EachNameHasItsClassAndItsDefaults) {
  // The texts are compared whole, so spacing and brackets count as much as the numbers. Not every
  // default is zero: the temperature is 5000, the saturation 1, and a curve runs from (0,0) to
  // (1,1).
  const OperationCase cases[] = {
      {"RKRawDecodeOperation", typeid(ApertureImageAdjustmentRawDecodeOperation),
       "ApertureImageAdjustmentRawDecodeOperation"},
      {"RKSharpenOperation", typeid(ApertureImageAdjustmentSharpenOperation),
       "ApertureImageAdjustmentSharpenOperation (intensity= 0.0; radius= 0.0)"},
      {"RKProSharpenOperation", typeid(ApertureImageAdjustmentProSharpenOperation),
       "ApertureImageAdjustmentProSharpenOperation (falloff= 0.0; sharpness= 0.0)"},
      {"RKNoiseReductionOperation", typeid(ApertureImageAdjustmentNoiseReductionOperation),
       "ApertureImageAdjustmentNoiseReductionOperation (edgeDetail= 0.0; radius= 0.0)"},
      {"RKVignetteOperation", typeid(ApertureImageAdjustmentVignetteOperation),
       "ApertureImageAdjustmentVignetteOperation (intensity= 0.0; radius= 0.0; type=0)"},
      {"RKDevignetteOperation", typeid(ApertureImageAdjustmentDevignetteOperation),
       "ApertureImageAdjustmentDevignetteOperation (intensity= 0.0; radius= 0.0)"},
      {"RKExposureOperation", typeid(ApertureImageAdjustmentExposureOperation),
       "ApertureImageAdjustmentExposureOperation (EV= 0.0; recovery= 0.0; brightness=0.0; blackpoint=0.0"},
      {"RKFlipOperation", typeid(ApertureImageAdjustmentFlipOperation),
       "ApertureImageAdjustmentFlipOperation (flip=0)"},
      {"RKStraightenCropOperation", typeid(ApertureImageAdjustmentStraightenCropOperation),
       "ApertureImageAdjustmentStraightenCropOperation (rotation=0.0)"},
      {"RKWhiteBalanceOperation", typeid(ApertureImageAdjustmentWhiteBalanceOperation),
       "ApertureImageWhiteBalanceOperation (temp=5000.0 ; tint=0.0)"},
      {"RKEnhanceOperation", typeid(ApertureImageAdjustmentEnhanceOperation),
       "ApertureImageAdjustmentEnhanceOperation (definition=0.0 ; contrast=0.0 ; saturation=1.0 ; vibrancy=0.0 ; "
       "BlackOffsets (0.0,0.0) ; GrayOffsets (0.0,0.0) ; WhiteOffsets (0.0,0.0)"},
      {"RKShadowHighlightOperation", typeid(ApertureImageAdjustmentShadowHighlightOperation),
       "ApertureImageAdjustmentShadowHighlightOperation (shadows=0.0 ; midtones=0.0 ; highlights=0.0"},
      {"RKChannelMixerOperation", typeid(ApertureImageAdjustmentChannelMixerOperation),
       "ApertureImageAdjustmentChannelMixerOperation (type=0 ; blue=0.0 ; green=0.0 ; red=0.0"},
      {"RKCurvesOperation", typeid(ApertureImageAdjustmentCurvesOperation),
       "ApertureImageAdjustmentCurvesOperation (rgbCurve=[ControlPoint[x=0.000,y=0.000], "
       "ControlPoint[x=1.000,y=1.000]] ; redCurve=[ControlPoint[x=0.000,y=0.000], ControlPoint[x=1.000,y=1.000]] ; "
       "greenCurve=[ControlPoint[x=0.000,y=0.000], ControlPoint[x=1.000,y=1.000]] ; "
       "blueCurve=[ControlPoint[x=0.000,y=0.000], ControlPoint[x=1.000,y=1.000]]"},
      {"RKCropOperation", typeid(ApertureImageAdjustmentCropOperation),
       "ApertureImageAdjustmentCropOperation (x=0.0  ; y=0.0 ; w=0.0 ; h=0.0 ) \n rawData = {}"},
      // Names the kit knows without a class of their own, and near misses of known names.
      {"RKColorOperation", typeid(ApertureImageAdjustmentUnknownOperation), "ApertureImageAdjustmentUnknownOperation"},
      {"RKRetouchOperation", typeid(ApertureImageAdjustmentUnknownOperation),
       "ApertureImageAdjustmentUnknownOperation"},
      {"rkexposureoperation", typeid(ApertureImageAdjustmentUnknownOperation),
       "ApertureImageAdjustmentUnknownOperation"},
      {"RKExposureOperation ", typeid(ApertureImageAdjustmentUnknownOperation),
       "ApertureImageAdjustmentUnknownOperation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name must match exactly: other letter case or a trailing blank gives the unknown
    // operation, and even then the result is an object, not null.
    const auto operation = makeApertureImageAdjustmentOperation(c.name, root({}));
    ASSERT_TRUE(operation);
    // Applied to a reference to a polymorphic object, typeid gives the class that was really made,
    // not the base class the pointer is declared with.
    const auto& made = *operation;
    EXPECT_EQ(typeid(made), c.type);
    EXPECT_EQ(operation->debugDescription(), c.debugText);
    EXPECT_TRUE(operation->isEnabled) << "an archive without \"enabled\" is on";
  }
  // Levels stand apart from the table because just the beginning of their long text is checked. A
  // reverse search from position 0 can match only there, so a result of 0 means "starts with".
  const auto levels = makeApertureImageAdjustmentOperation("RKLevelsOperation", root({}));
  ASSERT_TRUE(levels);
  const auto& madeLevels = *levels;
  EXPECT_EQ(typeid(madeLevels), typeid(ApertureImageAdjustmentLevelsOperation));
  EXPECT_EQ(
      levels->debugDescription().rfind("ApertureImageAdjustmentLevelsOperation (type=0\n \U0001F7E5 (src): 0%: 0.000 - "
                                       "25%: 0.250 - 50%: 0.500 - 75%: 0.750 - 100%: 1.000\n",
                                       0),
      0u)
      << levels->debugDescription();
}

TEST(ApertureOperations, PropertiesReadTheirKeysTypesAndDefaults) {
  // This is the one archive here with "enabled" set to false. A single offset of 0.02 is enough
  // for hasColorOffsets, and the saturation, which has no key, keeps its default of 1.
  const auto enhance = std::dynamic_pointer_cast<const ApertureImageAdjustmentEnhanceOperation>(
      makeApertureImageAdjustmentOperation("RKEnhanceOperation", root({{"inputWhiteVOffset", 0.02}}, false)));
  ASSERT_TRUE(enhance);
  EXPECT_FALSE(enhance->isEnabled);
  EXPECT_EQ(enhance->saturation(), 1);
  EXPECT_TRUE(enhance->hasColorOffsets());
  // A stored zero counts as no offset, and so does the text "x", which is not a number.
  const ApertureImageAdjustmentEnhanceOperation noOffsets(
      root({{"inputBlackUOffset", 0.0}, {"inputGrayVOffset", "x"}}));
  EXPECT_FALSE(noOffsets.hasColorOffsets());

  // The boost amount is an integer stored as a floating-point number. 1.0 converts exactly, while
  // 0.7 does not and gives the default 0; rounding would have given 1.
  const ApertureImageAdjustmentRawDecodeOperation whole(root({{"inputBoostAmount", 1.0}}));
  EXPECT_EQ(whole.boostAmount(), 1);
  const ApertureImageAdjustmentRawDecodeOperation fraction(root({{"inputBoostAmount", 0.7}}));
  EXPECT_EQ(fraction.boostAmount(), 0) << "a fraction is no whole number";

  // The text "1" is not converted, so the colour type is the default 2 and not 1.
  const ApertureImageAdjustmentWhiteBalanceOperation balance(root({{"inputColorType", "1"}}));
  EXPECT_EQ(balance.colorType(), 2) << "a text is no number";
  EXPECT_EQ(balance.faceColor(), (core::RGBAComponents{1, 0, 0, 1}));

  // One key changes one coordinate: green's shadow gets source 0.3 and keeps its default target
  // 0.25. The other channels are untouched, so red still ends at (1, 1).
  const ApertureImageAdjustmentLevelsOperation levels(root({{"inputShadowSrcGreen", 0.3}}));
  EXPECT_EQ(levels.greenChannel().shadow, (LevelsDevelopmentAdjustment::Point{0.3, 0.25}));
  EXPECT_EQ(levels.redChannel().high, (LevelsDevelopmentAdjustment::Point{1, 1}));

  // A stored curve replaces the identity instead of adding to it, so the single point given here
  // is the whole curve.
  const ApertureImageAdjustmentCurvesOperation curves(
      root({{"redCurvePoints", PlistArray{PlistDict{{"$class", "DGControlPoint"}, {"x", 0.25}, {"y", 0.5}}}}}));
  const auto& red = curves.redCurve();
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red.front()->description(), "ControlPoint[x=0.250,y=0.500]");
  // The getter hands out a reference to a list it keeps. The same address on a second call shows
  // that the list was not rebuilt, which is what lets the reference taken above stay usable.
  EXPECT_EQ(&curves.redCurve(), &red) << "a curve is read once";
  EXPECT_EQ(curves.redCurve().front(), red.front());
  // The identity has two points, (0,0) and (1,1).
  EXPECT_EQ(curves.blueCurve().size(), 2u) << "a missing curve is the identity";

  // Parameters that are no dictionary read as none.
  const ApertureImageAdjustmentExposureOperation odd(PlistDict{{"inputKeys", PlistArray{PlistValue(1.0)}}});
  // "inputKeys" holds an array here, so data is left empty and the exposure getter finds nothing
  // but its default.
  EXPECT_TRUE(odd.data.empty());
  EXPECT_EQ(odd.exposure(), 0);
}

// The unknown operation is applied first, so the exposure after it shows that the stack carries on
// past an entry it cannot use.
TEST(ApertureOperations, AnUnknownOperationIsReportedAndCostsNothingElse) {
  ApertureImageAdjustmentStack stack(false, 0, 0, {4000, 3000});
  // Both data objects are temporaries that end with their statement. What the stack reports
  // further down must therefore be held by the stack itself.
  ApertureImageAdjustmentData("RKFutureOperation", "U-1", 1, 0, root({{"inputEV", 1.0}}), false).update(stack);
  ApertureImageAdjustmentData("RKExposureOperation", "E-1", 2, 1, root({{"inputEV", 1.5}}), false).update(stack);
  EXPECT_TRUE(stack.hasNonSupportedAdjustments());
  ASSERT_TRUE(stack.developAdjustment());
  EXPECT_EQ(stack.developAdjustment()->light.exposure, 1.5);
  EXPECT_NE(stack.description().find("\nNS Adj:Yes"), std::string::npos);

  // The name is a known one, but the factory has no class for it. The parameters are still
  // reachable by key through number().
  const ApertureImageAdjustmentData color("RKColorOperation", "C-1", 3, 3, root({{"inputHue", 0.5}}), false);
  // The last line of the text is the operation's own debug text, set inside that of its wrapper.
  EXPECT_EQ(color.debugDescription(),
            "ApertureImageAdjustment [RKColorOperation] \n  uuid: C-1\n  adjIndex: 3\n   data: "
            "ApertureImageAdjustmentUnknownOperation\n");
  EXPECT_EQ(color.adjData->number("inputHue"), 0.5) << "its parameters stay readable";
}

// Either input may be absent, and an absent one counts as no rotation. The expected values are in
// degrees.
struct VersionCase {
  std::optional<EXIF::EXIFOrientation> masterOrientation;
  std::optional<int> rotation;
  std::int64_t expectedMasterRotation;
  std::int64_t expectedCombinedRotation;
};

// The stack of a version before its adjustments, over every master orientation.
TEST(ApertureOperations, TheStackStartsFromTheVersion) {
  using O = EXIF::EXIFOrientation;
  // Mirrored orientations give the same rotation as their plain partners: TopRight 0 like TopLeft,
  // LeftTop 90 like RightTop. The version's own rotation is not added to the master's: RightBottom
  // with 180 gives 270 for the master and 180 for the combined value.
  const VersionCase cases[] = {
      {O::TopLeft, std::nullopt, 0, 0}, {O::TopRight, 90, 0, 90},       {O::BottomRight, 0, 180, 0},
      {O::BottomLeft, 0, 180, 0},       {O::LeftTop, 0, 90, 0},         {O::RightTop, std::nullopt, 90, 0},
      {O::RightBottom, 180, 270, 180},  {O::LeftBottom, 270, 270, 270}, {std::nullopt, std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedMasterRotation);
    // The fields are set directly, so the stack is tested without a library or a reader.
    AperturePhotoVersionDefinition version("V-1", "M-1");
    version.masterOrientation_ = c.masterOrientation;
    version.rotation_ = c.rotation;
    version.hasRawMaster_ = true;
    version.masterFileWidth_ = 6000;
    version.masterFileHeight_ = 4000;
    const ApertureImageAdjustmentStack stack(version);
    EXPECT_EQ(stack.originalImageRotation(), c.expectedMasterRotation);
    EXPECT_EQ(stack.combinedRotation(), c.expectedCombinedRotation);
    EXPECT_TRUE(stack.originalImageIsRaw());
    // The width stays 6000 for masters turned by 90 or 270 degrees too, so the size is that of the
    // file before rotation.
    EXPECT_EQ(stack.originalImageSize().width, 6000);
    // The text mentions the rotation just when the master is turned, and 180 degrees counts as
    // turned.
    const bool turned = c.expectedMasterRotation != 0;
    EXPECT_EQ(stack.description().find(" rot90:") != std::string::npos, turned) << stack.description();
  }
  // Nothing is set beyond the two uuids, so the size prints as zeros. Develop and raw decode
  // adjustments exist with defaults all the same, while crop, flip and straighten are absent.
  const AperturePhotoVersionDefinition bare("V-2", "M-2");
  const ApertureImageAdjustmentStack stack(bare);
  EXPECT_EQ(stack.description().rfind("Original Size : [\u2194\uFE0E:0.0 \u2195\uFE0E:0.0]\n", 0), 0u)
      << stack.description();
  EXPECT_FALSE(stack.hasNonSupportedAdjustments());
  EXPECT_FALSE(stack.hasStandardAdjustmentsAppliedLocally());
  ASSERT_TRUE(stack.developAdjustment()) << "a version without adjustments has the default develop adjustment";
  ASSERT_TRUE(stack.rawDecodeAdjustment());
  EXPECT_EQ(stack.rawDecodeAdjustment()->boostAmount, 0);
  EXPECT_FALSE(stack.cropAdjustment() || stack.flipAdjustment() || stack.straightenAdjustment());
}

// The retouch and red-eye objects, through a real archive and back.
TEST(ApertureArchiveObjects, DecodeWithTheirKeysAndEncodeBack) {
  // Wraps the object in the nesting the decoder expects, root, then inputKeys, then inputSpots,
  // turns it into bytes and unwraps the decoded copy. The lambda returns the dictionary by value,
  // so it outlives the decoded archive it was taken from.
  const auto throughArchive = [](const PlistDict& object) {
    const auto bytes = platform::KeyedArchive::encodeToBytes(
        {{"root", PlistDict{{"inputKeys", PlistDict{{"inputSpots", PlistArray{object}}}}}}});
    const auto decoded = decodeApertureAdjustmentArchive(bytes, "spots");
    const auto& keys = *decoded->at("inputKeys").dict();
    return *keys.at("inputSpots").array()->front().dict();
  };

  // These fractions are exact in binary, so the object can be compared for plain equality after
  // the trip.
  DGSpotPatchSpot spot;
  spot.center = {120.5, 80};
  spot.radius = 12;
  spot.softness = 0.5;
  spot.opacity = 0.75;
  spot.hasPatch = true;
  spot.patchCenter = {140, 90.25};
  EXPECT_EQ(DGSpotPatchSpot::decode(throughArchive(spot.encode())), spot);
  EXPECT_EQ(spot.description(), "DGSpotPatchSpot[center=(120.5, 80.0),radius=12.000]");

  // No patch: a stored patch centre is not read; no opacity: 0, not the default 1.
  const auto noPatch = DGSpotPatchSpot::decode(PlistDict{{"$class", "DGMutableSpotPatchSpot"},
                                                         {"DGSpotPatchSpot_hasPatch", false},
                                                         {"DGSpotPatchSpot_patchCenter", "{5, 6}"}});
  // The dictionary names the class DGMutableSpotPatchSpot, so the decoder has to take that name as
  // well. The centre "{5, 6}" is present but ignored because hasPatch is false.
  EXPECT_EQ(noPatch.patchCenter, (ArchivedPoint{0, 0}));
  EXPECT_EQ(noPatch.opacity, 0);

  // A red-eye spot sits inside this object, and encode must write the fields of both. The inner
  // spot is also sent through alone further down.
  DGiPhotoAutoRedEyeSpot eye;
  eye.spot.center = {10, 20};
  eye.spot.radius = 3;
  eye.spot.sensitivity = 0.5;
  eye.interocularDistance = 64;
  eye.maxFaceWidth = 200;
  eye.currentFaceWidth = 180;
  eye.eyeIndex = 1;
  EXPECT_EQ(DGiPhotoAutoRedEyeSpot::decode(throughArchive(eye.encode())), eye);
  EXPECT_EQ(eye.description(),
            "DGiPhotoAutoRedEyeSpot[center=(10.0, 20.0),radius=3.000,sensitivity=0.500,interocularDistance=64.000,"
            "maxFaceWidth=200.000,currentFaceWidth=180.000,eyeIndex=1]");
  EXPECT_EQ(DGRedEyeSpot::decode(throughArchive(eye.spot.encode())), eye.spot);

  // With nothing but a class name stored, each field takes its default, and the result equals a
  // newly made stroke.
  const auto stroke =
      RKRetouchBrushStroke::decode(throughArchive(PlistDict{{"$class", "RKMutableRetouchBrushStroke"}}));
  EXPECT_EQ(stroke, RKRetouchBrushStroke{});
  EXPECT_EQ(stroke.description(), "RKRetouchBrushStroke[mode=0,sourceOffset=(0.0, 0.0)]");
  // A point that is no "{x, y}" reads as the origin.
  EXPECT_EQ(DGRedEyeSpot::decode(PlistDict{{"DGRedEyeSpot_center", "{nan, 1}"}}).center, (ArchivedPoint{0, 0}));
}

}  // namespace
}  // namespace tremoline::kit
