// Luminar 4 edit states: decoding, the proxy's lookups and the neutral develop settings, crop and
// straighten a version gets from its state.

#include "kit/luminar/luminar4_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>

#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/model/dg_control_point.h"
#include "platform/plist/plist.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_state_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::tests {
namespace {

namespace fs = std::filesystem;
using namespace tremoline::kit;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

std::string xml(const PlistValue& value) { return platform::Plist::toXml(value); }

// Writes a catalog with one image and one edit state, loads it and hands back the image's version.
// The result is null if the version is missing or of another type, so callers must assert it
// before use. The folder has to outlive the call when a test wants to go on working with the
// files, as the mask test does.
std::shared_ptr<LuminarVersionDefinition> versionWithState(TemporaryFolder& folder, const LuminarStateSpec& recipe,
                                                           const std::string& fileName = "IMG_0001.JPG",
                                                           std::int64_t width = 6000, std::int64_t height = 4000) {
  const auto path = folder.file("Trip.luminar");
  {
    // The fixture sits in its own block so that it is destroyed before the reader opens the same
    // catalog file.
    LuminarFixture fixture(path);
    const auto volume = fixture.addVolume("VOL", "/Volumes/Photos");
    LuminarImageRow image;
    image.guid = "IMG";
    image.fileName = fileName;
    image.pathId = fixture.addPath(volume, "Trip");
    image.width = width;
    image.height = height;
    const auto id = fixture.addImage(image);
    // This id must equal the name of the state file written below, because it is what ties the
    // image to its edits.
    fixture.addState(id, "STATE-1", false, true);
  }
  writeLuminar4State(folder.path().string(), "STATE-1", recipe);
  auto reader = LuminarCatalogHelper::make(path, {});
  reader->load(CatalogLoadingHint::standard);
  // The version's id is the image's guid "IMG" followed by "-MV".
  return std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version("IMG-MV"));
}

// Decoding is all or nothing: a document either gives a complete state or throws
// LuminarStateDecodingError. Keys that may be absent come back as empty optionals.
TEST(Luminar4State, DecodesOnlyWholeDocuments) {
  LuminarStateSpec recipe;
  recipe.orientation = 6;
  const auto state = Luminar4State::decode(xml(luminarStatePlist(recipe)), "state");
  ASSERT_TRUE(state.layers);
  EXPECT_EQ(state.kMPHistoryDictionaryOrientationKey, 6);
  EXPECT_EQ(state.creationInfo->Platform, "Mac");
  EXPECT_EQ(state.layers->front().historyBrushCount, 1u);
  // Decoding text leaves the id empty; a proxy made from a file takes it from the file's name.
  EXPECT_FALSE(state.stateId);

  // The orientation alone is enough for a valid state; layers, crop, creation info and active
  // layer may all be absent.
  const auto minimal = Luminar4State::decode(xml(PlistDict{{"kMPHistoryDictionaryOrientationKey", 1}}), "state");
  EXPECT_FALSE(minimal.layers || minimal.cropDescription || minimal.creationInfo || minimal.activeLayerIndex);

  // Each of these spoils the whole state.
  auto withoutOrientation = luminarStatePlist(recipe);
  withoutOrientation.dict()->erase("kMPHistoryDictionaryOrientationKey");
  // A required key missing deep inside a layer counts as much as one missing at the top.
  auto withoutScaleMode = luminarStatePlist(recipe);
  (*(*withoutScaleMode.dict())["Layers"].array())[0].dict()->erase("TextureScaleMode");
  // An optional key of the wrong type is an error too. It is not treated as if it were absent.
  auto wrongType = luminarStatePlist(recipe);
  (*wrongType.dict())["Layers"] = "not a list";
  for (const auto& bad : {withoutOrientation, withoutScaleMode, wrongType}) {
    EXPECT_THROW(Luminar4State::decode(xml(bad), "state"), LuminarStateDecodingError);
  }
  EXPECT_THROW(Luminar4State::decode("not a property list", "state"), LuminarStateDecodingError);
  // Two hundred opened and never closed arrays are both malformed and very deep. They have to end
  // in the same error as any other bad text.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<array>";
  EXPECT_THROW(Luminar4State::decode("<plist>" + deep, "state"), LuminarStateDecodingError);
}

