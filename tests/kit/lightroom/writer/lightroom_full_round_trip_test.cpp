// The round trips of a Lightroom catalog that fills every field of the listing: into a new
// Lightroom catalog, and into a folder tree with sidecars and from there back into Lightroom. Each
// difference a conversion may make is listed with its reason; any other fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "core/db/database.h"
#include "kit/finder/finder_catalog_integrity.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/metadata/metadata_fixtures.h"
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

LightroomCatalogCreatorOptions intoLightroom(const fs::path& out) {
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, out.string());
  options._copyReferencedMasterFiles = false;
  return options;
}

std::vector<AllowedLoss> with(std::vector<AllowedLoss> losses, const std::vector<AllowedLoss>& more) {
  losses.insert(losses.end(), more.begin(), more.end());
  return losses;
}

TEST(LightroomFullRoundTrip, IntoANewCatalogEveryFieldIsKept) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  // The rows only in the catalog's log are read.
  const auto listing = catalogListing(lightroomReader(sourcePath));
  const auto hasRow = [&](const char* section, const std::string& key) {
    const auto* rows = listing.section(section);
    return rows && std::any_of(rows->rows.begin(), rows->rows.end(),
                               [&](const ListingRow& row) { return row.matchKey == key; });
  };
  EXPECT_TRUE(hasRow("keywords", "Places|Harbour")) << listingText(listing);
  EXPECT_TRUE(hasRow("albums", "album:Lisbon"));
  // The clip's texts from its XMP are there to be compared, and its virtual copy beside it.
  const auto* videos = listing.section("videos");
  ASSERT_TRUE(videos && videos->rows.size() == 2) << listingText(listing);
  EXPECT_EQ(videos->rows[1].matchKey, videos->rows[0].matchKey + "|copy:Short cut");
  for (const auto& [field, text] : std::vector<std::pair<const char*, const char*>>{
           {"jobIdentifier", "RC-2019-0617"},
           {"instructions", "Do not crop the tram number"},
           {"source", "Rui Costa, own footage"}})
    EXPECT_EQ(videos->rows[0].field(field)->value, ListingValue(std::string(text))) << field;

  const auto outcome = convertIntoLightroom(lightroomReader(sourcePath), intoLightroom(folder.path() / "out"));
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  // Lightroom keeps a copy name for a virtual copy only, and writes the capture time as the date
  // created: the run reports the master's name and Ribeira's date as lost.
  testing::expectSameContent(
      lightroomReader(sourcePath), lightroomReader(*outcome.catalogPath),
      with(testing::newLightroomCatalogAdditions(),
           {{"versions", "name", "a master's copy name is not kept", "\u6771\u4eac \u591c.jpg|master"},
            {"versions", "dateCreated", "the Lightroom writer records a photo's capture time as its date created",
             "Ribeira.jpg|master"}}),
      testing::fileNameMatchKey);
}

// With albums and projects separated, a collection set keeps its collections and smart collections
// under the albums' set.
TEST(LightroomFullRoundTrip, SeparatedAlbumsKeepTheirSetsAndSmartCollections) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  auto options = intoLightroom(folder.path() / "out");
  options.libraryStructureExportType = LibraryStructureExportType::SeparateAlbumsAndProjects;
  const auto outcome = convertIntoLightroom(lightroomReader(sourcePath), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  for (const auto* name : {"Japan", "Picked"}) {
    EXPECT_EQ(
        db.fetchValue<std::string>(
              "SELECT gp.name || '/' || p.name FROM AgLibraryCollection c JOIN AgLibraryCollection p ON p.id_local "
              "= c.parent JOIN AgLibraryCollection gp ON gp.id_local = p.parent WHERE c.name = ?",
              {std::string(name)})
            .value_or("none"),
        "Albums/Journeys")
        << name;
  }
}

