// A video's marks, texts, place and time (its flag, label, rating, favourite, title, caption,
// position and capture time) and its turn reach each destination or are a loss its row of the
// capability table names, for the video the run names under it. The matrix's sources hold no marked
// or turned video: these clips carry them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_video_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/kit/photos/into_photos_run.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Keywords have tests of their own (a destination's flags may become keywords), and a video's name
// is its file's or its title's as each catalog records it.
const std::set<std::string> kMarks{"flag",    "label",    "rating",    "favorite",    "title",
                                   "caption", "latitude", "longitude", "captureDate", "captureDateOffset"};

CatalogListing videosOf(const std::shared_ptr<CatalogHelper>& reader) {
  if (!reader) return {};
  reader->load(CatalogLoadingHint::standard);
  return testing::rewrittenMatchKeys(catalogListing(reader, {"videos"}), testing::fileNameMatchKey);
}

CatalogListing videosOf(const std::string& path) { return videosOf(CatalogHelperFactory::getCatalogHelper(path, {})); }

// No mark is the mark's neutral value: a catalog that records every video's favourite or rating
// records "false" and 0 where another records nothing.
bool neutral(const std::string& text) { return text == "null" || text == "false" || text == "0"; }

// The clip's row among a listing's videos, or none.
const ListingRow* clipIn(const CatalogListing& listing, const std::string& clip) {
  const auto* videos = listing.section("videos");
  if (!videos) return nullptr;
  const auto row = std::find_if(videos->rows.begin(), videos->rows.end(),
                                [&](const ListingRow& candidate) { return candidate.matchKey == clip; });
  return row == videos->rows.end() ? nullptr : &*row;
}

std::string fieldText(const ListingRow& row, const std::string& field) {
  return row.field(field) ? listingValueText(row.field(field)->value) : "(no field)";
}

// The source's clip carries what a test compares, or the test compares nothing.
using VersionEdit = std::function<void(tests::ApertureVersionSpec&)>;

// An Aperture library of the 4-second clip IMG_0002.MOV, its version of four stars changed by
// `clip`, and with `copy` a second version made from it.
std::string apertureClipLibrary(const fs::path& folder, const VersionEdit& clip, const VersionEdit& copy = {}) {
  tests::ApertureFixture f(folder.string(), "Clips");
  const std::string path = "2013/05/11/IMG_0002.MOV";
  const auto bytes = std::vector<char>{0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0, 0, 0, 0};
  f.writeMasterFile(path, std::string(bytes.begin(), bytes.end()));
  tests::ApertureMasterRow movie{"M-MOV", path};
  movie.type = "VIDT";
  movie.subtype = "VIDST";
  movie.duration = 4;
  tests::ApertureVersionSpec version;
  version.uuid = "V-MOV";
  version.masterId = f.addMaster(movie);
  version.masterUuid = "M-MOV";
  version.mainRating = 4;
  if (clip) clip(version);
  f.addVersion(version);
  if (copy) {
    auto second = version;
    copy(second);
    f.addVersion(second);
  }
  return f.libraryPath();
}

void expectFields(const ListingRow& clip, const std::vector<std::pair<std::string, std::string>>& fields) {
  for (const auto& [field, text] : fields) EXPECT_EQ(fieldText(clip, field), text) << clip.matchKey << ": " << field;
}

struct Written {
  std::optional<std::string> path;
  std::optional<CatalogCreatorResult> result;
};

struct DestinationRun {
  const char* destination;
  CatalogType kind;
  std::string generation;
  std::function<Written(const fs::path&)> convert;
};

// The destinations that hold videos, each converting the catalog into a folder of its own.
std::vector<DestinationRun> videoDestinations(const std::function<std::shared_ptr<CatalogHelper>()>& reader) {
  return {
      {"Apple Photos", CatalogType::newApplePhotos(), "",
       [reader](const fs::path& out) -> Written {
         NewApplePhotosCatalogCreatorOptions options("Out", out.string());
         options._copyReferencedMasterFiles = true;
         options._ignoreVideos = false;
         const auto run = testing::convertIntoPhotos(reader(), options);
         return {run.creator->bundleURL(), run.outcome.result};
       }},
      {"Capture One 23", CatalogType::captureOne(), "v23",
       [reader](const fs::path& out) -> Written {
         CaptureOneCatalogCreatorOptions options("Out", CaptureOneLibraryVersion::v23, out.string());
         const auto outcome = convertIntoCaptureOne(reader(), options);
         EXPECT_FALSE(outcome.error);
         if (!outcome.catalogPath) return {std::nullopt, outcome.result};
         return {fs::path(*outcome.catalogPath).parent_path().string(), outcome.result};
       }},
      {"a folder tree with sidecars", CatalogType::fileSystem(), "xmp",
       [reader](const fs::path& out) -> Written {
         FoldersCatalogCreatorOptions options("Out", out.string(), FolderLayoutType::Flat);
         options.copyReferencedMasterFiles_ = true;
         options.exportSidecarXMP_ = true;
         const auto outcome = convertIntoFolders(reader(), options);
         EXPECT_FALSE(outcome.error);
         return {(out / "Out").string(), outcome.result};
       }},
      {"Lightroom Classic", CatalogType::lightroom(), "",
       [reader](const fs::path& out) -> Written {
         LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, out.string());
         options._copyReferencedMasterFiles = true;
         const auto outcome = convertIntoLightroom(reader(), options);
         EXPECT_FALSE(outcome.error);
         return {outcome.catalogPath, outcome.result};
       }},
  };
}

