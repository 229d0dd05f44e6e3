// The Capture One reader's own texts: its error descriptions, its change-detection and rotation log
// lines, and the text forms of its path locations and metadata.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/captureone_definitions.h"
#include "kit/captureone/captureone_opener.h"
#include "kit/captureone/captureone_photo_metadata.h"
#include "kit/captureone/captureone_records.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using platform::LogLevel;
using Case = CaptureOneError::Case;

TEST(CaptureOneLogTexts, ErrorsDescribeThemselvesFromTheStringTables) {
  const struct {
    Case errorCase;
    const char* detail;
    const char* description;
  } cases[] = {
      {Case::malformedAdjustmentsInDB, "ColorBalance",
       "Malformed adjustments were found in the Capture One database: ColorBalance"},
      {Case::unsupportedAdjustmentsSetting, "Curve", "An adjustment setting of Capture One is not supported: Curve"},
      {Case::missingData, "The film curves are missing", "The film curves are missing"},
      {Case::unrecognizedDBVersion, "", "The version of the Capture One database is not recognized"},
      {Case::noAdjustmentsInDB, "", "No adjustments were found in the Capture One database"},
      {Case::failedToInitialize, "", "The Capture One reader could not be initialized"},
  };
  for (const auto& c : cases) {
    const CaptureOneError error(c.errorCase, c.detail, c.detail);
    EXPECT_EQ(error.localizedDescription(), c.description) << CaptureOneError::localizationKey(c.errorCase);
  }
}

