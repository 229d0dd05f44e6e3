// The adjustment data the Photos writer writes: a document encodes to the JSON Photos reads, and the
// property list holding it decodes back into the same document.

#include "kit/photos/creator/photos_adjustment_encoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "kit/photos/photos_adjustment_data.h"
#include "platform/plist/plist.h"
#include "support/kit/captured_kit_log.h"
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