TEST(Luminar4State, TheProxyFindsLayersAndAnswersWithoutThem) {
  TemporaryFolder folder;
  LuminarStateSpec recipe;
  recipe.raw = true;
  recipe.whiteBalancePreset = "Tungsten";
  // EXIF orientations run from 1 to 8, so 9 has no meaning and is read as TopLeft, the unturned
  // one.
  recipe.orientation = 9;
  recipe.otherLayers = {"AIStructureEffect", "VignetteAdjustmentLayer"};
  // The id itself contains a dot. Only the final ".state" may be cut from the file name, so
  // ".backup" must survive as part of the id.
  const auto path = writeLuminar4State(folder.path().string(), "A1B2.backup", recipe);
  const auto proxy = Luminar4StateProxy::fromFile(path);
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->stateId(), "A1B2.backup");
  EXPECT_TRUE(proxy->originalImageIsRaw());
  EXPECT_EQ(proxy->whiteBalance(), WhiteBalance::tungsten);
  EXPECT_EQ(proxy->orientation(), EXIF::EXIFOrientation::TopLeft);
  EXPECT_TRUE(proxy->hasDevelopSubLayer());
  // The layer called VignetteAdjustmentLayer does not count here; it is listed among Luminar's own
  // layers in the next check.
  EXPECT_FALSE(proxy->hasVignetteLayer());
  EXPECT_EQ(proxy->luminarOnlyLayers(), (std::vector<std::string>{"AIStructureEffect", "VignetteAdjustmentLayer"}));

  // Now the preset is in small letters and the raw flag is off, and the white balance reads as
  // shot.
  recipe.whiteBalancePreset = "tungsten";
  recipe.raw = false;
  const auto lower = Luminar4StateProxy::fromFile(writeLuminar4State(folder.path().string(), "B", recipe));
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->whiteBalance(), WhiteBalance::asShot);
  EXPECT_FALSE(lower->originalImageIsRaw());

  // A state without layers must give plain defaults from each lookup instead of failing.
  const auto empty = Luminar4StateProxy(Luminar4State{});
  EXPECT_FALSE(empty.hasDevelopSubLayer());
  EXPECT_EQ(empty.layerCount(), 0);
  EXPECT_EQ(empty.whiteBalance(), WhiteBalance::asShot);
  EXPECT_FALSE(empty.developParameter("Exposure"));

  // Where decode throws, fromFile gives null: for a missing file, for a file that is no property
  // list and for a folder that bears a state's name.
  EXPECT_EQ(Luminar4StateProxy::fromFile(folder.file("missing.state")), nullptr);
  std::ofstream(folder.file("text.state")) << "no plist";
  EXPECT_EQ(Luminar4StateProxy::fromFile(folder.file("text.state")), nullptr);
  fs::create_directory(folder.file("folder.state"));
  EXPECT_EQ(Luminar4StateProxy::fromFile(folder.file("folder.state")), nullptr);
}

// One recipe and the check of what it becomes. A failed ASSERT inside check leaves only that
// function, so the loop goes on to the next case.
struct DevelopCase {
  const char* name;
  LuminarStateSpec recipe;
  std::function<void(const PhotoDevelopmentAdjustment&)> check;
};