// Each difference of the clip's `fields` is a loss of the destination's row, and the run names the
// clip under one of the losses that allow it: the loss, not a neighbour that happens to cover the
// field, is what the run reports.
void expectArrivedOrNamed(const CatalogListing& source, const CatalogListing& read, const DestinationRun& run,
                          const CatalogCreatorResult& result, const std::set<std::string>& fields,
                          const std::string& clip = "IMG_0002.MOV") {
  // A clip that did not arrive differs in no field.
  EXPECT_TRUE(clipIn(read, clip)) << clip << " is not among the videos written";
  const auto allowed = testing::capabilityLosses(run.kind, run.generation);
  for (const auto& difference : testing::listingDifferences(source, read)) {
    // The clip carries what is compared; its copy and the Live Photo's motion have others' tests.
    if (difference.row != clip || !fields.count(difference.field)) continue;
    if (neutral(difference.expected) && neutral(difference.actual)) continue;
    const auto left = testing::unexpectedDifferences({difference}, allowed);
    if (!left.empty()) {
      ADD_FAILURE() << "not a loss of the table: " << difference.text();
      continue;
    }
    std::vector<std::string> covering;
    bool named = false;
    for (const auto& loss : allowed) {
      if (!testing::unexpectedDifferences({difference}, {loss}).empty()) continue;
      covering.push_back(loss.reason);
      for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                    CatalogCreatorIssueSubCategory::lossInDestination(loss.reason)))
        named = named || object.displayName() == clip;
    }
    EXPECT_TRUE(named) << "the run does not name the clip under any of " << ::testing::PrintToString(covering)
                       << ", shown by " << difference.text();
  }
}

// Converts into each destination in a folder of its own under `folder`, and hands `check` what each
// wrote, read back.
void forEachWritten(
    const std::vector<DestinationRun>& runs, const fs::path& folder,
    const std::function<void(const DestinationRun&, const CatalogListing&, const CatalogCreatorResult&)>& check) {
  for (const auto& run : runs) {
    SCOPED_TRACE(run.destination);
    const auto written = run.convert(folder / run.destination);
    ASSERT_TRUE(written.path);
    ASSERT_TRUE(written.result);
    check(run, videosOf(*written.path), *written.result);
  }
}

TEST(VideoMarks, AVideosMarksArriveOrAreALossTheRunNames) {
  tests::TemporaryFolder folder;
  const auto catalog = testing::buildLightroomVideoCatalog(folder.path() / "source");
  {
    // The clip shows a person too.
    core::db::Database db(catalog);
    db.execute(
        "INSERT INTO AgLibraryKeyword (id_global, name, lc_name, parent, keywordType) VALUES "
        "('KW-ANNA', 'Anna', 'anna', 1, 'person')");
    db.execute(
        "INSERT INTO AgLibraryKeywordImage (image, tag) SELECT id_local, ? FROM Adobe_images WHERE "
        "id_global = 'CLIP'",
        {db.lastInsertedRowId()});
  }
  const auto runs = videoDestinations([catalog] { return CatalogHelperFactory::getCatalogHelper(catalog, {}); });
  const auto source = videosOf(catalog);
  const auto* clip = clipIn(source, "IMG_0002.MOV");
  ASSERT_TRUE(clip) << "IMG_0002.MOV is not among the source's videos";
  expectFields(
      *clip,
      {{"flag", "pick"}, {"label", "red"}, {"rating", "4"}, {"people", "[Anna]"}, {"caption", "\"Waves at noon\""}});
  forEachWritten(runs, folder.path(),
                 [&](const DestinationRun& run, const CatalogListing& read, const CatalogCreatorResult& result) {
                   expectArrivedOrNamed(source, read, run, result, kMarks);
                 });
}