// exiftool's reading of a sidecar: "-n" numbers, one object of "Group:Tag" keys.
nlohmann::json exiftoolReading(const fs::path& sidecar) {
  const auto [status, output] = test::runProgram({"exiftool", "-j", "-n", "-G0", "-struct", sidecar.string()});
  if (status != 0) return nlohmann::json::object();
  const auto parsed = nlohmann::json::parse(output, nullptr, false);
  return parsed.is_array() && !parsed.empty() ? parsed[0] : nlohmann::json::object();
}

std::shared_ptr<FinderCatalogHelper> treeReader(const fs::path& tree, const fs::path& store) {
  auto reader = FinderCatalogHelper::make(tree.string(), {});
  reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.string()));
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

// A face row as Lightroom keeps it: the code of the image it was found on, the image's code now, and
// its corners on the stored image.
struct FaceRow {
  std::string imageOrientation, orientationNow;
  double tlX = 0, tlY = 0, brX = 0, brY = 0;
};

std::optional<FaceRow> faceRowOf(const std::string& catalog, const std::string& baseName) {
  core::db::Database db(catalog);
  std::optional<FaceRow> found;
  db.forEachRow(
      "SELECT fc.imageOrientation, i.orientation, fc.tl_x, fc.tl_y, fc.br_x, fc.br_y FROM AgLibraryFace fc "
      "JOIN Adobe_images i ON i.id_local = fc.image JOIN AgLibraryFile f ON f.id_local = i.rootFile "
      "WHERE f.baseName = ?",
      {baseName}, [&](const core::db::Row& row) {
        found = FaceRow{row.get<std::string>("imageOrientation").value_or(""),
                        row.get<std::string>("orientation").value_or(""),
                        row.get<double>("tl_x").value_or(-1),
                        row.get<double>("tl_y").value_or(-1),
                        row.get<double>("br_x").value_or(-1),
                        row.get<double>("br_y").value_or(-1)};
      });
  return found;
}

// What a folder tree has no place for, with the reason; the same in the tree and in a catalog
// made from it.
std::vector<AllowedLoss> treeLosses() {
  return {
      {"masters", "path", "the tree holds copies of the masters in its own dated folders"},
      {"masters", "resolvedPath", "the tree holds copies of the masters in its own dated folders"},
      {"masters", "resolvedBy", "the tree's files are where the tree is"},
      {"masters", "reference", "the tree holds its own copies"},
      {"masters", "importSession", "a tree has no import sessions"},
      {"imports", "", "a tree has no import sessions"},
      {"volumes", "", "the tree lies on this machine's volume"},
      {"videos", "path", "the tree holds a copy of the video"},
      {"videos", "resolvedBy", "the tree's files are where the tree is"},
      {"versions", "", "a tree holds one version per master: the virtual copy is not written", "東京 夜.jpg|copy:"},
      {"videos", "", "a tree holds one file per video: the virtual copy is not written", "clip.mov|copy:"},
      {"versions", "isMaster", "a tree holds one version per master"},
      {"albums", "", "a tree has no albums or smart albums"},
      {"folders", "", "a tree's folders are its dated folders, not the catalog's collection sets"},
      {"stacks", "", "a tree has no stacks"},
      {"people", "", "a tree names the people of its face regions; Lightroom keeps them as person keywords", "", true},
      {"keywords", "synonyms", "a sidecar holds the keyword paths, not their synonyms"},
      {"keywords", "includeOnExport", "a sidecar holds the keyword paths, not their export choice"},
      {"keywords", "includeParents", "a sidecar holds the keyword paths, not their export choice"},
      {"keywords", "includeSynonyms", "a sidecar holds the keyword paths, not their export choice"},
      {"versions", "name", "a tree's version is named after its file"},
      {"videos", "name", "a catalog names a video by its base name, a tree by its file name"},
      // The catalog's orientation goes into the sidecar; the copied file is the source's, unturned.
      {"masters", "orientation", "the orientation is the sidecar's, not the copied file's"},
      {"masters", "width", "a tree's master has the copied file's own size, unturned"},
      {"masters", "height", "a tree's master has the copied file's own size, unturned"},
      {"versions", "favorite", "a file has no favourite flag: a tree reads not a favourite"},
      {"videos", "favorite", "a file has no favourite flag: a tree reads not a favourite"},
      {"videos", "duration", "a tree reads a video's duration from the file, and the fixture's movie is no movie"},
      {"videos", "rotation", "a tree holds a video as its file, which holds no turn", "clip.mov"},
      {"versions", "caption", "a sidecar is XML, which holds no vertical tab", "Caf"},
      {"videos", "width", "a tree reads a video's size from the file, and the fixture's movie is no movie"},
      {"videos", "height", "a tree reads a video's size from the file, and the fixture's movie is no movie"},
      // The folder writer writes no develop settings into sidecars.
      {"versions", "light.*", "a tree's sidecars hold no develop settings: the folder writer writes none"},
      {"versions", "whiteBalance.*", "a tree's sidecars hold no develop settings: the folder writer writes none"},
      {"versions", "curves.*", "a tree's sidecars hold no develop settings: the folder writer writes none"},
      {"versions", "straighten.*", "a tree's sidecars hold no develop settings: the folder writer writes none"},
      {"versions", "crop.*", "a tree's sidecars hold no develop settings: the folder writer writes none"},
      {"versions", "color.*", "a tree's sidecars hold no develop settings: the folder writer writes none"},
      {"versions", "details.*", "a tree's sidecars hold no develop settings: the folder writer writes none"},
      {"versions", "effects.*", "a tree's sidecars hold no develop settings: the folder writer writes none"},
      {"versions", "hsl.*", "a tree's sidecars hold no develop settings: the folder writer writes none"},
      {"versions", "dateCreated", "a sidecar records a photo's capture time as its date created", "Ribeira.jpg|master"},
      {"versions", "width", "without its crop the tree's version has its file's size", "Ribeira.jpg|master"},
      {"versions", "height", "without its crop the tree's version has its file's size", "Ribeira.jpg|master"},
      {"versions", "", "a tree holds the JPEG of a RAW+JPEG pair beside its raw file, as a photo of its own",
       "IMG_0010.JPG|", true},
  };
}

