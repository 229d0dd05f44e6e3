// The rules the matrix compares by: namesakes pair by what they hold, whatever identifiers their
// catalogs made up, an offset a destination adds is allowed only where the source has none, and a
// black and white is compared as the listing names it; a size differs only where the file came whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/held_files.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using testing::AllowedLoss;
namespace fs = std::filesystem;

ListingRow photo(const std::string& uuid, const std::string& title, const std::string& date) {
  return {uuid, "/Trip/IMG_0001.jpg", {{"uuid", uuid, {}}, {"captureDate", date, {}}, {"title", title, {}}}};
}

// Two files of one name and date in different folders, listed under the given identifiers.
CatalogListing namesakes(const std::vector<std::string>& uuids, const std::vector<std::string>& titles) {
  CatalogListing listing;
  ListingSection masters{"masters", {}};
  for (std::size_t i = 0; i < uuids.size(); ++i)
    masters.rows.push_back(photo(uuids[i], titles[i], "2019-06-22T15:00:00"));
  listing.sections.push_back(masters);
  return listing;
}

TEST(ComparisonRules, NamesakesPairByWhatTheyHoldWhateverTheirIdentifiers) {
  const auto source = testing::withDistinctMatchKeys(namesakes({"A-1", "B-2"}, {"Harbour", "Lighthouse"}));
  // The destination made up identifiers that sort the other way, and lists its rows in another order.
  for (const auto& written :
       {namesakes({"Z-9", "C-3"}, {"Harbour", "Lighthouse"}), namesakes({"C-3", "Z-9"}, {"Lighthouse", "Harbour"})}) {
    const auto differences = testing::listingDifferences(source, testing::withDistinctMatchKeys(written));
    for (const auto& difference : differences) ADD_FAILURE() << difference.text();
  }
}

TEST(ComparisonRules, AnAddedOffsetIsAllowedOnlyWhereTheSourceHasNone) {
  const std::vector<AllowedLoss> allowed{
      {"masters", "captureDateOffset", "the destination records an offset for every date", "", false, "null"}};
  struct Case {
    std::string source, written;
    bool allowed;
  };
  for (const auto& [source, written, expected] : std::vector<Case>{
           {"2019-06-22T15:00:00", "2019-06-22T15:00:00+00:00", true},
           {"2019-06-22T15:00:00-04:00", "2019-06-22T15:00:00+00:00", false},
           {"2019-06-22T15:00:00-04:00", "2019-06-22T15:00:00", false},
           {"2019-06-22T15:00:00", "2019-06-22T16:00:00+00:00", false},
       }) {
    CatalogListing a, b;
    a.sections = {{"masters", {photo("A", "Harbour", source)}}};
    b.sections = {{"masters", {photo("B", "Harbour", written)}}};
    const auto differences = testing::listingDifferences(a, b);
    ASSERT_EQ(differences.size(), 1u) << source << " -> " << written;
    EXPECT_EQ(testing::unexpectedDifferences(differences, allowed).empty(), expected) << source << " -> " << written;
  }
}

// The listing names a black and white of untouched channels so in every model of channels (its own
// test shows it): the comparison takes the names as they are. A mix that moves a channel is compared
// strictly, and a black and white is never the same as none.
TEST(ComparisonRules, ABlackAndWhiteIsComparedAsTheListingNamesIt) {
  const std::string untouched = "untouched channels";
  const std::string captureOneMoved = "Source:Capture One Type:COBWCSM R=0.0 G=0.0 B=0.0 C=0.0 M=0.0 Y=20.0";
  const std::string lightroomMoved = "Source:Lightroom Type:ROYGABPM R=0.0 O=0.0 Y=20.0 G=0.0 C=0.0 B=0.0 P=0.0 M=0.0";
  struct Case {
    std::optional<std::string> source, written;
    bool same;
  };
  for (const auto& [source, written, same] : std::vector<Case>{
           {untouched, untouched, true},
           {captureOneMoved, captureOneMoved, true},
           {captureOneMoved, lightroomMoved, false},
           {untouched, lightroomMoved, false},
           {captureOneMoved, untouched, false},
           {untouched, std::nullopt, false},
           {std::nullopt, untouched, false},
       }) {
    SCOPED_TRACE(source.value_or("(none)") + " -> " + written.value_or("(none)"));
    const auto listing = [](const std::optional<std::string>& mix) {
      ListingRow row{"V", "/Trip/IMG_0001.jpg|master", {{"uuid", std::string("V"), {}}}};
      if (mix) row.fields.push_back({"blackAndWhite.mix", *mix, {}});
      CatalogListing out;
      out.sections = {{"versions", {row}}};
      return out;
    };
    EXPECT_EQ(testing::listingDifferences(listing(source), listing(written)).empty(), same);
  }
}

