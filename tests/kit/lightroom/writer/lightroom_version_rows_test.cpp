/*
 * Runs LRVirtualCopyCreationTask against a real catalog database and checks the rows it writes for
 * one photo version: image, develop settings, XMP packet, IPTC and EXIF values, search index and
 * face history. A test first shapes the fixture master and versions, then calls start() to
 * register them and reserve the master's row id, then fileRow() for the file the image row points
 * to. The task finds its definitions, stored metadata and XMP through the bench's coordinator, so
 * those must be in place before it runs. bench->run() hands back one task's result or lets its
 * error through, while runAll() works off queued tasks and gathers errors as issues. Most
 * expectations are plain SQL reads; some decode the rows through the Lightroom reader to show that
 * both sides agree.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_dates.h"
#include "kit/lightroom/lightroom_default_develop_settings.h"
#include "kit/lightroom/lightroom_records.h"
#include "kit/lightroom/tasks/lr_folder_tasks.h"
#include "kit/lightroom/tasks/lr_library_file_creation_task.h"
#include "kit/lightroom/tasks/lr_version_metadata_rows.h"
#include "kit/lightroom/tasks/lr_version_xmp_compute_task.h"
#include "kit/lightroom/tasks/lr_virtual_copy_creation_task.h"
#include "kit/metadata/meta_utilities.h"
#include "platform/crypto/digest.h"
#include "support/kit/lightroom/lightroom_version_fixtures.h"
#include "support/kit/lightroom/lr_task_fixture.h"

namespace tremoline::kit {
namespace {

using testing::FixtureAdjustmentStack;
using testing::FixtureMaster;
using testing::FixturePhotoMetadata;
using testing::FixtureVersion;

// Whole seconds since 1970 in UTC, so dates made here can be compared exactly after a round trip
// through the catalog.
Date at(std::int64_t unixSeconds) { return std::chrono::system_clock::from_time_t(unixSeconds); }

// Builds metadata whose blocks depend on the arguments: the rating is there regardless, IPTC
// appears when a city or a state is given, and EXIF when a model is given. Passing no city and no
// state therefore yields a container without IPTC, creators included, which the row counts of the
// harvesting test rely on.
std::shared_ptr<MetaContainer> container(std::optional<std::string> city, std::optional<std::string> state,
                                         std::optional<std::string> model) {
  auto meta = MetaContainer::make();
  meta->rating = 3;
  if (city || state) {
    IPTC iptc;
    iptc.image.city = city;
    iptc.image.stateProvince = state;
    iptc.contact.creator = std::vector<std::string>{"Ann", "Bo"};
    meta->iptc = iptc;
  }
  if (model) {
    EXIF exif;
    exif.photo.model = model;
    // Lightroom stores these two as APEX values: f/2.8 becomes 2 * log2(2.8) = 2.970854, and 1/250
    // s becomes log2(250) = 7.965784.
    exif.exposure.aperture = 2.8;
    exif.exposure.exposureTime = 1.0 / 250;
    exif.exposure.ISO = 400;
    // The reference letter carries the sign: 48.85 with "S" is expected in the catalog as -48.85,
    // while 2.35 with "E" stays positive.
    exif.gps.setLatitude(48.85, std::string("S"));
    exif.gps.setLongitude(2.35, std::string("E"));
    exif.setCaptureDate(at(1620123456));
    meta->exif = exif;
  }
  return meta;
}

// Holds one master and one version with fixture defaults, which tests adjust or replace before
// calling start(). The bench does not exist until then, so fileRow() and row() must come after it.
class LightroomVersionRowsTest : public ::testing::Test {
 protected:
  LightroomVersionRowsTest() {
    master = std::make_shared<FixtureMaster>();
    version = std::make_shared<FixtureVersion>();
  }

  // The bench over the masters and versions made so far; the versions named have faces.
  void start(LRLibraryVersion target = LRLibraryVersion::v12, std::set<std::string> faces = {}) {
    // The lists are built from the members as they are now. A version added to extraVersions, or a
    // master swapped for another, after this point is unknown to the bench until start() runs
    // again.
    std::vector<MasterDefinitionPtr> masters{master};
    std::vector<VersionDefinitionPtr> versions{version};
    versions.insert(versions.end(), extraVersions.begin(), extraVersions.end());
    auto reader = std::make_shared<testing::FixtureFaceReader>(masters, versions, std::move(faces));
    bench = std::make_unique<testing::LRTaskBench>(reader, target);
    // The task looks definitions up by uuid in the coordinator; an unregistered uuid ends in
    // cannotCreateVirtualCopy, as FailuresLeaveNoRows shows.
    for (const auto& m : masters) bench->coordinator->registerMasterPhoto(m->uuid(), m);
    for (const auto& v : versions) bench->coordinator->registerVersionPhoto(v->uuid(), v);
    // Taken from the same generator as the other row ids, so it cannot clash with them. The master
    // version's image row gets this id, and virtual copies name it in masterImage.
    masterId = bench->creator->entityGenerator()->nextLocalId();
  }

  // The root folder, library folder and file row of the master.
  GenericEntity fileRow() {
    // The task needs the folder's local id both for the entity's key and for the file row, so the
    // folder is declared first. The returned entity is what version tasks store in rootFile.
    const auto folder = bench->declareRootFolder("/Volumes/Disk/Photos");
    const auto file =
        bench->creator->entityGenerator()->makeEntity("MasterFile" + std::to_string(folder.id_local) + "img_1.jpg");
    LRLibraryFileCreationTask fileTask(file, "IMG_1.JPG", folder.id_local);
    bench->run(fileTask);
    return file;
  }

  std::optional<core::db::Row> row(const std::string& sql, const core::db::StatementArguments& arguments = {}) {
    return bench->row(sql, arguments);
  }

  std::shared_ptr<FixtureMaster> master;
  // Becomes "V1" of master "M1" unless a test sets other ids.
  std::shared_ptr<FixtureVersion> version;
  // Further versions to register in start(); a test has to fill this beforehand.
  std::vector<std::shared_ptr<FixtureVersion>> extraVersions;
  std::unique_ptr<testing::LRTaskBench> bench;
  // Zero until start() reserves the real id, so tasks must be built after it.
  std::int64_t masterId = 0;
};

// The baseline for a master's own version: default develop settings, no stored container and no
// faces. Each optional part must be left null or have no row, and the rest must hold defaults.
TEST_F(LightroomVersionRowsTest, MasterVersionWithoutAdjustments) {
  // The two capture dates differ by 100 seconds, so the version's date must land in captureTime
  // and the master's in originalCaptureTime. With equal dates the second column would stay null.
  master->capture = at(1600000000);
  version->capture = at(1600000100);
  version->flag = PhotoStatusFlag::picked;
  version->tag = PhotoColorTag::red;
  version->name = "Copy 1";
  auto metadata = std::make_shared<FixturePhotoMetadata>();
  metadata->captionText = "Harbour";
  metadata->copyrightText = "(c) Ann";
  version->photoMetadata = metadata;
  start();
  const auto file = fileRow();
  const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";
  // Stored under the version's uuid before the task runs, as the XMP step would do. A copy is
  // handed over because the text is compared with the inflated blob further down.
  bench->coordinator->setData(std::string(xmp), dataKey(ConversionCoordinatorCategory::XMP, "V1"));

  LRVirtualCopyCreationTask task(masterId, "M1", "V1", true, file);
  const auto result = bench->run(task);
  ASSERT_TRUE(result && result->success());
  // A master's own version counts once as a master and once as a version; a virtual copy adds
  // nothing to the master count.
  EXPECT_EQ(result->masterIncrement(), 1);
  EXPECT_EQ(result->versionIncrement(), 1);
  EXPECT_EQ(result->previewIncrement(), 0);
  // The task publishes the image row's local id under the version's uuid, so later tasks can refer
  // to the row. The any_cast throws if the stored type is not exactly std::int64_t.
  EXPECT_EQ(std::any_cast<std::int64_t>(*bench->coordinator->object(std::string("V1"))), masterId);

  const auto image = row("SELECT * FROM Adobe_images WHERE id_global = 'V1'");
  ASSERT_TRUE(image);
  // A null masterImage together with the reserved id marks this row as the master; a virtual copy
  // has the two the other way round, with a fresh id and masterImage set.
  EXPECT_TRUE(image->isNull("masterImage"));
  EXPECT_EQ(image->get<std::int64_t>("id_local"), masterId);
  EXPECT_EQ(image->get<std::int64_t>("rootFile"), file.id_local);
  EXPECT_EQ(image->get<std::string>("captureTime"), lightroomCaptureTimeText(at(1600000100)));
  EXPECT_EQ(image->get<std::string>("originalCaptureTime"), lightroomCaptureTimeText(at(1600000000)));
  EXPECT_EQ(image->get<std::string>("fileFormat"), "JPG");
  EXPECT_DOUBLE_EQ(image->get<double>("aspectRatioCache").value_or(0), 4.0 / 3.0);
  EXPECT_EQ(image->get<std::string>("orientation"), "AB");
  EXPECT_EQ(image->get<std::int64_t>("colorMode"), 2);
  EXPECT_EQ(image->get<std::string>("pyramidIDCache"), "none");
  // Lightroom names virtual copies only: the master's own row has no copy name.
  EXPECT_TRUE(image->isNull("copyName"));
  // The rating comes from the stored metadata container, and none was stored for V1.
  EXPECT_TRUE(image->isNull("rating"));
  // A develop row does exist, as checked below, but with default settings the image row does not
  // point to it. The V9 test covers the adjusted case, where this column holds the develop row's
  // id.
  EXPECT_TRUE(image->isNull("developSettingsIDCache"));
  EXPECT_EQ(image->get<std::int64_t>("pick"), 1);
  EXPECT_EQ(image->get<std::string>("colorLabels"), "Red");

  const auto develop = row("SELECT * FROM Adobe_imageDevelopSettings WHERE image = ?", {masterId});
  ASSERT_TRUE(develop);
  EXPECT_EQ(develop->get<std::string>("text"), defaultDevelopSettings(LRLibraryVersion::v12));
  // This column holds either the word "uncropped" or a number as text, such as "2000.0" in the V9
  // test. The reader has to turn the word into an absent width, which the record checked next
  // confirms.
  EXPECT_EQ(develop->get<std::string>("croppedWidth"), "uncropped");
  const auto record = bench->creator->openDatabases().main->read(
      [&](core::db::Database& db) { return Adobe_imageDevelopSettings::fetch(db, masterId); });
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->croppedWidth);
  EXPECT_EQ(asSettings(*record, std::string("V1")).WhiteBalance, WhiteBalance::asShot);
  EXPECT_TRUE(develop->isNull("croppedHeight"));
  // Both flags are -1 for a version with default settings and 1 once adjustments are written.
  EXPECT_EQ(develop->get<std::int64_t>("hasDevelopAdjustmentsEx"), -1);
  EXPECT_EQ(develop->get<std::int64_t>("hasDevelopAdjustments"), -1);
  EXPECT_EQ(develop->get<std::string>("whiteBalance"), "As Shot");
  EXPECT_EQ(develop->get<std::string>("digest"), "666666e0b5235eced5cb92af0ccaffc617");
  EXPECT_TRUE(develop->isNull("beforeSettingsIDCache"));
  // A "before" row belongs to versions with adjustments; without them both the row and the
  // reference to it are absent.
  EXPECT_EQ(bench->count("Adobe_imageDevelopBeforeSettings"), 0);

  // The XMP blob: length prefix and zlib stream, which the metadata inflater reads back.
  const auto additional =
      row("SELECT xmp, isRawFile, id_global FROM Adobe_AdditionalMetadata WHERE image = ?", {masterId});
  ASSERT_TRUE(additional);
  const auto blob = additional->require<core::db::Blob>(0);
  // The bytes indexed below are four of length and two of zlib header, so the size must be checked
  // before reading them.
  ASSERT_GT(blob.size(), 6u);
  // The length prefix is big-endian, so its low byte is the fourth. Comparing that byte alone
  // works because the packet is 58 bytes long; text of 256 bytes or more would need the other
  // prefix bytes too.
  EXPECT_EQ(blob[3], xmp.size());
  EXPECT_EQ(blob[4], 0x78);
  EXPECT_EQ(blob[5], 0x5E);
  const auto inflated = MetaUtilities::uncompressedBlob(blob);
  EXPECT_EQ(std::string(inflated.begin(), inflated.end()), xmp);
  EXPECT_EQ(additional->get<std::int64_t>(1), 0);
  // The row's global id is a freshly made UUID, so its text length is checked rather than its
  // value.
  EXPECT_EQ(additional->require<std::string>(2).size(), 36u);

  EXPECT_EQ(bench->value<std::string>("SELECT propertiesString FROM Adobe_imageProperties WHERE image = ?", {masterId}),
            "properties = {\n}\n");
  EXPECT_EQ(
      bench->value<std::string>("SELECT profileName FROM AgSourceColorProfileConstants WHERE image = ?", {masterId}),
      "Untagged");
  const auto search = row("SELECT * FROM AgMetadataSearchIndex WHERE image = ?", {masterId});
  ASSERT_TRUE(search);
  // The words are wrapped in a literal "/t" on both sides, slash and letter, not a tab character.
  // The catalog name is read from the coordinator so the expectation follows the bench's setup.
  EXPECT_EQ(search->get<std::string>("otherSearchIndex"),
            "/tConversion/t" + bench->coordinator->sourceCatalogName() + "/t");
  // Without metadata the indexes are empty strings, not nulls; get() on a null column would not
  // equal "".
  EXPECT_EQ(search->get<std::string>("searchIndex"), "");
  EXPECT_EQ(search->get<std::string>("exifSearchIndex"), "");
  const auto iptc = row("SELECT caption, copyright FROM AgLibraryIPTC WHERE image = ?", {masterId});
  ASSERT_TRUE(iptc);
  EXPECT_EQ(iptc->get<std::string>(0), "Harbour");
  EXPECT_EQ(iptc->get<std::string>(1), "(c) Ann");
  EXPECT_EQ(bench->value<std::int64_t>("SELECT isDNG FROM AgHarvestedDNGMetadata WHERE image = ?", {masterId}), 0);
  // No container: no harvested rows, and no face record without faces.
  EXPECT_EQ(bench->count("AgHarvestedExifMetadata"), 0);
  EXPECT_EQ(bench->count("AgHarvestedIptcMetadata"), 0);
  EXPECT_EQ(bench->count("Adobe_libraryImageFaceProcessHistory"), 0);

  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

// The opposite of the baseline: a raw virtual copy with a crop, an exposure change and a face,
// written for the older v9 catalog.
TEST_F(LightroomVersionRowsTest, VirtualCopyWithAdjustmentsOnV9) {
  auto stack = std::make_shared<FixtureAdjustmentStack>();
  stack->crop = CropAdjustment{};
  stack->crop->isEnabled = true;
  // The crop ends up as fractions of the original: right is (1000 + 2000) / 4000 = 0.75 and top is
  // 750 / 3000 = 0.25. It is centred, with 750 pixels left both above and below, so the top is
  // 0.25 from whichever edge y is counted.
  stack->crop->originalSize = {4000, 3000};
  stack->crop->newSize = {2000, 1500};
  stack->crop->origin = {1000, 750};
  stack->develop = PhotoDevelopmentAdjustment(CatalogType::aperture());
  // Three decimals on purpose: the exposure is written with two, so 0.456 must come back as 0.46.
  stack->develop->light.exposure = 0.456;
  version->stack = stack;
  version->masterVersion = false;
  version->rawMaster = true;
  version->name = "Black and white";
  master->exifOrientation = EXIF::EXIFOrientation::RightTop;
  master->format = ImageType::RAW;
  // V0 stands for the master's own version. It has to be registered in start(), although its task
  // runs last, because the copy's masterImage names the row that V0 will get.
  auto own = std::make_shared<FixtureVersion>();
  own->id = "V0";
  extraVersions = {own};
  // Naming V1 here gives it a face, which is what makes the face history row appear.
  start(LRLibraryVersion::v9, {"V1"});
  const auto file = fileRow();

  LRVirtualCopyCreationTask task(masterId, "M1", "V1", false, file);
  const auto result = bench->run(task);
  ASSERT_TRUE(result && result->success());
  EXPECT_EQ(result->masterIncrement(), 0);

  const auto image = row("SELECT * FROM Adobe_images WHERE id_global = 'V1'");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->get<std::int64_t>("masterImage"), masterId);
  EXPECT_EQ(image->get<std::string>("copyName"), "Black and white");
  const auto id = image->require<std::int64_t>("id_local");
  // The copy must draw a new id, since masterId stays reserved for V0's row.
  EXPECT_NE(id, masterId);
  // RightTop on the master becomes "BC", where the default orientation gives "AB". The same
  // letters are repeated in the face history below.
  EXPECT_EQ(image->get<std::string>("orientation"), "BC");
  EXPECT_EQ(image->get<std::int64_t>("colorMode"), 32803);
  EXPECT_EQ(image->get<std::string>("fileFormat"), "RAW");

  const auto develop = row("SELECT * FROM Adobe_imageDevelopSettings WHERE image = ?", {id});
  ASSERT_TRUE(develop);
  // The image and develop rows refer to each other: develop.image holds the image id, and this
  // column holds the develop id.
  EXPECT_EQ(image->get<std::int64_t>("developSettingsIDCache"), develop->get<std::int64_t>("id_local"));
  EXPECT_EQ(develop->get<std::string>("croppedWidth"), "2000.0");
  EXPECT_EQ(develop->get<double>("croppedHeight"), 1500);
  EXPECT_EQ(develop->get<std::int64_t>("hasDevelopAdjustmentsEx"), 1);
  EXPECT_EQ(develop->get<std::int64_t>("hasDevelopAdjustments"), 1);
  // The column holds Lightroom's own text form, so it is turned into JSON first and then parsed
  // into settings.
  const auto settings = AdobeDevelopSettings::fromJSON(developTextToJSON(develop->get<std::string>("text")), "V1");
  EXPECT_DOUBLE_EQ(settings.Exposure2012.value_or(0), 0.46);
  EXPECT_DOUBLE_EQ(settings.CropTop.value_or(0), 0.25);
  EXPECT_EQ(settings.Brightness, 50);
  EXPECT_EQ(settings.Version, "12.2");
  // The record as our reader decodes it.
  const auto record = bench->creator->openDatabases().main->read(
      [&](core::db::Database& db) { return Adobe_imageDevelopSettings::fetch(db, id); });
  ASSERT_TRUE(record);
  EXPECT_EQ(record->croppedWidth, 2000);
  EXPECT_EQ(record->croppedHeight, 1500);
  EXPECT_EQ(record->grayscale, false);
  EXPECT_EQ(asSettings(*record, std::string("V1")).CropRight, 0.75);

  const auto before = row("SELECT * FROM Adobe_imageDevelopBeforeSettings");
  ASSERT_TRUE(before);
  // The develop and before rows also refer to each other, so both directions are checked; setting
  // one without the other would leave a dangling link.
  EXPECT_EQ(develop->get<std::int64_t>("beforeSettingsIDCache"), before->get<std::int64_t>("id_local"));
  EXPECT_EQ(before->get<std::int64_t>("developSettings"), develop->get<std::int64_t>("id_local"));
  const auto beforeText = before->require<std::string>("beforeText");
  EXPECT_EQ(beforeText.size(), 2268u);
  // The digest covers exactly the stored text, so any change to the before text has to be made
  // before the digest is taken.
  EXPECT_EQ(before->get<std::string>("beforeDigest"),
            platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view(beforeText)));
  EXPECT_EQ(before->get<std::int64_t>("beforeHasDevelopAdjustments"), -1);
  EXPECT_EQ(bench->value<std::int64_t>("SELECT isRawFile FROM Adobe_AdditionalMetadata"), 1);

  const auto faces = row("SELECT * FROM Adobe_libraryImageFaceProcessHistory WHERE image = ?", {id});
  ASSERT_TRUE(faces);
  EXPECT_EQ(faces->get<std::int64_t>("lastFaceDetector"), 6);
  EXPECT_EQ(faces->get<std::int64_t>("lastFaceRecognizer"), 4);
  EXPECT_EQ(faces->get<std::string>("lastImageOrientation"), "BC");
  EXPECT_TRUE(faces->isNull("lastImageIndexer"));
  // The master's own version, which the copy refers to.
  LRVirtualCopyCreationTask masterTask(masterId, "M1", "V0", true, file);
  // Writes the row with id masterId that the copy already refers to. It precedes the problems()
  // check so that the finished catalog has the master its copy names.
  ASSERT_TRUE(bench->run(masterTask));
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

// Checks which dates fill the two capture columns, reading them back with the functions the
// Lightroom reader uses instead of comparing text.
TEST_F(LightroomVersionRowsTest, CaptureTimesAsTheReaderReadsThem) {
  struct Case {
    // The first two are the inputs, the dates of the version and of the master; the last two are
    // what the columns should read as. The original is expected when both dates exist and differ;
    // a version without a date takes the master's.
    std::optional<std::int64_t> version, master, capture, original;
  };
  const Case cases[] = {
      {1600000000, 1600000000, 1600000000, std::nullopt},
      {1600000100, 1600000000, 1600000100, 1600000000},
      {std::nullopt, 1600000000, 1600000000, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    auto v = std::make_shared<FixtureVersion>();
    v->id = "V" + std::to_string(++n);
    v->master = "M" + std::to_string(n);
    if (c.version) v->capture = at(*c.version);
    auto m = std::make_shared<FixtureMaster>();
    m->id = v->master;
    if (c.master) m->capture = at(*c.master);
    // Replacing both members and calling start() again gives every case a new bench with one pair,
    // which is why the query below needs no WHERE clause.
    master = m;
    version = v;
    start();
    LRVirtualCopyCreationTask task(masterId, m->id, v->id, true, fileRow());
    ASSERT_TRUE(bench->run(task));
    const auto image = row("SELECT captureTime, originalCaptureTime FROM Adobe_images");
    ASSERT_TRUE(image);
    // Takes a column through the reader's two steps, parsing and then conversion as local
    // wall-clock time, and returns unix seconds. A column without a date gives nullopt, which is
    // what the null cases compare with.
    const auto read = [&](int column) -> std::optional<std::int64_t> {
      const auto date = lightroom_detail::sqliteDate(image->value(column));
      if (!date) return std::nullopt;
      return std::chrono::system_clock::to_time_t(lightroom_detail::asLocalWallClock(*date));
    };
    EXPECT_EQ(read(0), c.capture) << n;
    EXPECT_EQ(read(1), c.original) << n;
    EXPECT_EQ(bench->problems(), std::vector<std::string>{});
  }
}

// Interning means that a text is stored once per table and referred to by id. Using "Paris" as
// both city and state shows that the tables do not share entries, and two versions with one camera
// model show that versions do.
TEST_F(LightroomVersionRowsTest, HarvestedRowsInternEachTableApart) {
  auto second = std::make_shared<FixtureVersion>();
  second->id = "V2";
  second->masterVersion = false;
  auto third = std::make_shared<FixtureVersion>();
  third->id = "V3";
  third->masterVersion = false;
  extraVersions = {second, third};
  start();
  const auto file = fileRow();
  using Category = ConversionCoordinatorCategory;
  // What the version XMP step stores: the values of each container, null for a version without one.
  bench->coordinator->setData(LRHarvestedValues::of(container("Paris", "Paris", "Canon EOS 5D Mark II")),
                              dataKey(Category::Meta, "V1"));
  bench->coordinator->setData(LRHarvestedValues::of(container(std::nullopt, std::nullopt, "Canon EOS 5D Mark II")),
                              dataKey(Category::Meta, "V2"));
  // V3 does have an entry, and it is an empty pointer of the same type, so the task has to check
  // the pointer as well as the presence of the entry before harvesting.
  bench->coordinator->setData(std::shared_ptr<const LRHarvestedValues>(), dataKey(Category::Meta, "V3"));
  // The spelled-out first std::pair fixes the element type for the list, so the other elements can
  // be plain braces.
  for (const auto& [uuid, isMaster] : {std::pair{"V1", true}, {"V2", false}, {"V3", false}})
    bench->coordinator->addTask(std::make_shared<LRVirtualCopyCreationTask>(masterId, "M1", uuid, isMaster, file),
                                CoordinatorTaskType::coreTask);
  const auto result = bench->runAll();
  EXPECT_EQ(result.issueTexts(CatalogCreatorIssueCategory::taskError, true), std::vector<std::string>{});

  EXPECT_EQ(bench->count("AgInternedExifCameraModel"), 1);
  EXPECT_EQ(bench->count("AgInternedIptcCity"), 1);
  EXPECT_EQ(bench->count("AgInternedIptcState"), 1);
  EXPECT_EQ(bench->count("AgInternedIptcCreator"), 1);
  // The creators are joined into one text and interned as a single row, not one row per name.
  EXPECT_EQ(bench->value<std::string>("SELECT value FROM AgInternedIptcCreator"), "Ann, Bo");
  // The model name is split into lower-case words, sorted and without their original order: "Canon
  // EOS 5D Mark II" gives 5d, canon, eos, ii, mark.
  EXPECT_EQ(bench->value<std::string>("SELECT searchIndex FROM AgInternedExifCameraModel"),
            "/t5d/tcanon/teos/tii/tmark/t");
  // The city and the state of one word each reference a row of their own table.
  const auto iptc =
      row("SELECT cityRef, stateRef, countryRef, locationDataOrigination, copyrightState "
          "FROM AgHarvestedIptcMetadata");
  ASSERT_TRUE(iptc);
  EXPECT_EQ(iptc->get<std::int64_t>(0), bench->value<std::int64_t>("SELECT id_local FROM AgInternedIptcCity"));
  EXPECT_EQ(iptc->get<std::int64_t>(1), bench->value<std::int64_t>("SELECT id_local FROM AgInternedIptcState"));
  // The ids differ across the two tables, so a city reference that pointed into the state table
  // could not pass by coincidence.
  EXPECT_NE(iptc->get<std::int64_t>(0), iptc->get<std::int64_t>(1));
  EXPECT_TRUE(iptc->isNull(2));
  EXPECT_EQ(iptc->get<std::string>(3), "xmp");
  // Only V1 has IPTC; V1 and V2 have EXIF and share the camera model's row; V3 has neither.
  EXPECT_EQ(bench->count("AgHarvestedIptcMetadata"), 1);
  EXPECT_EQ(bench->count("AgHarvestedExifMetadata"), 2);
  EXPECT_EQ(bench->value<std::int64_t>("SELECT count(DISTINCT cameraModelRef) FROM AgHarvestedExifMetadata"), 1);
  // Either of the two rows will do for LIMIT 1, because V1 and V2 were given the same EXIF values.
  const auto exif =
      row("SELECT aperture, shutterSpeed, gpsLatitude, gpsLongitude, hasGPS, isoSpeedRating, "
          "dateYear, gpsSequence, flashFired FROM AgHarvestedExifMetadata LIMIT 1");
  ASSERT_TRUE(exif);
  EXPECT_NEAR(exif->get<double>(0).value_or(0), 2.970854, 1e-6);
  EXPECT_NEAR(exif->get<double>(1).value_or(0), 7.965784, 1e-6);
  EXPECT_DOUBLE_EQ(exif->get<double>(2).value_or(0), -48.85);
  EXPECT_DOUBLE_EQ(exif->get<double>(3).value_or(0), 2.35);
  EXPECT_EQ(exif->get<std::int64_t>(4), 1);
  EXPECT_EQ(exif->get<std::int64_t>(5), 400);
  // 1620123456 falls in May 2021, far enough from a year boundary that no time zone changes the
  // result.
  EXPECT_EQ(exif->get<std::int64_t>(6), 2021);
  EXPECT_EQ(exif->get<std::int64_t>(7), -1);
  EXPECT_EQ(exif->get<std::int64_t>(8), 0);
  EXPECT_EQ(bench->value<std::int64_t>("SELECT rating FROM Adobe_images WHERE id_global = 'V1'"), 3);
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

// The last reader of a version's stored values and packet takes them out; any other leaves them for
// the preview rows that follow. Both write the same rows.
TEST_F(LightroomVersionRowsTest, TheLastReaderReleasesTheStoredValuesAndPacket) {
  auto second = std::make_shared<FixtureVersion>();
  second->id = "V2";
  second->masterVersion = false;
  extraVersions = {second};
  start();
  const auto file = fileRow();
  using Category = ConversionCoordinatorCategory;
  // Here the packet is already in blob form, unlike the plain string of the baseline test, and
  // must be written byte for byte without being compressed again.
  const core::db::Blob packet = lightroomXMPBlob(std::string("<x:xmpmeta>stored</x:xmpmeta>"));
  for (const char* uuid : {"V1", "V2"}) {
    bench->coordinator->setData(LRHarvestedValues::of(container("Paris", "Paris", "Canon EOS 5D Mark II")),
                                dataKey(Category::Meta, uuid));
    bench->coordinator->setData(packet, dataKey(Category::XMP, uuid));
  }
  for (const auto& [uuid, releases] : {std::pair{"V1", true}, {"V2", false}}) {
    // uuid is a const char*, so it is made a std::string to compare the text and not the pointers.
    auto task = std::make_shared<LRVirtualCopyCreationTask>(masterId, "M1", uuid, std::string(uuid) == "V1", file);
    task->releasesStoredMetadata = releases;
    bench->coordinator->addTask(task, CoordinatorTaskType::coreTask);
  }
  const auto result = bench->runAll();
  EXPECT_EQ(result.issueTexts(CatalogCreatorIssueCategory::taskError, true), std::vector<std::string>{});
  // V1 was the releasing reader, so its two entries must be gone, while those of V2 remain. The
  // row checks in the loop are the same for both, since releasing must not change what is written.
  for (const auto& [uuid, kept] : {std::pair{"V1", false}, {"V2", true}}) {
    EXPECT_EQ(bench->coordinator->data(dataKey(Category::Meta, uuid)).has_value(), kept) << uuid;
    EXPECT_EQ(bench->coordinator->data(dataKey(Category::XMP, uuid)).has_value(), kept) << uuid;
    const auto image = bench->value<std::int64_t>("SELECT id_local FROM Adobe_images WHERE id_global = ?", {uuid});
    ASSERT_TRUE(image) << uuid;
    EXPECT_EQ(bench->value<core::db::Blob>("SELECT xmp FROM Adobe_AdditionalMetadata WHERE image = ?", {*image}),
              packet)
        << uuid;
    // count() accepts a table name followed by a condition, which narrows the count to this
    // version's image.
    EXPECT_EQ(bench->count("AgHarvestedIptcMetadata WHERE image = " + std::to_string(*image)), 1) << uuid;
  }
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

// Covers three kinds of failure: unknown uuids, a foreign context, and a statement that fails
// after part of a version has been written.
TEST_F(LightroomVersionRowsTest, FailuresLeaveNoRows) {
  auto second = std::make_shared<FixtureVersion>();
  second->id = "V2";
  second->masterVersion = false;
  auto boom = std::make_shared<FixturePhotoMetadata>();
  boom->captionText = "boom";
  second->photoMetadata = boom;
  extraVersions = {second};
  start();
  const auto file = fileRow();

  // Unknown definitions and a context of another writer: errors before anything is written.
  try {
    LRVirtualCopyCreationTask task(masterId, "nope", "V1", true, file);
    bench->run(task);
    // FAIL() returns from the enclosing function, so reaching it ends the test; inside the lambda
    // further down it ends just the lambda.
    FAIL() << "no error";
  } catch (const CatalogCreatorError& e) {
    EXPECT_EQ(e.which(), CatalogCreatorError::Case::cannotCreateVirtualCopy);
    EXPECT_EQ(e.reason(), "Cannot find master with uuid=nope.");
  }
  try {
    LRVirtualCopyCreationTask task(masterId, "M1", "nope", true, file);
    bench->run(task);
    FAIL() << "no error";
  } catch (const CatalogCreatorError& e) {
    EXPECT_EQ(e.reason(), "Cannot find version with uuid=nope.");
  }
  // Shares the base class with LRTaskContext but is not one. The task is run directly with it,
  // because the bench would pass its own context.
  struct OtherContext final : CoordinatorTaskContext {
    std::string description() const override { return "other"; }
  } other;
  bench->creator->openDatabases().main->write([&](core::db::Database& db) {
    LRVirtualCopyCreationTask task(masterId, "M1", "V1", true, file);
    try {
      task.run(db, other, *bench->coordinator);
      FAIL() << "no error";
    } catch (const CatalogCreatorError& e) {
      EXPECT_EQ(e.which(), CatalogCreatorError::Case::invalidParameter);
      EXPECT_EQ(e.reason(), "Bad DB context was supplied");
    }
  });

  // A statement failing half-way through V2: none of its rows stay, V1 is written in full.
  bench->creator->openDatabases().main->write([](core::db::Database& db) {
    // The trigger matches just V2, by its caption. ABORT undoes the failing statement alone and
    // keeps earlier ones in the transaction, so the V2 rows written before it disappear only if
    // the writer rolls them back as a unit.
    db.execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON AgLibraryIPTC WHEN NEW.caption = 'boom' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  // V2 is queued ahead of V1, so V1's complete rows also show that one failed task does not stop
  // the next.
  bench->coordinator->addTask(std::make_shared<LRVirtualCopyCreationTask>(masterId, "M1", "V2", false, file),
                              CoordinatorTaskType::coreTask);
  bench->coordinator->addTask(std::make_shared<LRVirtualCopyCreationTask>(masterId, "M1", "V1", true, file),
                              CoordinatorTaskType::coreTask);
  const auto result = bench->runAll();
  EXPECT_EQ(result.issueTexts(CatalogCreatorIssueCategory::taskError, true).size(), 1u);
  EXPECT_EQ(bench->count("Adobe_images"), 1);
  EXPECT_EQ(bench->value<std::string>("SELECT id_global FROM Adobe_images"), "V1");
  for (const char* table : {"Adobe_imageDevelopSettings", "Adobe_AdditionalMetadata", "Adobe_imageProperties",
                            "AgSourceColorProfileConstants", "AgMetadataSearchIndex", "AgLibraryIPTC"})
    EXPECT_EQ(bench->count(table), 1) << table;
  // The uuid must not lead to an id whose row was rolled back, or later tasks would refer to a
  // missing image.
  EXPECT_FALSE(bench->coordinator->object(std::string("V2")));
  bench->creator->openDatabases().main->write([](core::db::Database& db) { db.execute("DROP TRIGGER refuse"); });
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

// When the conversion models fail, the version is still written with the settings that need no
// model, and only the model-made values are left out.
TEST_F(LightroomVersionRowsTest, FailingModelsKeepTheVersion) {
  // Installs failing models for the test and puts back the maker that was installed.
  struct FactoryGuard {
    // Member initialisers run before the constructor body, so this captures the earlier factory
    // before it is replaced. The destructor restores it even when an ASSERT leaves the test early;
    // the factory is shared by all contexts, and later tests would otherwise get the failing one.
    LRModelFamilyFactory saved = LRTaskContext::modelFamilyFactory();
    FactoryGuard() {
      LRTaskContext::setModelFamilyFactory(
          [](const CatalogType&) { return std::make_shared<testing::FailingModelContext>(); });
    }
    ~FactoryGuard() { LRTaskContext::setModelFamilyFactory(saved); }
  } guard;
  auto stack = std::make_shared<FixtureAdjustmentStack>();
  stack->develop = PhotoDevelopmentAdjustment(CatalogType::aperture());
  stack->develop->light.exposure = 1.2;
  stack->develop->bwChannelMixer.isEnabled = true;
  stack->develop->bwChannelMixer.bwColorMix = ColorMix::rgb(CatalogType::aperture(), 30, 59, 11);
  version->stack = stack;
  start();
  // Replaces the context that start() made, after the guard has installed the failing factory and
  // before any task runs.
  bench->context =
      std::make_unique<LRTaskContext>(CatalogType::aperture(), LRLibraryVersion::v12, bench->creator->entityGenerator(),
                                      bench->folder.path().string(), 100, true, true);
  const auto file = fileRow();
  LRVirtualCopyCreationTask task(masterId, "M1", "V1", true, file);
  const auto result = bench->run(task);
  ASSERT_TRUE(result && result->success());
  const auto text = bench->value<std::string>("SELECT text FROM Adobe_imageDevelopSettings");
  ASSERT_TRUE(text);
  const auto settings = AdobeDevelopSettings::fromJSON(developTextToJSON(*text), "V1");
  // Black and white survives as a switch, and the exposure of 1.2 is kept, but the mixer value
  // that the model would have computed is absent.
  EXPECT_EQ(settings.ConvertToGrayscale, true);
  EXPECT_DOUBLE_EQ(settings.Exposure2012.value_or(0), 1.2);
  EXPECT_FALSE(settings.GrayMixerRed);
  EXPECT_EQ(bench->value<std::int64_t>("SELECT grayscale FROM Adobe_imageDevelopSettings"), 1);
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

// With the conversion models on, the XMP step makes a version's develop settings on a worker; the
// rows task writes them as it would have made them itself.
TEST_F(LightroomVersionRowsTest, DevelopSettingsOfTheXmpStepWithModelsAreTheRowsTasksOwn) {
  auto stack = std::make_shared<FixtureAdjustmentStack>();
  stack->develop = PhotoDevelopmentAdjustment(CatalogType::aperture());
  stack->develop->light.exposure = 1.2;
  stack->develop->light.contrast = 0.3;
  stack->develop->bwChannelMixer.isEnabled = true;
  stack->develop->bwChannelMixer.bwColorMix = ColorMix::rgb(CatalogType::aperture(), 30, 59, 11);
  version->stack = stack;
  version->masterVersion = false;
  version->name = "copy";
  auto other = std::make_shared<FixtureVersion>();
  other->id = "V2";
  // V1 and V2 share one stack and carry the same name, so a difference in their texts can only
  // come from the way the settings were made.
  other->stack = stack;
  other->masterVersion = false;
  other->name = "copy";
  auto own = std::make_shared<FixtureVersion>();
  own->id = "V0";
  extraVersions = {other, own};
  start();
  bench->context =
      std::make_unique<LRTaskContext>(CatalogType::aperture(), LRLibraryVersion::v12, bench->creator->entityGenerator(),
                                      bench->folder.path().string(), 100, true, true);
  const auto file = fileRow();

  // V1 has no xmpCompute, so the rows task makes the settings itself; its text is the reference
  // for V2.
  LRVirtualCopyCreationTask alone(masterId, "M1", "V1", false, file);
  ASSERT_TRUE(bench->run(alone));
  auto xmp = std::make_shared<LRVersionXMPComputeTask>("V2");
  // Must be set before run(), which then leaves the settings in developSettings for the rows task
  // to pick up.
  xmp->makesDevelopSettings = true;
  ASSERT_TRUE(xmp->run(*bench->context, *bench->coordinator));
  ASSERT_TRUE(xmp->developSettings);
  LRVirtualCopyCreationTask taking(masterId, "M1", "V2", false, file);
  taking.xmpCompute = xmp;
  ASSERT_TRUE(bench->run(taking));
  // The rows task takes the settings out of the compute task, so they can serve one rows task and
  // are not kept in memory afterwards.
  EXPECT_FALSE(xmp->developSettings);

  // Joins through the image row because the develop row knows its version just by the image's
  // local id.
  const auto textOf = [&](const char* uuid) {
    return bench->value<std::string>(
        "SELECT d.text FROM Adobe_imageDevelopSettings d JOIN Adobe_images i ON d.image = i.id_local "
        "WHERE i.id_global = ?",
        {std::string(uuid)});
  };
  const auto made = textOf("V1");
  ASSERT_TRUE(made);
  EXPECT_EQ(textOf("V2"), made);
  EXPECT_EQ(AdobeDevelopSettings::fromJSON(developTextToJSON(*made), "V1").ConvertToGrayscale, true);
  // The master's own version, which the copies refer to.
  LRVirtualCopyCreationTask masterTask(masterId, "M1", "V0", true, file);
  ASSERT_TRUE(bench->run(masterTask));
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A full round trip: one master and one cropped copy are written through the queue, then loaded
// with LightroomCatalogHelper and compared with the values the fixtures were given.
TEST_F(LightroomVersionRowsTest, WrittenVersionsReadBackThroughOurLightroomReader) {
  master->capture = at(1600000000);
  auto stack = std::make_shared<FixtureAdjustmentStack>();
  stack->crop = CropAdjustment{};
  stack->crop->isEnabled = true;
  stack->crop->originalSize = {4000, 3000};
  stack->crop->newSize = {2000, 1500};
  stack->crop->origin = {1000, 750};
  stack->develop = PhotoDevelopmentAdjustment(CatalogType::aperture());
  stack->develop->light.exposure = 0.456;
  stack->develop->light.contrast = 20;
  auto copy = std::make_shared<FixtureVersion>();
  copy->id = "V2";
  copy->masterVersion = false;
  copy->name = "Cropped";
  copy->tag = PhotoColorTag::green;
  copy->flag = PhotoStatusFlag::picked;
  copy->stack = stack;
  copy->capture = at(1600000500);
  extraVersions = {copy};
  start();
  const auto file = fileRow();
  bench->coordinator->addTask(std::make_shared<LRVirtualCopyCreationTask>(masterId, "M1", "V1", true, file),
                              CoordinatorTaskType::coreTask);
  bench->coordinator->addTask(std::make_shared<LRVirtualCopyCreationTask>(masterId, "M1", "V2", false, file),
                              CoordinatorTaskType::coreTask);
  const auto result = bench->runAll();
  EXPECT_EQ(result.issueTexts(CatalogCreatorIssueCategory::taskError, true), std::vector<std::string>{});
  ASSERT_EQ(bench->problems(), std::vector<std::string>{});

  // Leaves on-disk metadata out of the load, so the values compared below come from the catalog
  // rows.
  CatalogHelperConfiguration configuration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
  const auto reader = LightroomCatalogHelper::make(*bench->creator->databaseURL(), configuration);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto read = reader->version("V2");
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->isMasterVersion());
  EXPECT_EQ(read->versionName(), "Cropped");
  EXPECT_EQ(read->colorTag(), PhotoColorTag::green);
  EXPECT_EQ(read->flagStatus(), PhotoStatusFlag::picked);
  EXPECT_EQ(read->captureDate(), at(1600000500));
  const auto adjustments = read->adjustments();
  ASSERT_TRUE(adjustments);
  const auto develop = adjustments->developAdjustment();
  ASSERT_TRUE(develop);
  // Compared with the rounded 0.46 and not the 0.456 that was set, because writing keeps two
  // decimals. The contrast of 20 is whole and returns unchanged.
  EXPECT_DOUBLE_EQ(develop->light.exposure.value_or(0), 0.46);
  EXPECT_DOUBLE_EQ(develop->light.contrast.value_or(0), 20);
  const auto crop = adjustments->cropAdjustment();
  ASSERT_TRUE(crop && crop->isEnabled);
  // The catalog text stores the crop as fractions, and the size has to be computed back from them,
  // so one pixel of rounding is allowed.
  EXPECT_NEAR(crop->newSize.width, 2000, 1);
  EXPECT_NEAR(crop->newSize.height, 1500, 1);
  const auto original = reader->version("V1");
  ASSERT_TRUE(original);
  EXPECT_TRUE(original->isMasterVersion());
  // V1 was given no date of its own, so the master's date is expected, while V2 returns its own
  // date, 500 seconds later.
  EXPECT_EQ(original->captureDate(), at(1600000000));
  reader->unLoad();
}

}  // namespace
}  // namespace tremoline::kit
