#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include "core/db/database.h"
#include "core/imaging/image_source.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_types.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/photos/photos_queries.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "platform/progress/progress.h"
#include "support/image_fixtures.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::PhotosGenerationShape;
using testing::PhotosSampleLibrary;

std::shared_ptr<NewApplePhotosCatalogHelper> load(const fs::path& package,
                                                  CatalogLoadingHint hint = CatalogLoadingHint::standard) {
  auto reader = NewApplePhotosCatalogHelper::make(package.string(), CatalogHelperConfiguration{});
  EXPECT_NE(reader, nullptr);
  reader->load(hint);
  return reader;
}

std::set<std::string> uuidsOf(const auto& objects) {
  std::set<std::string> uuids;
  for (const auto& object : objects) uuids.insert(object->uuid());
  return uuids;
}

std::string wallClock(std::optional<Date> date) { return date ? wallClockText(*date, std::nullopt, false) : "none"; }

std::string listingWithoutRoot(const CatalogHelperPtr& reader, const fs::path& root) {
  auto text = listingJSON(catalogListing(reader));
  for (std::size_t at; (at = text.find(root.string())) != std::string::npos;)
    text.replace(at, root.string().size(), "ROOT");
  return text;
}

class PhotosGenerationTest : public ::testing::TestWithParam<PhotosGenerationShape> {
 protected:
  tests::ScopedTimeZone zone_{"UTC"};
  tests::TemporaryFolder folder_;
};

// Every generation's numbering gives the same library: the join tables come from its own entity numbers.
TEST_P(PhotosGenerationTest, ReadsTheSampleLibraryThroughItsOwnNumbering) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), GetParam());
  const auto reader = load(sample.package);
  EXPECT_TRUE(reader->generation().isSupported()) << reader->generation().description();

  EXPECT_EQ(uuidsOf(reader->masters(nullptr)),
            (std::set<std::string>{sample.sunset, sample.harbour, sample.rawPair, sample.referenced, sample.edited,
                                   sample.epoch, sample.livePhoto, sample.rotated, sample.externalEdit,
                                   sample.externalEdit + "_EDITED", sample.burstPick, sample.burstBefore,
                                   sample.burstAfter}));
  EXPECT_EQ(reader->versionIds().size(), 13u);
  EXPECT_EQ(uuidsOf(reader->videos(nullptr)),
            (std::set<std::string>{sample.video, sample.video + "_EDITED", sample.livePhoto + "_LIVE"}));

  const auto sunset = reader->version(sample.sunset + "-MV");
  ASSERT_NE(sunset, nullptr);
  std::set<std::string> keywords, people;
  const auto sunsetKeywords = reader->keywords(sunset.get());
  ASSERT_TRUE(sunsetKeywords);
  for (const auto& keyword : *sunsetKeywords)
    (keyword.type == CatalogKeywordType::person ? people : keywords).insert(*keyword.name);
  EXPECT_EQ(keywords, (std::set<std::string>{sample.nfdKeyword, "東京"}));
  EXPECT_EQ(people, std::set<std::string>{"Anna"});
  EXPECT_EQ(sunset->metadata()->title(), "Sunset 夕日");
  EXPECT_EQ(sunset->metadata()->caption(), "Evening over the bay");
  EXPECT_EQ(sunset->metadata()->favorite(), true);

  // Keywords, captions and edited IPTC hang on the additional-attributes row, not the asset's key.
  const auto edited = reader->version(sample.edited + "-MV");
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->metadata()->title(), "Edited title");
  EXPECT_EQ(edited->metadata()->caption(), "Edited caption");
  EXPECT_EQ(edited->metadata()->copyright(), "© 2024 Anna");
  EXPECT_EQ(edited->metadata()->starRating(), 3);
  EXPECT_TRUE(std::dynamic_pointer_cast<NewApplePhotosVersionDefinition>(edited)->hasAdjustments());
  EXPECT_EQ(reader->version(sample.harbour + "-MV")->metadata()->caption(), "港の朝");
  EXPECT_FALSE(reader->version(sample.harbour + "-MV")->metadata()->title());

  // Two albums share a title; hidden and trashed members reach no destination.
  const auto trip = reader->album(sample.tripAlbum);
  const auto second = reader->album(sample.secondTripAlbum);
  ASSERT_TRUE(trip && second);
  EXPECT_EQ(trip->name(), "Trip");
  EXPECT_EQ(second->name(), "Trip");
  EXPECT_EQ(trip->orderedVersionsUuids(), (std::vector<std::string>{sample.sunset + "-MV", sample.harbour + "-MV"}));
  // The rendering of an edit made elsewhere is in its original's albums, just before it.
  EXPECT_EQ(second->orderedVersionsUuids(),
            (std::vector<std::string>{sample.rawPair + "-MV", sample.video + "_EDITED-MV", sample.video + "-MV",
                                      sample.edited + "-MV", sample.externalEdit + "_EDITED-MV",
                                      sample.externalEdit + "-MV"}));
  EXPECT_EQ(trip->parentUuid(), sample.travelFolder);
  EXPECT_FALSE(second->parentUuid());
  EXPECT_EQ(reader->albumIds().size(), 2u);
  EXPECT_EQ(reader->folderIds(), std::vector<std::string>{sample.travelFolder});

  // Faces by person, on masters; an unconfirmed person and faces on hidden assets stay out.
  std::set<std::string> faceIds;
  for (const auto& face : reader->detectedFaces())
    faceIds.insert(std::dynamic_pointer_cast<CatalogObject>(face)->uuid());
  EXPECT_EQ(faceIds, (std::set<std::string>{sample.sunset + "|" + sample.anna, sample.harbour + "|" + sample.anna,
                                            sample.rawPair + "|P3000000-0000-4000-8000-000000000003"}));
  EXPECT_EQ(reader->face("P3000000-0000-4000-8000-000000000003")->name(), "Bob Müller");
  EXPECT_FALSE(reader->face(sample.unnamedPerson));

  // The raw of a raw+JPEG pair is the master; the file name comes from the companion resource.
  const auto pair = reader->master(sample.rawPair);
  EXPECT_EQ(fs::path(*pair->masterPath()).filename().string(), sample.rawPair + "_4.cr2");
  EXPECT_TRUE(pair->isTrulyRaw());
  EXPECT_EQ(pair->originalFileName(), "IMG_1003.cr2");

  const auto referenced = reader->master(sample.referenced);
  EXPECT_TRUE(referenced->fileIsReference());
  EXPECT_EQ(referenced->recordedMasterPath(), "/Volumes/Photo Disk/2019/Trip/DSC_1000.NEF");
  EXPECT_EQ(referenced->pathResolution(), "offline");

  const auto import = reader->importSession(sample.importSession);
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(uuidsOf(reader->masters(*import)).size(), 13u);
}

TEST_P(PhotosGenerationTest, GivesTheSameListingAsTheFirstGeneration) {
  const auto& first = testing::currentPhotosGenerations().front();
  tests::TemporaryFolder other;
  const auto expected = testing::buildPhotosSampleLibrary(other.path(), first);
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), GetParam());
  EXPECT_EQ(listingWithoutRoot(load(sample.package), folder_.path()),
            listingWithoutRoot(load(expected.package), other.path()));
}

