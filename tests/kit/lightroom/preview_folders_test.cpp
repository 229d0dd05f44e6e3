/*
 * Tests how previews are found in the pyramid files beside a catalog, from the folder lookup up to
 * the reader that uses it. A typical test writes an index and a pyramid file of concatenated JPEG
 * streams, closes the fixture, and then compares the returned bytes with the streams it wrote.
 * Index levels choose the stream for each quality, and without an index the position in the file
 * does. Further tests cover cut or misplaced pyramid files, files handed out as masters, the fast
 * preview, and the scanner that splits a buffer into streams.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/imaging/image_source.h"
#include "core/imaging/jpeg_stream_scanner.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/previews/lightroom_previews.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/support/file_utilities.h"
#include "support/kit/database_in_another_process.h"
#include "support/kit/kit_log_lines.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_previews_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomPreviewsFixture;
using Bytes = std::vector<std::uint8_t>;

// An absent result becomes an empty map, so callers that must tell absent from empty check the
// optional themselves. If a quality occurs twice the later entry wins, so the map's size counts
// distinct qualities, not returned entries.
std::map<PreviewQuality, VersionPreview> byQuality(const std::optional<std::vector<VersionPreview>>& previews) {
  std::map<PreviewQuality, VersionPreview> result;
  if (previews) {
    for (const auto& preview : *previews) result.insert_or_assign(preview.quality(), preview);
  }
  return result;
}

// Streams of distinct sizes, each with an embedded thumbnail whose end marker lies inside it.
std::vector<Bytes> pyramidStreams(std::size_t count) {
  std::vector<Bytes> streams;
  for (std::size_t i = 0; i < count; ++i) {
    // Index 0 gives 12 by 8 pixels and index 4 gives 36 by 24. These are far smaller than the
    // levels they stand for, which lets a test see whether a size came from the stream or from
    // elsewhere.
    streams.push_back(LightroomPreviewsFixture::jpegWithThumbnail(12 + 6 * i, 8 + 4 * i));
  }
  return streams;
}

// Gives each test its own folder and a catalog path. The catalog there is only placeholder text,
// enough for tests that use nothing but its path; tests that load a reader must remove it and
// write a real one first.
class PreviewFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogPath = folder.file("Family.lrcat");
    std::ofstream(catalogPath) << "catalog";
  }

  // Builds a version whose uuid and digest match the "8D3A61F2" and "d1" that tests write to the
  // index. The pixel size is a parameter because the full level is chosen by comparing with it.
  std::shared_ptr<LightroomVersionDefinition> version(const std::string& pyramidPath,
                                                      std::optional<double> width = 2560,
                                                      std::optional<double> height = 1707) {
    auto v = std::make_shared<LightroomVersionDefinition>("V1", "M1");
    v->pyramidUuid = "8D3A61F2";
    v->_digest = "d1";
    v->setPyramidPreviewPath(pyramidPath);
    v->_pixelWidth = width;
    v->_pixelHeight = height;
    // Deliberately different from the 2560 by 1707 default, so a test can tell whether a preview
    // claims the master file's size or the version's.
    v->setMasterFileSize(6000, 4000);
    return v;
  }

  // A real catalog of one photo in a "Photos" folder whose previews file holds a five-level pyramid;
  // gives the pyramid's streams.
  std::vector<Bytes> writeCatalogWithOnePyramid() {
    fs::create_directories(folder.path() / "Photos");
    // The placeholder text is not a database, so it has to go before the catalog fixture creates
    // one at this path.
    fs::remove(catalogPath);
    std::int64_t image = 0;
    {
      tests::LightroomFixture catalog(catalogPath);
      const auto root = catalog.addRootFolder(folder.path().string() + "/Photos/", "Photos");
      const auto sub = catalog.addFolder(root, "");
      tests::LightroomImageRow fields;
      fields.fileWidth = 2560;
      fields.fileHeight = 1707;
      image = catalog.addMaster("M1", sub, "IMG_1", fields);
      // The digest "d1" must equal the one given to the pyramid below, since both the index entry
      // and the pyramid file carry it.
      catalog.addDevelopSettings(image, std::nullopt, std::nullopt, std::nullopt, std::string("d1"));
    }
    LightroomPreviewsFixture previews(catalogPath);
    previews.addPyramidWithLevels(image, "PYR1", "d1", {120, 240, 640, 1280, 2560});
    auto streams = pyramidStreams(5);
    previews.writePyramidFile("PYR1", "d1", streams);
    // Closed before returning, so callers open a finished index that the fixture no longer holds.
    previews.close();
    return streams;
  }

  tests::TemporaryFolder folder;
  std::string catalogPath;
};

TEST_F(PreviewFoldersTest, FolderPathsRemoveOnlyTheLastExtension) {
  // The name has two dots: only ".lrcat" is dropped and "Old.Family" stays whole.
  const LightroomPreviewFolders folders(folder.file("Old.Family.lrcat"));
  EXPECT_EQ(folders.previewsFolderPath(), folder.file("Old.Family Previews.lrdata"));
  EXPECT_EQ(folders.smartPreviewsFolderPath(), folder.file("Old.Family Smart Previews.lrdata"));
}

TEST_F(PreviewFoldersTest, LevelsFollowTheLevelTable) {
  LightroomPreviewsFixture previews(catalogPath);
  // Five levels give four qualities: 240 is mini, 640 small, 1280 large and 2560 full, while the
  // 120 level goes unused.
  previews.addPyramidWithLevels(1, "8D3A61F2", "d1", {120, 240, 640, 1280, 2560});
  const auto streams = pyramidStreams(5);
  const auto path = previews.writePyramidFile("8D3A61F2", "d1", streams);
  previews.close();
  // The file sits under the first character of the uuid, then its first four characters, and is
  // named by uuid and digest.
  EXPECT_EQ(path, (fs::path(previews.folder()) / "8" / "8D3A" / "8D3A61F2-d1.lrprev").string());

  const LightroomPreviewFolders folders(catalogPath);
  const auto found = byQuality(folders.allPreviews(*version(path)));
  ASSERT_EQ(found.size(), 4u);
  // Whole streams: an embedded thumbnail's end marker does not cut them short.
  EXPECT_EQ(found.at(PreviewQuality::miniSize).data(), streams[1]);
  EXPECT_EQ(found.at(PreviewQuality::smallSize).data(), streams[2]);
  EXPECT_EQ(found.at(PreviewQuality::largeSize).data(), streams[3]);
  EXPECT_EQ(found.at(PreviewQuality::fullSize).data(), streams[4]);
  // The stream itself is only 24 by 16 pixels, so this size is not read from the JPEG.
  EXPECT_EQ(found.at(PreviewQuality::smallSize).size(), (core::CGSize{640, 640.0 * 2 / 3}));
  // The full level claims the version's own pixel size, not one scaled from the level.
  EXPECT_EQ(found.at(PreviewQuality::fullSize).size(), (core::CGSize{2560, 1707}));
  EXPECT_EQ(found.at(PreviewQuality::largeSize).imageType(), ImageType::JPG);
  EXPECT_EQ(found.at(PreviewQuality::largeSize).dataType(), PreviewDataType::jpegData);

  // The full level needs the version's exact long dimension.
  EXPECT_FALSE(byQuality(folders.allPreviews(*version(path, 2559.5, 1707))).count(PreviewQuality::fullSize));
  // Without a width the long dimension is unknown, so no level can match it; the height of 1707
  // does not stand in. The case above shows that half a pixel of difference is enough to fail.
  EXPECT_FALSE(byQuality(folders.allPreviews(*version(path, std::nullopt, 1707))).count(PreviewQuality::fullSize));

  const auto full = folders.fullSizePreview(*version(path));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->data(), streams[4]);
  // The same bytes claim a different size here: fullSizePreview reports the master file's 6000 by
  // 4000, where allPreviews reports the version's 2560 by 1707.
  EXPECT_EQ(full->size(), (core::CGSize{6000, 4000}));
  EXPECT_TRUE(folders.hasPreview(*version(path)));
}

// A crash of Lightroom left the index's log, with or without its shared memory: reading the
// previews adds no file and changes no byte in the folder.
TEST_F(PreviewFoldersTest, ALogLeftBesideTheIndexGetsNoNewFileBesideIt) {
  for (const bool sharedMemoryLeft : {false, true}) {
    SCOPED_TRACE(sharedMemoryLeft ? "with its shared memory" : "alone");
    // A fresh folder for each round, hiding the fixture's members of the same names, so files left
    // by the first round cannot enter the second listing.
    tests::TemporaryFolder folder;
    const auto catalogPath = folder.file("Family.lrcat");
    std::ofstream(catalogPath) << "catalog";
    LightroomPreviewsFixture previews(catalogPath);
    previews.addPyramidWithLevels(1, "8D3A61F2", "d1", {120, 240, 640, 1280, 2560});
    const auto path = previews.writePyramidFile("8D3A61F2", "d1", pyramidStreams(5));
    // SQLite stores WAL mode in the database file, so the other process below writes to a log
    // without asking for it.
    previews.db().fetchAll("PRAGMA journal_mode = WAL");
    previews.close();
    const std::string index = (fs::path(previews.folder()) / "previews.db").string();
    // Switching off automatic checkpoints keeps the new table in the log, and ending without a
    // proper close prevents SQLite from merging and deleting that log as the last connection goes.
    tests::DatabaseInAnotherProcess(
        index, "PRAGMA wal_autocheckpoint = 0; CREATE TABLE Scratch (x); INSERT INTO Scratch VALUES (1);",
        tests::DatabaseInAnotherProcess::End::vanish);
    ASSERT_TRUE(fs::exists(index + "-wal"));
    if (sharedMemoryLeft) {
      ASSERT_TRUE(fs::exists(index + "-shm"));
    } else {
      // A log without shared memory is the harder case, because an ordinary SQLite connection
      // would create the "-shm" file again.
      fs::remove(index + "-shm");
    }
    // Maps each path to a digest of its content, so one comparison catches added, removed and
    // altered files. Folders have no content and get a fixed text.
    const auto listing = [&] {
      std::map<std::string, std::string> files;
      for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
        files[entry.path().string()] = entry.is_regular_file() ? contentDigest(entry.path()) : "(folder)";
      return files;
    };
    // Taken before the folders object exists, so that its construction is covered as well as the
    // two lookups.
    const auto before = listing();
    const LightroomPreviewFolders folders(catalogPath);
    EXPECT_EQ(byQuality(folders.allPreviews(*version(path))).size(), 4u);
    EXPECT_TRUE(folders.fullSizePreview(*version(path)));
    EXPECT_EQ(listing(), before);
  }
}

TEST_F(PreviewFoldersTest, SmallLevelsGiveOnlyAMiniPreview) {
  LightroomPreviewsFixture previews(catalogPath);
  previews.addPyramidWithLevels(1, "8D3A61F2", "d1", {160, 320});
  const auto streams = pyramidStreams(2);
  const auto path = previews.writePyramidFile("8D3A61F2", "d1", streams);
  previews.close();
  const LightroomPreviewFolders folders(catalogPath);
  const auto found = byQuality(folders.allPreviews(*version(path)));
  ASSERT_EQ(found.size(), 1u);
  // Of the levels 160 and 320 the larger one serves as the mini preview. Neither matches the
  // version's 2560 pixels, so there is no full entry.
  EXPECT_EQ(found.at(PreviewQuality::miniSize).data(), streams[1]);
  // With a version 320 pixels wide, the same 320 level equals the long dimension and now counts as
  // full.
  EXPECT_EQ(byQuality(folders.allPreviews(*version(path, 320, 213))).count(PreviewQuality::fullSize), 1u);
}

TEST_F(PreviewFoldersTest, ALevelBeyondTheStreamsTakesTheLastStreamWithoutClaimingItsSize) {
  LightroomPreviewsFixture previews(catalogPath);
  previews.addImageCacheEntry(1, "8D3A61F2", "d1");
  previews.addPyramid("8D3A61F2", "d1");
  // The index names level 7 while the file holds five streams. Its 1600 pixels put it in the large
  // quality.
  previews.addLevel("8D3A61F2", "d1", 7, 1600, 1600, 1067);
  const auto streams = pyramidStreams(5);
  const auto path = previews.writePyramidFile("8D3A61F2", "d1", streams);
  previews.close();
  const auto found = byQuality(LightroomPreviewFolders(catalogPath).allPreviews(*version(path)));
  ASSERT_EQ(found.count(PreviewQuality::largeSize), 1u);
  EXPECT_EQ(found.at(PreviewQuality::largeSize).data(), streams[4]);
  // The stream's own size, not the level's 1600 pixels.
  EXPECT_EQ(found.at(PreviewQuality::largeSize).size(), (core::CGSize{36, 24}));
}

TEST_F(PreviewFoldersTest, WithoutTheIndexStreamsAreTakenByPosition) {
  struct Case {
    std::size_t streams;
    std::map<PreviewQuality, std::size_t> expected;
  };
  // Expected stream index for each quality. The first stream is mini; from three streams on, the
  // last is full and the one before it large. Five streams also give a small preview from index 2,
  // while index 1 goes unused. One or two streams give mini alone.
  const std::vector<Case> cases = {
      {1, {{PreviewQuality::miniSize, 0}}},
      {2, {{PreviewQuality::miniSize, 0}}},
      {3, {{PreviewQuality::miniSize, 0}, {PreviewQuality::largeSize, 1}, {PreviewQuality::fullSize, 2}}},
      {5,
       {{PreviewQuality::miniSize, 0},
        {PreviewQuality::smallSize, 2},
        {PreviewQuality::largeSize, 3},
        {PreviewQuality::fullSize, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.streams);
    const auto streams = pyramidStreams(c.streams);
    std::string path;
    {
      LightroomPreviewsFixture previews(catalogPath);
      path = previews.writePyramidFile("8D3A61F2", "d1", streams);
    }
    // The fixture creates the index itself, so it is deleted once the block above has ended and
    // the fixture has let go of it.
    fs::remove(fs::path(folder.file("Family Previews.lrdata")) / "previews.db");
    const LightroomPreviewFolders folders(catalogPath);
    const auto found = byQuality(folders.allPreviews(*version(path)));
    ASSERT_EQ(found.size(), c.expected.size());
    for (const auto& [quality, index] : c.expected) {
      EXPECT_EQ(found.at(quality).data(), streams[index]);
      // With no index to vouch for a level, even the stream taken as full must not claim the
      // version's pixel size.
      EXPECT_FALSE(found.at(quality).size() == (core::CGSize{2560, 1707}));
    }
    const auto full = folders.fullSizePreview(*version(path));
    ASSERT_TRUE(full);
    // fullSizePreview takes the last stream in each case, including files of one or two streams
    // for which allPreviews lists no full entry.
    EXPECT_EQ(full->data(), streams.back());
  }
}

TEST_F(PreviewFoldersTest, FailuresGiveNoEntriesButKeepTheFullSizeFile) {
  LightroomPreviewsFixture previews(catalogPath);
  // Makes the level query fail while the index still opens and the pyramid file stays whole, so
  // the failure comes from the index alone.
  previews.db().execute("DROP TABLE PyramidLevel");
  const auto path = previews.writePyramidFile("8D3A61F2", "d1", pyramidStreams(3));
  previews.close();
  const LightroomPreviewFolders folders(catalogPath);
  auto v = version(path);
  {
    testing::KitLogLines log;
    const auto empty = folders.allPreviews(*v);
    // A failed query gives a present but empty list. This differs from the absent result for a
    // missing pyramid file at the end of the test.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(folders.fullSizePreview(*v));
    EXPECT_TRUE(log.has(platform::LogLevel::error, {"Error while retrieving the previews: "})) << log.all();
  }

  // An unedited version's full-size rendition stands in, even without a pyramid file.
  const auto dng = folder.file("M1.dng");
  std::ofstream(dng) << "dng";
  v->setFullSizePreviewPath(dng);
  const auto master = std::make_shared<LightroomMasterDefinition>();
  master->setFileDimensions(6000, 4000);
  master->takePixelSizesFromFile(false);
  v->_master = master;
  const auto withFile = byQuality(folders.allPreviews(*v));
  // The index is still broken, so the one entry comes from the DNG file and none from the
  // pyramid's three streams.
  ASSERT_EQ(withFile.size(), 1u);
  EXPECT_EQ(withFile.at(PreviewQuality::fullSize).path(), dng);
  EXPECT_EQ(withFile.at(PreviewQuality::fullSize).imageType(), ImageType::DNG);
  v->setPyramidPreviewPath(folder.file("missing.lrprev"));
  ASSERT_TRUE(folders.fullSizePreview(*v));
  EXPECT_EQ(folders.fullSizePreview(*v)->path(), dng);
  // With the pyramid file missing, allPreviews gives no list at all although the DNG is set; only
  // fullSizePreview falls back to it.
  EXPECT_FALSE(folders.allPreviews(*v));

  // An empty pyramid file is no preview.
  const auto zero = folder.file("zero.lrprev");
  // Opening the stream creates the file and nothing is written, which leaves it at zero bytes.
  std::ofstream(zero).flush();
  EXPECT_FALSE(folders.hasPreview(*version(zero)));
}

// Runs the level lookup through a loaded reader, so the version gets its pyramid path, digest and
// pixel size from the catalog instead of from the helper above.
TEST_F(PreviewFoldersTest, TheReaderGivesItsVersionsTheirPyramidPreviews) {
  const auto streams = writeCatalogWithOnePyramid();

  auto reader = LightroomCatalogHelper::make(catalogPath, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  const auto versions = reader->versions(nullptr);
  ASSERT_EQ(versions.size(), 1u);
  const auto found = byQuality(reader->allPreviews(*versions.front()));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found.at(PreviewQuality::miniSize).data(), streams[1]);
  EXPECT_EQ(found.at(PreviewQuality::fullSize).data(), streams[4]);
  EXPECT_TRUE(reader->hasPreview(*versions.front()));
}

TEST_F(PreviewFoldersTest, PreviewsHandedOutAsMastersStayPrivateToTheirReaderAndGoWithIt) {
  const auto streams = writeCatalogWithOnePyramid();

  // Carries the reader along with the path, because the file is removed when its reader is
  // unloaded or destroyed.
  struct Handed {
    std::shared_ptr<LightroomCatalogHelper> reader;
    std::string file;
  };
  // Loads a separate reader on each call, so that two hand-outs of the same photo can be compared.
  // The local reader is released on return, which leaves the one in Handed as the owner.
  const auto handOut = [&](const std::string& suffix) {
    auto reader = LightroomCatalogHelper::make(catalogPath, {});
    EXPECT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
    const auto versions = reader->versions(nullptr);
    EXPECT_EQ(versions.size(), 1u);
    const auto master = reader->master(versions.front()->masterUuid());
    EXPECT_TRUE(master);
    // A suffix from the options must not lead the file out of the folder.
    auto [synthesized, version, text] =
        synthesizeMasterFromPreview(*reader, *versions.front(), *master, 0, suffix, true);
    EXPECT_TRUE(synthesized && synthesized->masterPath());
    return Handed{reader, synthesized ? synthesized->masterPath().value_or("") : ""};
  };
  // Used unchanged in a path, this suffix would climb two folders. The checks below expect the
  // file in a private folder directly under the temporary directory.
  auto first = handOut("/../../escape");
  auto second = handOut("-preview");
  ASSERT_FALSE(first.file.empty());
  ASSERT_FALSE(second.file.empty());
  const auto firstFolder = fs::path(first.file).parent_path();
  const auto secondFolder = fs::path(second.file).parent_path();
  EXPECT_NE(firstFolder, secondFolder);
  EXPECT_NE(firstFolder, fs::temp_directory_path());
  EXPECT_EQ(firstFolder.parent_path(), fs::temp_directory_path());
  // Masking with all leaves the owner, group and other bits; only the owner may have access.
  EXPECT_EQ(fs::status(firstFolder).permissions() & fs::perms::all, fs::perms::owner_all);
  std::ifstream in(first.file, std::ios::binary);
  // The handed-out file is the full-level stream byte for byte, with no new encoding.
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), streams[4]);

  // Unloading removes the first reader's folder at once, while the second reader's file must
  // survive it.
  first.reader->unLoad();
  EXPECT_FALSE(fs::exists(firstFolder));
  EXPECT_TRUE(fs::exists(second.file));
  // Drops the last reference without calling unLoad, so destruction alone has to remove the
  // folder.
  second.reader.reset();
  EXPECT_FALSE(fs::exists(secondFolder));
}

TEST_F(PreviewFoldersTest, FastPreviewGivesTheSmallestStreamOfEachPhotoByCaptureTime) {
  // Capture times are stored as local text, so a fixed zone keeps the date comparison below the
  // same on every machine.
  tests::ScopedTimeZone zone("UTC");
  fs::remove(catalogPath);
  std::vector<std::pair<std::string, std::string>> files;  // (file id, digest) by capture time
  {
    tests::LightroomFixture catalog(catalogPath);
    const auto root = catalog.addRootFolder(folder.path().string() + "/Photos/", "Photos");
    const auto sub = catalog.addFolder(root, "");
    // Listed out of time order, so results in insertion order would fail the checks.
    const std::vector<std::pair<std::string, std::string>> photos = {
        {"LATE", "2021-01-01T10:00:00"}, {"EARLY", "2019-01-01T10:00:00"}, {"MIDDLE", "2020-01-01T10:00:00"}};
    for (const auto& [uuid, captured] : photos) {
      tests::LightroomImageRow fields;
      fields.captureTime = captured;
      const auto image = catalog.addMaster(uuid, sub, uuid, fields);
      catalog.addDevelopSettings(image, std::nullopt, std::nullopt, std::nullopt, "dg-" + uuid);
    }
    // A photo without a pyramid file is passed over.
    tests::LightroomImageRow none;
    none.captureTime = std::string("2018-01-01T10:00:00");
    const auto image = catalog.addMaster("NOFILE", sub, "NOFILE", none);
    catalog.addDevelopSettings(image, std::nullopt, std::nullopt, std::nullopt, std::string("dg-NOFILE"));
  }
  LightroomPreviewsFixture previews(catalogPath);
  std::map<std::string, Bytes> smallest;
  for (const std::string uuid : {"EARLY", "MIDDLE", "LATE"}) {
    // No pyramid is added to the index, so the photo's file id and develop digest have to lead to
    // the file.
    const auto fileId = "FILE-1-" + uuid + ".jpg";
    auto streams = pyramidStreams(3);
    // The smallest stream is not the first one in the file.
    std::swap(streams[0], streams[2]);
    previews.writePyramidFile(fileId, "dg-" + uuid, streams);
    // After the swap, index 2 holds the 12 by 8 stream and index 0 the 36 by 24 one.
    smallest[uuid] = streams[2];
  }
  previews.close();
  auto reader = LightroomCatalogHelper::make(catalogPath, {});
  // Before the catalog is loaded the call itself throws; no image has to be requested first.
  EXPECT_THROW(reader->fetchPreviewImages(std::optional<Date>{}, 10), CatalogError);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));

  // Calls the stream until it gives an empty result, which marks its end.
  const auto collect = [](PreviewImageStream stream) {
    std::vector<Bytes> images;
    while (auto image = stream()) images.push_back(std::move(*image));
    return images;
  };
  EXPECT_EQ(collect(reader->fetchPreviewImages(std::optional<Date>{}, 10)),
            (std::vector<Bytes>{smallest["EARLY"], smallest["MIDDLE"], smallest["LATE"]}));
  // "NOFILE" has the earliest capture time but does not use up the limit: counting it would leave
  // only "EARLY" here.
  EXPECT_EQ(collect(reader->fetchPreviewImages(std::optional<Date>{}, 2)),
            (std::vector<Bytes>{smallest["EARLY"], smallest["MIDDLE"]}));
  EXPECT_TRUE(collect(reader->fetchPreviewImages(std::optional<Date>{}, 0)).empty());
  // 2020-01-01 10:00:00 UTC: the date is bound, compared with the local capture-time texts.
  const auto from = std::chrono::system_clock::from_time_t(1577872800);
  // "MIDDLE" was captured at exactly this moment and is returned, so the lower bound is inclusive.
  EXPECT_EQ(collect(reader->fetchPreviewImages(std::optional<Date>(from), 10)),
            (std::vector<Bytes>{smallest["MIDDLE"], smallest["LATE"]}));
  // This overload selects by uuid instead of by date.
  EXPECT_EQ(collect(reader->fetchPreviewImages(std::vector<std::string>{"LATE"}, 10)),
            (std::vector<Bytes>{smallest["LATE"]}));
}

// Lightroom was stopped while it rendered the largest level, whose stream carries an EXIF
// thumbnail: the thumbnail's end marker is no end of the cut stream, and what lies before it (the
// stream's header) is no image to hand out.
TEST_F(PreviewFoldersTest, APieceOfACutStreamIsNoPreview) {
  auto written = pyramidStreams(4);
  auto cut = LightroomPreviewsFixture::jpegWithThumbnail(60, 40);
  // Keeping three quarters of the bytes removes the stream's own end marker, so whatever end
  // marker remains belongs to the thumbnail.
  cut.resize(cut.size() * 3 / 4);
  written.push_back(cut);
  LightroomPreviewsFixture previews(catalogPath);
  previews.addPyramidWithLevels(1, "8D3A61F2", "d1", {120, 240, 640, 1280, 2560});
  const auto path = previews.writePyramidFile("8D3A61F2", "d1", written);
  previews.close();
  const LightroomPreviewFolders folders(catalogPath);
  // A preview without data counts as not decodable. The image is actually decoded, since a source
  // may be made from bytes that hold no complete picture.
  const auto decodes = [](const VersionPreview& preview) {
    const auto source = preview.data() ? core::ImageSource::fromData(*preview.data()) : std::nullopt;
    return source && source->cgImage(0).has_value();
  };
  const auto found = byQuality(folders.allPreviews(*version(path)));
  // Without this check an empty result would pass the loop below with nothing tested.
  EXPECT_FALSE(found.empty());
  for (const auto& [quality, preview] : found) {
    EXPECT_TRUE(decodes(preview)) << "the " << text(quality) << " preview is " << preview.data()->size()
                                  << " bytes that are no image";
  }
  const auto full = folders.fullSizePreview(*version(path));
  // Having no full-size preview is acceptable here; only one that does not decode is a failure.
  if (full) {
    EXPECT_TRUE(decodes(*full)) << "the full-size preview is " << full->data()->size() << " bytes that are no image";
  }
}

// Lightroom was stopped while it rendered the largest level: the file ends inside that level's
// stream, which the scan cannot take. Asked for the full size alone (as a conversion that takes
// only full-size previews asks), the 1280-pixel level below is no answer, least of all under the
// master file's size.
TEST_F(PreviewFoldersTest, ALevelMissingFromThePyramidFileIsNoFullSizePreview) {
  auto streams = pyramidStreams(4);
  // A copy, so that streams keeps the four whole levels to compare with while the cut one goes
  // only into the file.
  auto written = streams;
  auto cut = LightroomPreviewsFixture::jpeg(60, 40);
  cut.resize(cut.size() * 3 / 4);
  written.push_back(cut);
  LightroomPreviewsFixture previews(catalogPath);
  previews.addPyramidWithLevels(1, "8D3A61F2", "d1", {120, 240, 640, 1280, 2560});
  const auto path = previews.writePyramidFile("8D3A61F2", "d1", written);
  previews.close();
  const LightroomPreviewFolders folders(catalogPath);
  // The levels the file holds are still there.
  const auto found = byQuality(folders.allPreviews(*version(path)));
  ASSERT_EQ(found.count(PreviewQuality::largeSize), 1u);
  EXPECT_EQ(found.at(PreviewQuality::largeSize).data(), streams[3]);
  // Capturing starts after the allPreviews call, so the warning checked below has to come from
  // fullSizePreview.
  testing::KitLogLines log;
  const auto full = folders.fullSizePreview(*version(path));
  EXPECT_FALSE(full) << "the " << (full && full->data() == streams[3] ? "1280 level" : "last stream")
                     << " given as the full-size preview, claiming " << (full && full->size() ? full->size()->width : 0)
                     << " pixels";
  // The index lists 2560 as the fifth level, but the scan finds only four complete streams, and
  // the warning names both numbers.
  EXPECT_TRUE(log.has(platform::LogLevel::warning, {"Pyramid level 5 of ", "is beyond its 4 JPEG streams"}))
      << log.all();
}

// A pyramid's name is catalog text: the index's uuid and digest, or without an index entry the id
// of the photo's file and its develop digest. Text that names a file outside the previews folder
// (another catalog's previews, say) names no preview of this photo, for the conversion and for the
// fast preview alike.
TEST_F(PreviewFoldersTest, APyramidNamedOutsideThePreviewsFolderIsNotRead) {
  const auto elsewhere = folder.path() / "Other Previews.lrdata" / "E";
  fs::create_directories(elsewhere);
  // An absolute path: with std::filesystem, appending one on a POSIX system discards what stood
  // before it, so a plain join with the previews folder would end up here.
  const std::string outside = (elsewhere / "OTHER").string();
  for (const bool listedInIndex : {true, false}) {
    SCOPED_TRACE(listedInIndex ? "named by the index" : "named by the photo's file id");
    // Clears the previews and the catalog of the previous round, so an index entry from the first
    // cannot help the second.
    fs::remove_all(folder.file("Family Previews.lrdata"));
    fs::create_directories(folder.path() / "Photos");
    fs::remove(catalogPath);
    std::int64_t image = 0;
    {
      tests::LightroomFixture catalog(catalogPath);
      const auto root = catalog.addRootFolder(folder.path().string() + "/Photos/", "Photos");
      const auto sub = catalog.addFolder(root, "");
      tests::LightroomImageRow fields;
      fields.fileWidth = 2560;
      fields.fileHeight = 1707;
      image = catalog.addMaster("M1", sub, "IMG_1", fields);
      catalog.addDevelopSettings(image, std::nullopt, std::nullopt, std::nullopt, std::string("d1"));
      // Puts the outside path in the file's id, which names the pyramid when the index has no
      // entry for the photo.
      if (!listedInIndex) {
        catalog.db().execute(
            "UPDATE AgLibraryFile SET id_global = ? WHERE id_local = (SELECT rootFile FROM Adobe_images WHERE id_local "
            "= ?)",
            {outside, image});
      }
    }
    LightroomPreviewsFixture previews(catalogPath);
    if (listedInIndex) previews.addPyramidWithLevels(image, outside, "d1", {120, 240, 640, 1280, 2560});
    const auto written = previews.writePyramidFile(outside, "d1", pyramidStreams(5));
    previews.close();
    // This check and the next prove that a readable pyramid really lies outside the folder.
    // Otherwise the lookups below could come back empty merely because nothing was there.
    ASSERT_TRUE(fs::exists(written));
    ASSERT_FALSE(written.starts_with(previews.folder()));

    auto reader = LightroomCatalogHelper::make(catalogPath, {});
    ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
    const auto versions = reader->versions(nullptr);
    ASSERT_EQ(versions.size(), 1u);
    const auto found = reader->allPreviews(*versions.front());
    // Both an absent and an empty list are accepted; what matters is that no stream was read.
    EXPECT_TRUE(!found || found->empty()) << (found ? found->size() : 0) << " previews read from " << written;
    EXPECT_FALSE(reader->fullSizePreview(*versions.front()));
    EXPECT_FALSE(reader->hasPreview(*versions.front()));
    if (!listedInIndex) {
      auto stream = reader->fetchPreviewImages(std::optional<Date>{}, 10);
      EXPECT_FALSE(stream()) << "the fast preview read " << written;
    }
  }
}

TEST(JPEGStreamScanner, StreamsEndAtTheirOwnEndMarker) {
  const auto withThumbnail = LightroomPreviewsFixture::jpegWithThumbnail(20, 10);
  const auto plain = LightroomPreviewsFixture::jpeg(10, 10);
  // Four bytes of other data in front, so the first range must start at 4 and not at 0.
  Bytes buffer = {'h', 'e', 'a', 'd'};
  buffer.insert(buffer.end(), withThumbnail.begin(), withThumbnail.end());
  buffer.insert(buffer.end(), plain.begin(), plain.end());
  // A start marker without an end ends the search.
  buffer.insert(buffer.end(), {0xFF, 0xD8, 0xFF, 0xE0, 0x00});
  const auto ranges = core::jpegStreamRanges(buffer);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], (core::JPEGStreamRange{4, 4 + withThumbnail.size()}));
  EXPECT_EQ(ranges[1].size(), plain.size());
  // The last range is the plain stream, not the unfinished start marker after it.
  EXPECT_EQ(core::lastJPEGStreamRange(buffer), ranges[1]);
  EXPECT_TRUE(core::jpegStreamRanges(Bytes{}).empty());
  // A broken stream falls back to its first end marker.
  const Bytes broken = {0xFF, 0xD8, 0xFF, 0x12, 0x34, 0xFF, 0xD9, 0x00};
  // The end marker occupies bytes 5 and 6, so the range ends before 7 and the trailing zero is
  // left out. Read as a segment length, 0x34FF would run far beyond these eight bytes.
  EXPECT_EQ(core::jpegStreamRanges(broken), (std::vector<core::JPEGStreamRange>{{0, 7}}));
  // A stream the buffer cuts short has no end, though its thumbnail's end marker lies inside.
  Bytes cut = plain;
  cut.insert(cut.end(), withThumbnail.begin(), withThumbnail.begin() + withThumbnail.size() * 3 / 4);
  const Bytes end = {0xFF, 0xD9};
  // Makes sure an end marker does lie in the cut part. Without one, the checks below would pass
  // even for a scanner that is fooled by thumbnails.
  ASSERT_NE(std::search(cut.begin() + static_cast<std::ptrdiff_t>(plain.size()), cut.end(), end.begin(), end.end()),
            cut.end());
  EXPECT_EQ(core::jpegStreamRanges(cut), (std::vector<core::JPEGStreamRange>{{0, plain.size()}}));
  // The cut stream starts at plain.size(). Unlike the broken stream above, it gets no fallback to
  // the first end marker, because that marker belongs to the thumbnail.
  EXPECT_FALSE(core::jpegStreamEnd(cut, plain.size()));
}

}  // namespace
}  // namespace tremoline::kit