// Aperture keeps a clip's stars, flag and label with its version, as a photo's: they arrive with the
// clip, or the run names it.
TEST(VideoMarks, AnApertureClipsMarksArriveOrAreALossTheRunNames) {
  tests::TemporaryFolder folder;
  const auto library = apertureClipLibrary(folder.path() / "source", [](tests::ApertureVersionSpec& clip) {
    clip.isFlagged = true;
    clip.colorLabelIndex = 1;
  });
  const auto source = videosOf(library);
  const auto* clip = clipIn(source, "IMG_0002.MOV");
  ASSERT_TRUE(clip) << "IMG_0002.MOV is not among the source's videos";
  expectFields(*clip, {{"flag", "pick"}, {"label", "red"}, {"rating", "4"}});
  forEachWritten(videoDestinations([library] { return CatalogHelperFactory::getCatalogHelper(library, {}); }),
                 folder.path(),
                 [&](const DestinationRun& run, const CatalogListing& read, const CatalogCreatorResult& result) {
                   expectArrivedOrNamed(source, read, run, result, {"flag", "label", "rating"});
                 });
}

// Each version of a clip keeps its own stars: an unrated copy stays unrated where its clip's own
// version has stars.
TEST(VideoMarks, AnApertureClipsCopyKeepsItsOwnStars) {
  tests::TemporaryFolder folder;
  const auto library = apertureClipLibrary(folder.path() / "source", {}, [](tests::ApertureVersionSpec& copy) {
    copy.uuid = "V-MOV-2";
    copy.name = "Copy";
    copy.versionNumber = 2;
    copy.isOriginal = false;
    copy.mainRating = 0;
  });
  CaptureOneCatalogCreatorOptions options("Out", CaptureOneLibraryVersion::v23, (folder.path() / "c1").string());
  const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  std::multiset<std::int64_t> ratings;
  db.forEachRow(
      "SELECT DISTINCT l.ZVARIANT, m.ZBASIC_RATING FROM ZVARIANTMETADATA m JOIN ZVARIANTLAYER l ON l.Z_PK = m.ZLAYER",
      {}, [&](const core::db::Row& row) { ratings.insert(row.get<std::int64_t>(1).value_or(0)); });
  EXPECT_EQ(ratings, (std::multiset<std::int64_t>{0, 4}));
}

// A clip Lightroom shows turned (its image's orientation, a phone's portrait clip) is shown so in
// each destination, at its turned size, or the run names it under a loss of the table.
TEST(VideoMarks, ATurnedVideoArrivesTurnedOrIsALossTheRunNames) {
  tests::TemporaryFolder folder;
  const auto catalog = testing::buildLightroomVideoCatalog(folder.path() / "source");
  // A real movie, unturned in itself, so that a destination that shows the file shows its size.
  const auto movie = folder.path() / "source" / "Movies" / "2023" / "07" / "IMG_0002.MOV";
  if (!tremoline::test::writeRotatedMP4(movie.string(), 64, 32, 0, 5)) GTEST_SKIP() << "no MPEG-4 encoder";
  {
    core::db::Database db(catalog);
    db.execute(
        "UPDATE Adobe_images SET orientation = 'BC', fileWidth = 64, fileHeight = 32 WHERE id_global IN ('CLIP', "
        "'CLIP-COPY')");
  }
  const auto source = videosOf(catalog);
  const auto* clip = clipIn(source, "IMG_0002.MOV");
  ASSERT_TRUE(clip) << "IMG_0002.MOV is not among the source's videos";
  expectFields(*clip, {{"rotation", "90"}, {"width", "32"}, {"height", "64"}});
  forEachWritten(videoDestinations([catalog] { return CatalogHelperFactory::getCatalogHelper(catalog, {}); }),
                 folder.path(),
                 [&](const DestinationRun& run, const CatalogListing& read, const CatalogCreatorResult& result) {
                   expectArrivedOrNamed(source, read, run, result, {"rotation"});
                   // Where the turn is lost the clip shows as its file does: its size exchanged, nothing else.
                   const auto* arrived = clipIn(read, "IMG_0002.MOV");
                   if (!arrived) return;
                   const bool turned = fieldText(*arrived, "rotation") == "90";
                   EXPECT_EQ(fieldText(*arrived, "width"), turned ? "32" : "64");
                   EXPECT_EQ(fieldText(*arrived, "height"), turned ? "64" : "32");
                 });
}