INSTANTIATE_TEST_SUITE_P(Generations, PhotosGenerationTest, ::testing::ValuesIn(testing::currentPhotosGenerations()),
                         [](const auto& info) {
                           auto name = info.param.name;
                           for (auto& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

class PhotosReaderTest : public ::testing::Test {
 protected:
  tests::ScopedTimeZone zone_{"UTC"};
  const PhotosGenerationShape& sonoma() { return testing::currentPhotosGenerations()[4]; }
  tests::TemporaryFolder folder_;
};

// The version follows ZDATECREATED (adjusted in Photos); the master prefers the camera's EXIF clock.
// The motion of a Live Photo is dated as its version: the moment Photos shows.
TEST_F(PhotosReaderTest, CaptureDatesFollowTheAdjustedMomentAndTheirOffsets) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma());
  // The harbour's date was adjusted in Photos, the sunset's was not.
  for (const auto& uuid : {sample.sunset, sample.harbour}) testing::makePhotosLivePhoto(sample, uuid);
  const auto reader = load(sample.package);
  struct Case {
    std::string uuid;
    std::string version, master;
    std::optional<int> offset;
    bool livePhoto = false;
  };
  const std::vector<Case> cases{
      {sample.sunset, "2023-07-14T18:30:00", "2023-07-14T18:30:00", 3600, true},
      {sample.harbour, "2021-06-01T12:00:00", "2020-01-01T10:00:00", std::nullopt, true},
      {sample.referenced, "2019-08-10T15:00:00", "2019-08-10T15:00:00", -18000},
      // 123456789012345 seconds fit no date: the import date stands in.
      {sample.edited, "2023-03-08T20:26:40", "2023-03-08T20:26:40", std::nullopt},
      {sample.epoch, "1970-01-01T00:00:00", "1970-01-01T00:00:00", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uuid);
    const auto version = reader->version(c.uuid + "-MV");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(wallClock(version->captureDate()), c.version);
    EXPECT_EQ(version->captureDateOffset(), c.offset);
    EXPECT_EQ(wallClock(reader->master(c.uuid)->captureDate()), c.master);
    const auto motion = reader->video(c.uuid + "_LIVE");
    ASSERT_EQ(motion != nullptr, c.livePhoto);
    if (!motion) continue;
    EXPECT_EQ(wallClock(motion->captureDate()), c.version);
    EXPECT_EQ(motion->captureDateOffset(), c.offset);
    const auto* metadata = dynamic_cast<const NewApplePhotosAssetMetadata*>(motion->metadata().get());
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(wallClock(metadata->values().captureDate), c.version) << "the sidecar's date is the motion's own";
  }
  EXPECT_EQ(wallClock(reader->video(sample.video)->captureDate()), "2023-07-15T12:00:00");
}

// Photos keeps an album's own order in the ordering keys of its member rows: dragging a photo to
// the front gives it the lowest key, its row stays where it was. A row without a key comes last.
TEST_F(PhotosReaderTest, AnAlbumsMembersComeInTheOrderTheUserGaveThem) {
  const auto& shape = sonoma();
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), shape, "Sample", false);
  {
    core::db::Database db(sample.database.string());
    const auto join = "Z_" + std::to_string(shape.albumEntity) + "ASSETS";
    const auto albumColumn = "Z_" + std::to_string(shape.albumEntity) + "ALBUMS";
    const auto assetColumn = "Z_" + std::to_string(shape.assetEntity) + "ASSETS";
    const auto setKey = [&](const std::string& album, const std::string& asset, core::db::DatabaseValue key) {
      db.execute("UPDATE " + join + " SET Z_FOK_" + assetColumn.substr(2) + " = ? WHERE " + albumColumn +
                     " = (SELECT Z_PK FROM ZGENERICALBUM WHERE ZUUID = ?) AND " + assetColumn +
                     " = (SELECT Z_PK FROM ZASSET WHERE ZUUID = ?)",
                 {std::move(key), album, asset});
      ASSERT_EQ(db.changesCount(), 1);
    };
    setKey(sample.tripAlbum, sample.harbour, std::int64_t{512});
    setKey(sample.secondTripAlbum, sample.rawPair, core::db::DatabaseValue());
  }
  const auto reader = load(sample.package);
  // The renderings of edits, which stand before their originals, are known once the versions are read.
  reader->versions(nullptr);
  const auto trip = reader->album(sample.tripAlbum);
  const auto second = reader->album(sample.secondTripAlbum);
  ASSERT_TRUE(trip && second);
  EXPECT_EQ(trip->orderedVersionsUuids(), (std::vector<std::string>{sample.harbour + "-MV", sample.sunset + "-MV"}));
  EXPECT_EQ(second->orderedVersionsUuids(),
            (std::vector<std::string>{sample.video + "_EDITED-MV", sample.video + "-MV", sample.edited + "-MV",
                                      sample.externalEdit + "_EDITED-MV", sample.externalEdit + "-MV",
                                      sample.rawPair + "-MV"}));
}

TEST_F(PhotosReaderTest, DatesOutsideTheRepresentableRangeGiveNoDate) {
  for (const double seconds : {123456789012345.0, -1e18, 1e300}) {
    EXPECT_FALSE(photosDate(core::db::DatabaseValue(seconds))) << seconds;
    EXPECT_FALSE(photosLocalDate(core::db::DatabaseValue(seconds), core::db::DatabaseValue(3600))) << seconds;
  }
  EXPECT_FALSE(photosDate(core::db::DatabaseValue(std::string("yesterday"))));
  EXPECT_EQ(metaDateToUnixSeconds(*photosDate(core::db::DatabaseValue(-978307200))), 0.0);
}

// The shift cached per quarter hour gives the wall clock the zone gives for every row, across its
// changes.
TEST_F(PhotosReaderTest, CachedLocalDatesAgreeWithTheZone) {
  for (const char* zone : {"Europe/Paris", "Australia/Lord_Howe", "America/St_Johns", "UTC"}) {
    tests::ScopedTimeZone scoped(zone);
    PhotosLocalDates cached;
    // Around the spring and autumn changes of 2023 (both hemispheres), every 7 minutes.
    for (const double start : {701740800.0, 718588800.0, 702000000.0, 717000000.0}) {
      for (double seconds = start; seconds < start + 4 * 86400; seconds += 420) {
        for (const int offset : {3600, -12600, 37800}) {
          const core::db::DatabaseValue created(seconds), shift(offset);
          // In the hour a zone repeats, either instant shows the recorded wall clock.
          const auto expected = photosLocalDate(created, shift);
          const auto got = cached.localDate(created, shift);
          ASSERT_TRUE(expected && got);
          ASSERT_EQ(wallClock(got), wallClock(expected)) << zone << " " << seconds;
        }
      }
    }
  }
}