TEST(Luminar4State, EditsBecomeNeutralDevelopSettings) {
  std::vector<DevelopCase> cases;
  {
    // Whites and blacks come from another layer than the other four values but land in the same
    // light group. Brightness has no source here and stays 0, and without a colour value the
    // colour group stays off.
    LuminarStateSpec s;
    s.develop = {{"Exposure", 0.5}, {"Contrast", 20}, {"Highlights", -30}, {"Shadows", 40}};
    s.blacksWhites = {{"Whites", 10}, {"Blacks", -15}};
    cases.push_back({"tone", s, [](const PhotoDevelopmentAdjustment& d) {
                       EXPECT_EQ(d.light.exposure, 0.5);
                       EXPECT_EQ(d.light.contrast, 20);
                       EXPECT_EQ(d.light.highlights, -30);
                       EXPECT_EQ(d.light.shadows, 40);
                       EXPECT_EQ(d.light.whites, 10);
                       EXPECT_EQ(d.light.blacks, -15);
                       EXPECT_EQ(d.light.brightness, 0);
                       EXPECT_FALSE(d.color.isEnabled);
                     }});
  }
  {
    // The recipe names no temperature, so the expected 6500 is what a raw photo gets in its
    // absence, while the tint is taken over as given.
    LuminarStateSpec s;
    s.raw = true;
    s.whiteBalancePreset = "Custom";
    s.develop = {{"Tint", 12}};
    cases.push_back({"raw white balance", s, [](const PhotoDevelopmentAdjustment& d) {
                       EXPECT_EQ(d.color.wb.temperature(), 6500);
                       EXPECT_EQ(d.color.wb.tint(), 12);
                       EXPECT_EQ(d.color.wb.wbModel(), WBModel::TemperatureAndTint);
                       EXPECT_EQ(d.color.wb.whiteBalance, WhiteBalance::custom);
                     }});
  }
  {
    // For a photo that is not raw, the temperature is a shift around zero and not an absolute
    // value. The model therefore changes to RGBTemperatureAndTint, and -20 passes through
    // unchanged.
    LuminarStateSpec s;
    s.develop = {{"Temperature", -20}, {"Tint", 5}};
    s.extendedColor = {{"Saturation", 15}, {"Vibrance", 25}};
    cases.push_back({"non-raw white balance and colour", s, [](const PhotoDevelopmentAdjustment& d) {
                       EXPECT_EQ(d.color.wb.temperature(), -20);
                       EXPECT_EQ(d.color.wb.wbModel(), WBModel::RGBTemperatureAndTint);
                       EXPECT_TRUE(d.color.isEnabled);
                       EXPECT_EQ(d.color.saturation, 15);
                       EXPECT_EQ(d.color.vibrance, 25);
                     }});
  }
  {
    LuminarStateSpec s;
    s.clarity = 35;
    // A curve is stored as one leading number followed by x and y pairs. The seven numbers of RGB
    // make three points; the four of R leave half a pair over, which is no curve at all.
    s.curves = {{"RGB", {0.5, 0, 0, 0.5, 0.6, 1, 1}}, {"R", {0.5, 0, 0, 1}}};
    // The prefix picks the mix: "l" values go to bwColorMix and "s" values to altColorMix. Violet
    // is stored under magenta.
    s.bwChannels = {{"lRed", 10}, {"lViolet", -20}, {"sCyan", 5}};
    cases.push_back({"clarity, curves and black and white", s, [](const PhotoDevelopmentAdjustment& d) {
                       EXPECT_EQ(d.effects.clarity, 35);
                       EXPECT_TRUE(d.effects.isEnabled);
                       // These stay asserts because the lines after them dereference the curve and
                       // index into it.
                       ASSERT_TRUE(d.curves.rgbCurve);
                       ASSERT_EQ(d.curves.rgbCurve->size(), 3u);
                       EXPECT_EQ((*d.curves.rgbCurve)[1]->x(), 0.5);
                       EXPECT_EQ((*d.curves.rgbCurve)[1]->y(), 0.6);
                       EXPECT_FALSE(d.curves.redCurve);  // four numbers: no curve
                       EXPECT_TRUE(d.curves.isEnabled);
                       EXPECT_TRUE(d.bwChannelMixer.isEnabled);
                       ASSERT_TRUE(d.bwChannelMixer.bwColorMix && d.bwChannelMixer.altColorMix);
                       EXPECT_EQ(d.bwChannelMixer.bwColorMix->value(ColorMixColor::red), 10);
                       EXPECT_EQ(d.bwChannelMixer.bwColorMix->value(ColorMixColor::magenta), -20);
                       EXPECT_EQ(d.bwChannelMixer.altColorMix->value(ColorMixColor::cyan), 5);
                       EXPECT_TRUE(d.bwChannelMixer.bwColorMix->isActive);
                     }});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    // Each case gets a catalog of its own and goes the whole way from file to version, so loading
    // is tested along with the conversion.
    const auto version = versionWithState(folder, c.recipe);
    ASSERT_TRUE(version);
    ASSERT_TRUE(version->_adjustments);
    EXPECT_EQ(version->_adjustments->stateId, "STATE-1");
    EXPECT_EQ(version->_adjustments->origin(), DataOrigin::originalOK);
    ASSERT_TRUE(version->_adjustments->developAdjustment());
    c.check(*version->_adjustments->developAdjustment());
  }
}