// A master's original name is kept where the destination gives it the same name it was imported
// under, as the file's name (a copy named so, Lightroom's without its extension) or apart from it; a
// copy stored under another name without the original one has lost it.
TEST(ComparisonRules, AnOriginalNameIsKeptOnlyAsTheNameItWasImportedUnder) {
  struct Master {
    std::string name;
    std::optional<std::string> original;
    std::string path;
  };
  struct Case {
    const char* what;
    Master source, written;
    bool kept;
  };
  const Master photos{"5A0C1D2E-0001.jpeg", "IMG_1001.jpeg", "/Library/originals/5/5A0C1D2E-0001.jpeg"};
  const Master tokyo{"東京 夜.jpg", std::nullopt, "/Users/ana/Pictures/東京 夜.jpg"};
  for (const auto& [what, source, written, kept] : std::vector<Case>{
           {"a copy named as imported", photos, {"IMG_1001.jpeg", std::nullopt, "/Out/IMG_1001.jpeg"}, true},
           {"Lightroom's name of the copy", photos, {"IMG_1001", std::nullopt, "/Out/IMG_1001.jpeg"}, true},
           {"a copy under the stored name",
            photos,
            {"5A0C1D2E-0001.jpeg", std::nullopt, "/Out/5A0C1D2E-0001.jpeg"},
            false},
           {"another original name", photos, {"IMG_1001.jpeg", "IMG_9999.jpeg", "/Out/IMG_1001.jpeg"}, false},
           {"the file's name kept apart",
            tokyo,
            {"8E3E4F5A.jpeg", "東京 夜.jpg", "/Library/originals/8/8E3E4F5A.jpeg"},
            true},
           {"the file's name kept otherwise",
            tokyo,
            {"8E3E4F5A.jpeg", "東京 夜 (1).jpg", "/Library/originals/8/8E3E4F5A.jpeg"},
            false},
       }) {
    SCOPED_TRACE(what);
    const auto listing = [](const Master& master) {
      ListingRow row{"M", "IMG_1001.jpeg", {{"name", master.name, {}}, {"path", master.path, {}}}};
      row.fields.push_back({"originalName", master.original ? ListingValue(*master.original) : ListingValue{}, {}});
      CatalogListing out;
      out.sections = {{"masters", {row}}};
      return out;
    };
    const auto expected = listing(source), actual = listing(written);
    auto differences = testing::listingDifferences(expected, actual);
    std::erase_if(differences, [](const testing::ContentDifference& d) { return d.field != "originalName"; });
    ASSERT_FALSE(differences.empty());
    EXPECT_EQ(testing::unexpectedDifferences(differences, testing::originalNamesKept(expected, actual)).empty(), kept);
  }
}