// A clip trimmed in Lightroom (from 1 s to 9 s, shown by its frame at 5 s), its copy trimmed apart
// from it (from 2 s to its end, which Lightroom may note as the clip's length): each destination
// shows the same part and frame of it, or the run names the clip.
TEST(VideoMarks, ATrimmedClipArrivesTrimmedOrIsALossTheRunNames) {
  tests::TemporaryFolder folder;
  const auto catalog = testing::buildLightroomVideoCatalog(folder.path() / "source");
  {
    core::db::Database db(catalog);
    db.execute(
        "UPDATE AgVideoInfo SET trim_start = '0000000000000258/0000000000000258', trim_end = "
        "'0000000000001518/0000000000000258', poster_frame = '0000000000000bb8/0000000000000258', "
        "poster_frame_set_by_user = 1 WHERE image = (SELECT id_local FROM Adobe_images WHERE id_global = 'CLIP')");
    db.execute(
        "UPDATE AgVideoInfo SET trim_start = '00000000000004b0/0000000000000258', trim_end = "
        "'0000000000001d4c/0000000000000258' WHERE image = (SELECT id_local FROM Adobe_images WHERE id_global = "
        "'CLIP-COPY')");
  }
  const auto source = videosOf(catalog);
  const auto* clip = clipIn(source, "IMG_0002.MOV");
  ASSERT_TRUE(clip) << "IMG_0002.MOV is not among the source's videos";
  expectFields(*clip, {{"trimStart", "1"}, {"trimEnd", "9"}, {"posterFrame", "5"}});
  const auto* copy = clipIn(source, "IMG_0002.MOV|copy:Short cut");
  ASSERT_TRUE(copy) << "the clip's copy is not among the source's videos";
  expectFields(*copy, {{"trimStart", "2"}, {"trimEnd", "null"}, {"posterFrame", "null"}});
  forEachWritten(videoDestinations([catalog] { return CatalogHelperFactory::getCatalogHelper(catalog, {}); }),
                 folder.path(),
                 [&](const DestinationRun& run, const CatalogListing& read, const CatalogCreatorResult& result) {
                   expectArrivedOrNamed(source, read, run, result, {"trimStart", "trimEnd", "posterFrame"});
                   if (run.kind != CatalogType::lightroom()) return;
                   const auto* arrived = clipIn(read, "IMG_0002.MOV|copy:Short cut");
                   ASSERT_TRUE(arrived) << "the clip's copy did not arrive";
                   expectFields(*arrived, {{"trimStart", "2"}, {"trimEnd", "null"}, {"posterFrame", "null"}});
                 });
}

// A clip brightened and warmed in Lightroom (Quick Develop) arrives as its file wherever it goes: the
// run names it with what it loses. Its copy, left at the settings every clip starts with, and the
// clip of the catalog the Lightroom writer made are named nowhere.
TEST(VideoMarks, AnEditedLightroomClipIsNamedWhereverItGoes) {
  const std::string reason =
      "Develop settings of Lightroom videos, which the conversion does not carry: the video arrives unedited";
  tests::TemporaryFolder folder;
  const auto catalog = testing::buildLightroomVideoCatalog(folder.path() / "source");
  {
    core::db::Database db(catalog);
    const auto develop = [&](const char* uuid, const std::string& body) {
      db.execute(
          "INSERT INTO Adobe_imageDevelopSettings (image, text) SELECT id_local, ? FROM Adobe_images WHERE id_global "
          "= ?",
          {tests::LightroomFixture::developText(body), std::string(uuid)});
    };
    develop("CLIP", "Exposure2012 = 0.45,\nIncrementalTemperature = 12,\nWhiteBalance = \"Custom\"");
    develop("CLIP-COPY",
            "Contrast = 25,\nExposure2012 = 0,\nToneCurvePV2012 = { 0,\n0,\n255,\n255 },\nWhiteBalance = \"As "
            "Shot\"");
  }
  const auto named = [&](const CatalogCreatorResult& result) {
    std::vector<std::string> names;
    for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                  CatalogCreatorIssueSubCategory::valueLost(reason)))
      names.push_back(object.displayName());
    return names;
  };
  std::optional<std::string> lightroomCopy;
  for (const auto& run : videoDestinations([catalog] { return CatalogHelperFactory::getCatalogHelper(catalog, {}); })) {
    SCOPED_TRACE(run.destination);
    const auto written = run.convert(folder.path() / run.destination);
    ASSERT_TRUE(written.result);
    EXPECT_EQ(named(*written.result), std::vector<std::string>{"IMG_0002.MOV: white balance, exposure"});
    if (run.kind == CatalogType::lightroom()) lightroomCopy = written.path;
  }
  ASSERT_TRUE(lightroomCopy);
  FoldersCatalogCreatorOptions options("Again", (folder.path() / "again").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  const auto again = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(*lightroomCopy, {}), options);
  ASSERT_TRUE(again.result);
  EXPECT_TRUE(named(*again.result).empty());
}