TEST_F(PhotosReaderTest, CountsAndReportsTheAssetsItLeavesOut) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma());
  const auto reader = load(sample.package);
  EXPECT_EQ(reader->leftOutAssets(), (PhotosLeftOutAssets{1, 1, 1, 1, 0, 0}));
  std::size_t hidden = 0, invisible = 0;
  std::set<std::string> hiddenNamed;
  for (const auto& issue : reader->readingIssues()) {
    const bool isHidden = issue.kind == PhotosReadingIssue::Kind::hiddenAsset;
    // Beside the count of each kind, each hidden asset is named by its file.
    if (isHidden && issue.objectId != reader->getCatalogName()) hiddenNamed.insert(issue.objectId);
    hidden += isHidden && issue.objectId == reader->getCatalogName();
    invisible += issue.kind == PhotosReadingIssue::Kind::invisibleAsset;
  }
  EXPECT_EQ(hidden, 2u);
  EXPECT_EQ(hiddenNamed, (std::set<std::string>{"IMG_1008.jpeg", "IMG_1011.mov"}));
  EXPECT_EQ(invisible, 1u);
  const auto ids = reader->masterIds();
  for (const auto& left : {sample.hidden, sample.trashed, sample.invisible}) EXPECT_FALSE(ids.count(left));
  EXPECT_FALSE(reader->videoIds().count(sample.hiddenVideo));
  const auto info = reader->getInfo();
  // The photos handed on: a burst counts with every frame, an edit made elsewhere with its rendering.
  EXPECT_EQ(info->photoCount->versionCount, 13);
  EXPECT_EQ(info->videoCount->versionCount, 2);
  EXPECT_EQ(info->albumCount, 2);
  EXPECT_EQ(info->faceCount, 2);
  EXPECT_EQ(info->databaseVersion, "5001");
}

// Photos shows a burst as its pick and hides the other frames: every frame is handed on, as one
// stack with the pick on top and the others in the order they were taken. A burst whose pick the
// user hid stays out whole, and a frame alone is no stack.
TEST_F(PhotosReaderTest, HandsOnEveryFrameOfABurstAsOneStackPickFirst) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma());
  const std::vector<std::string> frames{sample.burstPick, sample.burstBefore, sample.burstAfter};
  {
    const auto reader = load(sample.package);
    const auto ids = reader->versionIds();
    for (const auto& frame : frames) EXPECT_TRUE(ids.count(frame + "-MV")) << frame;
    ASSERT_EQ(reader->stackIds(), (std::set<std::string>{sample.burst, sample.externalEdit + "_EDITED"}));
    const auto stack = reader->stack(sample.burst);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->versionUuids(), (std::vector<std::string>{sample.burstPick + "-MV", sample.burstBefore + "-MV",
                                                               sample.burstAfter + "-MV"}));
    EXPECT_FALSE(stack->isExpanded());
    EXPECT_EQ(reader->leftOutAssets().invisiblePhotos, 1) << "only the invisible photo of no burst";
  }
  struct Case {
    const char* what;
    std::string update;
    std::string argument;
    bool lastFrameHandedOn;
    std::int64_t invisible;
    std::size_t stackSize;
    std::string alsoRun = {};
  };
  const std::vector<Case> cases{
      {"the pick hidden by the user", "UPDATE ZASSET SET ZHIDDEN = 1 WHERE ZUUID = ?", sample.burstPick, false, 3, 0},
      {"the pick trashed", "UPDATE ZASSET SET ZTRASHEDSTATE = 1 WHERE ZUUID = ?", sample.burstPick, false, 3, 0},
      {"the pick trashed beside another burst that is shown", "UPDATE ZASSET SET ZTRASHEDSTATE = 1 WHERE ZUUID = ?",
       sample.burstPick, false, 3, 0,
       "UPDATE ZASSET SET ZAVALANCHEUUID = 'B2E1F0C4-OTHER' WHERE ZUUID = '" + sample.edited + "'"},
      {"one frame left beside the pick", "UPDATE ZASSET SET ZTRASHEDSTATE = 1 WHERE ZUUID = ?", sample.burstBefore,
       true, 1, 2},
      {"the pick alone", "UPDATE ZASSET SET ZTRASHEDSTATE = 1 WHERE ZAVALANCHEUUID = ? AND ZVISIBILITYSTATE != 0",
       sample.burst, false, 1, 0},
      {"a hidden frame marked as the user's pick", "UPDATE ZASSET SET ZAVALANCHEPICKTYPE = 8 WHERE ZUUID = ?",
       sample.burstAfter, true, 1, 3},
      // A second frame the user kept is shown on its own in Photos: under the pick of a folded stack it
      // would be hidden.
      {"a second frame kept and shown by the user",
       "UPDATE ZASSET SET ZAVALANCHEPICKTYPE = 8, ZVISIBILITYSTATE = 0 WHERE ZUUID = ?", sample.burstAfter, true, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tests::TemporaryFolder folder;
    const auto changed = testing::buildPhotosSampleLibrary(folder.path(), sonoma());
    {
      core::db::Database db(changed.database.string());
      db.execute(c.update, {c.argument});
      if (!c.alsoRun.empty()) db.execute(c.alsoRun);
      // The progress total counts the photos the reading hands on, frames of a shown pick among them.
      const auto handedOn = db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET za WHERE ZKIND = 0 AND " +
                                                        photos_detail::handedOnCondition("za", true));
      EXPECT_EQ(db.fetchValue<std::int64_t>(photos_detail::photoCountQuery(true)), handedOn);
    }
    const auto reader = load(changed.package);
    EXPECT_EQ(reader->versionIds().count(sample.burstAfter + "-MV") > 0, c.lastFrameHandedOn);
    EXPECT_EQ(reader->leftOutAssets().invisiblePhotos, c.invisible);
    auto stacks = reader->stacks();
    // The fixture's edit made elsewhere is a stack of its own.
    stacks.erase(
        std::remove_if(stacks.begin(), stacks.end(), [&](const auto& stack) { return stack->uuid() != sample.burst; }),
        stacks.end());
    ASSERT_EQ(stacks.size(), c.stackSize ? 1u : 0u);
    if (!c.stackSize) continue;
    EXPECT_EQ(stacks.front()->versionUuids().size(), c.stackSize);
    // The frame the library shows stays on top.
    EXPECT_EQ(stacks.front()->versionUuids().front(), sample.burstPick + "-MV");
  }
}

// Recent rows live only in the write-ahead log: every read applies it, and the library's folder is
// byte-identical afterwards with no new file (no -shm either).
TEST_F(PhotosReaderTest, ReadsTheLogAndLeavesTheLibraryUntouched) {
  for (const bool withWal : {true, false}) {
    SCOPED_TRACE(withWal);
    tests::TemporaryFolder folder;
    const auto sample = testing::buildPhotosSampleLibrary(folder.path(), sonoma(), "Sample", withWal);
    const auto before = testing::fileSnapshot(sample.package);
    {
      const auto reader = std::dynamic_pointer_cast<NewApplePhotosCatalogHelper>(
          CatalogHelperFactory::getCatalogHelper(sample.package.string(), CatalogHelperConfiguration{}));
      ASSERT_NE(reader, nullptr);
      reader->load(CatalogLoadingHint::standard);
      EXPECT_EQ(reader->isOpeningACopy(), withWal);
      EXPECT_TRUE(reader->hasVersion(sample.edited + "-MV"));
      EXPECT_TRUE(reader->videoIds().count(sample.video));
      catalogListing(reader);
      reader->unLoad();
    }
    EXPECT_EQ(testing::fileSnapshot(sample.package), before);
  }
}