// A loss of the capability table is something the source had: a row or a value the destination adds
// (a smart album or a mark of the writer's own) is no loss and stays a difference to account for.
TEST(ComparisonRules, ATableLossCoversOnlyWhatTheSourceHad) {
  const auto table = testing::capabilityLosses(CatalogType::fileSystem(), "xmp");
  const auto album = [](const std::string& name) { return ListingRow{name, "smart:" + name, {{"uuid", name, {}}}}; };
  const auto version = [](std::optional<bool> favorite) {
    ListingRow row{"V", "/Trip/IMG_0001.jpg|master", {{"uuid", std::string("V"), {}}}};
    if (favorite) row.fields.push_back({"favorite", *favorite, {}});
    return row;
  };
  struct Case {
    std::string what;
    ListingSection source, written;
    bool allowed;
  };
  for (const auto& [what, source, written, allowed] : std::vector<Case>{
           {"a smart album lost", {"albums", {album("Best")}}, {"albums", {}}, true},
           {"a smart album added", {"albums", {}}, {"albums", {album("Mine")}}, false},
           {"a favourite lost", {"versions", {version(true)}}, {"versions", {version(std::nullopt)}}, true},
           {"a favourite added", {"versions", {version(std::nullopt)}}, {"versions", {version(true)}}, false},
       }) {
    CatalogListing a, b;
    a.sections = {source};
    b.sections = {written};
    const auto differences = testing::listingDifferences(a, b);
    ASSERT_EQ(differences.size(), 1u) << what;
    EXPECT_EQ(testing::unexpectedDifferences(differences, table).empty(), allowed) << what;
  }
}

// A destination that keeps no virtual copies loses the copies, not a master's own version: one of
// those missing went with its file, which the run reports as missing, not as a copy.
TEST(ComparisonRules, ALossOfCopiesCoversNoMastersOwnVersion) {
  const auto version = [](const std::string& key) { return ListingRow{key, key, {{"uuid", key, {}}}}; };
  struct Case {
    std::string generation;
    CatalogType destination;
    std::string key;
    bool allowed;
  };
  for (const auto& [generation, destination, key, allowed] : std::vector<Case>{
           {"", CatalogType::fileSystem(), "/Trip/IMG_0001.jpg|copy:Black and white", true},
           {"xmp", CatalogType::fileSystem(), "/Trip/IMG_0001.jpg|copy:Black and white", true},
           {"", CatalogType::fileSystem(), "/Trip/IMG_0001.jpg|master", false},
           {"xmp", CatalogType::fileSystem(), "/Trip/IMG_0001.jpg|master", false},
           {"", CatalogType::newApplePhotos(), "/Trip/IMG_0001.jpg|master", false},
       }) {
    CatalogListing a, b;
    a.sections = {{"versions", {version(key)}}};
    b.sections = {{"versions", {}}};
    const auto differences = testing::listingDifferences(a, b);
    ASSERT_EQ(differences.size(), 1u) << key;
    EXPECT_EQ(testing::unexpectedDifferences(differences, testing::capabilityLosses(destination, generation)).empty(),
              allowed)
        << destination.name() << " " << generation << ": " << key;
  }
}