// An angle past a half turn is a small turn the other way, as the crop's own reading takes it: the
// straighten a writer gets must be that small angle, not 348.5 degrees, which Lightroom's and
// Photos' straighten tools cannot hold and which turns the crop's shift into the wrong corner.
TEST(Luminar4State, AnAnglePastAHalfTurnIsAStraightenTheOtherWay) {
  // In radians: about 6.083, or 348.54 degrees, which is the same position as -0.2 radians or
  // -11.459 degrees.
  const double angle = 2 * std::numbers::pi - 0.2;
  for (const bool cropped : {false, true}) {
    SCOPED_TRACE(cropped ? "with a crop of the user's" : "with the straightening's own crop");
    TemporaryFolder folder;
    // This helper takes degrees, while the angle in the recipe is in radians. The size is the crop
    // that the small turn forces on a 6000 by 4000 photo.
    const auto size = largestRotatedCropSize(-0.2 * 180 / std::numbers::pi, {6000, 4000});
    LuminarStateSpec recipe;
    // The seven numbers are x, y, width, height, the original width and height, and the angle. The
    // first variant is a rectangle someone chose; the second starts at 0, 0 and has exactly the
    // forced size, rounded down.
    recipe.crop = cropped ? std::vector<double>{500, 400, 3000, 2000, 6000, 4000, angle}
                          : std::vector<double>{0, 0, std::floor(size.width), std::floor(size.height), 6000, 4000,
                                                angle};
    const auto version = versionWithState(folder, recipe);
    ASSERT_TRUE(version);
    const auto straighten = version->_adjustments->straightenAdjustment();
    ASSERT_TRUE(straighten);
    EXPECT_NEAR(straighten->rotation, -11.459, 0.001);
    // A crop is reported only when it says more than the straighten already does. If the forced
    // size were worked out from 348.54 degrees and not from the small turn, the second variant
    // could look like a crop of the user's.
    EXPECT_EQ(version->_adjustments->cropAdjustment().has_value(), cropped);
  }
}