TEST_F(PhotosReaderTest, RefusesACatalinaLibraryWithTheUpgradeHint) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), testing::catalinaPhotosGeneration());
  auto reader = NewApplePhotosCatalogHelper::make(sample.package.string(), CatalogHelperConfiguration{});
  try {
    reader->load(CatalogLoadingHint::standard);
    FAIL() << "a macOS 10.15 library was read";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotLoad);
    const std::string text = error.what();
    EXPECT_NE(text.find("Unsupported major version = 13"), std::string::npos) << text;
    EXPECT_NE(text.find("macOS 11 or later"), std::string::npos) << text;
    EXPECT_NE(text.find(sample.package.string()), std::string::npos) << text;
  }
  EXPECT_EQ(reader->dbQueue(), nullptr);
}

TEST_F(PhotosReaderTest, GenerationsByModelVersion) {
  struct Case {
    std::optional<double> model;
    OSVersionForPhotos os;
    int version;
  };
  for (const auto& c : std::vector<Case>{{16000.5, OSVersionForPhotos::Ventura, 16},
                                         {17999, OSVersionForPhotos::Sonoma, 17},
                                         {18600, OSVersionForPhotos::Sequoia, 18},
                                         {19320, OSVersionForPhotos::Tahoe, 19},
                                         {13999, OSVersionForPhotos::Unsupported, 13},
                                         {20001, OSVersionForPhotos::Unsupported, 20},
                                         {std::nullopt, OSVersionForPhotos::Unsupported, -1},
                                         {std::nan(""), OSVersionForPhotos::Unsupported, -1}}) {
    const auto generation = photosGeneration(c.model);
    EXPECT_EQ(generation.os, c.os);
    EXPECT_EQ(generation.version, c.version);
  }
  EXPECT_EQ(photosGeneration(std::nullopt).description(), "Unsupported major version = -1");
}

// A bad row is skipped with an issue; the other rows are read.
TEST_F(PhotosReaderTest, SkipsARowThatCannotBeReadAndSaysSo) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma(), "Sample", false);
  {
    core::db::Database db(sample.database.string());
    db.execute("UPDATE ZASSET SET ZFILENAME = '../../escape.jpeg' WHERE ZUUID = ?", {sample.epoch});
    db.execute("UPDATE ZASSET SET ZDIRECTORY = '../..' WHERE ZUUID = ?", {sample.harbour});
    db.execute("UPDATE ZASSET SET ZUUID = NULL WHERE Z_PK = 3");
  }
  const auto reader = load(sample.package);
  EXPECT_EQ(reader->masterIds(),
            (std::set<std::string>{sample.sunset, sample.referenced, sample.edited, sample.livePhoto, sample.rotated,
                                   sample.externalEdit, sample.externalEdit + "_EDITED", sample.burstPick,
                                   sample.burstBefore, sample.burstAfter}));
  std::set<std::string> skipped;
  for (const auto& issue : reader->readingIssues())
    if (issue.kind == PhotosReadingIssue::Kind::corruptedRow) skipped.insert(issue.objectId);
  EXPECT_EQ(skipped, (std::set<std::string>{sample.epoch, sample.harbour, "Z_PK=3"}));
}

// Photos writes a rating as one character a star and shows up to five: more characters arrive as
// five stars, and the photo or video is named with what the library holds.
TEST_F(PhotosReaderTest, AStarRatingOfMoreThanFiveCharactersIsFiveStarsAndNamed) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma(), "Sample", false);
  struct Case {
    std::string asset;
    std::string stored;
    std::optional<int> stars;
    // The end of the report's line for it, when it is named.
    std::optional<std::string> named;
  };
  const std::vector<Case> cases{
      // Seven stars of three bytes each: characters are counted, not bytes.
      {sample.edited, "\u2605\u2605\u2605\u2605\u2605\u2605\u2605", 5,
       "7 of {} is beyond 0 to 5 stars: the photo has 5 stars"},
      {sample.externalEdit, "*****", 5, std::nullopt},
      {sample.sunset, "", 0, std::nullopt},
      {sample.video, "******", 5, "6 of {} is beyond 0 to 5 stars: the video has 5 stars"},
  };
  {
    core::db::Database db(sample.database.string());
    for (const auto& c : cases) {
      db.execute(
          "DELETE FROM ZEDITEDIPTCATTRIBUTES WHERE ZASSETATTRIBUTES IN (SELECT aa.Z_PK FROM "
          "ZADDITIONALASSETATTRIBUTES aa JOIN ZASSET za ON za.Z_PK = aa.ZASSET WHERE za.ZUUID = ?)",
          {c.asset});
      db.execute(
          "INSERT INTO ZEDITEDIPTCATTRIBUTES (Z_ENT, ZASSETATTRIBUTES, ZSTARRATING) SELECT 22, aa.Z_PK, ? "
          "FROM ZADDITIONALASSETATTRIBUTES aa JOIN ZASSET za ON za.Z_PK = aa.ZASSET WHERE za.ZUUID = ?",
          {c.stored, c.asset});
    }
  }
  const auto reader = load(sample.package);
  std::map<std::string, std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asset);
    const bool video = c.asset == sample.video;
    const auto metadata = video ? reader->video(c.asset)->metadata() : reader->version(c.asset + "-MV")->metadata();
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->starRating(), c.stars);
    if (!c.named) continue;
    const auto name = video ? reader->video(c.asset)->originalFileName() : reader->master(c.asset)->originalFileName();
    ASSERT_TRUE(name);
    auto text = "The rating " + *c.named;
    text.replace(text.find("{}"), 2, *name);
    expected[*name] = text;
  }
  std::map<std::string, std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.message.find("rating") != std::string::npos) {
      EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::valueLost) << loss.message;
      named[loss.objectId] = loss.message;
    }
  EXPECT_EQ(named, expected);
}

// Two rows of one uuid (a damaged store): the later row is the asset, its master and version
// are found by that uuid, and they outlive the reader with their texts.
TEST_F(PhotosReaderTest, ALaterRowOfTheSameUuidReplacesTheEarlierOne) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma(), "Sample", false);
  std::int64_t later = 0;
  {
    core::db::Database db(sample.database.string());
    later = db.fetchValue<std::int64_t>("SELECT Z_PK FROM ZASSET WHERE ZUUID = ?", {sample.harbour}).value_or(0);
    ASSERT_GT(later,
              db.fetchValue<std::int64_t>("SELECT Z_PK FROM ZASSET WHERE ZUUID = ?", {sample.sunset}).value_or(0));
    db.execute("UPDATE ZASSET SET ZUUID = ? WHERE Z_PK = ?", {sample.sunset, later});
  }
  std::shared_ptr<const NewApplePhotosMasterDefinition> master;
  VersionDefinitionPtr version;
  {
    const auto reader = load(sample.package);
    EXPECT_EQ(reader->masterIds().count(sample.harbour), 0u);
    EXPECT_EQ(reader->masters(nullptr).size(), reader->masterIds().size());
    EXPECT_EQ(reader->versions(nullptr).size(), reader->versionIds().size());
    master = std::dynamic_pointer_cast<const NewApplePhotosMasterDefinition>(reader->master(sample.sunset));
    version = reader->version(sample.sunset + "-MV");
  }
  ASSERT_TRUE(master && version);
  EXPECT_EQ(master->modelId(), later);
  EXPECT_EQ(master->uuid(), sample.sunset);
  EXPECT_EQ(version->uuid(), sample.sunset + "-MV");
  EXPECT_EQ(version->masterUuid(), sample.sunset);
  EXPECT_EQ(version->masterPath(), master->masterPath());
  ASSERT_TRUE(master->masterPath());
  EXPECT_TRUE(master->masterPath()->ends_with(".heic")) << *master->masterPath();
}