// A loss the run names for one item allows a difference of that item alone: not another copy of its
// master, nor a file of the same name in another folder; a master's loss covers all its versions.
TEST(ComparisonRules, ALossTheRunNamesCoversTheItemItNamesAlone) {
  const DestinationLoss rounded{DestinationFeature::starRatings,
                                "Star ratings of some photos",
                                "the destination keeps whole stars only",
                                {{"versions", "rating"}}};
  const DestinationCapabilities row{CatalogType::fileSystem(), "", "Folder tree (test)", {rounded}};
  const std::vector<std::pair<std::string, std::string>> masters{
      {"M2019", "/Users/anna/Pictures/2019/IMG_0001.JPG"},
      {"M2020", "C:/Users/anna/Pictures/2020/IMG_0001.JPG"},
      {"MKYOTO", "/Volumes/\u5199\u771f/\u4eac\u90fd/DSC_0042.NEF"},
  };
  const auto listing = [&](const std::string& changed) {
    CatalogListing result;
    ListingSection masterRows{"masters", {}}, versionRows{"versions", {}};
    for (const auto& [uuid, path] : masters) {
      const auto name = path.substr(path.rfind('/') + 1);
      masterRows.rows.push_back({uuid, path, {{"uuid", uuid, {}}, {"name", name, {}}, {"path", path, {}}}});
      result.matchKeys["masters"][uuid] = path;
    }
    const auto version = [&](const std::string& uuid, const std::string& master, const std::string& copy) {
      const auto& path =
          std::find_if(masters.begin(), masters.end(), [&](const auto& m) { return m.first == master; })->second;
      const std::int64_t rating = uuid == changed ? 4 : 2;
      versionRows.rows.push_back({uuid,
                                  path + (copy.empty() ? "|master" : "|copy:" + copy),
                                  {{"uuid", uuid, {}},
                                   {"master", master, "masters"},
                                   {"name", copy.empty() ? ListingValue() : ListingValue(copy), {}},
                                   {"isMaster", copy.empty(), {}},
                                   {"rating", rating, {}}}});
    };
    version("V2019", "M2019", "");
    version("V2020", "M2020", "");
    version("VKYOTO", "MKYOTO", "");
    version("VKYOTO-BW", "MKYOTO", "Black and white");
    result.sections = {masterRows, versionRows};
    return result;
  };
  using Case = CatalogObjectProxy::Case;
  const struct {
    std::string named;
    Case kind;
    std::string changed;
    bool allowed;
  } cases[] = {
      {"2019/IMG_0001.JPG", Case::version, "V2019", true},
      {"2019/IMG_0001.JPG", Case::version, "V2020", false},
      // A name two files share names neither.
      {"IMG_0001.JPG", Case::version, "V2020", false},
      {"DSC_0042.NEF", Case::version, "VKYOTO", true},
      {"DSC_0042.NEF", Case::version, "VKYOTO-BW", false},
      {"DSC_0042.NEF (Black and white)", Case::version, "VKYOTO-BW", true},
      {"DSC_0042.NEF (Black and white)", Case::version, "VKYOTO", false},
      {"DSC_0042.NEF", Case::master, "VKYOTO-BW", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named + " for " + c.changed);
    CatalogCreatorResult result(3, 4, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::lossInDestination(rounded.text()),
                    CatalogObjectProxy::named(c.kind, c.named));
    const auto source = listing("");
    const auto written = listing(c.changed);
    const auto differences = testing::listingDifferences(source, written);
    ASSERT_EQ(differences.size(), 1u);
    const auto allowed = testing::capabilityLossesTheRunNames(row, result)(source, written);
    EXPECT_EQ(testing::unexpectedDifferences(differences, allowed).empty(), c.allowed);
  }
}

TEST(ComparisonRules, AnExactRowCoversThatRowAlone) {
  const auto keyword = [](const std::string& name) { return ListingRow{name, name, {{"uuid", name, {}}}}; };
  const std::vector<AllowedLoss> flat{{"keywords", "", "flat", "=Tokyo", true}};
  const std::vector<AllowedLoss> prefix{{"keywords", "", "flat", "Tokyo", true}};
  for (const auto& [added, exactAllows, prefixAllows] :
       std::vector<std::tuple<std::string, bool, bool>>{{"Tokyo", true, true}, {"Tokyo Bay", false, true}}) {
    CatalogListing a, b;
    a.sections = {{"keywords", {}}};
    b.sections = {{"keywords", {keyword(added)}}};
    const auto differences = testing::listingDifferences(a, b);
    ASSERT_EQ(differences.size(), 1u) << added;
    EXPECT_EQ(testing::unexpectedDifferences(differences, flat).empty(), exactAllows) << added;
    EXPECT_EQ(testing::unexpectedDifferences(differences, prefix).empty(), prefixAllows) << added;
  }
}

// An album's members compare in order where the source keeps an order of the user's, whatever the
// destination says of its own, and as a set where the source keeps none.
TEST(ComparisonRules, AnOrderTheSourceKeepsIsOneTheDestinationMustKeep) {
  const auto versions = [](const std::vector<std::string>& files) {
    ListingSection section{"versions", {}};
    for (const auto& file : files) section.rows.push_back({file, file + "|master", {{"uuid", file, {}}}});
    return section;
  };
  const auto album = [&](const std::vector<std::string>& members, bool ordered) {
    CatalogListing listing;
    listing.sections = {versions({"b.jpg", "a.jpg", "c.jpg"}),
                        {"albums", {{"A-1", "album:Trip", {{"members", members, "versions", ordered}}}}}};
    for (const auto& row : listing.sections[0].rows) listing.matchKeys["versions"][row.key] = row.matchKey;
    return listing;
  };
  struct Case {
    bool sourceOrdered, writtenOrdered;
    std::vector<std::string> written;
    bool differs;
  };
  for (const auto& c : std::vector<Case>{{true, true, {"b.jpg", "a.jpg", "c.jpg"}, false},
                                         {true, true, {"a.jpg", "b.jpg", "c.jpg"}, true},
                                         {true, false, {"a.jpg", "b.jpg", "c.jpg"}, true},
                                         {true, false, {"b.jpg", "a.jpg", "c.jpg"}, false},
                                         {false, true, {"c.jpg", "a.jpg", "b.jpg"}, false},
                                         {true, true, {"b.jpg", "a.jpg"}, true}}) {
    const auto differences = testing::listingDifferences(album({"b.jpg", "a.jpg", "c.jpg"}, c.sourceOrdered),
                                                         album(c.written, c.writtenOrdered));
    EXPECT_EQ(!differences.empty(), c.differs)
        << c.sourceOrdered << c.writtenOrdered << " " << ::testing::PrintToString(c.written);
  }
}