TEST(Luminar4State, CropAndStraightenFollowTheState) {
  {
    TemporaryFolder folder;
    LuminarStateSpec recipe;
    // The angle is 0, so there is a crop without a straighten, and the version takes its size from
    // the rectangle.
    recipe.crop = std::vector<double>{100, 200, 3000, 2000, 6000, 4000, 0};
    const auto version = versionWithState(folder, recipe);
    ASSERT_TRUE(version);
    const auto crop = version->_adjustments->cropAdjustment();
    ASSERT_TRUE(crop);
    EXPECT_TRUE(crop->isEnabled);
    EXPECT_EQ(crop->origin.x, 100);
    EXPECT_EQ(crop->origin.y, 200);
    EXPECT_EQ(crop->newSize.width, 3000);
    EXPECT_EQ(crop->originalSize.width, 6000);
    EXPECT_FALSE(version->_adjustments->straightenAdjustment());
    EXPECT_EQ(version->pixelWidth(), 3000);
    EXPECT_EQ(version->pixelHeight(), 2000);
  }
  {
    // Only the crop a straightening forces: a straighten and no crop.
    TemporaryFolder folder;
    const auto size = largestRotatedCropSize(0.5 * 180 / std::numbers::pi, {6000, 4000});
    LuminarStateSpec recipe;
    recipe.crop = std::vector<double>{0, 0, std::floor(size.width), std::floor(size.height), 6000, 4000, 0.5};
    const auto version = versionWithState(folder, recipe);
    ASSERT_TRUE(version);
    const auto straighten = version->_adjustments->straightenAdjustment();
    ASSERT_TRUE(straighten);
    // Half a radian is 28.64789 degrees. The comparison is exact to within a few units in the last
    // place, so the rotation must already be rounded to three decimals.
    EXPECT_DOUBLE_EQ(straighten->rotation, 28.648);
    EXPECT_FALSE(version->_adjustments->cropAdjustment());
  }
  {
    TemporaryFolder folder;
    LuminarStateSpec recipe;
    // An angle that is no number must not reach a writer as a rotation.
    recipe.crop = std::vector<double>{100, 200, 3000, 2000, 6000, 4000, std::nan("")};
    const auto version = versionWithState(folder, recipe);
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->_adjustments->straightenAdjustment());
  }
  // A rectangle that is no number, or has no area, leaves the edited size the master's; one that is
  // no number gives no crop either.
  const double nan = std::nan("");
  const double infinity = std::numeric_limits<double>::infinity();
  // The first three rectangles have a bad y, width or original width; the last two are made of
  // proper numbers but enclose nothing, one with both sides 0 and one with height 0.
  for (const auto& rectangle :
       {std::vector<double>{100, nan, 3000, 2000, 6000, 4000, 0},
        std::vector<double>{100, 200, infinity, 2000, 6000, 4000, 0},
        std::vector<double>{100, 200, 3000, 2000, nan, 4000, 0}, std::vector<double>{0, 0, 0, 0, 6000, 4000, 0},
        std::vector<double>{0, 0, 3000, 0, 6000, 4000, 0.1}}) {
    TemporaryFolder folder;
    LuminarStateSpec recipe;
    recipe.crop = rectangle;
    const auto version = versionWithState(folder, recipe);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->pixelWidth(), 6000) << rectangle[1] << " " << rectangle[2] << " " << rectangle[4];
    EXPECT_EQ(version->pixelHeight(), 4000);
    const auto crop = version->_adjustments->cropAdjustment();
    // Looks only at the positions where the cases above put a bad number; a new case with one
    // elsewhere needs its index added here.
    const bool numbers = std::isfinite(rectangle[1]) && std::isfinite(rectangle[2]) && std::isfinite(rectangle[4]);
    EXPECT_EQ(crop.has_value(), numbers);
    if (crop) {
      // An empty rectangle still gives a crop object, but one that reports no values. Testing for
      // the object's presence is therefore not enough to know that a photo is cropped.
      EXPECT_FALSE(crop->hasValues());
    }
  }
}

// EXIF orientation 6 is RightTop, a quarter turn, so the sides change places and 6000 by 4000
// becomes 4000 by 6000.
TEST(Luminar4State, OrientationOfTheEditTurnsTheVersion) {
  TemporaryFolder folder;
  LuminarStateSpec recipe;
  recipe.orientation = 6;
  const auto version = versionWithState(folder, recipe);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->_orientation, EXIF::EXIFOrientation::RightTop);
  EXPECT_EQ(version->rotation(), 90);
  EXPECT_EQ(version->pixelWidth(), 4000);
  EXPECT_EQ(version->pixelHeight(), 6000);
}

TEST(Luminar4State, LuminarOnlyToolsAreKeptAsLosses) {
  TemporaryFolder folder;
  LuminarStateSpec recipe;
  // The third name is one the code does not know. It is missing from nativeLayers below, so only
  // recognised tools are reported as losses.
  recipe.otherLayers = {"AIStructureEffect", "SkyReplacementAdjustmentLayer", "SomeFutureLayer"};
  const auto version = versionWithState(folder, recipe);
  ASSERT_TRUE(version);
  EXPECT_TRUE(version->_adjustments->hasNonSupportedAdjustments());
  EXPECT_EQ(version->_adjustments->nativeLayers,
            (std::vector<std::string>{"AIStructureEffect", "SkyReplacementAdjustmentLayer"}));
  TemporaryFolder plain;
  // The counterpart: a default recipe has a state as well, but nothing in it counts as a loss.
  const auto unedited = versionWithState(plain, LuminarStateSpec{});
  ASSERT_TRUE(unedited);
  EXPECT_FALSE(unedited->_adjustments->hasNonSupportedAdjustments());
}