// A store failing mid-read is an error, never an empty library, and nothing partial is kept.
TEST_F(PhotosReaderTest, AFailingStoreIsAnErrorAndNothingPartialIsKept) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma(), "Sample", false);
  {
    core::db::Database db(sample.database.string());
    db.execute("DROP TABLE ZEDITEDIPTCATTRIBUTES");
    db.execute("CREATE VIEW ZEDITEDIPTCATTRIBUTES AS SELECT * FROM ZNOWHERE");
  }
  const auto reader = load(sample.package);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      reader->masters(nullptr);
      FAIL() << "the failure was not reported";
    } catch (const CatalogError& error) {
      EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotAccessMaster);
      EXPECT_NE(std::string(error.what()).find(sample.package.string()), std::string::npos);
    }
  }
}

// Writers ask from many threads at once: the first read is made once and every caller sees it whole.
TEST_F(PhotosReaderTest, ConcurrentCallersShareOneRead) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma());
  const auto reader = load(sample.package);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      const bool ok =
          i % 2 ? reader->versions(nullptr).size() == 13 && reader->album(sample.tripAlbum)->versionsUuids().size() == 2
                : reader->masters(nullptr).size() == 13 &&
                      reader->keywords(reader->version(sample.sunset + "-MV").get())->size() == 3;
      if (!ok) ++wrong;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

class Cancelled final : public core::HasCancellation {
 public:
  bool isCancelled() const override { return true; }
};

TEST_F(PhotosReaderTest, ACancelledReadKeepsNothing) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma());
  const auto reader = load(sample.package);
  Cancelled cancelled;
  EXPECT_TRUE(reader->masters(&cancelled).empty());
  EXPECT_EQ(reader->masters(nullptr).size(), 13u);
}

// Each photo counts once when its row is read and once when its file is; the files are read
// unless the configuration says the library's own values are enough.
TEST_F(PhotosReaderTest, MasterProgressAndTheMastersFiles) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma());
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipping the files" : "reading the files");
    CatalogHelperConfiguration configuration;
    if (skip) {
      configuration.add(
          CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk));
      configuration.add(
          CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadRawDataFromDisk));
    }
    auto reader = NewApplePhotosCatalogHelper::make(sample.package.string(), configuration);
    reader->load(CatalogLoadingHint::standard);
    std::vector<std::int64_t> completed;
    std::int64_t total = -1;
    const auto token = reader->addProgressBlock(ProgressScope::masterScanning, [&](const auto& progress) {
      completed.push_back(progress->completedUnitCount());
      total = progress->totalUnitCount();
    });
    // The rendering of the outside edit is a master beyond the library's photos, counted with none.
    EXPECT_EQ(reader->masters(nullptr).size(), 13u);
    EXPECT_EQ(total, 24);
    ASSERT_FALSE(completed.empty());
    EXPECT_EQ(completed.back(), 24);
    EXPECT_TRUE(std::is_sorted(completed.begin(), completed.end()));
    const auto* sunset = dynamic_cast<const HasMasterFileProperties*>(reader->master(sample.sunset).get());
    ASSERT_TRUE(sunset);
    EXPECT_EQ(sunset->masterIOProperties().has_value(), !skip);
  }
}

// A photo whose row gives its size and orientation has its file read only when its properties are
// first asked for, then once whichever threads ask: the listing, which prints the row's values,
// reads none of them.
TEST_F(PhotosReaderTest, TheFileOfAPhotoWhoseRowGivesItsGeometryIsReadWhenFirstAskedFor) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma());
  const auto reader = load(sample.package);
  const auto listed = listingJSON(catalogListing(reader, {"masters", "versions"}));
  const auto sunset = reader->master(sample.sunset);
  const auto* asked = dynamic_cast<const HasMasterFileProperties*>(sunset.get());
  ASSERT_TRUE(asked && sunset->masterPath());
  // Not read yet: the file as it is when first asked for gives them.
  testing::writeBytes(*sunset->masterPath(), *testing::sceneImage(40, 10).jpegData(0.9));
  std::vector<std::optional<core::ImageProperties>> answers(8);
  {
    std::vector<std::thread> threads;
    for (auto& answer : answers) threads.emplace_back([&] { answer = asked->masterIOProperties(); });
    for (auto& thread : threads) thread.join();
  }
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->imageSize(), (core::CGSize{40, 10}));
  }
  // The row's geometry stands, as before.
  EXPECT_EQ(sunset->pixelWidth(), 16);
  EXPECT_EQ(listingJSON(catalogListing(reader, {"masters", "versions"})), listed);
}

// One master's version is read on its own, with its keywords, while the library's lists stay
// unread; a later full read and a cancelled one leave it be.
TEST_F(PhotosReaderTest, OneMastersVersionIsReadOnItsOwn) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma());
  const auto sunset = load(sample.package)->master(sample.sunset);
  ASSERT_TRUE(sunset);
  const auto reader = load(sample.package);
  const auto versions = reader->incrementalVersions(*sunset);
  ASSERT_TRUE(versions && versions->size() == 1u);
  const auto& version = versions->front();
  EXPECT_EQ(version->uuid(), sample.sunset + "-MV");
  EXPECT_EQ(version->metadata()->title(), "Sunset 夕日");
  EXPECT_EQ(reader->incrementalMasterCount(), 0);
  const auto keywords = reader->keywords(version.get());
  ASSERT_TRUE(keywords);
  std::set<std::string> names;
  for (const auto& keyword : *keywords) names.insert(keyword.name.value_or(""));
  EXPECT_TRUE(names.count("東京")) << names.size();
  EXPECT_EQ(reader->version(sample.sunset + "-MV"), version);
  EXPECT_EQ(reader->incrementalVersions(*sunset)->front(), version);

  Cancelled cancelled;
  EXPECT_TRUE(reader->versions(&cancelled).empty());
  EXPECT_EQ(reader->incrementalVersions(*sunset)->front(), version);
  EXPECT_EQ(reader->versions(nullptr).size(), 13u);
  EXPECT_EQ(reader->incrementalMasterCount(), 13);
  // Once the lists are read, a master's version comes from them.
  EXPECT_EQ(reader->incrementalVersions(*reader->master(sample.harbour))->front(),
            reader->version(sample.harbour + "-MV"));
}