// The tree writer's own folders are recorded as what they are: its top folders and the dated ones it
// lays the files out in, as its layouts name them. A source's folder or album that merely starts
// with the same name is a row to account for.
TEST(ComparisonRules, ATreesRecordingCoversTheWritersDatedFoldersAlone) {
  const auto recording = testing::folderTreeLayoutRecording();
  const auto added = [&](const std::string& section, const std::string& key) {
    CatalogListing a, b;
    a.sections = {{section, {}}};
    b.sections = {{section, {ListingRow{key, key, {{"uuid", key, {}}}}}}};
    const auto differences = testing::listingDifferences(a, b);
    EXPECT_EQ(differences.size(), 1u) << key;
    return testing::unexpectedDifferences(differences, recording).empty();
  };
  // Every folder of the writer's dated layouts, for a dated and an undated photo, and each folder
  // above them.
  std::vector<std::string> written;
  const auto date = std::chrono::system_clock::from_time_t(1561215600);  // June 2019
  for (const auto layout : {FolderLayoutType::Flat, FolderLayoutType::YearMonth, FolderLayoutType::YearMonthDay,
                            FolderLayoutType::YearYearMonthDay})
    for (const auto& captured : {std::optional(date), std::optional<std::chrono::system_clock::time_point>()})
      for (const char* top : {"Masters", "Videos"}) {
        std::string path = top;
        written.push_back(path);
        for (const auto& component : folderComponents(layout, std::nullopt, captured))
          written.push_back(path += "/" + component);
      }
  ASSERT_GT(written.size(), 20u);
  for (const auto& path : written) {
    EXPECT_TRUE(added("folders", path)) << path;
    EXPECT_TRUE(added("albums", "album:" + path)) << path;
  }
  struct Case {
    std::string section, key;
  };
  for (const auto& [section, key] : std::vector<Case>{
           {"folders", "Masters of Light"},
           {"folders", "Videos2"},
           {"folders", "Masters of Light/2019"},
           {"folders", "Masters/Trip"},
           {"folders", "Masters/2019/06/22/Trip"},
           {"folders", "Trip/Masters"},
           {"albums", "album:Masters of Light"},
           {"albums", "album:Videos2"},
           {"albums", "smart:Masters"},
           {"keywords", "Masters"},
       })
    EXPECT_FALSE(added(section, key)) << section << " " << key;
  // The writer's folder missing from the written tree is no folder it adds.
  CatalogListing a, b;
  a.sections = {{"folders", {ListingRow{"M", "Masters", {{"uuid", std::string("M"), {}}}}}}};
  b.sections = {{"folders", {}}};
  EXPECT_FALSE(testing::unexpectedDifferences(testing::listingDifferences(a, b), recording).empty());
}