// A clip trimmed in Aperture is an edited version of it: it arrives whole wherever it goes, and the
// run names it; its untouched copy is named nowhere.
TEST(VideoMarks, AnEditedApertureClipIsNamedWhereverItGoes) {
  tests::TemporaryFolder folder;
  const auto library = apertureClipLibrary(
      folder.path() / "source", [](tests::ApertureVersionSpec& clip) { clip.hasAdjustments = true; },
      [](tests::ApertureVersionSpec& copy) {
        copy.uuid = "V-MOV-2";
        copy.name = "Copy";
        copy.versionNumber = 2;
        copy.isOriginal = false;
        copy.hasAdjustments = false;
      });
  for (const auto& run : videoDestinations([library] { return CatalogHelperFactory::getCatalogHelper(library, {}); })) {
    SCOPED_TRACE(run.destination);
    const auto written = run.convert(folder.path() / run.destination);
    ASSERT_TRUE(written.result);
    std::vector<std::string> names;
    for (const auto& object : written.result->issueObjects(
             CatalogCreatorIssueCategory::catalogContent,
             CatalogCreatorIssueSubCategory::valueLost("Edits of Aperture videos (trims, poster frames), which the "
                                                       "conversion does not carry: the video arrives whole")))
      names.push_back(object.displayName());
    EXPECT_EQ(names, std::vector<std::string>{"IMG_0002.MOV"});
  }
}

// A phone's portrait clip holds its turn in its track's matrix: every reader shows it at the size
// its matrix gives, and every destination keeps that size with no turn of its own laid over it.
TEST(VideoMarks, AClipTurnedInItsFileArrivesAsItsFileShowsIt) {
  tests::TemporaryFolder folder;
  const auto tree = folder.path() / "iPhone";
  fs::create_directories(tree / "2023-07");
  if (!tremoline::test::writeRotatedMP4((tree / "2023-07" / "IMG_0100.MOV").string(), 64, 32, 90, 5))
    GTEST_SKIP() << "no MPEG-4 encoder";
  const auto reader = [tree] { return std::shared_ptr<CatalogHelper>(FinderCatalogHelper::make(tree.string(), {})); };
  const auto source = videosOf(reader());
  const auto* videos = source.section("videos");
  ASSERT_TRUE(videos);
  ASSERT_EQ(videos->rows.size(), 1u);
  const auto& clip = videos->rows.front();
  EXPECT_EQ(clip.matchKey, "IMG_0100.MOV");
  expectFields(clip, {{"rotation", "null"}, {"width", "32"}, {"height", "64"}});
  forEachWritten(videoDestinations(reader), folder.path(),
                 [&](const DestinationRun& run, const CatalogListing& read, const CatalogCreatorResult& result) {
                   expectArrivedOrNamed(source, read, run, result, {"rotation", "width", "height"}, "IMG_0100.MOV");
                 });
}

// A phone's clip names its camera among Apple's keys: the make and model reach every destination
// that holds a video's camera, or the run names them as lost for that clip.
TEST(VideoMarks, AClipsCameraArrivesOrIsNamed) {
  tests::TemporaryFolder folder;
  const auto tree = folder.path() / "iPhone";
  fs::create_directories(tree / "2023-07");
  const auto clipPath = (tree / "2023-07" / "IMG_0101.MOV").string();
  if (!tremoline::test::writeRotatedMP4(clipPath, 64, 32, 0, 5)) GTEST_SKIP() << "no MPEG-4 encoder";
  tremoline::test::tagWithExiftool(clipPath, {"-Keys:Make=Apple", "-Keys:Model=iPhone 15 Pro"});
  const auto reader = [tree] { return std::shared_ptr<CatalogHelper>(FinderCatalogHelper::make(tree.string(), {})); };
  const auto source = videosOf(reader());
  const auto* videos = source.section("videos");
  ASSERT_TRUE(videos);
  ASSERT_EQ(videos->rows.size(), 1u);
  expectFields(videos->rows.front(), {{"make", "Apple"}, {"camera", "\"iPhone 15 Pro\""}});
  forEachWritten(videoDestinations(reader), folder.path(),
                 [&](const DestinationRun& run, const CatalogListing& read, const CatalogCreatorResult& result) {
                   expectArrivedOrNamed(source, read, run, result, {"make", "camera"}, "IMG_0101.MOV");
                 });
}

}  // namespace
}  // namespace tremoline::kit