// Referenced originals in two folders of one disk keep their layout below the folder they share;
// the managed ones stay below the package's originals.
TEST_F(PhotosReaderTest, ReferencedFoldersClusterUnderTheFolderTheyShare) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma(), "Sample", false);
  {
    core::db::Database db(sample.database.string());
    db.execute("UPDATE ZASSET SET ZDIRECTORY = '/Volumes/Photo Disk/2019/Home' WHERE Z_PK = 2");
    db.execute(
        "INSERT INTO ZINTERNALRESOURCE (Z_PK, Z_ENT, ZASSET, ZRESOURCETYPE, ZRECIPEID, ZVERSION, "
        "ZFILESYSTEMBOOKMARK, ZFILESYSTEMVOLUME) VALUES (9, 1, 2, 0, 0, 0, 1, 1)");
  }
  const auto reader = load(sample.package);
  const auto folders = reader->masterFolders();
  EXPECT_EQ(std::set<std::string>(folders.begin(), folders.end()),
            (std::set<std::string>{"/Volumes/Photo Disk/2019/Home", "/Volumes/Photo Disk/2019/Trip"}));
  std::vector<std::string> roots;
  for (const auto& root : reader->masterRootFolders()) roots.push_back(root.path);
  EXPECT_EQ(roots, (std::vector<std::string>{reader->catalogOriginalsUrl(), "/Volumes/Photo Disk/2019"}));
  EXPECT_EQ(reader->masterRootFolder("/Volumes/Photo Disk/2019/Home/IMG_2.heic")->path, "/Volumes/Photo Disk/2019");
  const auto managed = *reader->master(sample.sunset)->masterPath();
  EXPECT_EQ(reader->masterRootFolder(managed)->path, reader->catalogOriginalsUrl());
  EXPECT_FALSE(reader->masterRootFolder("/elsewhere/IMG_9.jpg"));
}

// The migration hint adds the JPEG companion of a raw+JPEG pair; other loads give the raw alone.
TEST_F(PhotosReaderTest, RawAndJpegPairsOnMacOS11AndLater) {
  for (const auto& shape : {testing::currentPhotosGenerations()[0], sonoma()}) {
    SCOPED_TRACE(shape.name);
    tests::TemporaryFolder folder;
    const auto sample = testing::buildPhotosSampleLibrary(folder.path(), shape);
    const auto reader = load(sample.package, CatalogLoadingHint::migration);
    const auto companion = reader->master(sample.rawPair + "_ALT");
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->fileFormat(), ImageType::JPG);
    EXPECT_FALSE(companion->isTrulyRaw());
    EXPECT_EQ(fs::path(*companion->masterPath()).filename().string(), sample.rawPair + ".jpeg");
    EXPECT_EQ(reader->masterIdsWithAlternate(), std::set<std::string>{sample.rawPair});
    EXPECT_EQ(reader->master(sample.rawPair)->fileFormat(), ImageType::RAW);
  }
}

TEST_F(PhotosReaderTest, ReadsTheReferenceEmptyLibrary) {
  const fs::path reference = fs::path(TREMOLINE_REFERENCE_DIR) / "photos" / "empty-library-macos13.5.photoslibrary";
  if (!fs::exists(reference)) GTEST_SKIP() << "no reference library at " << reference;
  const auto before = testing::fileSnapshot(reference);
  {
    const auto reader = std::dynamic_pointer_cast<NewApplePhotosCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(reference.string(), CatalogHelperConfiguration{}));
    ASSERT_NE(reader, nullptr);
    reader->load(CatalogLoadingHint::standard);
    EXPECT_EQ(reader->generation().os, OSVersionForPhotos::Ventura);
    EXPECT_TRUE(reader->schema().keywordTable && reader->schema().albumTable);
    EXPECT_TRUE(reader->masters(nullptr).empty());
    EXPECT_TRUE(reader->videos(nullptr).empty());
    EXPECT_TRUE(reader->albums().empty());
    // The system's own containers of other kinds hold nothing a user made: none is reported.
    for (const auto& issue : reader->readingIssues())
      EXPECT_NE(issue.kind, PhotosReadingIssue::Kind::albumLeftOut) << issue.objectId << ": " << issue.message;
    EXPECT_EQ(reader->getInfo()->photoCount->versionCount, 0);
    EXPECT_EQ(reader->catalogUUID(), "FB0D7166-9E8C-4221-B8B7-ECBB52D34CC3");
    reader->unLoad();
  }
  EXPECT_EQ(testing::fileSnapshot(reference), before);
}