// A version has a preview where its reader hands one on: its bytes, or a file that is there. A
// reader that names the file a thumbnail would be cached in, without looking, gives none while no
// file lies there, so no writer is held to carry it.
TEST(ComparisonRules, AVersionHasAPreviewOnlyWhereItsReaderHandsOneOn) {
  tests::TemporaryFolder folder;
  const auto package = tremoline::testing::writeGoldenCaptureOneCatalog(folder.path(), 1600);
  const auto reader = CatalogHelperFactory::getCatalogHelper(package.string(), {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  const auto previewed = [&] {
    std::vector<std::string> uuids;
    const auto listing = testing::catalogListingWithPreviews(reader);
    EXPECT_FALSE(listing.section("previews"));
    if (const auto* versions = listing.section("versions"))
      for (const auto& row : versions->rows)
        if (const auto* preview = row.field("preview"); preview && preview->value == ListingValue(true))
          uuids.push_back(row.key);
    return uuids;
  };
  EXPECT_EQ(previewed(), std::vector<std::string>{});

  const std::string plain = "A1B2C3D4-0001-4000-8000-000000000001";
  std::optional<std::string> thumbnail;
  const auto listed = catalogListing(reader, {"previews"});
  if (const auto* previews = listed.section("previews"))
    for (const auto& row : previews->rows)
      if (row.field("version")->value == ListingValue(plain))
        thumbnail = std::get<std::string>(row.field("path")->value);
  ASSERT_TRUE(thumbnail);
  std::filesystem::create_directories(std::filesystem::path(*thumbnail).parent_path());
  tremoline::testing::writeBytes(*thumbnail, tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 16, 12));
  EXPECT_EQ(previewed(), std::vector<std::string>{plain});
}

// A destination measures the files it holds: its size of a master may differ from a source's
// record only where its file is the source's file as large, and the bytes it holds are the
// source's. A copy truncated or altered on the way fails, whatever size it records.
TEST(ComparisonRules, ASizeDiffersOnlyWhereTheFileCameThroughWhole) {
  tests::TemporaryFolder folder;
  const auto jpeg = tremoline::testing::cameraJpeg(
      {"Canon", "Canon EOS R5", {}, 4.0, 250, 35.0, 400, 0, "2019:06:22 14:05:31", "+02:00", 1, {}});
  const auto write = [](const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  };
  // The source's photo on a Mac volume mapped here, its name in the NFD a Mac file system keeps.
  const auto original = write(folder.path() / "Volumes/Photos/2019/Cafe\u0301.jpg", jpeg);
  auto truncated = jpeg;
  truncated.resize(jpeg.size() / 2);
  auto altered = jpeg;
  altered[altered.size() / 2] ^= 0xff;
  const auto whole = static_cast<std::int64_t>(jpeg.size());
  const auto half = static_cast<std::int64_t>(truncated.size());
  const auto row = [](const std::string& section, std::optional<std::string> file, ListingValue size) {
    ListingRow out{"M", "Cafe\u0301.jpg", {{"uuid", std::string("M"), {}}, {"size", size, {}}}};
    out.fields.push_back(
        {section == "masters" ? "resolvedPath" : "path", file ? ListingValue(*file) : ListingValue{}, {}});
    return out;
  };
  struct Case {
    std::string what;
    std::string section;
    // The source's file and recorded size; the destination's file (its bytes) and recorded size.
    std::optional<std::string> sourceFile;
    ListingValue sourceSize;
    std::optional<std::vector<std::uint8_t>> copy;
    ListingValue copySize;
    bool allowed;
    // The destination keeps no sizes of its own, only measures its files (Lightroom, a tree).
    bool measures = true;
  };
  const std::int64_t recorded = 25000000;
  for (const auto& [what, section, sourceFile, sourceSize, copy, copySize, allowed, measures] : std::vector<Case>{
           {"a copy whole, its size as the source records it", "masters", original, whole, jpeg, whole, true},
           {"a copy whole, measured where the source recorded another size", "masters", original, recorded, jpeg, whole,
            true},
           {"a video copied whole, measured", "videos", original, recorded, jpeg, whole, true},
           {"a copy truncated, measured", "masters", original, recorded, truncated, half, false},
           {"a copy truncated, recorded as the source's", "masters", original, whole, truncated, whole, false},
           {"a video truncated, measured", "videos", original, whole, truncated, half, false},
           {"a copy altered, as large", "masters", original, whole, altered, whole, false},
           {"a copy whole that records a size not its own", "masters", original, recorded, jpeg, half, false},
           {"a file at hand that did not arrive", "masters", original, whole, std::nullopt, ListingValue{}, false},
           {"an offline file, measured by neither", "masters", std::nullopt, recorded, std::nullopt, ListingValue{},
            true},
           {"an offline video, measured by neither", "videos", std::nullopt, whole, std::nullopt, ListingValue{}, true},
           {"an offline file whose size a catalog that records sizes lost", "masters", std::nullopt, recorded,
            std::nullopt, ListingValue{}, false, false},
           {"a size nobody knows, written as 0", "masters", std::nullopt, ListingValue{}, std::nullopt, std::int64_t{0},
            true, false},
           {"an offline file given a figure of the destination's own", "masters", std::nullopt, recorded, std::nullopt,
            half, false},
           {"an offline file whose known size became 0", "masters", std::nullopt, recorded, std::nullopt,
            std::int64_t{0}, false, false},
       }) {
    std::optional<std::string> copied;
    if (copy) copied = write(folder.path() / "out" / what / "Cafe\u0301.jpg", *copy);
    CatalogListing source, written;
    source.sections = {{section, {row(section, sourceFile, sourceSize)}}};
    written.sections = {{section, {row(section, copied, copySize)}}};
    auto differences = testing::listingDifferences(source, written);
    for (auto& difference : testing::heldFileDifferences(source, written)) differences.push_back(difference);
    // The destination holds its copy at a path of its own.
    auto allowedHere = testing::sizesOfTheFilesHeld(source, written, measures);
    allowedHere.push_back({"masters", "resolvedPath", "the destination's own path"});
    allowedHere.push_back({"videos", "path", "the destination's own path"});
    const auto left = testing::unexpectedDifferences(differences, allowedHere);
    EXPECT_EQ(left.empty(), allowed) << what << (left.empty() ? "" : ": " + left.front().text());
  }
}

// The same through a real conversion: a tree's photo copied into a new Lightroom catalog comes
// through whole, and the copy cut short afterwards is a difference no measure of it excuses.
TEST(ComparisonRules, ACopiedMasterCutShortFailsTheComparison) {
  tests::TemporaryFolder folder;
  const auto tree = folder.path() / "Tree";
  const auto photo = tree / "2019" / "Cafe\u0301.jpg";
  fs::create_directories(photo.parent_path());
  tremoline::testing::writeBytes(photo.string(), tremoline::testing::datedJpeg("2019:06:22 14:05:31", 6, 16, 12));
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(tree.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  const auto listed = [](const std::string& path) {
    const auto reader = CatalogHelperFactory::getCatalogHelper(path, {});
    EXPECT_TRUE(reader);
    if (!reader) return CatalogListing{};
    reader->load(CatalogLoadingHint::standard);
    return testing::rewrittenMatchKeys(catalogListing(reader), testing::fileNameMatchKey);
  };
  // The differences of the master's file and its size that nothing excuses.
  const auto unexcused = [&] {
    const auto source = listed(tree.string());
    const auto written = listed(*outcome.catalogPath);
    auto differences = testing::listingDifferences(source, written);
    for (auto& difference : testing::heldFileDifferences(source, written)) differences.push_back(difference);
    std::vector<testing::ContentDifference> file;
    for (const auto& difference :
         testing::unexpectedDifferences(differences, testing::sizesOfTheFilesHeld(source, written)))
      if (difference.section == "masters" && (difference.field == "size" || difference.field == "file"))
        file.push_back(difference);
    return file;
  };
  for (const auto& difference : unexcused()) ADD_FAILURE() << difference.text();

  std::optional<fs::path> copy;
  const auto written = listed(*outcome.catalogPath);
  if (const auto* masters = written.section("masters"))
    for (const auto& row : masters->rows) copy = testing::heldFile("masters", row);
  ASSERT_TRUE(copy);
  ASSERT_NE(fs::weakly_canonical(*copy), fs::weakly_canonical(photo)) << "the master was not copied";
  fs::resize_file(*copy, fs::file_size(*copy) / 2);
  const auto cut = unexcused();
  EXPECT_FALSE(cut.empty()) << "a copy cut short passes the comparison";
  EXPECT_TRUE(std::any_of(cut.begin(), cut.end(), [](const auto& d) { return d.field == "file"; }));
}

}  // namespace
}  // namespace tremoline::kit
