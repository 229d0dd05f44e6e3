#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/model/catalog_labels.h"
#include "kit/sidecars/finder_file_metadata.h"
#include "kit/sidecars/sidecar_adjustment_stacks.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using Option = CatalogHelperConfigurationOption;

// DxO's file for an image with its own version and a virtual copy made before it.
const char* kTwoDxOVersions =
    "Sidecar = {\n"
    "  Source = {\n"
    "    Items = {\n"
    "      { Uuid = \"D1\", CreationDate = \"2021-01-01T10:00:00.000Z\", Rating = 2, ShouldProcess = \"0\",\n"
    "        ModificationDate = \"2021-02-01T10:00:00.000+01:00\" },\n"
    "      { Uuid = \"D2\", CreationDate = \"2020-12-01T10:00:00.000Z\", Rating = 4,\n"
    "        Settings = { Overrides = { CropRect = { 0.1, 0.2, 0.5, 0.6 }, Exposure = 0.5 } } },\n"
    "      { Uuid = \"D3\", CreationDate = \"2022-12-01T10:00:00.000Z\",\n"
    "        Settings = { Overrides = { CropRect = { 0.1, 0.2, 0.5 } } } },\n"
    "    },\n"
    "  },\n"
    "  Version = \"18.2\",\n"
    "}\n";

const char* kTwoON1Photos =
    R"({"photos":{
      "P1":{"name":"shot.CR2","type":2,"metadata":{"Rating":1,"UserFlag":"4",
            "CaptureDate":"Sat Mar 04 14:05:09 2023","CaptureDateOffset":3600},"settings":{}},
      "P2":{"name":"shot.CR2","type":"1","metadata":{"UserFlag":"2"},"settings":{"Exposure":0.3}},
      "P3":{"name":"shot.JPG","type":2,"metadata":{}}}})";

std::shared_ptr<FinderCatalogHelper> readerOf(const fs::path& root, CatalogHelperConfiguration configuration = {}) {
  auto reader = FinderCatalogHelper::make(root.string(), configuration);
  reader->load(CatalogLoadingHint::standard);
  reader->masters(nullptr);
  return reader;
}

std::map<std::string, VersionDefinitionPtr> versionsOf(FinderCatalogHelper& reader, const std::string& fileName) {
  std::map<std::string, VersionDefinitionPtr> byId;
  for (const auto& master : reader.masters(nullptr)) {
    if (master->fileName() != fileName) continue;
    auto versions = reader.versions(*master);
    if (!versions) {
      ADD_FAILURE() << "no versions for " << fileName;
      continue;
    }
    for (const auto& version : *versions) byId[version->uuid()] = version;
  }
  return byId;
}

TEST(SideCarVersions, DxOItemsAreVersionsWithTheirEditsAndTheEarliestFirst) {
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "IMG_2.jpg", testing::datedJpeg("2020:01:01 10:00:00", std::nullopt));
  testing::writeText(folder.path() / "IMG_2.jpg.dop", kTwoDxOVersions);
  auto reader = readerOf(folder.path());
  auto versions = versionsOf(*reader, "IMG_2.jpg");
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_FALSE(versions["D1"]->isMasterVersion());
  EXPECT_TRUE(versions["D2"]->isMasterVersion());
  EXPECT_EQ(versions["D1"]->flagStatus(), PhotoStatusFlag::picked);
  EXPECT_EQ(versions["D1"]->metadata()->starRating(), 2);
  EXPECT_EQ(versions["D2"]->metadata()->starRating(), 4);
  EXPECT_EQ(versions["D1"]->lastEditedDate(), std::chrono::system_clock::time_point(std::chrono::seconds(1612170000)));
  EXPECT_FALSE(versions["D1"]->adjustments());

  auto stack = versions["D2"]->adjustments();
  ASSERT_TRUE(stack);
  EXPECT_EQ(stack->description(), "DxoImageAdjustmentStack");
  EXPECT_FALSE(stack->originalImageIsRaw());
  // Its exposure is DxO's own setting, which is not translated: the run reports it.
  EXPECT_TRUE(stack->hasNonSupportedAdjustments());
  EXPECT_TRUE(stack->hasEnabledNativeAdjustments());
  EXPECT_EQ(stack->origin(), DataOrigin::unspecified);
  ASSERT_TRUE(stack->cropAdjustment());
  const auto crop = *stack->cropAdjustment();
  EXPECT_DOUBLE_EQ(crop.origin.x, 0.1);
  EXPECT_DOUBLE_EQ(crop.origin.y, 0.2);
  EXPECT_DOUBLE_EQ(crop.newSize.width, 0.5);
  EXPECT_DOUBLE_EQ(crop.newSize.height, 0.6);
  EXPECT_DOUBLE_EQ(crop.originalSize.width, 1);
  EXPECT_TRUE(crop.isEnabled);
  // Not the whole frame: the user's crop, not one derived from a rotation.
  EXPECT_FALSE(crop.isSyntheticFromRotation);
  EXPECT_EQ(crop.model, CatalogType::dxo());
  // Three numbers are no rectangle: the stack is made all the same, without a crop.
  ASSERT_TRUE(versions["D3"]->adjustments());
  EXPECT_FALSE(versions["D3"]->adjustments()->cropAdjustment());
  EXPECT_TRUE(versions["D3"]->adjustments()->hasNonSupportedAdjustments()) << "an unreadable crop is reported";
  // An edited version is not its master file.
  EXPECT_FALSE(versions["D2"]->fullSizePreviewPath());
  EXPECT_TRUE(versions["D1"]->fullSizePreviewPath());
}

