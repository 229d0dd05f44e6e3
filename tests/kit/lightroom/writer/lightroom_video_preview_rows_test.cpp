/*
 * Runs the tasks that write a video image or a preview image into a Lightroom catalog and reads
 * back the rows they leave in Adobe_images and the tables tied to it. Each test first calls
 * start(), which builds the bench and draws the local id handed to the task. Videos are registered
 * with the coordinator, because their task is given only uuids to look up, while the preview task
 * receives its definitions directly. The tests then read the rows with SQL and end on the bench's
 * list of problems, which names references that lead to no row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/lightroom/tasks/lr_folder_tasks.h"
#include "kit/lightroom/tasks/lr_library_file_creation_task.h"
#include "kit/lightroom/tasks/lr_video_virtual_copy_creation_task.h"
#include "kit/lightroom/tasks/lr_virtual_copy_preview_creation_task.h"
#include "kit/metadata/meta_utilities.h"
#include "platform/crypto/digest.h"
#include "support/kit/lightroom/lightroom_version_fixtures.h"
#include "support/kit/lightroom/lr_task_fixture.h"

namespace tremoline::kit {
namespace {

using testing::FixtureMaster;
using testing::FixtureVersion;
using testing::FixtureVideoMaster;
using testing::FixtureVideoVersion;

// The bench is null until start() has run, so fileRow() and row() must not be called before it.
class LightroomVideoPreviewRowsTest : public ::testing::Test {
 protected:
  // The masters and versions go to the reader, not to the coordinator, so video definitions have
  // to be registered separately after this call. A version whose uuid is in `faces` gets a face
  // history row, as PreviewImage shows with PV1.
  void start(LRLibraryVersion target, std::vector<MasterDefinitionPtr> masters = {},
             std::vector<VersionDefinitionPtr> versions = {}, std::set<std::string> faces = {}) {
    auto reader = std::make_shared<testing::FixtureFaceReader>(masters, versions, std::move(faces));
    bench = std::make_unique<testing::LRTaskBench>(reader, target);
    // This id comes from the same generator that makes the file entities. It is drawn here because
    // the tasks take it as an argument instead of choosing it themselves.
    masterId = bench->creator->entityGenerator()->nextLocalId();
  }

  // Declares the root folder and runs the file task, so that the returned entity has a real row
  // behind it. An image made without such an entity leaves a dangling rootFile, as the last test
  // shows.
  GenericEntity fileRow(const std::string& name) {
    const auto folder = bench->declareRootFolder("/Volumes/Disk/Videos");
    const auto file = bench->creator->entityGenerator()->makeEntity("File" + name);
    LRLibraryFileCreationTask fileTask(file, name, folder.id_local);
    bench->run(fileTask);
    return file;
  }

  // The answer is empty when no row matches, so callers assert it before they read a column.
  std::optional<core::db::Row> row(const std::string& sql, const core::db::StatementArguments& arguments = {}) {
    return bench->row(sql, arguments);
  }

  std::unique_ptr<testing::LRTaskBench> bench;
  std::int64_t masterId = 0;
};

TEST_F(LightroomVideoPreviewRowsTest, VideoMasterVersion) {
  start(LRLibraryVersion::v12);
  auto video = std::make_shared<FixtureVideoMaster>();
  // The master and its version carry different names, so the copyName check below would notice
  // either of them being written.
  video->ownName = "Waves at noon";
  auto version = std::make_shared<FixtureVideoVersion>();
  version->tag = PhotoColorTag::blue;
  version->name = "Clip";
  bench->coordinator->registerMasterVideo(video->uuid(), video);
  bench->coordinator->registerVersionVideo(version->uuid(), version);
  const auto file = fileRow("Clip.MOV");

  // The flag `true` makes this the video's own image: it takes masterId as its id_local, has no
  // masterImage and counts as both a video master and a video version.
  LRVideoVirtualCopyCreationTask task(masterId, "VM1", "VV1", true, file);
  const auto result = bench->run(task);
  ASSERT_TRUE(result && result->success());
  EXPECT_EQ(result->videoMasterIncrement(), 1);
  EXPECT_EQ(result->videoVersionIncrement(), 1);
  // Videos have their own counters, and the photo master count must not rise with them.
  EXPECT_FALSE(result->masterIncrement());

  const auto image = row("SELECT * FROM Adobe_images WHERE id_global = 'VV1'");
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->isNull("masterImage"));
  EXPECT_EQ(image->get<std::int64_t>("id_local"), masterId);
  EXPECT_EQ(image->get<std::string>("fileFormat"), "VIDEO");
  EXPECT_EQ(image->get<std::string>("orientation"), "AB");
  EXPECT_EQ(image->get<std::int64_t>("bitDepth"), 0);
  EXPECT_EQ(image->get<std::int64_t>("colorMode"), -1);
  EXPECT_EQ(image->get<std::string>("colorLabels"), "Blue");
  // Lightroom names virtual copies only: the video's own image has no copy name, its own or its version's.
  EXPECT_TRUE(image->isNull("copyName"));
  EXPECT_TRUE(image->isNull("originalCaptureTime"));
  const auto develop = row("SELECT * FROM Adobe_imageDevelopSettings WHERE image = ?", {masterId});
  ASSERT_TRUE(develop);
  // The image and its develop settings refer to each other: the settings row holds the image's id,
  // and the image caches the id of the settings row. Both directions must agree.
  EXPECT_EQ(image->get<std::int64_t>("developSettingsIDCache"), develop->get<std::int64_t>("id_local"));
  // The type is checked apart from the value, since the column has to hold an empty text and not
  // null or an empty blob.
  EXPECT_EQ(develop->value("text").type(), core::db::DatabaseValue::Type::text);
  EXPECT_EQ(develop->get<std::string>("text"), "");
  EXPECT_EQ(develop->get<double>("croppedWidth"), 1920);
  EXPECT_EQ(develop->get<double>("croppedHeight"), 1080);
  EXPECT_EQ(develop->get<std::string>("whiteBalance"), "As Shot");
  // The video's own image gets no "before" settings, neither the cached id nor the row. A further
  // version gets both, as the next test checks.
  EXPECT_TRUE(develop->isNull("beforeSettingsIDCache"));
  EXPECT_EQ(bench->count("Adobe_imageDevelopBeforeSettings"), 0);

  const auto info = row("SELECT * FROM AgVideoInfo WHERE image = ?", {masterId});
  ASSERT_TRUE(info);
  // No length was set on this video, so the duration stays null. The next test sets 12.5 and finds
  // 12.5 in the column.
  EXPECT_TRUE(info->isNull("duration"));
  EXPECT_TRUE(info->isNull("frame_rate"));
  EXPECT_EQ(info->get<std::string>("poster_frame"), "0000000000000000/0000000000000001");
  EXPECT_EQ(info->get<std::string>("trim_end"), "0000000000000000/0000000000000001");
  const auto xmp = row("SELECT xmp FROM Adobe_AdditionalMetadata WHERE image = ?", {masterId});
  ASSERT_TRUE(xmp);
  // A video without metadata still stores a blob here, one of zero bytes, and not null.
  EXPECT_EQ(xmp->value(0).type(), core::db::DatabaseValue::Type::blob);
  EXPECT_EQ(xmp->require<core::db::Blob>(0).size(), 0u);
  EXPECT_EQ(bench->count("Adobe_libraryImageFaceProcessHistory"), 0);
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

// The steps share one catalog and one masterId: an unknown uuid, a write that fails late, the
// further version, and last the video's own version. The first two must leave nothing behind, or
// the queries without a WHERE clause further down could meet more than one row.
TEST_F(LightroomVideoPreviewRowsTest, FurtherVideoVersionOnV8AndUnknownVideo) {
  start(LRLibraryVersion::v8);
  auto video = std::make_shared<FixtureVideoMaster>();
  // A rotation of 270 is stored as orientation "DA", where the video of the previous test gave
  // "AB".
  video->videoRotation = 270;
  video->length = 12.5;
  auto version = std::make_shared<FixtureVideoVersion>();
  version->name = "Short cut";
  bench->coordinator->registerMasterVideo(video->uuid(), video);
  bench->coordinator->registerVersionVideo(version->uuid(), version);
  const auto file = fileRow("Clip.MOV");

  try {
    // The master is looked up before any image row is written, so an unknown uuid ends in an error
    // that names it and Adobe_images stays empty.
    LRVideoVirtualCopyCreationTask unknown(masterId, "nope", "VV1", true, file);
    bench->run(unknown);
    FAIL() << "no error";
  } catch (const CatalogCreatorError& e) {
    EXPECT_EQ(e.which(), CatalogCreatorError::Case::cannotCreateVideo);
    EXPECT_EQ(e.reason(), "Cannot find master video with uuid=nope.");
  }
  EXPECT_EQ(bench->count("Adobe_images"), 0);

  // A statement failing late, inside a write that goes on and commits: the task's savepoint takes
  // back the rows it had written.
  bench->creator->openDatabases().main->write([&](core::db::Database& db) {
    // RAISE(ABORT) undoes only the statement that fired the trigger and leaves the transaction
    // open. The rows written by earlier statements would therefore be committed if the task did
    // not roll back to its own savepoint.
    db.execute("CREATE TRIGGER refuse BEFORE INSERT ON AgHarvestedDNGMetadata BEGIN SELECT RAISE(ABORT, 'no'); END");
    LRVideoVirtualCopyCreationTask failing(masterId, "VM1", "VV1", false, file);
    // The task is run on the open database and its exception is caught inside the write, so the
    // surrounding transaction ends normally and commits.
    EXPECT_THROW(failing.run(db, *bench->context, *bench->coordinator), std::exception);
    // The trigger has to go before the write commits, otherwise it would refuse the later tasks of
    // this test as well.
    db.execute("DROP TRIGGER refuse");
  });
  for (const char* table : {"Adobe_images", "AgVideoInfo", "Adobe_imageDevelopSettings",
                            "Adobe_imageDevelopBeforeSettings", "Adobe_AdditionalMetadata", "AgLibraryIPTC"})
    EXPECT_EQ(bench->count(table), 0) << table;
  // The coordinator must forget the version too: an id left under VV1 would point to an image that
  // was rolled back.
  EXPECT_FALSE(bench->coordinator->object(std::string("VV1")));

  LRVideoVirtualCopyCreationTask task(masterId, "VM1", "VV1", false, file);
  const auto result = bench->run(task);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->videoMasterIncrement(), 0);
  const auto image = row("SELECT * FROM Adobe_images");
  ASSERT_TRUE(image);
  // With the flag `false`, masterId names the image this one belongs to, and the new image gets an
  // id of its own. The image with masterId does not exist yet at this point; the last step creates
  // it.
  EXPECT_EQ(image->get<std::int64_t>("masterImage"), masterId);
  EXPECT_NE(image->get<std::int64_t>("id_local"), masterId);
  EXPECT_EQ(image->get<std::string>("copyName"), "Short cut");
  EXPECT_EQ(image->get<std::string>("orientation"), "DA");
  EXPECT_EQ(bench->value<double>("SELECT duration FROM AgVideoInfo"), 12.5);
  const auto before = row("SELECT beforeText, beforeDigest, developSettings FROM Adobe_imageDevelopBeforeSettings");
  ASSERT_TRUE(before);
  const auto text = before->require<std::string>(0);
  EXPECT_EQ(text.size(), 2268u);
  // The digest is the MD5, in hex, of exactly the text in the same row, so the two can only change
  // together.
  EXPECT_EQ(before->get<std::string>(1),
            platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view(text)));
  // The "before" row holds the id of the develop settings, and the settings cache the id of the
  // "before" row.
  EXPECT_EQ(before->get<std::int64_t>(2),
            bench->value<std::int64_t>("SELECT id_local FROM Adobe_imageDevelopSettings"));
  EXPECT_EQ(bench->value<std::int64_t>("SELECT beforeSettingsIDCache FROM Adobe_imageDevelopSettings"),
            bench->value<std::int64_t>("SELECT id_local FROM Adobe_imageDevelopBeforeSettings"));
  // The video's own version, which the further one refers to.
  auto own = std::make_shared<FixtureVideoVersion>();
  // The fixture's default id VV1 is already taken by the further version, so the video's own
  // version needs another. Once its image exists, masterImage of the first one resolves and the
  // list of problems is empty.
  own->id = "VV0";
  bench->coordinator->registerVersionVideo(own->uuid(), own);
  LRVideoVirtualCopyCreationTask masterTask(masterId, "VM1", "VV0", true, file);
  ASSERT_TRUE(bench->run(masterTask));
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

TEST_F(LightroomVideoPreviewRowsTest, PreviewImage) {
  auto previewMaster = std::make_shared<FixtureMaster>();
  previewMaster->id = "PM1";
  previewMaster->format = ImageType::JPG;
  // Without an aspect ratio the image row stores -1 in aspectRatioCache instead of null.
  previewMaster->aspect.reset();
  auto previewVersion = std::make_shared<FixtureVersion>();
  previewVersion->id = "PV1";
  previewVersion->master = "PM1";
  // This flag alone sets isRawFile to 1 below, although the preview file itself is a JPG.
  previewVersion->rawMaster = true;
  previewVersion->flag = PhotoStatusFlag::rejected;
  start(LRLibraryVersion::v12, {previewMaster}, {previewVersion}, {"PV1"});
  const std::string xmp = "<x:xmpmeta><rdf:RDF/></x:xmpmeta>";
  // The packet is stored under V1, the uuid passed to the task as its fourth argument, and not
  // under the preview version's own PV1.
  bench->coordinator->setData(std::string(xmp), dataKey(ConversionCoordinatorCategory::XMP, "V1"));
  const auto file = fileRow("IMG_1_preview.jpg");

  LRVirtualCopyPreviewCreationTask task(masterId, previewMaster, previewVersion, "V1", "NEW-UUID", file);
  const auto result = bench->run(task);
  ASSERT_TRUE(result && result->success());
  EXPECT_EQ(result->previewIncrement(), 1);
  EXPECT_EQ(result->masterIncrement(), 0);
  EXPECT_EQ(result->versionIncrement(), 0);
  EXPECT_EQ(result->videoVersionIncrement(), 0);
  // any_cast throws unless the stored type matches exactly, so this also fixes that the id is kept
  // as a 64-bit integer.
  EXPECT_EQ(std::any_cast<std::int64_t>(*bench->coordinator->object(std::string("NEW-UUID"))), masterId);

  const auto image = row("SELECT * FROM Adobe_images");
  ASSERT_TRUE(image);
  // The image takes the new uuid given to the task, not the preview version's uuid.
  EXPECT_EQ(image->get<std::string>("id_global"), "NEW-UUID");
  EXPECT_EQ(image->get<std::int64_t>("id_local"), masterId);
  EXPECT_EQ(image->get<std::string>("fileFormat"), "JPG");
  EXPECT_EQ(image->get<std::int64_t>("touchCount"), 1);
  EXPECT_EQ(image->get<double>("aspectRatioCache"), -1);
  EXPECT_EQ(image->get<std::int64_t>("pick"), -1);
  // A preview image gets no develop settings at all, so the cached id is null and the table stays
  // empty.
  EXPECT_TRUE(image->isNull("developSettingsIDCache"));
  EXPECT_TRUE(image->isNull("rating"));
  EXPECT_EQ(bench->count("Adobe_imageDevelopSettings"), 0);
  const auto additional = row("SELECT isRawFile, xmp FROM Adobe_AdditionalMetadata");
  ASSERT_TRUE(additional);
  EXPECT_EQ(additional->get<std::int64_t>(0), 1);
  // The packet is stored compressed and has to be inflated before it can be compared with the text
  // that was registered.
  const auto inflated = MetaUtilities::uncompressedBlob(additional->require<core::db::Blob>(1));
  EXPECT_EQ(std::string(inflated.begin(), inflated.end()), xmp);
  EXPECT_EQ(bench->value<std::int64_t>("SELECT isDNG FROM AgHarvestedDNGMetadata"), 0);
  EXPECT_EQ(bench->value<std::string>("SELECT lastImageOrientation FROM Adobe_libraryImageFaceProcessHistory"), "AB");
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

TEST_F(LightroomVideoPreviewRowsTest, PreviewOfADngWithoutFileOrFaces) {
  auto previewMaster = std::make_shared<FixtureMaster>();
  previewMaster->format = ImageType::DNG;
  auto previewVersion = std::make_shared<FixtureVersion>();
  start(LRLibraryVersion::v9, {previewMaster}, {previewVersion});
  // No file entity, no registered packet and no faces: rootFile becomes -1 and no face history row
  // is written.
  LRVirtualCopyPreviewCreationTask task(masterId, previewMaster, previewVersion, "V1", "NEW-UUID", std::nullopt);
  ASSERT_TRUE(bench->run(task));
  EXPECT_EQ(bench->value<std::int64_t>("SELECT rootFile FROM Adobe_images"), -1);
  EXPECT_EQ(bench->value<std::int64_t>("SELECT isDNG FROM AgHarvestedDNGMetadata"), 1);
  EXPECT_EQ(bench->count("Adobe_libraryImageFaceProcessHistory"), 0);
  EXPECT_EQ(bench->count("Adobe_imageDevelopBeforeSettings"), 0);
  // SQL's length() gives null for a null value, so 0 means that an empty value was stored.
  EXPECT_EQ(bench->value<std::int64_t>("SELECT length(xmp) FROM Adobe_AdditionalMetadata"), 0);
  // Without a file entity the image names no file row: the one problem of this catalog.
  EXPECT_EQ(bench->problems(), std::vector<std::string>{"1 dangling Adobe_images.rootFile"});
}

}  // namespace
}  // namespace tremoline::kit