// A mask drawn on a layer whose settings the neutral model reads limits them to part of the photo:
// the version says they were applied locally. Luminar switches every layer's mask on, so a mask
// without strokes or a mask image limits nothing, nor do strokes under a mask switched off; a mask
// on a tool of Luminar's own says nothing of the develop settings.
TEST(Luminar4State, MaskedSettingsOfTheNeutralModelAreAppliedLocally) {
  // What to draw and where. layer is compared with a layer's LayerIdentifier, strokes is the
  // number of brush entries, and image stands for a mask kept as a file.
  struct Mask {
    const char* layer;
    bool enabled;
    std::size_t strokes;
    std::optional<std::string> image;
  };
  // Takes the state by value, so the changes stay in a copy. A layer name that matches nothing
  // leaves the state as it was without a failure, so a misspelt name would let a case that expects
  // false pass for the wrong reason.
  const auto masked = [](PlistValue state, const Mask& mask) {
    // A std::function and not a plain lambda, because it has to call itself for the sub-layers.
    const std::function<void(PlistValue&)> apply = [&](PlistValue& layer) {
      auto& dict = *layer.dict();
      if (const auto id = dict.find("LayerIdentifier");
          id != dict.end() && id->second.string() && *id->second.string() == mask.layer) {
        dict["MaskEnabled"] = mask.enabled;
        // Equal strokes, as many as asked for; with 0 the stack is present but empty, which is the
        // state of a mask nobody has drawn on.
        dict["HistoryBrushStack"] = PlistArray(mask.strokes, PlistDict{{"BrushSize", 120.0}, {"Opacity", 1.0}});
        if (mask.image) dict["HistoryMaskName"] = *mask.image;
      }
      // Goes on into the sub-layers whether or not this layer matched, because the curve layer and
      // the develop sub-layer are not at the top level.
      if (const auto children = dict.find("SubLayersStates"); children != dict.end() && children->second.array())
        for (auto& child : *children->second.array()) apply(child);
    };
    for (auto& layer : *(*state.dict())["Layers"].array()) apply(layer);
    return state;
  };
  // Gives values to the develop, curve and colour tools, so that the cases mask settings that are
  // really in use.
  LuminarStateSpec recipe;
  recipe.develop = {{"Exposure", 0.5}};
  recipe.curves = {{"RGB", {0.5, 0, 0, 0.5, 0.6, 1, 1}}};
  recipe.extendedColor = {{"Saturation", 15}};
  recipe.otherLayers = {"AIStructureEffect"};
  // The first two cases and the last expect false, each for its own reason: nothing drawn, mask
  // switched off, and a tool outside the neutral model. The others show that strokes or an image
  // alone are enough, at any depth.
  const struct {
    const char* name;
    Mask mask;
    bool local;
  } cases[] = {
      {"mask on, nothing drawn", {"DevelopAdjustmentLayer", true, 0, std::nullopt}, false},
      {"strokes under a mask switched off", {"DevelopAdjustmentLayer", false, 2, std::nullopt}, false},
      {"brushed develop", {"DevelopAdjustmentLayer", true, 2, std::nullopt}, true},
      {"brushed curve below the develop layer", {"CurveLayer", true, 1, std::nullopt}, true},
      {"brushed develop sub-layer", {"DevelopAdjustmentSubLayer", true, 1, std::nullopt}, true},
      {"mask image on colour", {"ExtendedColorAdjustmentLayer", true, 0, "7C31D2A0-mask.png"}, true},
      {"brushed tool of its own", {"AIStructureEffect", true, 3, std::nullopt}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    // The catalog with the plain state, which the masked one then replaces.
    ASSERT_TRUE(versionWithState(folder, recipe));
    // Must be the path at which the helper has just written the state, or the catalog would go on
    // using the unmasked one.
    const auto state = folder.path() / "History" / "STATE-1.state";
    std::ofstream(state, std::ios::binary | std::ios::trunc) << xml(masked(luminarStatePlist(recipe), c.mask));
    // A new reader is needed, since the one inside the helper read the state before it was
    // replaced.
    auto reader = LuminarCatalogHelper::make(folder.file("Trip.luminar"), {});
    reader->load(CatalogLoadingHint::standard);
    const auto version = std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version("IMG-MV"));
    ASSERT_TRUE(version && version->_adjustments);
    EXPECT_EQ(version->_adjustments->hasStandardAdjustmentsAppliedLocally(), c.local);
    // A mask changes only the flag. The exposure is still handed over in full, so a writer has to
    // ask the flag to learn that the setting covered just part of the photo.
    ASSERT_TRUE(version->_adjustments->developAdjustment());
    EXPECT_EQ(version->_adjustments->developAdjustment()->light.exposure, 0.5);
  }
}