TEST(LightroomFullRoundTrip, IntoAFolderTreeAndBackEveryFieldASidecarHoldsIsKept) {
  tests::TemporaryFolder folder;
  tests::TemporaryFolder store;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  FoldersCatalogCreatorOptions options("Tree", (folder.path() / "dest").string(), FolderLayoutType::YearMonthDay);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(lightroomReader(sourcePath), options);
  ASSERT_TRUE(outcome.result);
  ASSERT_FALSE(outcome.error);
  const fs::path treeRoot = folder.path() / "dest" / "Tree";
  const fs::path tree = treeRoot / "Masters";

  // The sidecar as exiftool reads it: every value present and right. The day is the recorded one
  // (in UTC it would be the 3rd).
  const fs::path day = tree / "2023" / "12" / "02";
  ASSERT_TRUE(fs::exists(day / "\u6771\u4eac \u591c.xmp"))
      << ::testing::PrintToString(tremoline::testing::treeListing(tree));
  const auto xmp = exiftoolReading(day / "\u6771\u4eac \u591c.xmp");
  if (xmp.empty()) GTEST_SKIP() << "exiftool is not installed";
  const std::pair<const char*, nlohmann::json> expected[] = {
      {"XMP:Rating", 5},
      {"XMP:Label", "Red"},
      {"XMP:Title", "Neon rain"},
      {"XMP:Description", "Shibuya crossing at night"},
      {"XMP:Creator", {"Anna Sato"}},
      {"XMP:Rights", "\u00a9 2023 Anna Sato"},
      {"XMP:City", "Tokyo"},
      {"XMP:State", "Tokyo-to"},
      {"XMP:Country", "Japan"},
      {"XMP:CountryCode", "JPN"},
      {"XMP:Location", "Shibuya"},
      {"XMP:DateTimeOriginal", "2023:12:02 18:45:31.27-05:00"},
      {"XMP:Orientation", 6},
      {"XMP:FNumber", 5.6},
      {"XMP:ExposureTime", 0.004},
      {"XMP:ISO", {400}},
      {"XMP:PersonInImage", {"Anna"}},
      {"XMP:FocalLength", 35},
      {"XMP:Model", "X-T5"},
      {"XMP:LensModel", "XF35mmF1.4 R"},
  };
  for (const auto& [tag, value] : expected) {
    ASSERT_TRUE(xmp.contains(tag)) << tag << " in " << xmp.dump(1);
    if (value.is_number_float())
      EXPECT_NEAR(xmp[tag].get<double>(), value.get<double>(), 1e-3) << tag;
    else
      EXPECT_EQ(xmp[tag], value) << tag;
  }
  EXPECT_NEAR(xmp["XMP:GPSLatitude"].get<double>(), 35.6595, 1e-4);
  EXPECT_NEAR(xmp["XMP:GPSLongitude"].get<double>(), 139.7005, 1e-4);
  EXPECT_EQ(xmp["XMP:Flash"]["Fired"], true) << xmp.dump(1);
  // The keyword paths, the private one too (Lightroom writes it into sidecars as well), and the flag
  // as the tree's marker keyword.
  EXPECT_EQ(xmp["XMP:HierarchicalSubject"],
            nlohmann::json({"Places|Japan|Tokyo", "Anna", "Secret", "Picked in Dravon"}));
  // Without an offset the date stays as recorded, with none.
  const auto cafe = exiftoolReading(tree / "2019" / "06" / "22" / "Cafe\u0301.xmp");
  EXPECT_EQ(cafe.value("XMP:DateTimeOriginal", nlohmann::json()), "2019:06:22 14:05:31") << cafe.dump(1);
  EXPECT_EQ(cafe.value("XMP:Orientation", nlohmann::json()), 3);
  EXPECT_FALSE(cafe.contains("XMP:Creator")) << "an absent creator stays absent";
  EXPECT_EQ(exiftoolReading(tree / "2023" / "12" / "03" / "IMG_0003.xmp").value("XMP:Orientation", nlohmann::json()),
            8);

  EXPECT_TRUE(fs::exists(treeRoot / "Videos" / "2019" / "06" / "22" / "clip.mov"))
      << ::testing::PrintToString(tremoline::testing::treeListing(treeRoot));

  // The tree read back lists what the catalog did, but for what a tree has no place for.
  const auto source = lightroomReader(sourcePath);
  const auto folders = treeReader(treeRoot, store.path());
  testing::expectSameContent(source, folders, treeLosses(), testing::fileNameMatchKey,
                             testing::ownRecordingsOf(CatalogType::fileSystem()));

  // And a catalog made from the tree lists the same again.
  const auto back = convertIntoLightroom(treeReader(treeRoot, store.path()), intoLightroom(folder.path() / "back"));
  ASSERT_FALSE(back.error);
  ASSERT_TRUE(back.catalogPath);
  testing::expectSameContent(source, lightroomReader(*back.catalogPath),
                             with(treeLosses(), testing::newLightroomCatalogAdditions()), testing::fileNameMatchKey,
                             testing::ownRecordingsOf(CatalogType::lightroom()));

  // The listing shows a face on its image as shown when found, which a face recorded on the turned
  // image as if upright matches too: the rows themselves must agree, on the image's code now.
  const auto before = faceRowOf(sourcePath, "\u6771\u4eac \u591c");
  const auto after = faceRowOf(*back.catalogPath, "\u6771\u4eac \u591c");
  ASSERT_TRUE(before && after);
  EXPECT_EQ(before->orientationNow, "BC");
  EXPECT_EQ(after->orientationNow, before->orientationNow);
  EXPECT_EQ(after->imageOrientation, before->imageOrientation);
  EXPECT_NEAR(after->tlX, before->tlX, 1e-6);
  EXPECT_NEAR(after->tlY, before->tlY, 1e-6);
  EXPECT_NEAR(after->brX, before->brX, 1e-6);
  EXPECT_NEAR(after->brY, before->brY, 1e-6);
}

}  // namespace
}  // namespace tremoline::kit