TEST(CaptureOneLogTexts, PathLocationsAndMetadataHaveTheirTextForms) {
  const auto location = [](std::optional<bool> relative, std::optional<std::string> root,
                           std::optional<std::string> path, std::optional<std::string> volume) {
    captureone_detail::ZPATHLOCATION row;
    row.ZISRELATIVE = relative;
    row.ZMACROOT = std::move(root);
    row.ZRELATIVEPATH = std::move(path);
    row.ZVOLUME = std::move(volume);
    return row.description();
  };
  EXPECT_EQ(location(std::nullopt, "/Volumes/Photos", "/2020", "Photos"), "Undefined path");
  EXPECT_EQ(location(true, std::nullopt, "Pictures/Trip", std::nullopt), "Relative Path=Pictures/Trip");
  EXPECT_EQ(location(true, std::nullopt, std::nullopt, std::nullopt), "Relative Path=?");
  EXPECT_EQ(location(false, "/Volumes/Photos", "/2020/Trip", "Photos"),
            "Absolute Path=/Volumes/Photos/2020/Trip on volume:Photos");
  EXPECT_EQ(location(false, "/Volumes/Photos", std::nullopt, "Photos"),
            "Absolute Path=/Volumes/Photos/? on volume:Photos");
  EXPECT_EQ(location(false, std::nullopt, "/2020", std::nullopt), "Absolute Path=? on volume:?");

  // The debug forms the logs of a conversion name objects by.
  EXPECT_EQ(CaptureOneFileVolume("V1", std::nullopt, "Photos", false).debugDescription(),
            "CaptureOne File Volume 'Photos' with url:/Volumes/Photos");
  EXPECT_EQ(CaptureOneAlbumDefinition("Trip", "A1", std::nullopt, std::vector<std::string>{"v1", "v2"}, std::nullopt)
                .debugDescription(),
            "C1 Album 'Trip' : size=2 uuid=A1, parentUuid=unspecified");
  EXPECT_EQ(CaptureOneProjectDefinition("P1", std::string("G1"), "Rome", std::nullopt).debugDescription(),
            "CaptureOne Project 'Rome' : uuid=P1CaptureOne || parent uuid=Optional(\"G1\")CaptureOne");

  CaptureOneVideoMasterDefinition clip;
  clip._uuid = "VID";
  clip._videoPath = "/Volumes/Photos/clip.mov";
  clip._name = "clip";
  EXPECT_EQ(clip.description(), "Video 'Optional(\"clip\")' : format=MOV uuid=VID");
  EXPECT_EQ(clip.debugDescription(), "C1 Video 'Optional(\"clip\")' : format=MOV uuid=VID");
  clip._name.reset();
  EXPECT_EQ(clip.description(), "Video 'nil' : format=MOV uuid=VID");

  const CaptureOneMetadata empty(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(empty.description(),
            "📸 CaptureOne Metadata (Caption: Untitled), Date: No Date, Creator: Unspecified, Copyright: "
            "Unspecified, Terms: Unspecified, Rating: 0");
}

TEST(CaptureOneLogTexts, ReadingAndChangeDetectionLogTheirSteps) {
  tests::TemporaryFolder folder;
  const auto package = testing::writeGoldenCaptureOneCatalog(folder.path(), 1600, false);
  ::tremoline::testing::CapturedKitLog log;
  auto reader = CaptureOneCatalogHelper::make(package.string(), {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  EXPECT_FALSE(reader->versions(nullptr).empty());
  reader->needsSync(std::chrono::system_clock::time_point(std::chrono::seconds(1625475600)), nullptr);
  for (const char* text : {"Processing intrinsic rotation ", "Processing combined rotation ",
                           "Checking the changes in C1 for date 1625475600.0...",
                           " > Events on masters: ", " > Events on albums: ", " > Events on variants: "})
    EXPECT_TRUE(log.has(LogLevel::debug, text)) << text << "\n" << log.all();
}

// A loaded golden catalog whose working copy of the database lost `tables` (renamed away): the
// reader works on its own copy, so the damage goes there.
std::shared_ptr<CaptureOneCatalogHelper> readerWithout(const std::filesystem::path& folder,
                                                       const std::vector<std::string>& tables) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder, 1600, false);
  auto reader = CaptureOneCatalogHelper::make(package.string(), {});
  if (!reader || !reader->load(CatalogLoadingHint::standard) || !reader->databaseUrl()) return nullptr;
  core::db::Database db(*reader->databaseUrl());
  for (const auto& table : tables) db.execute("ALTER TABLE " + table + " RENAME TO " + table + "_GONE");
  return reader;
}

TEST(CaptureOneLogTexts, ChangeListsThatCannotBeReadAreLoggedInTheirOwnWords) {
  tests::TemporaryFolder folder;
  const auto reader = readerWithout(folder.path(), {"ZIMAGE", "ZCOLLECTION"});
  ASSERT_TRUE(reader);
  const std::chrono::system_clock::time_point since(std::chrono::seconds(1625475600));
  const struct {
    const char* name;
    std::function<void()> call;
    const char* line;
    bool throws = true;
  } cases[] = {
      {"added masters", [&] { reader->addedMasters(since, nullptr); },
       "Error while collecting the list of added masters: "},
      {"modified albums", [&] { reader->modifiedAlbums(since, nullptr); },
       "Failed to extract the modified albums because of an error:"},
      // The fingerprint is still made, without the counters it could not read.
      {"change counters", [&] { EXPECT_TRUE(reader->fingerPrint()); },
       "Failed to extract the change counts because of an error:", false},
      {"need for sync", [&] { reader->needsSync(since, nullptr); },
       "Error while computing the need for sync for the C1 catalog '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::tremoline::testing::CapturedKitLog log;
    if (c.throws) {
      EXPECT_THROW(c.call(), CatalogHelperChangeError);
    } else {
      c.call();
    }
    EXPECT_TRUE(log.has(LogLevel::severe, c.line)) << log.all();
  }
}

TEST(CaptureOneLogTexts, ReadsThatFailAreLoggedInTheReadersWords) {
  tests::TemporaryFolder folder;
  const auto reader = readerWithout(folder.path(), {"ZIMAGE"});
  ASSERT_TRUE(reader);
  // Its images read, then its variants lost.
  const auto variantless = CaptureOneCatalogHelper::make(
      testing::writeGoldenCaptureOneCatalog(folder.path() / "v", 1600, false).string(), {});
  ASSERT_TRUE(variantless && variantless->load(CatalogLoadingHint::standard) && variantless->databaseUrl());
  ASSERT_FALSE(variantless->masters(nullptr).empty());
  variantless->videos(nullptr);
  core::db::Database(*variantless->databaseUrl()).execute("ALTER TABLE ZVARIANT RENAME TO ZVARIANT_GONE");

  // A package whose database is no SQLite file: the opener says so when it first needs it.
  const auto broken = folder.path() / "Broken.cocatalog";
  std::filesystem::create_directories(broken);
  std::ofstream(broken / "Broken.cocatalogdb") << "not a database";
  const auto brokenDatabase = CaptureOneCatalogHelper::databaseURL(broken.string());
  ASSERT_TRUE(brokenDatabase);
  const auto opener = CaptureOneCatalogOpener::make(broken.string(), false, [] { return true; });
  ASSERT_TRUE(opener);

  const struct {
    const char* name;
    std::function<void()> call;
    LogLevel level;
    std::string line;
  } cases[] = {
      {"videos", [&] { reader->videos(nullptr); }, LogLevel::error,
       "Error while getting the videos of C1 catalog " + reader->catalogFileName() + " : "},
      {"version ids", [&] { EXPECT_TRUE(variantless->versionIds().empty()); }, LogLevel::severe,
       "Unable to compute the list of versions  of the CaptureOne catalog '" + variantless->catalogFileName() +
           "' : no such table: ZVARIANT"},
      {"video version ids", [&] { EXPECT_TRUE(variantless->videoVersionIds().empty()); }, LogLevel::severe,
       "Unable to compute the list of Video's Versions  of the CaptureOne catalog '" + variantless->catalogFileName() +
           "' : no such table: ZVARIANT"},
      {"opener", [&] { EXPECT_FALSE(opener->lookupVariantId("A1B2")); }, LogLevel::error,
       "Failed to open the database for C1 catalog at " + *brokenDatabase + " in the CatalogOpener. Error is: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::tremoline::testing::CapturedKitLog log;
    c.call();
    EXPECT_TRUE(log.has(c.level, c.line)) << log.all();
  }
}

}  // namespace
}  // namespace tremoline::kit
