// A Lightroom catalog that fills every field of the listing, converted into each Luminar
// generation and read back with our Luminar reader; each difference is listed with its reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/conversion_run.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_face_links.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_many_masters.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/luminar/luminar_catalog_invariants.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_round_trip_losses.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;

std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  auto reader = LightroomCatalogHelper::make(
      path, CatalogHelperConfiguration{
                CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

// What a Luminar catalog holds differently from a Lightroom catalog, each with its reason; what it
// cannot hold at all is allowed where the run names it, from the destination's row of the table.
std::vector<AllowedLoss> luminarLosses(LuminarAppVersion version) {
  const char* path = "the destination holds the masters at its own paths";
  const char* everyVersion = "every version is a Luminar image of its own, with its own copy of the master file";
  std::vector<AllowedLoss> losses{
      {"masters", "path", path},
      {"masters", "resolvedPath", path},
      {"masters", "resolvedBy", "the destination's files are found where it is"},
      {"masters", "orientation", "Luminar turns a master as its file's orientation says"},
      // Lightroom sizes a master as its catalog turns it, Luminar as the file is turned.
      {"masters", "width", "Luminar turns a master as its file's orientation says"},
      {"masters", "height", "Luminar turns a master as its file's orientation says"},
      {"masters", "importSession", "Luminar numbers its own import sessions"},
      {"masters", "", everyVersion, "", true},
      {"versions", "name", "a Luminar image is named after its file"},
      {"versions", "orientation", "Luminar turns a master as its file's orientation says"},
      {"versions", "isMaster", everyVersion},
      {"versions", "", everyVersion, "\u6771\u4eac \u591c.jpg|copy:"},
      // The copy's own image, a master of the same file.
      {"versions", "", everyVersion, "=\u6771\u4eac \u591c.jpg|master", true},
      {"albums", "", "Luminar albums have no sets: the album is written at the top", "album:Journeys/"},
      {"albums", "", "the writer's own collections", "album:", true},
      {"albums", "members", everyVersion},
      {"imports", "masters", everyVersion},
      {"imports", "", "Luminar numbers its own import sessions"},
      {"volumes", "", "the destination lies on this machine's volume"},
  };
  if (version != LuminarAppVersion::luminarNeo) {
    // The photos turned by the catalog alone get a state for their turn, which says "As Shot".
    const char* asShot = "a state's develop layer holds the white balance as shot";
    for (const char* photo : {"Cafe\xCC\x81.jpg|", "IMG_0003.jpg|"})
      for (const char* field : {"whiteBalance.enabled", "whiteBalance.setting"})
        losses.push_back({"versions", field, asShot, photo});
    const char* offset = "Luminar keeps the white balance of a JPEG as an offset from 5000 K: 5600 K is +6";
    losses.push_back({"versions", "whiteBalance.model", offset});
    losses.push_back({"versions", "whiteBalance.temperature", offset});
    const char* straightened = "a straightened version measures its automatic crop, in the file's own frame";
    losses.push_back({"versions", "width", straightened, "\u6771\u4eac \u591c.jpg|master"});
    losses.push_back({"versions", "height", straightened, "\u6771\u4eac \u591c.jpg|master"});
    // The dehaze arrives; the layer that holds it counts as a tool of Luminar's own.
    losses.push_back({"versions", "unsupportedAdjustments",
                      "Luminar keeps a dehaze in its Landscape Enhancer, a tool of its own", "Ribeira.jpg|master",
                      true});
  }
  return losses;
}

class LuminarRoundTrip : public ::testing::TestWithParam<LuminarAppVersion> {};

TEST_P(LuminarRoundTrip, ALightroomCatalogReadsBackWithItsMastersVersionsAndAlbums) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options.appVersion = GetParam();
  options._copyReferencedMasterFiles = true;
  options._ignoreVideos = false;
  const auto outcome = convertIntoLuminar(lightroomReader(sourcePath), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const auto luminar = tests::luminarReader(*outcome.catalogPath);
  ASSERT_TRUE(luminar);
  const auto own = testing::ownRecordingsOf(catalogType(GetParam()));
  const auto* row = DestinationCapabilities::of(catalogType(GetParam()));
  ASSERT_TRUE(row);
  const auto table = testing::capabilityLossesTheRunNames(*row, *outcome.result);
  testing::expectSameContent(lightroomReader(sourcePath), luminar, luminarLosses(GetParam()), testing::fileNameMatchKey,
                             [&](const CatalogListing& expected, const CatalogListing& actual) {
                               return testing::joined(own(expected, actual), table(expected, actual));
                             });
  if (GetParam() == LuminarAppVersion::luminarNeo) return;
  // The copy is an image of its own, a namesake of its master's, which the comparison lets pass:
  // told apart by their ratings, the black-and-white copy stays black and white with its red (its
  // orange is lost: Luminar's mix has six channels), the master in colour.
  const auto listing = testing::rewrittenMatchKeys(catalogListing(luminar), testing::fileNameMatchKey);
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  std::map<std::string, std::string> mixByRating;
  for (const auto& row : versions->rows) {
    if (row.matchKey != "\u6771\u4eac \u591c.jpg|master") continue;
    const auto* rating = row.field("rating");
    const auto* mix = row.field("blackAndWhite.mix");
    mixByRating[rating ? listingValueText(rating->value) : "(none)"] = mix ? listingValueText(mix->value) : "(none)";
  }
  EXPECT_EQ(mixByRating,
            (std::map<std::string, std::string>{
                {"3", "\"Source:Luminar4 Type:ROYGABPM R=10.0 O=0.0 Y=0.0 G=0.0 C=0.0 B=0.0 P=0.0 M=0.0\""},
                {"5", "(none)"}}));
}

// The migration record is the only place of a written catalog that keeps a photo's keywords and
// the people on it: the catalog's own, not the empty list the photo's XMP packet holds.
TEST(LuminarMigrationRecord, HoldsTheKeywordsAndPeopleOfEachVersion) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options.appVersion = LuminarAppVersion::luminarNeo;
  const auto outcome = convertIntoLuminar(lightroomReader(sourcePath), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database migration((fs::path(*outcome.catalogPath).parent_path() / "migration_db.db").string());
  std::map<std::string, nlohmann::json> content;
  for (const auto& row : migration.fetchAll("SELECT id_image_wide_ch, iptc_wide_ch FROM migrated_images")) {
    const auto text = row.get<std::string>(1);
    ASSERT_TRUE(text) << row.get<std::string>(0).value_or("");
    content[row.get<std::string>(0).value_or("")] = nlohmann::json::parse(*text).value("content", nlohmann::json());
  }
  using Texts = std::vector<std::string>;
  struct Case {
    const char* version;
    std::optional<Texts> keywords;
    std::optional<Texts> faces;
  };
  // The copy carries its own keywords; a face nobody was named on leaves the people out.
  for (const auto& c : std::vector<Case>{{"W1", Texts{"Tokyo", "Anna", "Secret"}, Texts{"Anna"}},
                                         {"W1-BW", Texts{"Tokyo"}, std::nullopt},
                                         {"W3", std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(content.count(c.version));
    const auto& group = content[c.version];
    auto keywords = group.value("keywords", Texts{});
    std::sort(keywords.begin(), keywords.end());
    auto expected = c.keywords.value_or(Texts{});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keywords, expected);
    if (c.faces)
      EXPECT_EQ(group.value("faces", Texts{}), *c.faces);
    else
      EXPECT_TRUE(group.value("faces", Texts{}).empty());
  }
  // Lightroom keeps a master's name without its extension: the record names the whole file.
  for (const auto& row : migration.fetchAll("SELECT id_image_wide_ch, src_filename_wide_ch FROM migrated_images"))
    EXPECT_TRUE(fs::path(row.get<std::string>(1).value_or("")).has_extension()) << row.get<std::string>(0).value_or("");
}

// Lightroom names a face by the link of its region to a person keyword, whether or not the photo
// carries that keyword itself: the record names the people of the photo's faces either way.
TEST(LuminarMigrationRecord, NamesThePeopleOfAPhotosFacesWithoutTheirKeywords) {
  tests::TemporaryFolder folder;
  const std::string catalog = testing::buildFacesWithoutKeywordsLightroomCatalog(folder.path());
  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options.appVersion = LuminarAppVersion::luminarNeo;
  const auto outcome = convertIntoLuminar(lightroomReader(catalog), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database migration((fs::path(*outcome.catalogPath).parent_path() / "migration_db.db").string());
  std::map<std::string, std::vector<std::string>> faces;
  for (const auto& row : migration.fetchAll("SELECT id_image_wide_ch, iptc_wide_ch FROM migrated_images"))
    faces[row.get<std::string>(0).value_or("")] = nlohmann::json::parse(row.get<std::string>(1).value_or("{}"))
                                                      .value("content", nlohmann::json())
                                                      .value("faces", std::vector<std::string>{});
  const std::vector<std::string> yamada{"\u5C71\u7530 \u592A\u90CE"};
  EXPECT_EQ(faces, (std::map<std::string, std::vector<std::string>>{
                       {"IMG_1", yamada}, {"IMG_2", yamada}, {"IMG_3", {"Jose\u0301"}}}));
}

// What a written catalog folder holds, masked of what differs from run to run (random identities,
// hashes of them, the clock and the folder it was written into): every row of every table of its
// databases and the text of every state file, each list sorted.
struct MaskedCatalog {
  std::vector<std::string> rows;
  std::vector<std::string> states;
};

MaskedCatalog maskedCatalog(const fs::path& folder) {
  static const std::regex random(
      "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}|[0-9a-f]{32}|\\b1[6-9][0-9]{8}\\b");
  const auto mask = [&](const std::string& text) {
    static const std::regex ownFolder("out-(512|1)\\b");
    return std::regex_replace(std::regex_replace(text, random, "*"), ownFolder, "<out>");
  };
  MaskedCatalog catalog;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const auto name = entry.path().filename().string();
    if (entry.path().extension() == ".state") {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      catalog.states.push_back(mask(text.str()));
      continue;
    }
    if (entry.path().extension() != ".db" && entry.path().extension() != ".luminar") continue;
    core::db::Database db(entry.path().string());
    const auto tables = db.fetchAll("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    for (const auto& table : tables) {
      const auto tableName = table.get<std::string>(0).value_or("");
      std::string columns;
      for (const auto& column : db.columns(tableName))
        columns += (columns.empty() ? "" : " || ',' || ") + std::string("quote(\"") + column.name + "\")";
      if (columns.empty()) continue;
      for (const auto& row : db.fetchAll("SELECT " + columns + " FROM \"" + tableName + "\""))
        catalog.rows.push_back(name + "|" + tableName + "|" + mask(row.get<std::string>(0).value_or("")));
    }
  }
  std::sort(catalog.rows.begin(), catalog.rows.end());
  std::sort(catalog.states.begin(), catalog.states.end());
  return catalog;
}

// The writer plans and writes its masters a part at a time. What spans parts (albums and the
// writer's own collections naming images of every part, folders an earlier part made, copies of
// one name, the reference folders) comes out as when the whole catalog is one part, down to the
// number of every row. The reader is held to each part while it is planned and lets it go once it
// ran: after the run only the last part's photos keep their metadata and edits, and the versions
// of the parts before are forgotten but for those of stacks and pairs. The report is the same too:
// the collections and the model lines after the last part name versions of the first.
TEST(LuminarParts, ACatalogWrittenAMasterAtATimeHoldsTheRowsAndStatesOfOneWrittenInOnePart) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  std::vector<MaskedCatalog> written;
  std::vector<std::vector<std::string>> reported;
  for (const std::size_t mastersPerPart : {std::size_t{512}, std::size_t{1}}) {
    SCOPED_TRACE(mastersPerPart);
    const auto out = folder.path() / ("out-" + std::to_string(mastersPerPart));
    LuminarCatalogCreatorOptions options("Converted", out.string());
    options._copyReferencedMasterFiles = true;
    options._folderLayout = FolderLayoutType::YearMonthDay;
    options._mastersPerPart = mastersPerPart;
    const auto reader = lightroomReader(sourcePath);
    const auto outcome = convertIntoLuminar(reader, options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    EXPECT_EQ(testing::luminarCatalogViolations(*outcome.catalogPath), std::vector<std::string>{});
    written.push_back(maskedCatalog(out));
    std::vector<std::string> lines;
    for (const auto category : {CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueCategory::catalogEdits})
      for (const auto& line : outcome.result->issueTexts(category, false)) {
        // Each edits line with the versions it names, in the order of their uuids.
        std::string named = line;
        for (const auto& object : outcome.result->issueObjects(category, CatalogCreatorIssueSubCategory::info(line)))
          named += " | " + object.name;
        lines.push_back(named);
      }
    reported.push_back(lines);
    // The photos of a master that still hold what the reading made of them.
    std::size_t held = 0, forgotten = 0;
    const auto masters = reader->masters(nullptr);
    for (const auto& master : masters) {
      bool any = master->metadata() != nullptr;
      try {
        for (const auto& version : reader->versions(*master).value_or(std::vector<VersionDefinitionPtr>{}))
          any = any || version->adjustments() || version->metadata();
      } catch (const CatalogError&) {
        ++forgotten;
      }
      if (any) ++held;
    }
    EXPECT_EQ(held, std::min(mastersPerPart, masters.size()));
    if (mastersPerPart < masters.size()) {
      EXPECT_GT(forgotten, 0u);
    } else {
      EXPECT_EQ(forgotten, 0u);
    }
  }
  EXPECT_FALSE(written[0].rows.empty());
  EXPECT_FALSE(written[0].states.empty());
  EXPECT_EQ(written[0].rows, written[1].rows);
  EXPECT_EQ(written[0].states, written[1].states);
  EXPECT_FALSE(reported[0].empty());
  EXPECT_EQ(reported[0], reported[1]);
}

// What the writer keeps to the end of a run must not grow with the catalog: once a part is
// written, no entity of the shared generator stands for one of its images or files (the folders,
// volumes, collections and the last part's images stay, a few whatever the catalog's size).
TEST(LuminarParts, AWrittenPartLeavesNoEntityPerImageInTheGenerator) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildManyMastersLightroomCatalog(folder.path() / "source", 60);
  for (const bool copied : {false, true}) {
    SCOPED_TRACE(copied ? "copied" : "referenced");
    LuminarCatalogCreatorOptions options("Converted", (folder.path() / (copied ? "copied" : "referenced")).string());
    options._copyReferencedMasterFiles = copied;
    options._mastersPerPart = 4;
    const auto creator = LuminarCatalogCreator::make(&options);
    ASSERT_TRUE(creator);
    const auto run = runConversion(lightroomReader(sourcePath), creator);
    ASSERT_FALSE(run.error);
    ASSERT_TRUE(run.result);
    ASSERT_TRUE(creator->databaseURL());
    core::db::Database db(*creator->databaseURL());
    const auto images = db.fetchValue<std::int64_t>("SELECT count(*) FROM images").value_or(0);
    ASSERT_EQ(images, 80);
    const auto& generator = *creator->entityGenerator();
    for (const auto& [category, last] : generator.counts()) {
      const auto kept = generator.entities(category).value_or(std::vector<GenericEntity>{}).size();
      EXPECT_LE(kept, 10u) << category << " keeps " << kept << " of " << last;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, LuminarRoundTrip,
                         ::testing::Values(LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI,
                                           LuminarAppVersion::luminarNeo),
                         [](const auto& info) {
                           std::string name(displayName(info.param));
                           std::erase(name, ' ');
                           return name;
                         });

}  // namespace
}  // namespace tremoline::kit