// An edit made in another application is only a picture Photos rendered: the photo stays its
// unedited original, with no adjustment a destination would count as lost, and the rendering is
// a photo of its own on top of it in one stack, named after it and carrying its metadata. In a
// burst it joins the burst's stack; an edited video's rendered movie is a video of its own; without
// its file an edit is reported as not carried.
TEST_F(PhotosReaderTest, AnEditMadeElsewhereArrivesAsItsRenderingStackedOnTheOriginal) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma());
  const auto renders = sample.package / "resources" / "renders";
  const auto renderOf = [&](const std::string& uuid) {
    return renders / std::string(1, uuid.front()) / (uuid + "_1_201_a.jpeg");
  };
  const auto editTexts = [](NewApplePhotosCatalogHelper& reader) {
    std::vector<std::string> texts;
    for (const auto& issue : reader.readingIssues())
      if (issue.kind == PhotosReadingIssue::Kind::editNotCarried)
        texts.push_back(issue.objectId + ": " + issue.message);
    return texts;
  };
  const std::string renderedUuid = sample.externalEdit + "_EDITED";
  {
    const auto reader = load(sample.package);
    const auto original = reader->version(sample.externalEdit + "-MV");
    const auto rendering = reader->version(renderedUuid + "-MV");
    ASSERT_TRUE(original && rendering);
    ASSERT_TRUE(original->adjustments());
    EXPECT_FALSE(original->adjustments()->hasNonSupportedAdjustments());
    EXPECT_FALSE(original->adjustments()->hasNonDefaultAdjustments());

    const auto master = reader->master(rendering->masterUuid());
    ASSERT_TRUE(master && master->masterPath());
    EXPECT_TRUE(fs::equivalent(*master->masterPath(), renderOf(sample.externalEdit)));
    EXPECT_EQ(master->originalFileName(), "IMG_1014 (edited).jpeg");
    EXPECT_EQ(master->fileFormat(), ImageType::JPG);
    EXPECT_FALSE(master->fileIsReference());
    EXPECT_FALSE(master->isTrulyRaw());
    EXPECT_EQ(master->fileWidth(), 16);

    const auto& ours = *rendering->metadata();
    const auto& theirs = *original->metadata();
    EXPECT_EQ(ours.title(), "Harbour lights");
    EXPECT_EQ(ours.starRating(), 2);
    EXPECT_EQ(ours.starRating(), theirs.starRating());
    const auto placeOf = [](const PhotoMetadata& metadata) {
      const auto& values = dynamic_cast<const NewApplePhotosAssetMetadata&>(metadata).values();
      return std::pair(values.latitude, values.longitude);
    };
    EXPECT_EQ(placeOf(ours), std::pair(std::optional<double>(43.2951), std::optional<double>(5.3744)));
    EXPECT_EQ(placeOf(ours), placeOf(theirs));
    EXPECT_EQ(rendering->captureDate(), original->captureDate());
    EXPECT_EQ(rendering->captureDateOffset(), original->captureDateOffset());
    const auto namesOf = [&](const VersionDefinition& version) {
      std::vector<std::string> names;
      if (const auto keywords = reader->keywords(&version))
        for (const auto& keyword : *keywords) names.push_back(keyword.name.value_or(""));
      return names;
    };
    const auto ourKeywords = namesOf(*rendering), theirKeywords = namesOf(*original);
    EXPECT_EQ(ourKeywords, std::vector<std::string>{"東京"});
    EXPECT_EQ(ourKeywords, theirKeywords);

    const auto stack = reader->stack(renderedUuid);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->versionUuids(), (std::vector<std::string>{renderedUuid + "-MV", sample.externalEdit + "-MV"}));
    EXPECT_FALSE(stack->isExpanded());
    EXPECT_EQ(editTexts(*reader), (std::vector<std::string>{
                                      "IMG_1014.jpeg: The edit made in com.pixelmatorteam.pixelmator.x is carried as "
                                      "its rendered picture, stacked on the unedited original: Photos keeps no "
                                      "develop settings of it",
                                      "IMG_1007.mov: The edit of the video in Apple Photos is carried as its rendered "
                                      "movie, a video of its own beside the original: Photos keeps no settings of "
                                      "it"}));

    // An edited video is its rendered movie too: a video of its own, named after the original.
    const auto clip = reader->video(sample.video);
    const auto movie = reader->video(sample.video + "_EDITED");
    ASSERT_TRUE(clip && movie && movie->videoPath());
    EXPECT_TRUE(fs::equivalent(*movie->videoPath(), renders / "1" / (sample.video + "_2_0_a.mov")));
    EXPECT_EQ(movie->originalFileName(), "IMG_1007 (edited).mov");
    EXPECT_FALSE(movie->fileIsReference());
    EXPECT_EQ(movie->metadata()->title(), "Clip");
    EXPECT_EQ(movie->metadata()->caption(), "Waves at noon");
    EXPECT_EQ(movie->captureDate(), clip->captureDate());
    const auto movieVersion = reader->videoVersion(sample.video + "_EDITED-MV");
    const auto clipVersion = reader->videoVersion(sample.video + "-MV");
    ASSERT_TRUE(movieVersion && clipVersion);
    EXPECT_EQ(reader->keywords(movieVersion.get())->size(), reader->keywords(clipVersion.get())->size());
    EXPECT_FALSE(reader->keywords(movieVersion.get())->empty());
  }
  {
    // A frame of a burst edited elsewhere, as Photos keeps it.
    const auto frame = sample.burstBefore;
    const auto folder = renders / std::string(1, frame.front());
    fs::create_directories(folder);
    fs::copy_file(renders / "8" / (sample.externalEdit + ".plist"), folder / (frame + ".plist"));
    fs::copy_file(renderOf(sample.externalEdit), renderOf(frame));
    core::db::Database db(sample.database.string());
    db.execute("UPDATE ZASSET SET ZHASADJUSTMENTS = 1 WHERE ZUUID = ?", {frame});
  }
  {
    const auto reader = load(sample.package);
    const auto burst = reader->stack(sample.burst);
    ASSERT_TRUE(burst);
    EXPECT_EQ(burst->versionUuids(),
              (std::vector<std::string>{sample.burstPick + "-MV", sample.burstBefore + "_EDITED-MV",
                                        sample.burstBefore + "-MV", sample.burstAfter + "-MV"}));
    EXPECT_EQ(reader->stackIds(), (std::set<std::string>{sample.burst, renderedUuid}));
  }
  fs::remove(renderOf(sample.externalEdit));
  fs::remove(renders / "1" / (sample.video + "_2_0_a.mov"));
  {
    const auto reader = load(sample.package);
    EXPECT_FALSE(reader->master(renderedUuid));
    EXPECT_FALSE(reader->video(sample.video + "_EDITED"));
    EXPECT_FALSE(reader->stack(renderedUuid));
    const auto original = reader->version(sample.externalEdit + "-MV");
    ASSERT_TRUE(original && original->adjustments());
    EXPECT_FALSE(original->adjustments()->hasNonSupportedAdjustments());
    const auto texts = editTexts(*reader);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
      return text.rfind("IMG_1014.jpeg: The edit made in com.pixelmatorteam.pixelmator.x is not carried", 0) == 0 &&
             text.find("converted unedited") != std::string::npos;
    })) << ::testing::PrintToString(texts);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
      return text.rfind("IMG_1007.mov: The edit of the video in Apple Photos is not carried", 0) == 0;
    })) << ::testing::PrintToString(texts);
  }
}

// A folder put in the trash with albums and folders still live in it (a library copied
// mid-deletion): they arrive at the top, and the report names each one and why.
TEST_F(PhotosReaderTest, ItemsInATrashedFolderArriveAtTheTopAndAreNamed) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma(), "Sample", false);
  {
    core::db::Database db(sample.database.string());
    const auto insert = [&](std::int64_t pk, const char* entity, std::int64_t kind, int trashed, std::int64_t parent,
                            const std::string& uuid, const std::string& title) {
      db.execute(
          "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZPARENTFOLDER, ZUUID, ZTITLE) SELECT ?, "
          "Z_ENT, "
          "?, ?, ?, ?, ? FROM Z_PRIMARYKEY WHERE Z_NAME = ?",
          {pk, kind, trashed, parent, uuid, title, std::string(entity)});
    };
    insert(40, "Folder", 4000, 1, 1, "F4000000-0000-4000-8000-000000000040", "Alt 旧");
    insert(41, "Album", 2, 0, 40, "A4000000-0000-4000-8000-000000000041", "Noch da");
    insert(42, "Folder", 4000, 0, 40, "F4000000-0000-4000-8000-000000000042", "Darin");
    insert(43, "Album", 2, 0, 42, "A4000000-0000-4000-8000-000000000043", "Tiefer");
  }
  const auto reader = load(sample.package);
  EXPECT_TRUE(reader->album("A4000000-0000-4000-8000-000000000041"));
  EXPECT_TRUE(reader->folder("F4000000-0000-4000-8000-000000000042"));
  std::map<std::string, HasReadingLosses::Loss> losses;
  for (const auto& loss : reader->readingLosses())
    if (loss.message.find("placed at the top") != std::string::npos) losses[loss.objectId] = loss;
  ASSERT_EQ(losses.size(), 2u) << "the album in the live folder keeps its place";
  for (const auto& [name, object] :
       {std::pair{"Noch da", CatalogObjectProxy::Case::album}, std::pair{"Darin", CatalogObjectProxy::Case::folder}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(losses.count(name));
    EXPECT_EQ(losses[name].kind, HasReadingLosses::Loss::Kind::valueLost);
    EXPECT_EQ(losses[name].object, object);
    EXPECT_NE(losses[name].message.find("is in the trash"), std::string::npos) << losses[name].message;
  }
}

