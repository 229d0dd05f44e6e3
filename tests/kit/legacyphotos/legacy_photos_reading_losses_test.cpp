/*
 * Builds small Photos libraries with LegacyPhotosFixture, damages or edits their rows through SQL,
 * and checks what the reader says it could not carry over. Each test closes the fixture before a
 * reader opens the library, does its reading first and asks readingLosses() afterwards, then
 * compares the losses by kind, object and id. Several tests also convert the same library with
 * convertIntoFolders, through a second helper from the factory, and look for the same names or
 * messages in the result's CSV data.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/legacyphotos/apple_photos_catalog_helper.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/reading_losses.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LegacyPhotosFixture;
using tests::LegacyPhotosMasterSpec;
using Kind = HasReadingLosses::Loss::Kind;
using Object = CatalogObjectProxy::Case;

// A library copied from another Mac with damaged rows: a master and a video row that lost their
// uuid, a version that lost its master's uuid, a managed master whose stored path climbs out of
// "Masters"; beside the one album the reader carries, the built-in album, a smart album, an album
// of another subclass holding a photo, an empty one of that subclass, a trashed smart album and an
// album row without its uuid.
class LegacyPhotosReadingLosses : public ::testing::Test {
 protected:
  // Rows are inserted whole and damaged afterwards, because most UPDATE statements here find their
  // row by the very uuid, or the modelId, that the insert gave it.
  void SetUp() override {
    LegacyPhotosFixture f(folder.path().string(), "Umzug 引っ越し");
    library = f.libraryPath();
    const auto whole = f.addPhoto("M-WHOLE", "2019/07/14/20190714-210000/IMG_0001.JPG", "Abend am See");
    f.writeMasterFile("2019/07/14/20190714-210000/IMG_0001.JPG");
    f.addPhoto("M-NOUUID", "2019/07/14/20190714-210000/IMG_0002.JPG");
    f.writeMasterFile("2019/07/14/20190714-210000/IMG_0002.JPG");
    // From here on the row has no uuid, so the loss can only be identified by the image path,
    // which is what the expected set uses.
    f.exec("UPDATE RKMaster SET uuid = NULL WHERE uuid = 'M-NOUUID'");
    LegacyPhotosMasterSpec clip;
    clip.uuid = "M-MOVNOUUID";
    clip.imagePath = "2019/07/14/20190714-210000/MVI_0003.MOV";
    clip.uti = "com.apple.quicktime-movie";
    clip.duration = 4.5;
    f.addMaster(clip);
    f.writeMasterFile(clip.imagePath);
    f.exec("UPDATE RKMaster SET uuid = NULL WHERE uuid = 'M-MOVNOUUID'");
    f.addPhoto("M-ORPHAN", "2019/07/15/20190715-080000/IMG_0004.JPG", "Hafen");
    f.writeMasterFile("2019/07/15/20190715-080000/IMG_0004.JPG");
    // addPhoto names a version "V-" plus the master's uuid. Only the version's link is cut:
    // M-ORPHAN itself stays readable and is still expected among the masters.
    f.exec("UPDATE RKVersion SET masterUuid = NULL WHERE uuid = 'V-M-ORPHAN'");
    // No file is written for this one. The row keeps its uuid, so the master is still handed over
    // and the loss is a missing file, not an unreadable row.
    f.addPhoto("M-CLIMB", "../../../../etc/IMG_0005.JPG");

    f.addAlbumVersion(f.addAlbum("ALBUM-SUMMER", "Sommer 夏"), whole);
    // Holds a photo like ALBUM-SUMMER does, yet is expected neither among the carried albums nor
    // among the losses.
    f.addAlbumVersion(f.addAlbum("MAGIC-ALL", "All Photos", 1, 3, true), whole);
    f.addAlbum("SMART-FAV", "Favoriten ★", 2, 3);
    // This album and the next share their subclass and differ in content: the one with a photo
    // must be reported, the empty one must not.
    f.addAlbumVersion(f.addAlbum("OTHER-SHARED", "Geteilt mit Oma", 1, 4), whole);
    f.addAlbum("OTHER-EMPTY", "Leer", 1, 5);
    // Same arguments as SMART-FAV, so the trash flag set below is what makes the difference
    // between a reported and an unreported smart album.
    const auto trashed = f.addAlbum("SMART-TRASHED", "Alte Regel", 2, 3);
    f.exec("UPDATE RKAlbum SET isInTrash = 1 WHERE modelId = " + std::to_string(trashed));
    const auto unnamed = f.addAlbum("ALBUM-NOUUID", "Reise 旅行");
    f.addAlbumVersion(unnamed, whole);
    // Found by modelId, since the uuid is what gets removed. The album already holds a photo, and
    // its loss is identified by its title.
    f.exec("UPDATE RKAlbum SET uuid = NULL WHERE modelId = " + std::to_string(unnamed));
    f.close();
  }

  // GoogleTest creates a new fixture object for each test, so each one gets its own folder and
  // library and cannot see what another did to them.
  tests::TemporaryFolder folder;
  std::string library;
};

// The rating Photos keeps in a file's properties reaches the writers through the photo's metadata
// container: one beyond 0 to 5 stars (-1 is XMP's reject) arrives as the nearest and is named.
TEST(LegacyPhotosRatings, ARatingBeyondFiveStarsInTheFilesPropertiesIsTheNearestAndNamed) {
  tests::TemporaryFolder folder;
  struct Case {
    const char* master;
    std::int64_t stored;
    // Empty when the container must hold no rating at all, which is not the same as a rating of 0.
    std::optional<std::int64_t> carried;
    // Empty when no message about the rating may appear.
    std::optional<std::string> named;
  };
  // Both ends and the values that pass: 9 comes down to 5, -4 becomes no rating, 3 and the reject
  // value -1 arrive unchanged and unnamed.
  const std::vector<Case> cases{
      {"M-NINE", 9, 5, "The rating 9 of IMG_NINE.JPG is beyond 0 to 5 stars: the photo has 5 stars"},
      {"M-BELOW", -4, std::nullopt, "The rating -4 of IMG_BELOW.JPG is beyond 0 to 5 stars: the photo has no stars"},
      {"M-THREE", 3, 3, std::nullopt},
      {"M-REJECT", -1, -1, std::nullopt},
  };
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "Sterne 星");
    library = f.libraryPath();
    for (const auto& c : cases) {
      // Adding 2 skips the "M-" prefix: "M-NINE" gives "IMG_NINE.JPG". Each master id in the table
      // must therefore start with two characters that can be dropped.
      const std::string file = std::string("2019/07/14/20190714-210000/IMG_") + (c.master + 2) + ".JPG";
      f.addPhoto(c.master, file);
      f.writeMasterFile(file);
      const auto masterId =
          f.db().fetchValue<std::int64_t>("SELECT modelId FROM RKMaster WHERE uuid = ?", {std::string(c.master)});
      ASSERT_TRUE(masterId);
      // The rating goes in as a property list fragment under the {IPTC} key, for example
      // <integer>9</integer> for the first case.
      f.setMediaProperties(*masterId,
                           tests::legacyPhotosMediaProperties("<key>{IPTC}</key><dict><key>StarRating</key><integer>" +
                                                              std::to_string(c.stored) + "</integer></dict>"));
    }
    f.close();
  }
  auto reader = ApplePhotosCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  std::map<std::string, std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.master);
    const auto version = reader->version(std::string("V-") + c.master);
    ASSERT_TRUE(version);
    // The containers of all cases are made before the losses are read below, so a loss noted while
    // a container is built is still counted.
    const auto container = MetaUtilities::makeMetaContainer(*version, true, {}, {});
    ASSERT_TRUE(container);
    EXPECT_EQ(container->rating, c.carried);
    // Keyed by file name, as the losses are. Cases without a message add nothing, so an unexpected
    // message for IMG_THREE.JPG would make the final comparison fail.
    if (c.named) expected[std::string("IMG_") + (c.master + 2) + ".JPG"] = *c.named;
  }
  std::map<std::string, std::string> named;
  // Picks out the messages that mention a rating, so an unrelated loss of these libraries does not
  // disturb the comparison.
  for (const auto& loss : reader->readingLosses())
    if (loss.message.find("rating") != std::string::npos) {
      EXPECT_EQ(loss.kind, Kind::valueLost) << loss.message;
      EXPECT_EQ(loss.object, Object::version) << loss.message;
      named[loss.objectId] = loss.message;
    }
  EXPECT_EQ(named, expected);
}

TEST_F(LegacyPhotosReadingLosses, EveryItemAndAlbumLeftOutIsNamed) {
  auto reader = ApplePhotosCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  std::set<std::string> masters;
  for (const auto& m : reader->masters(nullptr)) masters.insert(m->uuid());
  // The two rows without a uuid are gone, while M-ORPHAN and M-CLIMB remain although each is tied
  // to a loss.
  EXPECT_EQ(masters, (std::set<std::string>{"M-WHOLE", "M-ORPHAN", "M-CLIMB"}));
  // The results are dropped: these passes run so that their losses are recorded before they are
  // compared.
  reader->versions(nullptr);
  reader->videos(nullptr);
  // Seven album rows were added and one is carried.
  EXPECT_EQ(reader->albumIds(), (std::set<std::string>{"ALBUM-SUMMER"})) << "what is carried stays as it was";

  // The pointer refers to the reader's own object, so it is valid only while reader lives.
  const auto* losses = dynamic_cast<const HasReadingLosses*>(reader.get());
  ASSERT_TRUE(losses) << "the reader reports what it leaves out";
  std::set<std::tuple<Kind, Object, std::string>> found;
  std::map<std::string, std::string> messages;
  for (const auto& loss : losses->readingLosses()) {
    found.emplace(loss.kind, loss.object, loss.objectId);
    // Appended, not assigned, so that two losses with one id both show up in the failure output.
    messages[loss.objectId] += loss.message;
  }
  const std::string name = "Umzug 引っ越し";
  // Comparing whole sets also rules out extras: "All Photos", "Leer" or "Alte Regel" among the
  // losses would fail here. Ids are the uuid for the version and the climbing master, the image
  // path for masters without a uuid, and the title for albums.
  EXPECT_EQ(found, (std::set<std::tuple<Kind, Object, std::string>>{
                       {Kind::unreadable, Object::master, "2019/07/14/20190714-210000/IMG_0002.JPG"},
                       {Kind::unreadable, Object::videoMaster, "2019/07/14/20190714-210000/MVI_0003.MOV"},
                       {Kind::unreadable, Object::version, "V-M-ORPHAN"},
                       {Kind::missingFile, Object::master, "M-CLIMB"},
                       {Kind::leftOut, Object::album, "Favoriten ★"},
                       {Kind::leftOut, Object::album, "Geteilt mit Oma"},
                       {Kind::unreadable, Object::album, "Reise 旅行"},
                   }))
      << ::testing::PrintToString(messages);
  // Each message names the file or album and says why.
  EXPECT_NE(messages["V-M-ORPHAN"].find("IMG_0004.JPG"), std::string::npos) << messages["V-M-ORPHAN"];
  // Indexing the map with an id that has no loss inserts an empty message, so a missing loss fails
  // the check instead of reading out of bounds.
  EXPECT_NE(messages["M-CLIMB"].find("IMG_0005.JPG"), std::string::npos) << messages["M-CLIMB"];
  EXPECT_NE(messages["M-CLIMB"].find("Masters"), std::string::npos) << messages["M-CLIMB"];
  // SetUp put one photo into this album, and the message must contain "(1)".
  EXPECT_NE(messages["Geteilt mit Oma"].find("(1)"), std::string::npos) << messages["Geteilt mit Oma"];
  for (const auto& [id, message] : messages) EXPECT_NE(message.find(name), std::string::npos) << message;

  // Reading again repeats nothing.
  reader->masters(nullptr);
  reader->versions(nullptr);
  reader->albums();
  // The set in found merges equal entries, but this size counts each loss. It therefore catches a
  // loss repeated in the second reading as well as one that was already doubled in the first.
  EXPECT_EQ(losses->readingLosses().size(), found.size());
}

TEST_F(LegacyPhotosReadingLosses, TheRunsReportNamesThem) {
  FoldersCatalogCreatorOptions options("Umzug", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  // A run without CSV data gives an empty text, which then fails the searches below with a
  // readable message.
  const std::string log = outcome.result->csvData().value_or("");
  for (const char* named :
       {"IMG_0002.JPG", "MVI_0003.MOV", "V-M-ORPHAN", "IMG_0005.JPG", "Favoriten ★", "Geteilt mit Oma", "Reise 旅行"}) {
    EXPECT_NE(log.find(named), std::string::npos) << named << " is not in the report:\n" << log;
  }
  // The search covers the whole report, so these words must not occur inside any other name, title
  // or path used in SetUp.
  for (const char* unnamed : {"All Photos", "Alte Regel", "Leer"}) {
    EXPECT_EQ(log.find(unnamed), std::string::npos) << unnamed << " is no user album left out:\n" << log;
  }
}

// The places of named people's faces are not read: each photo that shows one is named, and its
// people still arrive as its keywords. Trashed faces and face groups nobody named are no loss.
TEST(LegacyPhotosReadingLossesOfFaces, PhotosWhosePeopleLoseTheirFaceRegionsAreNamed) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "Familie 家族");
    library = f.libraryPath();
    const auto shown = f.addPhoto("M-SHOWN", "2019/07/14/20190714-210000/IMG_0001.JPG");
    f.writeMasterFile("2019/07/14/20190714-210000/IMG_0001.JPG");
    const auto other = f.addPhoto("M-OTHER", "2019/07/14/20190714-210000/IMG_0002.JPG");
    f.writeMasterFile("2019/07/14/20190714-210000/IMG_0002.JPG");
    const auto anna = f.addPerson("P-ANNA", "Anna");
    f.addFace(shown, anna, "F-1");
    // A second named person on the same photo: the losses are gathered by file name, and one entry
    // is expected for IMG_0001.JPG.
    f.addFace(shown, f.addPerson("P-MISAKI", "美咲"), "F-2");
    f.addFace(other, anna, "F-3");
    f.exec("UPDATE RKFace SET isInTrash = 1 WHERE uuid = 'F-3'");
    // With its other face trashed and this person's name empty, IMG_0002.JPG shows nobody who is
    // named and must not be reported.
    f.addFace(other, f.addPerson("P-GROUP", ""), "F-4");
    f.close();
  }
  auto reader = ApplePhotosCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  reader->versions(nullptr);
  reader->albums();
  std::map<std::string, std::string> faceLosses;
  for (const auto& loss : reader->readingLosses())
    if (loss.kind == Kind::valueLost && loss.object == Object::version) faceLosses[loss.objectId] = loss.message;
  // Stops the test on a wrong count, because the checks below dereference begin(), which an empty
  // map does not allow.
  ASSERT_EQ(faceLosses.size(), 1u) << ::testing::PrintToString(faceLosses);
  EXPECT_EQ(faceLosses.begin()->first, "IMG_0001.JPG");
  EXPECT_NE(faceLosses.begin()->second.find("keywords"), std::string::npos) << faceLosses.begin()->second;

  FoldersCatalogCreatorOptions options("Familie", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const std::string log = outcome.result->csvData().value_or("");
  // The conversion uses a reader of its own, so the message must come out word for word the same
  // in both readings.
  EXPECT_NE(log.find(faceLosses.begin()->second), std::string::npos) << log;
}

// A photo hidden in Photos arrives where nothing hides it: the report names it.
TEST(LegacyPhotosReadingLossesOfHiddenPhotos, EachHiddenPhotoIsNamed) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "Privat 私");
    library = f.libraryPath();
    for (const char* file : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
      const std::string path = std::string("2019/07/14/20190714-210000/") + file;
      f.addPhoto(std::string("M-") + file, path);
      f.writeMasterFile(path);
    }
    // Only the version row of the second photo changes; the first stays visible and must not be
    // named.
    f.exec("UPDATE RKVersion SET isHidden = 1 WHERE masterUuid = 'M-IMG_0002.JPG'");
    f.close();
  }
  auto reader = ApplePhotosCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->versions(nullptr).size(), 2u) << "a hidden photo is converted all the same";
  std::map<std::string, std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.kind == Kind::valueLost && loss.object == Object::version) named[loss.objectId] = loss.message;
  ASSERT_EQ(named.size(), 1u) << ::testing::PrintToString(named);
  EXPECT_EQ(named.begin()->first, "IMG_0002.JPG");

  FoldersCatalogCreatorOptions options("Privat", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const std::string log = outcome.result->csvData().value_or("");
  EXPECT_NE(log.find(named.begin()->second), std::string::npos) << log;
}

// Photos' own edits are not read: an edited photo or video arrives as it was taken, and the report
// names each one by its file. Photos never edited are not named.
TEST(LegacyPhotosReadingLossesOfEdits, EachEditedPhotoAndVideoIsNamed) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "Bearbeitet 編集");
    library = f.libraryPath();
    for (const char* file : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
      const std::string path = std::string("2019/07/14/20190714-210000/") + file;
      f.addPhoto(std::string("M-") + file, path);
      f.writeMasterFile(path);
    }
    LegacyPhotosMasterSpec clip;
    clip.uuid = "M-MOV";
    clip.imagePath = "2019/07/14/20190714-210000/MVI_0003.MOV";
    clip.uti = "com.apple.quicktime-movie";
    clip.duration = 4.5;
    tests::LegacyPhotosVersionSpec trimmed;
    trimmed.uuid = "V-MOV";
    // The master goes in first, because the version needs the id that addMaster returns.
    trimmed.masterId = f.addMaster(clip);
    trimmed.masterUuid = clip.uuid;
    trimmed.hasAdjustments = true;
    trimmed.adjustmentUuid = "ADJ-MOV";
    f.addVersion(trimmed);
    f.writeMasterFile(clip.imagePath);
    // The photo's version already exists through addPhoto, so its edit is added afterwards, with
    // the same two columns the video's version sets in its spec.
    f.exec("UPDATE RKVersion SET hasAdjustments = 1, adjustmentUuid = 'ADJ-1' WHERE masterUuid = 'M-IMG_0002.JPG'");
    f.close();
  }
  auto reader = ApplePhotosCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  // Photos and videos are counted apart: the clip's version is not among these two but is the
  // single one in videoVersions. Both calls also do the reading the losses below depend on.
  EXPECT_EQ(reader->versions(nullptr).size(), 2u);
  EXPECT_EQ(reader->videoVersions(nullptr).size(), 1u);
  // The key includes the object, so a photo and a video would stay separate even under one file
  // name.
  std::map<std::pair<Object, std::string>, std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.kind == Kind::editNotCarried) named[{loss.object, loss.objectId}] = loss.message;
  EXPECT_EQ(named.size(), 2u) << ::testing::PrintToString(named);
  const auto photo = named.find({Object::version, "IMG_0002.JPG"});
  ASSERT_NE(photo, named.end()) << ::testing::PrintToString(named);
  EXPECT_NE(photo->second.find("Bearbeitet 編集"), std::string::npos) << photo->second;
  EXPECT_TRUE(named.contains({Object::videoVersion, "MVI_0003.MOV"})) << ::testing::PrintToString(named);

  FoldersCatalogCreatorOptions options("Bearbeitet", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const std::string log = outcome.result->csvData().value_or("");
  // Collects the report lines that contain the photo's message. Two are expected, one for the
  // photo and one for the video, so the message must read the same for both and the file name must
  // stand elsewhere in the line. The set also sorts them, which is why the photo's line is looked
  // for first and the video's last.
  std::set<std::string> editLines;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find(photo->second) != std::string::npos) editLines.insert(line);
  ASSERT_EQ(editLines.size(), 2u) << log;
  EXPECT_NE(editLines.begin()->find("IMG_0002.JPG"), std::string::npos) << log;
  EXPECT_NE(editLines.rbegin()->find("MVI_0003.MOV"), std::string::npos) << log;
}

// A table of notes missing from a damaged copy stops the pass that reads it: the rows after the
// failure are not read, and the report says so for the library.
TEST(LegacyPhotosReadingLossesOfAPass, APassThatFailsIsNamed) {
  // Each round builds a fresh library and drops one table, so a failure belongs to a single pass.
  for (const auto& [table, pass] : std::vector<std::pair<std::string, std::string>>{
           {"RKMaster_stringNote", "masters"}, {"RKVersion_dateNote", "versions"}}) {
    SCOPED_TRACE(table);
    tests::TemporaryFolder folder;
    std::string library;
    {
      LegacyPhotosFixture f(folder.path().string(), "Beschädigt");
      library = f.libraryPath();
      f.addPhoto("M-1", "2019/07/14/20190714-210000/IMG_0001.JPG");
      f.exec("DROP TABLE " + table);
      f.close();
    }
    auto reader = ApplePhotosCatalogHelper::make(library, {});
    ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
    // Only versions are asked for, yet the first round expects a message about the masters, so
    // that pass must have run by now too.
    reader->versions(nullptr);
    std::vector<std::string> messages;
    for (const auto& loss : reader->readingLosses()) {
      // Keeps the losses of the library itself; the photo's file is never written here, and a loss
      // about the photo must not count.
      if (loss.object == Object::library && loss.objectId == "Beschädigt") messages.push_back(loss.message);
    }
    // A vector keeps repeats, so a failed pass that is reported twice fails here.
    ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
    // Gives "The masters of" in the first round and "The versions of" in the second.
    EXPECT_NE(messages[0].find("The " + pass + " of"), std::string::npos) << messages[0];
  }
}

}  // namespace
}  // namespace tremoline::kit
