// The adjustment data the Photos writer writes: a document encodes to the JSON Photos reads, and the
// property list holding it decodes back into the same document.

#include "kit/photos/creator/photos_adjustment_encoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "kit/photos/photos_adjustment_data.h"
#include "kit/photos/tasks/new_apple_photos_tasks.h"
#include "platform/plist/plist.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/lightroom/lightroom_version_fixtures.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using C = PHAdjustmentContainer;

// Every setting of the sample's entries, compared by their JSON.
void expectSameDocument(const C& a, const C& b) {
  EXPECT_EQ(encodeAdjustmentJSON(a), encodeAdjustmentJSON(b));
  ASSERT_TRUE(a.adjustments && b.adjustments);
  EXPECT_EQ(a.adjustments->size(), b.adjustments->size());
}

// An edited asset is recorded at the size Photos shows it at: its crop turned as the version is. A
// crop of Lightroom or Capture One lies in the master's file, another application's in the picture
// turned by the file's orientation, and the straightening's automatic crop in the file.
TEST(PhotosAdjustmentEncoding, TheEditedSizeIsTheCropTurnedAsTheVersionIs) {
  class Version final : public testing::BlankVersion {
   public:
    explicit Version(std::shared_ptr<const ImageAdjustmentStack> stack) : stack_(std::move(stack)) {}
    std::string uuid() const override { return "V"; }
    std::string masterUuid() const override { return "M"; }
    std::optional<CGFloat> masterFileWidth() const override { return 1600; }
    std::optional<CGFloat> masterFileHeight() const override { return 901; }
    std::optional<CGFloat> pixelWidth() const override { return 901; }
    std::optional<CGFloat> pixelHeight() const override { return 1600; }
    std::optional<int> rotation() const override { return 90; }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return stack_; }

   private:
    std::shared_ptr<const ImageAdjustmentStack> stack_;
  };
  const auto cropped = [](const CatalogType& model, double w, double h, std::int64_t fileRotation) {
    auto stack = std::make_shared<testing::FixtureAdjustmentStack>();
    CropAdjustment crop;
    crop.model = model;
    crop.isEnabled = true;
    crop.originalSize = fileRotation ? core::CGSize{901, 1600} : core::CGSize{1600, 901};
    crop.newSize = {w, h};
    crop.origin = {10, 20};
    stack->crop = crop;
    stack->fileRotation = fileRotation;
    return stack;
  };
  EXPECT_EQ(photosEditedSize(Version(nullptr)), std::nullopt);
  EXPECT_EQ(photosEditedSize(Version(cropped(CatalogType::lightroom(), 800, 600, 0))), (core::CGSize{600, 800}));
  EXPECT_EQ(photosEditedSize(Version(cropped(CatalogType::aperture(), 600, 800, 90))), (core::CGSize{600, 800}));

  auto straightened = std::make_shared<testing::FixtureAdjustmentStack>();
  straightened->straighten = StraightenAdjustment{};
  straightened->straighten->isEnabled = true;
  straightened->straighten->rotation = 3;
  const double a = 3 * M_PI / 180, k = std::min(1600 / (1600 * std::cos(a) + 901 * std::sin(a)),
                                                901 / (1600 * std::sin(a) + 901 * std::cos(a)));
  EXPECT_EQ(photosEditedSize(Version(straightened)), (core::CGSize{std::floor(k * 901), std::floor(k * 1600)}));
}

// The planning works out once what the rows and files take of a version's stack, the reader
// keeping no decoded stacks: a flip or a crop without any other edit still reaches the asset's
// orientation and the thumbnail's choice.
TEST(PhotosAdjustmentEncoding, AnEditCarriesTheGeometryItsRowsAndFilesTake) {
  class Version final : public testing::BlankVersion {
   public:
    explicit Version(std::shared_ptr<const ImageAdjustmentStack> stack) : stack_(std::move(stack)) {}
    std::string uuid() const override { return "V"; }
    std::string masterUuid() const override { return "M"; }
    std::optional<int> rotation() const override { return 90; }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return stack_; }

   private:
    std::shared_ptr<const ImageAdjustmentStack> stack_;
  };
  const auto flipped = [](FlipType type, bool enabled = true) {
    auto stack = std::make_shared<testing::FixtureAdjustmentStack>();
    stack->flip = FlipAdjustment{};
    stack->flip->model = CatalogType::aperture();
    stack->flip->isEnabled = enabled;
    stack->flip->type = type;
    return stack;
  };
  auto cropped = std::make_shared<testing::FixtureAdjustmentStack>();
  cropped->crop = CropAdjustment{};
  cropped->crop->model = CatalogType::lightroom();
  cropped->crop->isEnabled = true;
  cropped->crop->originalSize = {1600, 900};
  cropped->crop->newSize = {800, 600};
  struct Case {
    const char* name;
    std::shared_ptr<const ImageAdjustmentStack> stack;
    bool changesGeometry;
    FlipType flip;
  };
  for (const auto& c :
       std::vector<Case>{{"none", nullptr, false, FlipType::noFlip},
                         {"unedited", std::make_shared<testing::FixtureAdjustmentStack>(), false, FlipType::noFlip},
                         {"flip only", flipped(FlipType::FlipHorizontal), true, FlipType::FlipHorizontal},
                         {"both ways", flipped(FlipType::FlipBoth), true, FlipType::FlipBoth},
                         // Aperture keeps a flip switched off: the picture shows unmirrored.
                         {"flip switched off", flipped(FlipType::FlipHorizontal, false), false, FlipType::noFlip},
                         {"crop", cropped, true, FlipType::noFlip}}) {
    const Version version(c.stack);
    const auto edit = photosEdit(version);
    EXPECT_EQ(edit.changesGeometry, c.changesGeometry) << c.name;
    EXPECT_EQ(edit.flip, c.flip) << c.name;
    EXPECT_EQ(photosOrientationCodeFor(90, edit.flip), photosOrientationCode(version)) << c.name;
  }
}