// DxO's rotation is not read, so its crop is derived from it (the automatic crop of no rotation)
// only when it keeps the whole frame, within a pixel on the file; every other crop is the user's.
TEST(SideCarVersions, ADxOCropIsTheUsersUnlessItKeepsTheWholeFrame) {
  struct Case {
    const char* name;
    std::vector<double> rect;
    bool synthetic;        // in fractions, before the file's size is known
    bool placedSynthetic;  // on a 16 x 12 file
  };
  const Case cases[] = {
      {"user's crop", {0.1, 0.2, 0.5, 0.6}, false, false},
      {"whole frame", {0, 0, 1, 1}, true, true},
      {"whole frame within a pixel", {0.05, 0.08, 0.9, 0.9}, false, true},
      {"a pixel and a half off on the left", {0.1, 0, 0.9, 1}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DOPValue overrides;
    auto rect = std::make_shared<DOPValue>();
    rect->kind = DOPValue::Kind::list;
    for (const double number : c.rect) {
      auto item = std::make_shared<DOPValue>();
      item->kind = DOPValue::Kind::number;
      item->number = number;
      rect->items.push_back(item);
    }
    overrides.entries.emplace_back("CropRect", rect);
    const DxoImageAdjustmentStack stack(overrides, "/photos/IMG_3.jpg");
    ASSERT_TRUE(stack.cropAdjustment());
    EXPECT_EQ(stack.cropAdjustment()->isSyntheticFromRotation, c.synthetic);
    const auto placed = stack.placedOnFile(16, 12);
    ASSERT_TRUE(placed->cropAdjustment());
    EXPECT_EQ(placed->cropAdjustment()->isSyntheticFromRotation, c.placedSynthetic);
    EXPECT_EQ(placed->cropAdjustment()->cropRect(), stack.cropAdjustment()->cropRect());
    // A derived crop is no edit of its own; a user's crop is one.
    EXPECT_EQ(placed->cropAdjustment()->hasValues(), !c.placedSynthetic);
    EXPECT_EQ(stack.placedOnFile(0, 12)->cropAdjustment(), stack.cropAdjustment());
  }
}

TEST(SideCarVersions, ADxOFileNamedAfterAnotherImageGivesThatImageNothing) {
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "IMG_3.JPG", testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeText(folder.path() / "IMG_3.CR2", "raw bytes");
  testing::writeText(folder.path() / "IMG_3.CR2.dop", kTwoDxOVersions);
  auto reader = readerOf(folder.path());
  auto jpeg = versionsOf(*reader, "IMG_3.JPG");
  ASSERT_EQ(jpeg.size(), 1u);
  EXPECT_TRUE(jpeg.begin()->second->isMasterVersion());
  EXPECT_FALSE(jpeg.begin()->second->adjustments());
  auto raw = versionsOf(*reader, "IMG_3.CR2");
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_TRUE(raw["D2"]->adjustments()->originalImageIsRaw());
}

// A sidecar's crop is the version's size: the kept fractions of the file, turned as the version is
// shown; its master keeps the file's size. DxO's crop, the user's, is the version's size too.
TEST(SideCarVersions, ACroppedVersionHasItsCropsSize) {
  const auto sidecar = [](const char* orientation, const char* hasCrop = "True") {
    return std::string(
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
               "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
               "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" ") +
           orientation + " crs:HasCrop=\"" + hasCrop +
           "\" crs:CropTop=\"0.1\" crs:CropLeft=\"0.2\" crs:CropBottom=\"0.9\" "
           "crs:CropRight=\"0.7\" crs:CropAngle=\"-2.25\"/></rdf:RDF></x:xmpmeta>\n";
  };
  struct Case {
    const char* name;
    std::string xmp;
    double width, height;
  } cases[] = {
      {"unturned", sidecar(""), 8, 10},
      {"turned by the sidecar", sidecar("tiff:Orientation=\"6\""), 10, 8},
      {"no crop of its own", sidecar("", "False"), 16, 12},
  };
  for (const auto& c : cases) {
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_2.jpg", testing::datedJpeg("2020:01:01 10:00:00", std::nullopt, 16, 12));
    testing::writeText(folder.path() / "IMG_2.xmp", c.xmp);
    auto reader = readerOf(folder.path());
    const auto versions = versionsOf(*reader, "IMG_2.jpg");
    ASSERT_EQ(versions.size(), 1u) << c.name;
    const auto& version = versions.begin()->second;
    EXPECT_EQ(version->pixelWidth(), c.width) << c.name;
    EXPECT_EQ(version->pixelHeight(), c.height) << c.name;
    EXPECT_EQ(version->masterFileWidth(), 16) << c.name;
    EXPECT_EQ(version->masterFileHeight(), 12) << c.name;
  }
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "IMG_2.jpg", testing::datedJpeg("2020:01:01 10:00:00", std::nullopt, 16, 12));
  testing::writeText(folder.path() / "IMG_2.jpg.dop", kTwoDxOVersions);
  auto reader = readerOf(folder.path());
  auto dxo = versionsOf(*reader, "IMG_2.jpg");
  ASSERT_TRUE(dxo["D2"]);
  // DxO's crop of half by six tenths is the user's: 8 x 7 of the 16 x 12 file.
  EXPECT_EQ(dxo["D2"]->pixelWidth(), 8);
  EXPECT_EQ(dxo["D2"]->pixelHeight(), 7);
  EXPECT_EQ(dxo["D2"]->masterFileWidth(), 16);
}

// Each DxO item and ON1 photo is tagged on its own: a virtual copy keeps the keywords it was given,
// and the master version its own even where the file lists another item first.
TEST(SideCarVersions, EachVersionKeepsTheKeywordsOfItsOwnItem) {
  struct Case {
    const char* name;
    const char* sidecar;
    std::string text;
    std::map<std::string, std::set<std::string>> expected;
  };
  const std::string dxo = std::string("Sidecar = { Source = { Items = {\n") +
                          "  { Uuid = \"D1\", CreationDate = \"2022-03-02T10:00:00.000Z\",\n" +
                          "    Keywords = { { \"Orte\", \"Porto\" }, { \"Best\" } } },\n" +
                          "  { Uuid = \"D2\", CreationDate = \"2022-03-01T10:00:00.000Z\",\n" +
                          "    Keywords = { { \"Orte\", \"Porto\" } } },\n" +
                          "  { Uuid = \"D3\", CreationDate = \"2022-03-03T10:00:00.000Z\" },\n" +
                          "} }, Version = \"18.2\" }\n";
  const std::string on1 =
      std::string(
          R"({"photos":{"P1":{"name":"IMG_4.jpg","type":2,"metadata":{"HierarchicalKeywords":["Orte|Porto"]}},)") +
      R"("P2":{"name":"IMG_4.jpg","type":1,"metadata":{"HierarchicalKeywords":["Orte|Porto","花見"]}}}})";
  const std::vector<Case> cases = {
      {"DxO, the copy listed first",
       "IMG_4.jpg.dop",
       dxo,
       {{"D1", {"Orte|Porto", "Best"}}, {"D2", {"Orte|Porto"}}, {"D3", {}}}},
      {"ON1", "IMG_4.on1", on1, {{"P1", {"Orte|Porto"}}, {"P2", {"Orte|Porto", "花見"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_4.jpg", testing::datedJpeg("2022:02:02 12:00:00", std::nullopt));
    testing::writeText(folder.path() / c.sidecar, c.text);
    auto reader = readerOf(folder.path());
    const auto versions = versionsOf(*reader, "IMG_4.jpg");
    ASSERT_EQ(versions.size(), c.expected.size());
    for (const auto& [uuid, expected] : c.expected) {
      ASSERT_TRUE(versions.count(uuid)) << uuid;
      const auto keywords = reader->keywords(versions.at(uuid).get());
      std::set<std::string> paths;
      for (const auto& keyword : keywords.value_or(std::vector<CatalogKeyword>{}))
        paths.insert(reader->keywordManager()->path(keyword));
      EXPECT_EQ(paths, expected) << uuid;
    }
  }
}

TEST(SideCarVersions, ON1PhotosOfTheMastersTypeWithFlagsDatesAndStacks) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  testing::writeText(folder.path() / "shot.CR2", "raw bytes");
  testing::writeBytes(folder.path() / "shot.JPG", testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeText(folder.path() / "shot.on1", kTwoON1Photos);
  auto reader = readerOf(folder.path());
  auto raw = versionsOf(*reader, "shot.CR2");
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_TRUE(raw["P1"]->isMasterVersion());
  EXPECT_FALSE(raw["P2"]->isMasterVersion());
  EXPECT_EQ(raw["P1"]->flagStatus(), PhotoStatusFlag::picked);
  EXPECT_EQ(raw["P2"]->flagStatus(), PhotoStatusFlag::rejected);
  // ON1 writes its capture date in English with the offset beside it: the wall clock 14:05:09 at
  // GMT+1 (floating dates, shown here in UTC).
  EXPECT_EQ(raw["P1"]->captureDate(), std::chrono::system_clock::time_point(std::chrono::seconds(1677938709)));
  EXPECT_EQ(raw["P1"]->captureDateOffset(), 3600);
  // An empty "settings" object is no edit.
  EXPECT_FALSE(raw["P1"]->adjustments());
  auto stack = raw["P2"]->adjustments();
  ASSERT_TRUE(stack);
  EXPECT_EQ(stack->description(), "On1ImageAdjustmentStack");
  EXPECT_TRUE(stack->originalImageIsRaw());
  EXPECT_TRUE(stack->hasNonSupportedAdjustments());
  EXPECT_FALSE(stack->cropAdjustment());
  auto jpeg = versionsOf(*reader, "shot.JPG");
  ASSERT_EQ(jpeg.size(), 1u);
  EXPECT_EQ(jpeg.begin()->first, "P3");
}

// An ON1 photo names only the texts the user gave it there: the ones it leaves out are the file's
// own (a JPEG whose XMP holds a title, caption and copyright), not empty texts hiding them.
TEST(SideCarVersions, TextsAnON1PhotoLeavesOutAreTheFilesOwn) {
  tests::TemporaryFolder folder;
  const std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Hafen am Abend</rdf:li></rdf:Alt></dc:title>\n"
      "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Boote in Porto</rdf:li></rdf:Alt></dc:description>\n"
      "   <dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">\xC2\xA9 Ana Sousa</rdf:li></rdf:Alt></dc:rights>\n"
      "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
  testing::writeBytes(folder.path() / "IMG_4.jpg",
                     testing::withXmp(testing::datedJpeg("2023:03:04 14:05:09", std::nullopt), packet));
  testing::writeText(folder.path() / "IMG_4.on1",
                     R"({"photos":{"P1":{"name":"IMG_4.jpg","type":2,"metadata":{"Rating":3}},)"
                     R"("P2":{"name":"IMG_4.jpg","type":1,"metadata":{"Title":"Ribeira","Copyright":""},)"
                     R"("settings":{"Exposure":0.3}}}})");
  auto reader = readerOf(folder.path());
  auto versions = versionsOf(*reader, "IMG_4.jpg");
  ASSERT_EQ(versions.size(), 2u);
  const auto& plain = *versions["P1"]->metadata();
  EXPECT_EQ(plain.starRating(), 3);
  EXPECT_EQ(plain.title(), "Hafen am Abend");
  EXPECT_EQ(plain.caption(), "Boote in Porto");
  EXPECT_EQ(plain.copyright(), "\xC2\xA9 Ana Sousa");
  // A text the photo holds stands, an empty one too.
  const auto& copy = *versions["P2"]->metadata();
  EXPECT_EQ(copy.title(), "Ribeira");
  EXPECT_EQ(copy.caption(), "Boote in Porto");
  EXPECT_EQ(copy.copyright(), "");
}

// ON1 keeps its capture date's offset beside it: the version and its master keep the wall clock
// shown in ON1 with that offset, as a date with an offset is kept from any other sidecar.
TEST(SideCarVersions, AnON1DateKeepsItsWallClockAndOffset) {
  struct Case {
    const char* metadata;
    std::optional<int> offset;
  };
  const Case cases[] = {
      {R"("CaptureDate":"Sat Mar 04 14:05:09 2023","CaptureDateOffset":3600)", 3600},
      {R"("CaptureDate":"Sat Mar 04 14:05:09 2023","CaptureDateOffset":-16200)", -16200},
      {R"("CaptureDate":"Sat Mar 04 14:05:09 2023")", std::nullopt},
  };
  // The kit's dates are floating: the wall clock shown in the zone of the run.
  tests::ScopedTimeZone zone("Asia/Tokyo");
  const auto shown = [](std::optional<Date> date) -> std::string {
    if (!date) return "undated";
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*date);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.metadata);
    tests::TemporaryFolder folder;
    testing::writeText(folder.path() / "shot.CR2", "raw bytes");
    testing::writeText(folder.path() / "shot.on1", std::string(R"({"photos":{"P1":{"name":"shot.CR2","type":2,)") +
                                                       R"("metadata":{)" + c.metadata + "}}}}");
    auto reader = readerOf(folder.path());
    auto versions = versionsOf(*reader, "shot.CR2");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(shown(versions["P1"]->captureDate()), "2023-03-04 14:05:09");
    EXPECT_EQ(versions["P1"]->captureDateOffset(), c.offset);
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    if (c.offset) {
      EXPECT_EQ(shown(masters.front()->captureDate()), "2023-03-04 14:05:09");
      EXPECT_EQ(masters.front()->captureDateOffset(), c.offset);
    }
  }
}

// The IPTC fields an ON1 photo leaves out (a headline, a city) are the file's own, written by
// exiftool in Latin-1; the fields the photo holds stand, an empty one too.
TEST(SideCarVersions, IPTCFieldsAnON1PhotoLeavesOutAreTheFilesOwn) {
  tests::TemporaryFolder folder;
  testing::writeBytes(
      folder.path() / "Z\xC3\xBCrich.jpg",
      testing::withIptc(
          testing::datedJpeg("2023:03:04 14:05:09", std::nullopt),
          {{2, 105, "Fr\xFChling am See"}, {2, 90, "Z\xFCrich"}, {2, 101, "Schweiz"}, {2, 110, "Agentur"}}));
  testing::writeText(folder.path() / "Z\xC3\xBCrich.on1",
                     R"({"photos":{"P1":{"name":"Z\u00fcrich.jpg","type":2,"metadata":{"Rating":3}},)"
                     R"("P2":{"name":"Z\u00fcrich.jpg","type":1,"metadata":{"LocationCity":"Basel","CreditLine":""},)"
                     R"("settings":{"Exposure":0.3}}}})");
  auto reader = readerOf(folder.path());
  auto versions = versionsOf(*reader, "Z\xC3\xBCrich.jpg");
  ASSERT_EQ(versions.size(), 2u);
  struct Case {
    const char* uuid;
    std::optional<std::string> city;
    std::optional<std::vector<std::string>> credit;
  };
  const Case cases[] = {
      {"P1", "Z\xC3\xBCrich", std::vector<std::string>{"Agentur"}},
      {"P2", "Basel", std::vector<std::string>{""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uuid);
    const auto* metadata = dynamic_cast<const FinderFileMetadata*>(versions[c.uuid]->metadata().get());
    ASSERT_TRUE(metadata && metadata->iptc);
    EXPECT_EQ(metadata->iptc->content.headline, "Fr\xC3\xBChling am See");
    EXPECT_EQ(metadata->iptc->image.city, c.city);
    EXPECT_EQ(metadata->iptc->image.country, "Schweiz");
    EXPECT_EQ(metadata->iptc->status.creditLine, c.credit);
  }
}

TEST(SideCarVersions, ExclusionOptionsAndTheNewestVersionFirstWhenNoneIsNamed) {
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "plain.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeBytes(folder.path() / "tagged.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeText(
      folder.path() / "tagged.xmp",
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="t"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="2"/></rdf:RDF></x:xmpmeta>)");
  testing::writeText(
      folder.path() / "tagged.jpg.xmp",
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="t"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="5"/></rdf:RDF></x:xmpmeta>)");
  fs::last_write_time(folder.path() / "tagged.xmp", fs::file_time_type::clock::now() - std::chrono::hours(1));
  testing::writeBytes(folder.path() / "edited.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeText(folder.path() / "edited.jpg.dop",
                     "Sidecar = { Source = { Items = {\n"
                     "  { Uuid = \"E1\", ModificationDate = \"2021-01-01T10:00:00.000Z\" },\n"
                     "  { Uuid = \"E2\", ModificationDate = \"2022-01-01T10:00:00.000Z\" },\n"
                     "} } }\n");

  auto all = readerOf(folder.path());
  EXPECT_EQ(versionsOf(*all, "plain.jpg").size(), 1u);
  // Two XMP sidecars are two versions, both of the file itself; the master's identifier once.
  EXPECT_EQ(versionsOf(*all, "tagged.jpg").size(), 1u);
  auto edited = versionsOf(*all, "edited.jpg");
  ASSERT_EQ(edited.size(), 2u);
  // No item has a creation date: the one edited last stands first.
  EXPECT_TRUE(edited["E2"]->isMasterVersion());
  EXPECT_FALSE(edited["E1"]->isMasterVersion());

  auto onlyXmp = readerOf(folder.path(), {Option(Option::Case::finderExcludeXmpVersion)});
  auto tagged = versionsOf(*onlyXmp, "tagged.jpg");
  ASSERT_EQ(tagged.size(), 1u);
  EXPECT_EQ(tagged.begin()->second->metadata()->starRating(), 5);  // the sidecar written last

  auto appOnly = readerOf(folder.path(), {Option(Option::Case::finderExcludeVersionWithoutAppSpecificSideCar)});
  EXPECT_TRUE(versionsOf(*appOnly, "plain.jpg").empty());
  EXPECT_EQ(versionsOf(*appOnly, "edited.jpg").size(), 2u);
}

// DxO PhotoLab and ON1 write the image's metadata to an XMP file beside their own settings: it is
// the version they name first, not a second photo. An XMP file with develop settings of its own
// (Lightroom's) is an edit of its own and stays a version.
TEST(SideCarVersions, AMetadataXMPBesideDxOOrON1SettingsIsTheirFirstVersion) {
  const std::string dxoXmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 6.0.0\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:CreatorTool=\"DxO PhotoLab 7\" xmp:Rating=\"5\">\n"
      "   <dc:subject><rdf:Bag><rdf:li>\xE6\x9D\xB1\xE4\xBA\xAC</rdf:li></rdf:Bag></dc:subject>\n"
      "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
  const std::string lightroomXmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" xmp:Rating=\"1\"\n"
      "    crs:Exposure2012=\"+0.50\" crs:HasSettings=\"True\"/>\n"
      " </rdf:RDF>\n</x:xmpmeta>\n";
  const char* oneDxOItem =
      "Sidecar = { Source = { Items = {\n"
      "  { Uuid = \"A1\", CreationDate = \"2021-01-01T10:00:00.000Z\", Rating = 3,\n"
      "    Settings = { Overrides = { Exposure = 0.5 } } },\n"
      "} }, Version = \"18.2\" }\n";
  struct Case {
    const char* name;
    const char* image;
    const char* settingsName;
    std::string settings;
    std::string xmp;
    std::set<std::string> versions;
    const char* first;
    std::optional<int> firstRating;
    bool firstEdited;
  };
  const Case cases[] = {
      {"DxO, one version", "IMG_5.CR2", "IMG_5.CR2.dop", oneDxOItem, dxoXmp, {"A1"}, "A1", 5, true},
      {"DxO with a virtual copy",
       "IMG_5.CR2",
       "IMG_5.CR2.dop",
       kTwoDxOVersions,
       dxoXmp,
       {"D1", "D2", "D3"},
       "D2",
       5,
       true},
      {"ON1", "shot.CR2", "shot.on1", kTwoON1Photos, dxoXmp, {"P1", "P2"}, "P1", 5, false},
      {"Lightroom's edit beside DxO's",
       "IMG_5.CR2",
       "IMG_5.CR2.dop",
       oneDxOItem,
       lightroomXmp,
       {"A1", ""},
       "A1",
       3,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    testing::writeText(folder.path() / c.image, "raw bytes");
    testing::writeText(folder.path() / c.settingsName, c.settings);
    const std::string stem = fs::path(c.image).stem().string();
    testing::writeText(folder.path() / (stem + ".xmp"), c.xmp);
    auto reader = readerOf(folder.path());
    auto versions = versionsOf(*reader, c.image);
    std::set<std::string> ids;
    std::string master;
    for (const auto& [uuid, version] : versions) {
      // The version of the XMP file alone carries the master's identifier.
      ids.insert(uuid.size() > 2 ? "" : uuid);
      if (version->isMasterVersion() && uuid.size() <= 2) master = uuid;
    }
    EXPECT_EQ(ids, c.versions);
    EXPECT_EQ(master, c.first);
    ASSERT_TRUE(versions.count(c.first));
    const auto& first = *versions[c.first];
    EXPECT_EQ(first.metadata()->starRating(), c.firstRating);
    // Its edits are the application's own.
    EXPECT_EQ(bool(first.adjustments()), c.firstEdited);
    if (c.xmp == dxoXmp) {
      std::set<std::string> paths;
      for (const auto& keyword : reader->keywords(&first).value_or(std::vector<CatalogKeyword>{}))
        paths.insert(reader->keywordManager()->path(keyword));
      EXPECT_EQ(paths, std::set<std::string>{"\xE6\x9D\xB1\xE4\xBA\xAC"});
    }
  }
}

// Asked for the versions of DxO and ON1 alone, or for images with a sidecar of the kinds listed, an
// image whose only sidecar is an XMP file has none, as an image without any sidecar has none; beside
// a DxO file its XMP does not stop it.
TEST(SideCarVersions, TheSidecarKindOptionsLeaveOutAnImageWithAnXMPAlone) {
  const char* xmp =
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="t"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
      R"(<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="2"/></rdf:RDF></x:xmpmeta>)";
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "tagged.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeText(folder.path() / "tagged.xmp", xmp);
  testing::writeBytes(folder.path() / "edited.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeText(folder.path() / "edited.xmp", xmp);
  testing::writeText(folder.path() / "edited.jpg.dop",
                     "Sidecar = { Source = { Items = { { Uuid = \"E1\", Rating = 4 } } } }\n");
  const std::pair<const char*, Option> options[] = {
      {"application sidecars only", Option(Option::Case::finderExcludeVersionWithoutAppSpecificSideCar)},
      {"DxO sidecars only", Option::finderFilterOnSideCar({SideCarType::dxo})},
  };
  for (const auto& [name, option] : options) {
    SCOPED_TRACE(name);
    auto reader = readerOf(folder.path(), {option});
    EXPECT_TRUE(versionsOf(*reader, "tagged.jpg").empty());
    const auto edited = versionsOf(*reader, "edited.jpg");
    EXPECT_EQ(edited.size(), 1u);
    EXPECT_TRUE(edited.count("E1"));
  }
  // An empty list of kinds reads no sidecar and leaves no image out: each is its own version, and
  // the XMP's rating is not read.
  auto reader = readerOf(folder.path(), {Option::finderFilterOnSideCar({})});
  for (const char* name : {"tagged.jpg", "edited.jpg"}) {
    SCOPED_TRACE(name);
    const auto versions = versionsOf(*reader, name);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_FALSE(versions.count("E1"));
    const auto metadata = versions.begin()->second->metadata();
    EXPECT_FALSE(metadata && metadata->starRating());
  }
}

// PhotoLab's shot date (a time the user set right) stands once PhotoLab's XMP is beside the
// settings. The scan pairs that XMP with the image whatever the case of its name, as the Windows
// and Mac disks the trees come from do; the date must not hang on the spelling.
TEST(SideCarVersions, ADxOShotDateStandsWhateverTheCaseOfTheXMPBesideIt) {
  const std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 6.0.0\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmp:CreatorTool=\"DxO PhotoLab 7\"\n"
      "    exif:DateTimeOriginal=\"2021-05-06T07:08:09.000+02:00\"/>\n"
      " </rdf:RDF>\n</x:xmpmeta>\n";
  const char* settings =
      "Sidecar = { Source = { Items = {\n"
      "  { Uuid = \"S1\", CreationDate = \"2021-01-01T10:00:00.000Z\", Rating = 3,\n"
      "    ShotDate = \"2021-05-06T07:08:09.000+02:00\" },\n"
      "} }, Version = \"18.2\" }\n";
  // The kit's dates are floating: PhotoLab's wall clock, 2021-05-06 07:08:09, read in UTC, with its
  // offset beside it. The file itself says 2020-01-01.
  tests::ScopedTimeZone zone("UTC");
  const auto shot = std::chrono::system_clock::time_point(std::chrono::seconds(1620284889));
  for (const char* xmpName : {"IMG_6.xmp", "IMG_6.XMP", "img_6.xmp"}) {
    SCOPED_TRACE(xmpName);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_6.jpg", testing::datedJpeg("2020:01:01 10:00:00", std::nullopt));
    testing::writeText(folder.path() / "IMG_6.jpg.dop", settings);
    testing::writeText(folder.path() / xmpName, xmp);
    auto reader = readerOf(folder.path());
    auto versions = versionsOf(*reader, "IMG_6.jpg");
    ASSERT_EQ(versions.size(), 1u);
    ASSERT_TRUE(versions.count("S1"));
    EXPECT_EQ(versions["S1"]->metadata()->starRating(), 3);
    EXPECT_EQ(versions["S1"]->captureDate(), shot);
    EXPECT_EQ(versions["S1"]->captureDateOffset(), 7200);
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

TEST(SideCarVersions, KeywordPathsBecomeATreeOfKeywords) {
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "k.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeText(
      folder.path() / "k.xmp",
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="t"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
      R"(<rdf:Description xmlns:lr="http://ns.adobe.com/lightroom/1.0/"><lr:hierarchicalSubject><rdf:Bag>)"
      R"(<rdf:li>A||B</rdf:li><rdf:li>X|Y|X</rdf:li><rdf:li>|</rdf:li></rdf:Bag></lr:hierarchicalSubject>)"
      R"(</rdf:Description></rdf:RDF></x:xmpmeta>)");
  auto reader = readerOf(folder.path());
  auto master = reader->masters(nullptr).front();
  auto keywords = reader->keywords(reader->masterVersion(*master).get());
  ASSERT_TRUE(keywords);
  std::map<std::string, bool> referenced;
  auto manager = reader->keywordManager();
  for (const auto& keyword : *keywords) referenced[manager->path(keyword)] = keyword.isReferenced;
  EXPECT_EQ(referenced, (std::map<std::string, bool>{{"A|B", true}, {"X|Y|X", true}}));
  std::map<std::string, bool> all;
  for (const auto& path : {"A", "A|B", "X", "X|Y", "X|Y|X"}) {
    bool found = false;
    for (const auto& keyword : manager->allKeywords()) {
      if (manager->path(keyword) == path) {
        found = true;
        all[path] = keyword.isReferenced;
      }
    }
    EXPECT_TRUE(found) << path;
  }
  // X is referenced as it has the leaf's name; A and X|Y are only ancestors.
  EXPECT_EQ(all,
            (std::map<std::string, bool>{{"A", false}, {"A|B", true}, {"X", true}, {"X|Y", false}, {"X|Y|X", true}}));
}

// exiftool and other tools write a hierarchy for some keywords and only the flat list for others;
// a flat keyword that is no level of any hierarchy is a keyword of its own, not dropped.
TEST(SideCarVersions, FlatKeywordsOutsideTheHierarchyAreKept) {
  struct Case {
    const char* name;
    const char* flat;  // dc:subject items
    const char* tree;  // lr:hierarchicalSubject items
    std::set<std::string> expected;
  };
  const auto items = [](const char* list) {
    std::string text;
    for (std::string_view rest = list; !rest.empty();) {
      const auto comma = rest.find(',');
      text += "<rdf:li>" + std::string(rest.substr(0, comma)) + "</rdf:li>";
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return text;
  };
  for (const Case& c : {
           Case{"a flat keyword beside a hierarchy", "花見,東京", "Places|日本|東京", {"Places|日本|東京", "花見"}},
           Case{"Lightroom's own: every level in the flat list",
                "Places,日本,東京",
                "Places|日本|東京",
                {"Places|日本|東京"}},
           Case{"flat only", "Party,Café", "", {"Party", "Café"}},
       }) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "k.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
    std::string xmp =
        R"(<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>)"
        R"(<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:subject><rdf:Bag>)" +
        items(c.flat) + "</rdf:Bag></dc:subject></rdf:Description>";
    if (*c.tree) {
      xmp +=
          R"(<rdf:Description rdf:about='' xmlns:lr='http://ns.adobe.com/lightroom/1.0/'><lr:hierarchicalSubject><rdf:Bag>)" +
          items(c.tree) + "</rdf:Bag></lr:hierarchicalSubject></rdf:Description>";
    }
    testing::writeText(folder.path() / "k.xmp", xmp + "</rdf:RDF></x:xmpmeta>");
    auto reader = readerOf(folder.path());
    auto master = reader->masters(nullptr).front();
    const auto keywords = reader->keywords(reader->masterVersion(*master).get());
    ASSERT_TRUE(keywords);
    std::set<std::string> paths;
    for (const auto& keyword : *keywords) paths.insert(reader->keywordManager()->path(keyword));
    EXPECT_EQ(paths, c.expected);
  }
}

}  // namespace
}  // namespace tremoline::kit
