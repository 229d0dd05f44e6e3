/*
 * Drives Photos adjustment data from its JSON text up to the adjustment stack, the conversion
 * grade and the report of what was lost. The plain tests hand JSON text straight to the decoder.
 * The fixture's tests build a sample library on disk, overwrite the plist of its one edited photo
 * and read the library again through a newly made catalog helper. That order matters: a plist has
 * to be written before edited() runs, because the helper it makes loads the library on the spot.
 * The helper stays in the fixture, so later questions about other photos or reading losses go to
 * the last one loaded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/lightroom/creator/lightroom_conversion_quality.h"
#include "kit/model/catalog_errors.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/photos/new_apple_photos_image_adjustment_stack.h"
#include "kit/photos/photos_adjustment_data.h"
#include "kit/reader/reading_losses.h"
#include "platform/plist/plist.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using C = PHAdjustmentContainer;

// Stops right after the "adjustments" key, so the text is no valid JSON until document() adds the
// value and the closing brace. The master size given here is 4000 x 3000, while the sample photo
// on disk measures 16 x 12; tests that go through the library must not mix up the two.
constexpr const char* kHead =
    R"({"metadata":{"masterWidth":4000,"masterHeight":3000},"versionInfo":{},"formatVersion":1,"adjustments":)";

// The argument has to be a whole JSON array, brackets included: "[]" gives a document with no
// entries.
std::string document(const std::string& adjustments) { return kHead + adjustments + "}"; }

// Gives the error's payload, or the word "decoded" when nothing was thrown, so that one string
// comparison covers both outcomes. An exception of another type is not caught here and fails the
// calling test.
std::string corruptionOf(const std::string& json) {
  try {
    (void)C::decode(json);
  } catch (const CatalogError& error) {
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and do not compile in
    // a function that returns a string.
    EXPECT_EQ(error.errorCase(), CatalogError::Case::corrupted);
    return error.payload();
  }
  return "decoded";
}

// Each case breaks one thing in an otherwise complete document. A missing key and a null one are
// both refused under the key's name, and a wrong type inside metadata is named by the inner key,
// masterWidth.
TEST(PhotosAdjustmentDataTest, TopLevelKeysAreRequiredAndNamedInTheError) {
  const struct {
    const char* json;
    // A piece of text the error must contain. For the last case no key can be blamed: its array is
    // never closed, so the error has to speak of parsing.
    const char* names;
  } cases[] = {
      {R"({"versionInfo":{},"formatVersion":1,"adjustments":[]})", "metadata"},
      {R"({"metadata":null,"versionInfo":{},"formatVersion":1,"adjustments":[]})", "metadata"},
      {R"({"metadata":{},"formatVersion":1,"adjustments":[]})", "versionInfo"},
      {R"({"metadata":{},"versionInfo":{},"formatVersion":1.5,"adjustments":[]})", "formatVersion"},
      {R"({"metadata":{"masterWidth":"4000"},"versionInfo":{},"formatVersion":1,"adjustments":[]})", "masterWidth"},
      {R"({"metadata":{},"versionInfo":{},"formatVersion":1,"adjustments":{}})", "adjustments"},
      {R"({"metadata":{},"versionInfo":{},"formatVersion":1,"adjustments":[)", "parse"},
  };
  for (const auto& c : cases) {
    const auto detail = corruptionOf(c.json);
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test that does not scan the whole text.
    EXPECT_EQ(detail.rfind("Failed to decode JSON because of error ", 0), 0u) << c.json << " -> " << detail;
    EXPECT_NE(detail.find(c.names), std::string::npos) << c.json << " -> " << detail;
  }
  // The counterpart of the 1.5 case: 1.0 has a fraction part in its spelling but a whole value,
  // and is accepted as the integer 1.
  EXPECT_EQ(corruptionOf(R"({"metadata":{},"versionInfo":{},"formatVersion":1.0,"adjustments":[]})"), "decoded");
  // Hostile nesting is refused before it costs anything.
  EXPECT_NE(corruptionOf(std::string(10000, '[') + std::string(10000, ']')), "decoded");
}

// One bad entry costs that entry only; it still hides later entries of its kind.
TEST(PhotosAdjustmentDataTest, ABadEntryIsKeptWithoutSettingsAndTheRestIsRead) {
  // Eight array elements go in. Counted from 0 they are two Crop entries, SmartColor, SmartTone, a
  // lower-case crop, the curves, the raw decoder and a bare number. Entries that fail keep their
  // place, so the indices used below match the order written here; inserting an entry shifts them.
  const auto container = C::decode(document(
      R"([{"formatVersion":1,"enabled":true,"identifier":"Crop"},)"
      R"({"formatVersion":1,"enabled":true,"identifier":"Crop","settings":{"width":10}},)"
      R"({"formatVersion":1,"identifier":"SmartColor","settings":{}},)"
      R"({"formatVersion":1,"enabled":true,"settings":{"offsetExposure":0.5,"auto":null},"identifier":"SmartTone"},)"
      R"({"formatVersion":1,"enabled":true,"settings":{"points":"x"},"identifier":"crop"},)"
      R"({"formatVersion":1,"enabled":true,"settings":{"inputKeys":{"RGBCurvePoints":[],"redCurvePoints":[],)"
      R"("blueCurvePoints":[]}},"identifier":"RKCurvesOperation"},)"
      R"({"formatVersion":1,"enabled":true,"settings":{"inputKeys":{"k":1}},"identifier":"RKRawDecodeOperation"},)"
      R"(42])"));
  ASSERT_TRUE(container.adjustments);
  ASSERT_EQ(container.adjustments->size(), 7u);  // the number is no entry at all
  // The Crop at index 1 has readable settings, but the lookup stops at index 0, which has none.
  // For the same reason the kind counts as switched off below, although both entries say
  // "enabled": true.
  EXPECT_EQ(container.cropSettings(), nullptr);
  EXPECT_FALSE(container.isEnabled(C::AdjustmentType::crop));
  // This entry has settings but no "enabled" key, which is enough to lose it.
  EXPECT_EQ(container.smartColor(), nullptr);
  ASSERT_NE(container.smartTone(), nullptr);
  // The null "auto" beside the exposure does not spoil the entry: the exposure is read and
  // autoValue tests false.
  EXPECT_EQ(container.smartTone()->offsetExposure, 0.5);
  EXPECT_FALSE(container.smartTone()->autoValue);
  EXPECT_TRUE(container.isEnabled(C::AdjustmentType::smartTone));
  EXPECT_EQ(container.adjustments->at(4).identifier, "crop");  // letter case makes another kind
  EXPECT_EQ(container.adjustments->at(4).settings, nullptr);
  EXPECT_EQ(container.curves(), nullptr);  // "greenCurvePoints" is required
  EXPECT_EQ(container.adjustments->at(6).settings, nullptr);
}

TEST(PhotosAdjustmentDataTest, CropTakesTheMasterSizeFromTheMetadataAndKnowsTheAutomaticCrop) {
  // The entry carries its own masterWidth of 1. It must lose against the 4000 of the metadata, or
  // the crop would be measured against the wrong picture.
  const auto container = C::decode(document(
      R"([{"formatVersion":1,"enabled":true,"settings":{"masterWidth":1,"straightenAngle":0.05},"identifier":"Crop"}])"));
  const auto crop = container.cropSettings();
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(crop->masterWidth, 4000);
  EXPECT_EQ(crop->masterHeight, 3000);
  EXPECT_TRUE(crop->isAutoCropOfStraighten());  // no width: only the straightening crops

  // The largest 4:3 rectangle inside a 4000 x 3000 picture turned by 0.05 rad is scaled by 3000 /
  // (4000 sin 0.05 + 3000 cos 0.05), about 0.9386. That gives 3754.5 x 2815.9, floored to 3754 x
  // 2815. The cases probe the tolerance: two pixels off on both sides still counts as automatic,
  // three off in width does not. The sign of the angle makes no difference, an angle of 0 is not
  // automatic at any of these sizes, and neither is the full uncropped size.
  const struct {
    double angle;
    std::int64_t width, height;
    bool automatic;
  } cases[] = {{0.05, 3754, 2815, true},  {0.05, 3752, 2817, true}, {0.05, 3751, 2815, false},
               {-0.05, 3754, 2815, true}, {0.0, 3754, 2815, false}, {0.05, 4000, 3000, false}};
  for (const auto& c : cases) {
    // No origin is set, so the answer rests on the angle and the sizes alone.
    C::CropSettings settings;
    settings.masterWidth = 4000;
    settings.masterHeight = 3000;
    settings.straightenAngle = c.angle;
    settings.width = c.width;
    settings.height = c.height;
    EXPECT_EQ(settings.isAutoCropOfStraighten(), c.automatic) << c.angle << " " << c.width << "x" << c.height;
  }
}

// Gives each test its own library in a temporary folder, so a test may overwrite or delete the
// plist without touching the next one.
class PhotosAdjustmentsReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sample_ = testing::buildPhotosSampleLibrary(folder_.path(), testing::currentPhotosGenerations().back());
    // Photos sorts its render files into folders by the first character of the asset's id, so an
    // id starting with A is looked up under renders/A. The tests write to this path directly, and
    // it has to be the one the reader opens.
    plist_ = sample_.package / "resources" / "renders" / sample_.edited.substr(0, 1) / (sample_.edited + ".plist");
  }

  // Makes and loads a new helper on each call, so a plist changed since the last call is read
  // again. The result is null when the version is not found or is of another type, which is why
  // callers check it first. Replacing reader_ also drops the fixture's hold on the helper before
  // it.
  std::shared_ptr<const NewApplePhotosVersionDefinition> edited() {
    reader_ = NewApplePhotosCatalogHelper::make(sample_.package.string(), CatalogHelperConfiguration{});
    reader_->load(CatalogLoadingHint::standard);
    return std::dynamic_pointer_cast<const NewApplePhotosVersionDefinition>(reader_->version(sample_.edited + "-MV"));
  }

  // Writes first and loads afterwards; the other way round the stack would show the previous edit.
  // Null means that the version or its stack is missing.
  std::shared_ptr<const ImageAdjustmentStack> editedWith(const std::string& json) {
    testing::writePhotosAdjustmentPlist(plist_, json);
    const auto version = edited();
    return version ? version->adjustments() : nullptr;
  }

  // Members are destroyed in reverse order. The time zone is therefore set before the library is
  // built and restored last, and the reader goes before the folder whose files it reads.
  tests::ScopedTimeZone zone_{"UTC"};
  tests::TemporaryFolder folder_;
  testing::PhotosSampleLibrary sample_;
  fs::path plist_;
  std::shared_ptr<NewApplePhotosCatalogHelper> reader_;
};

// An absent curve and an empty one both come out as an empty list. A test that must tell them
// apart has to look at the optional itself.
std::vector<std::tuple<double, double, bool>> pointsOf(const std::optional<Curve>& curve) {
  std::vector<std::tuple<double, double, bool>> points;
  if (curve) {
    for (const auto& p : *curve) points.emplace_back(p->x(), p->y(), p->editable());
  }
  return points;
}

// Reads the plist exactly as the fixture wrote it, so the numbers below are those of the sample
// edit and change together with it.
TEST_F(PhotosAdjustmentsReaderTest, TheEditedPhotoCarriesItsDevelopSettings) {
  const auto version = edited();
  ASSERT_NE(version, nullptr);
  const auto stack = version->adjustments();
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->origin(), DataOrigin::originalOK);
  EXPECT_EQ(stack->originalImageSize(), (core::CGSize{16, 12}));
  EXPECT_EQ(stack->combinedRotation(), 0);
  EXPECT_EQ(version->rotationFromAdjustment(), 0);
  EXPECT_FALSE(stack->straightenAdjustment());
  EXPECT_FALSE(stack->flipAdjustment());
  const auto crop = stack->cropAdjustment();
  ASSERT_TRUE(crop);
  EXPECT_TRUE(crop->isEnabled);
  EXPECT_EQ(crop->originalSize, (core::CGSize{16, 12}));
  // The cropped area spans 2 to 14 of the 16 pixels across and 1 to 10 of the 12 down, so it lies
  // wholly inside the picture.
  EXPECT_EQ(crop->newSize, (core::CGSize{12, 9}));
  EXPECT_EQ(crop->origin, (core::CGPoint{2, 1}));
  // The asset's row holds the size Photos shows, the original's its own.
  EXPECT_EQ(version->pixelWidth(), 12);
  EXPECT_EQ(version->pixelHeight(), 9);
  EXPECT_EQ(version->masterFileWidth(), 16);
  EXPECT_EQ(version->masterFileHeight(), 12);

  const auto develop = stack->developAdjustment();
  ASSERT_TRUE(develop);
  EXPECT_TRUE(develop->light.isEnabled);
  EXPECT_DOUBLE_EQ(*develop->light.exposure, 0.35);
  EXPECT_DOUBLE_EQ(*develop->light.shadows, 25);
  EXPECT_DOUBLE_EQ(*develop->light.highlights, -15);
  EXPECT_DOUBLE_EQ(*develop->light.whites, 10);
  EXPECT_DOUBLE_EQ(*develop->light.blacks, 2);
  EXPECT_DOUBLE_EQ(*develop->light.contrast, 10);
  EXPECT_DOUBLE_EQ(*develop->light.brightness, 5);
  const auto& wb = develop->color.wb;
  EXPECT_TRUE(wb.isEnabled);
  EXPECT_EQ(wb.whiteBalance, WhiteBalance::custom);
  // The sample is a JPEG: its 5600 kelvin are a shift from Photos' neutral 5000.
  EXPECT_EQ(wb.wbModel(), WBModel::RGBTemperatureAndTint);
  // 5600 - 5000 = 600 kelvin, expressed as an offset of 6, which is one step per hundred kelvin.
  EXPECT_EQ(wb.temperatureOffset(), 6);
  EXPECT_EQ(wb.tint(), 20);
  EXPECT_TRUE(develop->color.isEnabled);
  EXPECT_DOUBLE_EQ(*develop->color.saturation, 20);
  EXPECT_DOUBLE_EQ(*develop->color.vibrance, 10);
  EXPECT_TRUE(develop->curves.isEnabled);
  // The first point is skipped, handles past 1 dropped; one point makes an empty curve.
  using P = std::vector<std::tuple<double, double, bool>>;
  // The last value of each point says whether it may be edited: the end point at (1, 1) is fixed,
  // while the one at (0.5, 0.6) is free.
  EXPECT_EQ(pointsOf(develop->curves.rgbCurve), (P{{0.5, 0.6, true}, {1, 1, false}}));
  // Checks presence as well as emptiness, since pointsOf() would give the same empty list for a
  // curve that is not there.
  EXPECT_TRUE(develop->curves.redCurve && develop->curves.redCurve->empty());
  EXPECT_TRUE(develop->curves.greenCurve && develop->curves.greenCurve->empty());
  EXPECT_EQ(pointsOf(develop->curves.blueCurve), (P{{0.25, 0.2, true}}));
  EXPECT_TRUE(develop->details.isEnabled);
  EXPECT_FALSE(develop->details.isDefaultSharpeningForApp);
  EXPECT_DOUBLE_EQ(*develop->details.sharpening, 40);
  EXPECT_DOUBLE_EQ(*develop->details.sharpeningRadius, 15);
  EXPECT_DOUBLE_EQ(*develop->details.sharpeningDetail, 70);
  EXPECT_DOUBLE_EQ(*develop->details.noiseReductionRadius, 20);
  EXPECT_DOUBLE_EQ(*develop->details.noiseReductionDetail, 15);
  // The black and white entry does not decode: it alone is lost, and the conversion says so.
  EXPECT_FALSE(develop->bwChannelMixer.applePhotoColorMix);
  EXPECT_TRUE(stack->hasNonSupportedAdjustments());

  // The cast is needed because description() is called on the concrete Photos stack and not on the
  // general one. Only the start of the text is compared; U+FE0E after each arrow asks for its
  // plain text form, and the comparison fails without it.
  const auto text = std::dynamic_pointer_cast<const NewApplePhotosImageAdjustmentStack>(stack)->description();
  EXPECT_EQ(text.rfind("Original Size : [\u2194\uFE0E:16.0 \u2195\uFE0E:12.0]\nOriginal File is RAW : No\nCrop : ", 0),
            0u)
      << text;
  EXPECT_NE(text.find("\nPaint Adj: none"), std::string::npos);

  // An unedited photo gets the stack of its master, every develop group off.
  const auto sunset = reader_->version(sample_.sunset + "-MV");
  // Asked of the helper that edited() left behind, so both photos come from the same load.
  ASSERT_NE(sunset->adjustments(), nullptr);
  EXPECT_EQ(sunset->adjustments()->origin(), DataOrigin::originalOK);
  EXPECT_FALSE(sunset->adjustments()->cropAdjustment());
  EXPECT_FALSE(sunset->adjustments()->developAdjustment()->groupIsEnabled());
}

// Mirrored orientations keep their flip, with the turn EXIF names for them (the writer's codes).
TEST_F(PhotosAdjustmentsReaderTest, OrientationGivesRotationAndFlip) {
  // Orientation 4 is expected as a vertical flip without a turn, although a horizontal flip with a
  // turn of 180 would give the same picture. Code that compares rotations must expect this form.
  const struct {
    int orientation;
    int rotation;
    std::optional<FlipType> flip;
  } cases[] = {{1, 0, std::nullopt},
               {2, 0, FlipType::FlipHorizontal},
               {3, 180, std::nullopt},
               {4, 0, FlipType::FlipVertical},
               {5, 270, FlipType::FlipHorizontal},
               {6, 90, std::nullopt},
               {7, 90, FlipType::FlipHorizontal},
               {8, 270, std::nullopt}};
  for (const auto& c : cases) {
    // Built by hand because document() fixes the metadata, and the orientation belongs there.
    // There is no master size either, and the stack must still come out.
    const auto stack = editedWith(R"({"metadata":{"orientation":)" + std::to_string(c.orientation) +
                                  R"(},"versionInfo":{},"formatVersion":1,"adjustments":[]})");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->combinedRotation(), c.rotation) << c.orientation;
    const auto flip = stack->flipAdjustment();
    // Presence is compared first and the values only when both sides have one. An unexpected or
    // missing flip thus fails here instead of reading an empty optional below.
    EXPECT_EQ(flip.has_value(), c.flip.has_value()) << c.orientation;
    if (flip && c.flip) {
      EXPECT_EQ(flip->type, *c.flip) << c.orientation;
      EXPECT_TRUE(flip->isEnabled) << c.orientation;
    }
  }
}

TEST_F(PhotosAdjustmentsReaderTest, StraighteningAndItsAutomaticCrop) {
  // 16 x 12 turned by 0.05 rad: the automatic crop is 15 x 11 after flooring.
  auto stack = editedWith(document(
      R"([{"formatVersion":1,"enabled":false,"settings":{"straightenAngle":0.05,"width":15,"height":11,"xOrigin":0,)"
      R"("yOrigin":0},)"
      R"("identifier":"Crop"}])"));
  ASSERT_NE(stack, nullptr);
  ASSERT_TRUE(stack->straightenAdjustment());
  // The plist holds radians and the stack degrees: 0.05 rad is about 2.865 degrees.
  EXPECT_NEAR(stack->straightenAdjustment()->rotation, 0.05 * 180 / M_PI, 1e-12);
  // The straightening has no switch of its own in the data; it takes the "enabled" value of the
  // Crop entry.
  EXPECT_FALSE(stack->straightenAdjustment()->isEnabled);
  // A crop equal to the automatic one follows from the straightening already, so it is not given a
  // second time as a crop.
  EXPECT_FALSE(stack->cropAdjustment());

  stack = editedWith(document(
      R"([{"formatVersion":1,"enabled":true,"settings":{"straightenAngle":0.05,"width":8,"height":6,"xOrigin":1,)"
      R"("yOrigin":2},"identifier":"Crop"}])"));
  // 8 x 6 is far from the automatic 15 x 11, so this one is a crop chosen by the user and is kept
  // beside the straightening.
  ASSERT_TRUE(stack->cropAdjustment());
  const double c = std::cos(0.05), s = std::sin(0.05);
  // Turning the picture enlarges its bounding box, and half the growth lies on each side, so the
  // origin moves by that half. Across it is (0.600 + 15.980 - 16) / 2, about 0.290, giving 1.290;
  // down it is (11.985 + 0.800 - 12) / 2, about 0.392, giving 2.392. The sizes are those of the 16
  // x 12 photo, not the 4000 x 3000 written in the metadata.
  EXPECT_NEAR(stack->cropAdjustment()->origin.x, 1 + (s * 12 + c * 16 - 16) * 0.5, 1e-9);
  EXPECT_NEAR(stack->cropAdjustment()->origin.y, 2 + (c * 12 + s * 16 - 12) * 0.5, 1e-9);
  EXPECT_TRUE(stack->cropAdjustment()->isEnabled);
}

TEST_F(PhotosAdjustmentsReaderTest, AdjustmentDataThatDoesNotDecodeMarksTheStackPartial) {
  testing::writePhotosAdjustmentPlist(plist_, R"({"metadata":null})");
  // The same bad data has two outcomes. The library still loads and its version has a stack marked
  // partial with the develop groups off, whereas the direct call further down throws.
  auto version = edited();
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->adjustments()->origin(), DataOrigin::originalPartial);
  EXPECT_FALSE(version->adjustments()->developAdjustment()->groupIsEnabled());
  EXPECT_THROW((void)C::loadFromAdjustmentPlist(plist_.string()), CatalogError);

  // Bytes that are no DEFLATE stream, then a plist without the data entry, then no plist.
  std::ofstream(plist_) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>adjustmentData</key>"
                           "<data>AAECAw==</data></dict></plist>";
  try {
    (void)C::loadFromAdjustmentPlist(plist_.string());
    // Reached only when nothing was thrown; without it a successful decode would pass unnoticed.
    ADD_FAILURE() << "decoded";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.payload(), "Cannot decode the adjustments plist in Apple Photos");
  }
  EXPECT_EQ(edited()->adjustments()->origin(), DataOrigin::originalPartial);
  std::ofstream(plist_) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>adjustmentData</key>"
                           "<string>x</string></dict></plist>";
  // An entry that is a string and not data counts as absent: the result is empty and nothing is
  // thrown. The stack is then called OK and not partial, so origin() alone does not reveal that an
  // edit is missing.
  EXPECT_FALSE(C::loadFromAdjustmentPlist(plist_.string()));
  EXPECT_EQ(edited()->adjustments()->origin(), DataOrigin::originalOK);
  fs::remove(plist_);
  // A missing file is treated like a missing entry by both functions: an empty answer, no
  // exception.
  EXPECT_FALSE(C::loadFromAdjustmentPlist(plist_.string()));
  EXPECT_FALSE(C::adjustmentJSONText(plist_.string()));
}

// Adjustment data that cannot be read leaves the reader's own line, naming the version and why.
TEST_F(PhotosAdjustmentsReaderTest, AdjustmentDataThatCannotBeReadIsLoggedInTheReadersWords) {
  // Left open after the key; the cases below append the value and the closing tags.
  const std::string kDataKey = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>adjustmentData</key>";
  const struct {
    const char* name;
    // Kept as a function so that each case writes the shared plist only when its turn comes.
    // Writing while the table is built would leave just the last variant on disk.
    std::function<void()> write;
    // The message is checked in two pieces, the start with the asset's id and this later part with
    // the reason. What stands between them, and the decoder's words after the colon, may change
    // without breaking the test.
    std::string ending;
  } cases[] = {
      {"JSON without its metadata", [&] { testing::writePhotosAdjustmentPlist(plist_, R"({"metadata":null})"); },
       ") because of malformed data found in the Plist. The error was : "},
      {"bytes that are no DEFLATE stream",
       [&] { std::ofstream(plist_) << kDataKey << "<data>AAECAw==</data></dict></plist>"; },
       ") because of malformed data found in the Plist. The error was : "},
      {"plist without its data entry",
       [&] { std::ofstream(plist_) << kDataKey << "<string>x</string></dict></plist>"; },
       ") because of no data was found in the plist."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.write();
    ::tremoline::testing::CapturedKitLog log;
    // The log capture has to exist before this line, because the message is written while the
    // library loads or when the adjustments are asked for. It lives for one pass of the loop, so a
    // case cannot pass on a line left by the case before.
    const auto version = edited();
    ASSERT_NE(version, nullptr);
    (void)version->adjustments();
    EXPECT_TRUE(log.has(platform::LogLevel::error,
                        "Cannot build the adjustements for Apple Photo virtual copy 'uuid=" + sample_.edited))
        << log.all();
    EXPECT_TRUE(log.has(platform::LogLevel::error, c.ending)) << log.all();
  }
}

// A photo edited in Photos whose edit the stack cannot hold (its data undecodable, missing or
// without a setting the model knows) is graded a conversion with losses, never an exact one.
TEST_F(PhotosAdjustmentsReaderTest, AnEditTheStackCannotHoldIsAConversionWithLosses) {
  // Loads the library anew and grades the photo's stack. hasAdjustments() has to hold even after
  // the plist is deleted, so that an edit whose data is gone is not mistaken for an untouched
  // photo.
  const auto grade = [&] {
    const auto version = edited();
    EXPECT_TRUE(version && version->hasAdjustments());
    EXPECT_TRUE(version->adjustments()->hasNonSupportedAdjustments());
    return lightroomConversionQuality(CatalogType::newApplePhotos(), *version->adjustments());
  };
  // Asks the helper of the latest edited() or grade() call, so one of them must run after each
  // change of the plist. Losses of other kinds are left out.
  const auto unreadableEdits = [&] {
    std::vector<std::string> ids;
    for (const auto& loss : reader_->readingLosses())
      if (loss.kind == HasReadingLosses::Loss::Kind::unreadableEdits) ids.push_back(loss.objectId);
    return ids;
  };
  ASSERT_TRUE(edited());
  // The baseline: the untouched sample reports none, so an entry found later stems from the
  // changed plist.
  EXPECT_TRUE(unreadableEdits().empty());
  // Data that does not decode is an edit the conversion reports as lost.
  testing::writePhotosAdjustmentPlist(plist_, R"({"metadata":null})");
  EXPECT_EQ(grade(), AdjustmentConversionQuality::withLosses);
  EXPECT_EQ(unreadableEdits(), std::vector<std::string>{"IMG_1005.jpeg"}) << "named by the photo's own file";
  // This data decodes without error, but its only entry is of a kind the stack has no place for.
  // The grade must drop although nothing was unreadable.
  testing::writePhotosAdjustmentPlist(plist_, document(R"([{"formatVersion":1,"enabled":true,"settings":{},)"
                                                       R"("identifier":"DepthEffect"}])"));
  EXPECT_EQ(grade(), AdjustmentConversionQuality::withLosses);
  fs::remove(plist_);
  EXPECT_EQ(grade(), AdjustmentConversionQuality::withLosses);
  // An unedited photo is no loss.
  EXPECT_FALSE(reader_->version(sample_.sunset + "-MV")->adjustments()->hasNonSupportedAdjustments());
}

// Beside what the stack carries, an edit may hold tools it does not read (a retouch, a filter, a
// channel mixer) or an entry whose settings do not decode: the part that does not arrive is named
// as not translated. Switched-off entries and the raw decoder's own entry are no loss.
TEST_F(PhotosAdjustmentsReaderTest, EditEntriesThatDoNotArriveAreNamedAsNotTranslated) {
  // Stands first in every case, so the stack has something to carry and the answer depends on the
  // added entry alone. With an angle of 0 it is a plain crop without straightening.
  const std::string crop =
      R"({"formatVersion":1,"enabled":true,"settings":{"straightenAngle":0,"xOrigin":2,"yOrigin":1,)"
      R"("width":12,"height":9,"constraintWidth":4,"constraintHeight":3},"identifier":"Crop"})";
  // The two retouch cases differ only in "enabled", which shows that the switch decides whether
  // the loss counts.
  const struct {
    const char* name;
    std::string entry;
    bool lost;
  } cases[] = {
      {"a crop alone", "", false},
      {"a retouch", R"({"formatVersion":1,"enabled":true,"settings":{"strokes":[]},"identifier":"Retouch"})", true},
      {"a filter", R"({"formatVersion":1,"enabled":true,"settings":{"name":"Noir"},"identifier":"Effect"})", true},
      {"a retouch switched off",
       R"({"formatVersion":1,"enabled":false,"settings":{"strokes":[]},"identifier":"Retouch"})", false},
      {"an undecodable tone", R"({"formatVersion":1,"enabled":true,"settings":"x","identifier":"SmartTone"})", true},
      {"the raw decoder", R"({"formatVersion":1,"enabled":true,"settings":{},"identifier":"RKRawDecodeOperation"})",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The comma is added only with a second entry, since a trailing one would make the array
    // invalid JSON and fail the whole document.
    const auto stack = editedWith(document("[" + crop + (c.entry.empty() ? "" : "," + c.entry) + "]"));
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(stack->cropAdjustment()) << "the crop arrives";
    EXPECT_EQ(stack->hasNonSupportedAdjustments(), c.lost) << "what the report names as not translated";
  }
}

// An edit made in another application, and an edited video, are kept by Photos as rendered files
// only: the run's report says what was not carried and why, never "corrupted" without a reason.
TEST_F(PhotosAdjustmentsReaderTest, EditsKeptOnlyAsRenderedFilesAreReportedWithTheirReason) {
  // Stands in for an edit by another application: the format identifier is not that of Photos, and
  // the data is raw bytes instead of Photos' compressed JSON.
  platform::PlistDict plist;
  plist["adjustmentBaseVersion"] = 0;
  plist["adjustmentData"] = platform::PlistValue(std::vector<std::uint8_t>{'P', 'X', 'M', 0, 1, 2, 3});
  plist["adjustmentEditorBundleID"] = "com.pixelmatorteam.pixelmator.x";
  plist["adjustmentFormatIdentifier"] = "com.pixelmatorteam.pixelmator";
  plist["adjustmentFormatVersion"] = "1.0";
  platform::Plist::write(platform::PlistValue(std::move(plist)), plist_, platform::PlistFormat::xml);
  {
    // The braces close the connection before the reader opens the same database file.
    core::db::Database db(sample_.database.string());
    db.execute("UPDATE ZASSET SET ZADJUSTMENTSSTATE = 2 WHERE ZUUID = ?", {sample_.video});
  }
  // Loads the library only now, after both the plist and the video's row have been changed.
  ASSERT_TRUE(edited());
  // Starts from zeros, so the issues listed below come from the reading losses added next.
  CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
  addReadingLosses(result, reader_->readingLosses());
  std::vector<std::string> texts;
  for (const auto& [text, count] : result.issueCountsByDescription(CatalogCreatorIssueCategory::catalogEdits))
    texts.push_back(text);
  // One text for the photo and one for the video. ASSERT, because the checks after it are of
  // little use when an issue is missing or extra.
  ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
  for (const auto& text : texts) EXPECT_EQ(text.find("Corrupted"), std::string::npos) << text;
  // Looks for the phrase in either text, so the tests depend neither on their order nor on which
  // of the two holds it.
  const auto mentions = [&](const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(mentions("com.pixelmatorteam.pixelmator.x is carried as its rendered picture"))
      << ::testing::PrintToString(texts);
  EXPECT_TRUE(mentions("edit of the video")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(mentions("Photos keeps no develop settings of it")) << ::testing::PrintToString(texts);
}

}  // namespace
}  // namespace tremoline::kit