TEST(PhotosAdjustmentEncoding, TheGoldenDocumentEncodesBackToItsSettings) {
  const auto golden = C::decode(tremoline::testing::samplePhotosAdjustmentJSON());
  const auto again = C::decode(encodeAdjustmentJSON(golden));
  expectSameDocument(golden, again);
  ASSERT_TRUE(again.smartTone());
  EXPECT_EQ(again.smartTone()->offsetExposure, 0.35);
  ASSERT_TRUE(again.whiteBalance());
  EXPECT_EQ(again.whiteBalance()->temperature, 5600);
  ASSERT_TRUE(again.cropSettings());
  EXPECT_EQ(again.cropSettings()->width, 12);
  EXPECT_EQ(again.cropSettings()->constraintHeight, 3);
  ASSERT_TRUE(again.curves() && again.curves()->inputKeys);
  EXPECT_EQ(again.curves()->inputKeys->RGBCurvePoints.size(), 4u);
  EXPECT_TRUE(again.curves()->inputKeys->RGBCurvePoints[1].editable);
  ASSERT_TRUE(again.metadata);
  EXPECT_EQ(again.metadata->masterWidth, 16);
  EXPECT_EQ(again.metadata->pipelineVersion, "OSX.4");
}

TEST(PhotosAdjustmentEncoding, ThePropertyListHoldsRawDeflateJSONThatDecodesBack) {
  tests::TemporaryFolder folder;
  const auto golden = C::decode(tremoline::testing::samplePhotosAdjustmentJSON());
  const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  const auto file = folder.path() / "A.plist";
  platform::Plist::write(adjustmentPlist(golden, when), file, platform::PlistFormat::xml);

  const auto plist = platform::Plist::read(file);
  ASSERT_TRUE(plist.isDict());
  EXPECT_EQ(*plist.find("adjustmentFormatIdentifier")->string(), "com.apple.photo");
  EXPECT_EQ(*plist.find("adjustmentFormatVersion")->string(), "1.5");
  EXPECT_EQ(*plist.find("adjustmentEditorBundleID")->string(), "com.apple.Photos");
  // Raw DEFLATE: no zlib header (0x78) in front of the stream.
  const auto* data = plist.find("adjustmentData")->data();
  ASSERT_TRUE(data && !data->empty());
  EXPECT_NE((*data)[0], 0x78);

  const auto decoded = C::loadFromAdjustmentPlist(file.string());
  ASSERT_TRUE(decoded);
  expectSameDocument(golden, *decoded);
}

TEST(PhotosAdjustmentEncoding, AnEntryOfAnUnknownKindKeepsItsPlaceWithoutSettings) {
  // The sample's header with one entry of a kind we do not model in front of a known one.
  auto text = nlohmann::json::parse(tremoline::testing::samplePhotosAdjustmentJSON());
  text["adjustments"] = nlohmann::json::parse(
      R"([{"formatVersion":1,"enabled":true,"identifier":"RetouchStroke","settings":{"radius":3}},)"
      R"({"formatVersion":1,"enabled":true,"identifier":"SmartTone","settings":{"offsetExposure":0.5}}])");
  const auto document = C::decode(text.dump());
  tremoline::testing::CapturedKitLog log;
  const auto encoded = nlohmann::json::parse(encodeAdjustmentJSON(document));
  const auto& entries = encoded.at("adjustments");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].at("identifier"), "RetouchStroke");
  EXPECT_EQ(entries[0].at("enabled"), true);
  EXPECT_FALSE(entries[0].contains("settings"));
  EXPECT_EQ(entries[1].at("settings").at("offsetExposure"), 0.5);
  EXPECT_TRUE(log.has(platform::LogLevel::debug, "Unamange type of adjustment : RetouchStroke")) << log.all();
}

}  // namespace
}  // namespace tremoline::kit