// Folders that hold each other, and folders nested far deeper than anyone files by hand (a damaged
// or machine-made library): every folder and album keeps a way to the top within a real depth, and
// what was moved is named.
TEST_F(PhotosReaderTest, FoldersInARingOrNestedTooDeepArriveNearerTheTopAndAreNamed) {
  constexpr std::int64_t kDeep = 10000;
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma(), "Sample", false);
  const auto uuids = testing::addPhotosFoldersOutOfPlace(sample, kDeep);
  const auto reader = load(sample.package);
  // The number of folders above an item, or -1 when its parents name no folder or do not reach the top.
  const auto foldersAbove = [&](std::optional<std::string> parent) {
    int count = 0;
    for (; parent; ++count) {
      if (count > kDeep) return -1;
      const auto found = reader->folder(*parent);
      if (!found) return -1;
      parent = found->parentUuid();
    }
    return count;
  };
  for (const auto pk :
       {std::int64_t{50}, std::int64_t{51}, std::int64_t{53}, std::int64_t{1000}, std::int64_t{999 + kDeep}}) {
    const auto found = reader->folder(uuids.at(pk));
    ASSERT_TRUE(found) << pk << ": no folder is lost";
    const auto above = foldersAbove(found->parentUuid());
    EXPECT_GE(above, 0) << pk;
    EXPECT_LT(above, 256) << pk;
  }
  for (const auto pk : {std::int64_t{52}, std::int64_t{54}}) {
    const auto found = reader->album(uuids.at(pk));
    ASSERT_TRUE(found) << pk << ": no album is lost";
    const auto above = foldersAbove(found->parentUuid());
    EXPECT_GT(above, 0) << pk << ": it stays in a folder";
    EXPECT_LE(above, 256) << pk;
  }
  std::map<std::string, std::size_t> moved;
  for (const auto& loss : reader->readingLosses())
    if (loss.message.find("placed at the top") != std::string::npos) {
      EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::valueLost) << loss.message;
      EXPECT_EQ(loss.object, CatalogObjectProxy::Case::folder) << loss.message;
      EXPECT_NE(loss.message.find("'Sample'"), std::string::npos) << loss.message;
      ++moved[loss.objectId];
    }
  const auto times = [&](const std::string& name) { return moved.count(name) ? moved.at(name) : 0; };
  EXPECT_EQ(times("Ring A") + times("Ring B"), 1u) << "a ring is cut once";
  EXPECT_EQ(times("Selbst"), 1u);
  EXPECT_EQ(times("Tiefe"), static_cast<std::size_t>(kDeep / 256)) << "cut into pieces of a real depth";
  EXPECT_EQ(moved.size(), 3u) << ::testing::PrintToString(moved);
}

// A keyword row that lost its uuid still tags its photos: the row id names it apart from the others.
TEST_F(PhotosReaderTest, AKeywordWithoutItsUuidStaysOnItsPhotos) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma(), "Sample", false);
  {
    core::db::Database db(sample.database.string());
    db.execute("UPDATE ZKEYWORD SET ZUUID = NULL WHERE ZTITLE = '東京'");
  }
  const auto reader = load(sample.package);
  const auto sunset = reader->version(sample.sunset + "-MV");
  ASSERT_NE(sunset, nullptr);
  const auto keywords = reader->keywords(sunset.get());
  ASSERT_TRUE(keywords);
  std::set<std::string> names, uuids;
  for (const auto& keyword : *keywords)
    if (keyword.type != CatalogKeywordType::person) {
      names.insert(*keyword.name);
      uuids.insert(keyword._uuid);
    }
  EXPECT_EQ(names, (std::set<std::string>{sample.nfdKeyword, "東京"}));
  EXPECT_EQ(uuids.size(), 2u) << "each keyword keeps an identity of its own";
}

// People whose rows lost their uuids keep their faces and their keywords, each person apart.
TEST_F(PhotosReaderTest, APersonWithoutAUuidKeepsTheirFaces) {
  const auto sample = testing::buildPhotosSampleLibrary(folder_.path(), sonoma(), "Sample", false);
  {
    core::db::Database db(sample.database.string());
    db.execute("UPDATE ZPERSON SET ZPERSONUUID = NULL WHERE ZVERIFIEDTYPE = 1");
  }
  const auto reader = load(sample.package);
  std::map<std::string, std::set<std::string>> facesByName;
  for (const auto& face : reader->detectedFaces()) {
    const auto person = reader->face(face->faceUuid());
    ASSERT_NE(person, nullptr) << face->faceUuid();
    facesByName[person->name()].insert(std::dynamic_pointer_cast<DetectedFaceInMaster>(face)->masterId());
  }
  EXPECT_EQ(facesByName, (std::map<std::string, std::set<std::string>>{{"Anna", {sample.sunset, sample.harbour}},
                                                                       {"Bob Müller", {sample.rawPair}}}));
  const auto keywords = reader->keywords(reader->version(sample.sunset + "-MV").get());
  ASSERT_TRUE(keywords);
  std::set<std::string> people;
  for (const auto& keyword : *keywords)
    if (keyword.type == CatalogKeywordType::person) people.insert(*keyword.name);
  EXPECT_EQ(people, std::set<std::string>{"Anna"});
}

// A Live Photo whose motion the library does not hold (left in iCloud, or lost) arrives as a plain
// still: the report names the photo whose motion is missing.
TEST(PhotosReaderLivePhotos, ALivePhotoWithoutItsMotionIsNamed) {
  const tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto sample = testing::buildPhotosSampleLibrary(folder.path(), testing::currentPhotosGenerations()[4]);
  const auto motion = sample.package / "originals" / sample.livePhoto.substr(0, 1) / (sample.livePhoto + "_3.mov");
  ASSERT_TRUE(fs::remove(motion)) << motion;
  const auto reader = NewApplePhotosCatalogHelper::make(sample.package.string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  ASSERT_NE(reader->version(sample.livePhoto + "-MV"), nullptr) << "the still is handed on";
  EXPECT_EQ(reader->video(sample.livePhoto + "_LIVE"), nullptr);
  std::vector<std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.objectId.find("IMG_1012") != std::string::npos) named.push_back(loss.objectId + ": " + loss.message);
  EXPECT_FALSE(named.empty()) << "nothing says the Live Photo IMG_1012.heic arrives without its motion";
}

// Photos keeps the file's camera place in the extended attributes and the place the user sees in
// the asset's row: a place moved or removed in Photos stands; the camera's fills only a row without one.
TEST(PhotosAssetMetadata, ThePlaceOfTheAssetsRowStandsOverTheCamerasPlace) {
  using Place = std::optional<std::pair<double, double>>;
  struct Case {
    const char* name;
    std::optional<double> rowLatitude, rowLongitude;
    Place expected;
  };
  const Case cases[] = {
      {"moved in Photos", 48.8584, 2.2945, std::pair(48.8584, 2.2945)},
      {"removed in Photos", -180.0, -180.0, std::nullopt},
      {"a row without a place", std::nullopt, std::nullopt, std::pair(35.6586, 139.7454)},
  };
  auto camera = std::make_shared<PhotosExtendedAttributes>();
  camera->latitude = 35.6586;
  camera->longitude = 139.7454;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewApplePhotosAssetMetadata::Values values;
    values.latitude = c.rowLatitude;
    values.longitude = c.rowLongitude;
    values.extendedAttributes = camera;
    const auto gps = NewApplePhotosAssetMetadata(std::move(values)).exif().gps;
    const auto latitude = gps.signedLatitude(), longitude = gps.signedLongitude();
    EXPECT_EQ(latitude && longitude ? Place(std::pair(*latitude, *longitude)) : std::nullopt, c.expected);
  }
}

}  // namespace
}  // namespace tremoline::kit