TEST(Luminar4State, CurvesFlattenAndComeBack) {
  // No curve stays no curve, whereas an empty one becomes the straight line from 0, 0 to 1, 1
  // behind the leading 0.5.
  EXPECT_FALSE(luminarCurveValues(std::nullopt));
  EXPECT_EQ(luminarCurveValues(Curve{}), (std::vector<double>{0.5, 0, 0, 1, 1}));
  // Both points lie outside the range of x from 0 to 1 and are dropped. Nothing is left, so the
  // result is the straight line again.
  const Curve outside{std::make_shared<DGControlPoint>(-0.5, 0.2), std::make_shared<DGControlPoint>(1.5, 0.2)};
  EXPECT_EQ(luminarCurveValues(outside), (std::vector<double>{0.5, 0, 0, 1, 1}));
  // The third point is only 0.005 to the right of the second. It is left out as too close, which
  // makes seven numbers out of four points.
  const Curve curve{std::make_shared<DGControlPoint>(0, 0), std::make_shared<DGControlPoint>(0.5, 0.6),
                    std::make_shared<DGControlPoint>(0.505, 0.605), std::make_shared<DGControlPoint>(1, 1)};
  const auto values = luminarCurveValues(curve);
  EXPECT_EQ(values, (std::vector<double>{0.5, 0, 0, 0.5, 0.6, 1, 1}));
  // Reading the numbers back gives the three points that were kept, so the trip is stable although
  // the dropped point is lost.
  const auto back = luminarCurvePoints(values);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 3u);
  EXPECT_NEAR((*back)[1]->y(), 0.6, 1e-6);
  // A curve ending below x = 1 is closed at its last height.
  EXPECT_EQ(luminarCurveValues(Curve{std::make_shared<DGControlPoint>(0.2, 0.3)}),
            (std::vector<double>{0.5, 0.2, 0.3, 1, 0.3}));
}

TEST(Luminar4State, CurvePointsAndScaledValues) {
  EXPECT_FALSE(luminarCurvePoints(std::nullopt));
  // Without the leading number three are left, which do not form pairs, so there is no curve. A
  // leading number alone is valid and gives a curve with no points, which is not the same as none.
  EXPECT_FALSE(luminarCurvePoints(std::vector<double>{0.5, 0, 0, 1}));
  EXPECT_EQ(luminarCurvePoints(std::vector<double>{0.5})->size(), 0u);
  EXPECT_EQ(luminarCurvePoints(std::vector<double>{0.5, 0, 0, 1, 1})->size(), 2u);
  LuminarEffectParameter p;
  p.value = 50;
  // The multiplier is optional: 50 times 2 gives 100, and without one the value is taken as it
  // stands.
  p.numberMultiplier = 2;
  EXPECT_EQ(p.scaledValue(), 100);
  p.numberMultiplier.reset();
  EXPECT_EQ(p.scaledValue(), 50);
}

}  // namespace
}  // namespace tremoline::tests
