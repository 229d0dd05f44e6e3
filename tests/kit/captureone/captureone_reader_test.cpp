// The Capture One reader on catalogs and sessions built by the fixture code.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <thread>

#include "core/db/database.h"
#include "core/imaging/image_source.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/captureone_definitions.h"
#include "kit/captureone/captureone_photo_metadata.h"
#include "kit/captureone/creator/captureone_task_context.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/metadata/raw/cct.h"
#include "kit/model/catalog_errors.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_helper_factory.h"
#include "platform/crypto/digest.h"
#include "platform/volumes/volume_service.h"
#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/kit/model/keyword_ring_checks.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::C1Image;
using testing::C1Variant;
using testing::CaptureOneFixture;
namespace ent = testing::c1entity;

// Every file below the folder with a digest of its bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    files[entry.path().string()] =
        entry.is_regular_file() ? platform::Digest::hexOfFile(platform::DigestAlgorithm::sha1, entry.path()) : "dir";
  }
  return files;
}

class CaptureOneReaderTest : public ::testing::Test {
 protected:
  tests::ScopedTimeZone zone_{"UTC"};
  std::shared_ptr<CaptureOneCatalogHelper> open(const fs::path& path,
                                                CatalogLoadingHint hint = CatalogLoadingHint::standard) {
    auto reader = CaptureOneCatalogHelper::make(path.string(), {});
    EXPECT_TRUE(reader) << path;
    if (reader) {
      EXPECT_TRUE(reader->load(hint));
    }
    return reader;
  }
  MasterDefinitionPtr masterNamed(CaptureOneCatalogHelper& reader, const std::string& name) {
    for (const auto& master : reader.masters(nullptr)) {
      if (master->fileName() == name) return master;
    }
    return nullptr;
  }
  tests::TemporaryFolder folder_;
};

TEST_F(CaptureOneReaderTest, GoldenCatalogReadsWithoutTouchingTheSource) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  const auto before = snapshot(folder_.path());
  for (const auto hint : {CatalogLoadingHint::standard, CatalogLoadingHint::failable}) {
    auto reader = open(package, hint);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->catalogUUID(), "8C2F1A7E-5B3D-4E9A-9F10-2D6C7B8A9E01");
    EXPECT_EQ(reader->dbVersion(), 1600);
    EXPECT_EQ(reader->documentType(), captureone_detail::CaptureOneDocumentType::catalog);
    EXPECT_EQ(reader->masters(nullptr).size(), 3u);
    EXPECT_EQ(reader->versions(nullptr).size(), 4u);
    EXPECT_EQ(reader->videos(nullptr).size(), 1u);
    EXPECT_EQ(reader->videoVersions(nullptr).size(), 1u);
    EXPECT_EQ(reader->albums().size(), 3u);
    EXPECT_EQ(reader->projects().size(), 1u);
    EXPECT_EQ(reader->folderIds().size(), 1u);
    EXPECT_EQ(reader->importSessions().size(), 1u);
    reader->getInfo();
    reader->unLoad();
  }
  // Neither a copy nor an in-place read leaves a file behind or changes one.
  EXPECT_EQ(snapshot(folder_.path()), before);
}

TEST_F(CaptureOneReaderTest, MasterPathsAndFiles) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  auto reader = open(package);
  const auto managed = masterNamed(*reader, "IMG_0001.JPG");
  ASSERT_TRUE(managed);
  EXPECT_EQ(managed->masterPath(), (package / "Originals/2021/07/IMG_0001.JPG").string());
  EXPECT_FALSE(managed->fileIsReference());
  const auto referenced = masterNamed(*reader, "IMG_0002.CR3");
  ASSERT_TRUE(referenced);
  EXPECT_EQ(referenced->recordedMasterPath(), "/Volumes/Fixture Disk/Photos/2021/IMG_0002.CR3");
  EXPECT_TRUE(referenced->fileIsReference());
  EXPECT_TRUE(referenced->isTrulyRaw());
  // The windows-only location has no Mac root; the trashed image is no master.
  EXPECT_FALSE(masterNamed(*reader, "windows.jpg"));
  EXPECT_FALSE(masterNamed(*reader, "trashed.jpg"));
  // A managed file that would lie outside the package is an issue, never a master.
  EXPECT_FALSE(masterNamed(*reader, "passwd"));
  const auto issues = reader->readingIssues();
  ASSERT_EQ(issues.size(), 2u);
  std::string messages;
  for (const auto& issue : issues) messages += issue.message + "\n";
  EXPECT_NE(messages.find("lies outside"), std::string::npos) << messages;
  EXPECT_NE(messages.find("'windows.jpg'"), std::string::npos) << messages;
  EXPECT_EQ(reader->masterFilesSize().managed, 2048u + 100u);
}

// A folder recorded without a Mac root (a catalog made on Windows): a managed one still lies in
// the package; a referenced one is found through a path map of its drive or share, or is offline
// under its Windows path as an unmounted Mac disk is; one without any root is a reading issue
// naming the file, and so is a location row that is gone; none is left out unnamed.
TEST_F(CaptureOneReaderTest, LocationsWithoutAMacRootAreReadOrNamed) {
  const auto mapped = folder_.path() / "mapped";
  const auto share = folder_.path() / "share";
  auto service = std::make_shared<platform::VolumeService>();
  ASSERT_TRUE(service->addPathMappingText("c:/Users/anna=" + mapped.string()));
  ASSERT_TRUE(service->addPathMappingText("//nas/photos=" + share.string()));
  setCatalogVolumeService(service);
  struct Restore {
    ~Restore() { setCatalogVolumeService(nullptr); }
  } restore;
  struct Case {
    std::string file;
    std::optional<std::string> macRoot;
    std::optional<std::string> winRoot;
    std::string relativePath;
    bool isRelative;
    bool locationRowKept;
    // The master's path; none when it is no master.
    std::optional<fs::path> path;
  };
  const std::vector<Case> cases = {
      {"managed-mac.jpg", "/Users/anna/Pictures/Win.cocatalog", "C:\\Users\\anna\\Pictures\\Win.cocatalog", "Originals",
       true, true, std::nullopt},
      {"managed-windows.jpg", std::nullopt, "C:\\Users\\anna\\Pictures\\Win.cocatalog", "Originals", true, true,
       std::nullopt},
      {"drive-mapped.jpg", std::nullopt, "C:", "Users\\anna\\Pictures\\2024", false, true,
       mapped / "Pictures/2024/drive-mapped.jpg"},
      {"share-mapped.jpg", std::nullopt, "\\\\nas\\photos\\", "Reise", false, true, share / "Reise/share-mapped.jpg"},
      {"drive-offline.jpg", std::nullopt, "D:\\", "Photos/2023", false, true,
       fs::path("D:/Photos/2023/drive-offline.jpg")},
      {"no-root.jpg", std::nullopt, std::nullopt, "Photos", false, true, std::nullopt},
      {"gone.jpg", "/Volumes/Disk", std::nullopt, "Photos", false, false, std::nullopt},
  };
  CaptureOneFixture f(folder_.path(), "Win", 1600);
  // A folder below a root, with no image of its own.
  const auto below = f.addLocation(std::nullopt, "Users\\anna\\Pictures\\2024\\Best", false, std::string("D"));
  f.db().execute("UPDATE ZPATHLOCATION SET ZWINROOT = 'C:' WHERE Z_PK = ?", {below});
  std::vector<std::string> keys;
  for (const auto& c : cases) {
    const auto location = f.addLocation(c.macRoot, c.relativePath, c.isRelative,
                                        c.isRelative ? std::nullopt : std::optional<std::string>("D"));
    if (c.winRoot) f.db().execute("UPDATE ZPATHLOCATION SET ZWINROOT = ? WHERE Z_PK = ?", {*c.winRoot, location});
    C1Image image;
    image.fileName = c.file;
    image.location = location;
    const auto pk = f.addImage(image);
    f.addVariant(pk, C1Variant{"V-" + c.file});
    keys.push_back("8C2F1A7E-5B3D-4E9A-9F10-2D6C7B8A9E01|12|" + std::to_string(pk));
    if (!c.locationRowKept) f.db().execute("DELETE FROM ZPATHLOCATION WHERE Z_PK = ?", {location});
    const auto jpeg = testing::datedJpeg(std::nullopt, std::nullopt);
    if (c.isRelative) testing::writeBytes(f.documentPath() / "Originals" / c.file, jpeg);
    if (c.path && c.path->is_absolute()) testing::writeBytes(*c.path, jpeg);
  }
  f.close();
  auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  // Before the masters are read, the roots are the highest folders recorded, Windows ones too.
  std::vector<std::string> roots;
  for (const auto& root : reader->masterRootFolders()) roots.push_back(root.path);
  EXPECT_EQ(roots, (std::vector<std::string>{"//nas/photos/Reise", "C:/Users/anna/Pictures/2024", "D:/Photos/2023"}));
  EXPECT_EQ(reader->masterIds().size(), cases.size());
  EXPECT_EQ(reader->masters(nullptr).size(), 5u);
  const auto issues = reader->readingIssues();
  EXPECT_EQ(issues.size(), 2u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.file);
    const auto master = masterNamed(*reader, c.file);
    const bool read = c.isRelative || c.path;
    EXPECT_EQ(!!master, read);
    if (master) {
      EXPECT_EQ(master->masterPath(), (c.isRelative ? f.documentPath() / "Originals" / c.file : *c.path).string());
    }
    const auto named = std::count_if(issues.begin(), issues.end(), [&](const auto& issue) {
      return issue.objectId == keys[i] && issue.objectType == CatalogObjectType::master;
    });
    EXPECT_EQ(named, read ? 0 : 1);
  }
}

// A master answers with its row's texts and sizes as they are: a name the file's or not, empty
// texts apart from missing ones, sizes that are no whole numbers, a recorded path apart from a found one.
TEST_F(CaptureOneReaderTest, MastersAnswerWithTheirRowsAsTheyAre) {
  const auto disk = folder_.path() / "disk";
  fs::create_directories(disk / "Photos");
  for (const auto* name : {"found.JPG", "found.tif"}) {
    ::tremoline::testing::writeBytes(disk / "Photos" / name, *::tremoline::testing::sceneImage(16, 12).jpegData(0.8));
  }
  auto service = std::make_shared<platform::VolumeService>();
  service->addVolumeMapping("Mapped", disk.string());
  setCatalogVolumeService(service);
  struct Restore {
    ~Restore() { setCatalogVolumeService(nullptr); }
  } restore;

  enum class Where { managed, found, offline };
  struct Case {
    std::string file;
    Where where;
    // The display name as the row has it; unset keeps the fixture's (the file's stem).
    std::optional<std::optional<std::string>> displayName;
    std::optional<std::string> caption, copyright, format;
    std::optional<double> width, height;
    std::optional<std::int64_t> fileSize;
    // What the master answers (an image without a format is none).
    std::string description;
    std::optional<std::string> expectedCaption, expectedCopyright;
    std::optional<double> aspectRatio;
    std::uint64_t expectedFileSize;
    ImageType fileFormat;
  };
  const std::vector<Case> cases = {
      {"stem.JPG", Where::managed, std::nullopt, "A caption", "(c) Anna", "JPEG", 6000.0, 4000.0, 5000,
       "CaptureOne Master stem", "A caption", "(c) Anna", 1.5, 5000, ImageType::JPG},
      {"whole.JPG", Where::offline, std::optional<std::string>("whole.JPG"), "", "", "JPEG", 1234.5, 0.25, -7,
       "CaptureOne Master whole.JPG", "", "", 4938.0, 0, ImageType::JPG},
      {"found.JPG", Where::found, std::optional<std::string>("Holiday"), std::nullopt, std::nullopt, "JPEG", 1.0 / 3.0,
       2.0, std::nullopt, "CaptureOne Master Holiday", std::nullopt, std::nullopt, 1.0 / 6.0, 0, ImageType::JPG},
      {"a.b.c.tif", Where::offline, std::optional<std::string>("a.b.c"), "Only a caption", std::nullopt, "TIFF", 7.0,
       0.0, 1, "CaptureOne Master a.b.c", "Only a caption", std::nullopt, 0.0, 1, ImageType::TIFF},
      {"found.tif", Where::found, std::optional<std::string>(""), std::nullopt, "Rights", "", 3.0, 4.0, 9,
       "CaptureOne Master ", std::nullopt, "Rights", 0.75, 9, ImageType::TIFF},
      {".hidden", Where::managed, std::optional<std::optional<std::string>>(std::optional<std::string>()), std::nullopt,
       std::nullopt, "", 2.0, 1.0, 3, "CaptureOne Master ", std::nullopt, std::nullopt, 2.0, 3, ImageType::Unknown},
      {"a.b.c.JPG", Where::offline, std::optional<std::string>("a.b"), std::nullopt, std::nullopt, "JPEG", 2.0, 1.0, 3,
       "CaptureOne Master a.b", std::nullopt, std::nullopt, 2.0, 3, ImageType::JPG},
  };

  CaptureOneFixture f(folder_.path(), "Rows", 1600);
  const auto managed = f.addLocation("/Users/anna/Pictures/Rows.cocatalog", "Originals", true, std::nullopt);
  const auto found = f.addLocation("/Volumes/Mapped", "/Photos", false, "Mapped");
  const auto offline = f.addLocation("/Volumes/Gone", "/Photos", false, "Gone");
  for (const auto& c : cases) {
    C1Image image;
    image.fileName = c.file;
    image.location = c.where == Where::managed ? managed : c.where == Where::found ? found : offline;
    image.format = c.format;
    image.fileSize = c.fileSize;
    const auto pk = f.addImage(image);
    f.db().execute("UPDATE ZIMAGE SET ZWIDTH = ?, ZHEIGHT = ? WHERE Z_PK = ?", {c.width, c.height, pk});
    if (c.displayName) f.db().execute("UPDATE ZIMAGE SET ZDISPLAYNAME = ? WHERE Z_PK = ?", {*c.displayName, pk});
    C1Variant variant{"V-" + c.file};
    variant.caption = c.caption;
    variant.copyright = c.copyright;
    f.addVariant(pk, variant);
  }
  f.close();
  const auto originals = (f.documentPath() / "Originals").string();

  for (const bool byPart : {false, true}) {
    auto reader = open(f.documentPath());
    ASSERT_TRUE(reader);
    if (byPart) reader->willWritePhotosByPart();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.file + (byPart ? " by part" : ""));
      const auto master = masterNamed(*reader, c.file);
      ASSERT_TRUE(master);
      EXPECT_EQ(master->description(), c.description);
      EXPECT_EQ(master->caption(), c.expectedCaption);
      EXPECT_EQ(master->copyright(), c.expectedCopyright);
      EXPECT_EQ(master->fileWidth(), c.width);
      EXPECT_EQ(master->fileHeight(), c.height);
      EXPECT_EQ(master->pixelWidth(), c.width);
      EXPECT_EQ(master->aspectRatio(), c.aspectRatio);
      EXPECT_EQ(master->fileSize(), c.expectedFileSize);
      EXPECT_EQ(master->fileFormat(), c.fileFormat);
      EXPECT_EQ(master->fileIsReference(), c.where != Where::managed);
      const auto c1 = std::dynamic_pointer_cast<CaptureOneMasterDefinition>(master);
      ASSERT_TRUE(c1);
      EXPECT_EQ(c1->format(), c.format);
      const auto version = std::dynamic_pointer_cast<CaptureOneVersionDefinition>(reader->version("V-" + c.file));
      ASSERT_TRUE(version);
      EXPECT_EQ(c1->originalVersionUuid(), std::to_string(version->variantPK()));
      switch (c.where) {
        case Where::managed:
          EXPECT_EQ(master->masterPath(), originals + "/" + c.file);
          EXPECT_EQ(master->recordedMasterPath(), master->masterPath());
          EXPECT_EQ(master->pathResolution(), "catalog-relative");
          break;
        case Where::found:
          EXPECT_EQ(master->masterPath(), (disk / "Photos" / c.file).string());
          EXPECT_EQ(master->recordedMasterPath(), "/Volumes/Mapped/Photos/" + c.file);
          EXPECT_NE(master->pathResolution(), "offline");
          EXPECT_TRUE(master->pathResolution());
          break;
        case Where::offline:
          EXPECT_EQ(master->masterPath(), "/Volumes/Gone/Photos/" + c.file);
          EXPECT_EQ(master->recordedMasterPath(), master->masterPath());
          EXPECT_EQ(master->pathResolution(), "offline");
          break;
      }
    }
  }

  // Recorded paths no catalog above gives: another name, no folder, a folder only.
  CaptureOneMasterDefinition::SharedTextSets sets;
  CaptureOneMasterDefinition::LocationTextSets locations;
  captureone_detail::FolderTexts folders;
  for (const std::string recorded : {"/Volumes/Old/y.JPG", "y.JPG", "/Volumes/Old/", "/x.JPG", "/a/x.JPG"}) {
    SCOPED_TRACE(recorded);
    CaptureOneMasterDefinition master;
    master._masterPath = captureone_detail::FolderSharedPath("/a/x.JPG", folders);
    master.setSharedTexts("JPEG", "path-map", recorded, std::nullopt, sets, 7, "Photos", locations);
    EXPECT_EQ(master.recordedMasterPath(), recorded);
    EXPECT_EQ(master.masterPath(), "/a/x.JPG");
  }
  EXPECT_EQ(CaptureOneMasterDefinition().recordedMasterPath(), std::nullopt);

  // Files found elsewhere under their names, at locations that share their other texts: each keeps
  // the recorded folder and the relative folder of its own location, whatever was set before.
  struct Found {
    std::int64_t location;
    std::string relative, found, recorded;
    std::optional<std::string> copyright;
  };
  const std::vector<Found> elsewhere = {
      {1, "2019/Trip", "/mnt/a/Trip/IMG_1.CR2", "/Volumes/Disk/2019/Trip/IMG_1.CR2", std::nullopt},
      {2, "2020/Home", "/mnt/a/Home/IMG_1.CR2", "/Volumes/Disk/2020/Home/IMG_1.CR2", std::nullopt},
      {1, "2019/Trip", "/mnt/a/Trip/IMG_2.CR2", "/Volumes/Disk/2019/Trip/IMG_2.CR2", "(c) K"},
      {1, "2019/Trip", "/mnt/b/IMG_3.CR2", "/Volumes/Other/IMG_3.CR2", std::nullopt},
      {2, "2020/Home", "/mnt/a/Home/IMG_4.CR2", "/mnt/a/Home/IMG_4.CR2", "(c) K"},
  };
  std::vector<std::shared_ptr<CaptureOneMasterDefinition>> made;
  for (const auto& c : elsewhere) {
    auto master = std::make_shared<CaptureOneMasterDefinition>();
    master->_masterPath = captureone_detail::FolderSharedPath(c.found, folders);
    master->setSharedTexts("CR2", "path-map", c.recorded, c.copyright, sets, c.location, c.relative, locations);
    made.push_back(std::move(master));
  }
  for (std::size_t i = 0; i < elsewhere.size(); ++i) {
    SCOPED_TRACE(elsewhere[i].found);
    EXPECT_EQ(made[i]->recordedMasterPath(), elsewhere[i].recorded);
    EXPECT_EQ(made[i]->copyright(), elsewhere[i].copyright);
    EXPECT_EQ(made[i]->format(), "CR2");
    EXPECT_EQ(CaptureOneVersionDefinition("V", made[i]).masterPathLocation(), elsewhere[i].relative);
  }
}

// A variant answers for its master's file, date and sizes from the master itself, and still does
// once the reading that made them is gone.
TEST_F(CaptureOneReaderTest, VersionsAnswerForTheirMastersAndOutliveTheReading) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  std::vector<VersionDefinitionPtr> versions;
  {
    auto reader = open(package);
    versions = reader->versions(nullptr);
    ASSERT_EQ(versions.size(), 4u);
    for (const auto& version : versions) {
      SCOPED_TRACE(version->uuid());
      const auto master = reader->master(version->masterUuid());
      ASSERT_TRUE(master);
      EXPECT_EQ(version->masterPath(), master->masterPath());
      EXPECT_TRUE(version->masterPath());
      EXPECT_EQ(version->captureDate(), master->captureDate());
      if (version->masterPixelWidth()) {
        EXPECT_EQ(version->masterFileWidth(), master->fileWidth());
        EXPECT_EQ(version->masterPixelWidth(), master->pixelWidth());
        EXPECT_EQ(version->masterPixelHeight(), master->pixelHeight());
      }
    }
    reader->unLoad();
  }
  for (const auto& version : versions) {
    EXPECT_TRUE(version->masterPath());
    EXPECT_FALSE(version->masterUuid().empty());
  }
}

TEST_F(CaptureOneReaderTest, MovieLengthComesFromTheFile) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  {
    // The fixture's movie is not a decodable file: no length, and no failure.
    auto reader = open(package);
    ASSERT_EQ(reader->videos(nullptr).size(), 1u);
    EXPECT_FALSE(reader->videos(nullptr).front()->duration());
  }
  const auto movie = package / "Originals/2021/07/CLIP_0001.MOV";
  if (!test::writeRotatedMP4(movie.string(), 64, 32, 0)) GTEST_SKIP() << "no MPEG-4 encoder";
  auto reader = open(package);
  ASSERT_EQ(reader->videos(nullptr).size(), 1u);
  const auto duration = reader->videos(nullptr).front()->duration();
  ASSERT_TRUE(duration);
  EXPECT_GT(*duration, 0.0);
  EXPECT_LT(*duration, 10.0);
}

// A phone's Live Photo imported into Capture One is a HEIC or JPEG and a short movie of one name
// side by side; only a name one still and one movie share pairs them, and the pair counts as its
// still. A movie the writers knew no size of is stored with 0 by 0.
TEST_F(CaptureOneReaderTest, MoviesPairWithTheirStillsByNameAndZeroSizesNameNone) {
  CaptureOneFixture f(folder_.path(), "Phone", 1600);
  const auto managed = f.addLocation("/Users/anna/Pictures/Phone.cocatalog", "Originals/2023/05", true, std::nullopt);
  const auto other = f.addLocation("/Volumes/Phone Disk", "/DCIM/100APPLE", false, "Phone Disk");
  const auto add = [&](const std::string& file, std::int64_t location, std::optional<std::int64_t> side = 16) {
    C1Image image;
    image.fileName = file;
    image.location = location;
    const bool movie = fs::path(file).extension() == ".MOV" || fs::path(file).extension() == ".mp4";
    image.format = movie ? "MOVIE" : "HEIC";
    image.width = side;
    image.height = side;
    f.addVariant(f.addImage(image), C1Variant{"V-" + std::to_string(location) + "-" + file});
  };
  add("IMG_0001.HEIC", managed);
  add("IMG_0001.MOV", managed);
  add("IMG_0002.JPG", managed);
  add("IMG_0002.mp4", managed, 0);
  // Two stills of one name: the movie belongs to neither.
  add("IMG_0003.HEIC", managed);
  add("IMG_0003.JPG", managed);
  add("IMG_0003.MOV", managed);
  // A still of that name in another folder is another photo's.
  add("IMG_0004.HEIC", other);
  add("IMG_0004.MOV", managed);
  // A movie alone, its size unrecorded.
  add("IMG_0005.MOV", managed, std::nullopt);
  f.close();

  auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  // The writers count a motion with its still: the videos expected are the other three.
  const auto info = reader->getInfo();
  ASSERT_TRUE(info && info->videoCount);
  EXPECT_EQ(info->videoCount->supportedVideoCount, 3);
  EXPECT_EQ(info->videoCount->versionCount, 3);
  std::map<std::string, std::string> stills;
  for (const auto& master : reader->masters(nullptr))
    stills[master->uuid()] = fs::path(master->masterPath().value_or("")).filename().string();
  struct Case {
    std::string movie;
    std::string still;
    std::optional<double> width;
  };
  const std::vector<Case> cases{
      {"IMG_0001.MOV", "IMG_0001.HEIC", 16.0},
      {"IMG_0002.mp4", "IMG_0002.JPG", std::nullopt},
      {"IMG_0003.MOV", "", 16.0},
      {"IMG_0004.MOV", "", 16.0},
      {"IMG_0005.MOV", "", std::nullopt},
  };
  const auto videos = reader->videos(nullptr);
  ASSERT_EQ(videos.size(), cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movie);
    const auto video = std::find_if(videos.begin(), videos.end(), [&](const VideoMasterDefinitionPtr& v) {
      return fs::path(v->videoPath().value_or("")).filename() == c.movie;
    });
    ASSERT_NE(video, videos.end());
    const auto* pair = dynamic_cast<const VideoOfStill*>(video->get());
    ASSERT_TRUE(pair);
    const auto still = pair->stillMasterUuid();
    EXPECT_EQ(still ? stills[*still] : std::string(), c.still);
    EXPECT_EQ((*video)->pixelWidth(), c.width);
    EXPECT_EQ((*video)->pixelHeight(), c.width);
  }
}

TEST_F(CaptureOneReaderTest, MasterOrientationComesFromTheFirstVariantsDefaultLayer) {
  CaptureOneFixture f(folder_.path(), "Turns", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  // Many layers with other rotations, so the grouped row may pick any of them.
  for (int i = 0; i < 4; ++i) {
    C1Image image;
    image.fileName = "IMG_" + std::to_string(i) + ".JPG";
    image.location = location;
    image.width = 6000;
    image.height = 4000;
    const auto pk = f.addImage(image);
    C1Variant first{"V" + std::to_string(i) + "-1"};
    first.defaultRotation = i % 2 ? 90.0 : 0.0;
    first.combinedRotation = i % 2 ? 0.0 : 270.0;
    first.localLayer = true;
    f.addVariant(pk, first);
    C1Variant second{"V" + std::to_string(i) + "-2"};
    second.index = 254;
    second.defaultRotation = 180.0;
    second.combinedRotation = 180.0;
    f.addVariant(pk, second);
  }
  f.close();
  auto reader = open(f.documentPath());
  for (int i = 0; i < 4; ++i) {
    const auto master = masterNamed(*reader, "IMG_" + std::to_string(i) + ".JPG");
    ASSERT_TRUE(master);
    EXPECT_EQ(master->orientation(), i % 2 ? EXIF::EXIFOrientation::RightTop : EXIF::EXIFOrientation::TopLeft) << i;
    EXPECT_EQ(master->pixelWidth(), i % 2 ? 4000.0 : 6000.0);
    const auto version = reader->version("V" + std::to_string(i) + "-1");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->rotation(), i % 2 ? 0 : 270);
    EXPECT_EQ(version->versionNumber(), 0);
    EXPECT_TRUE(version->isMasterVersion());
    EXPECT_EQ(reader->version("V" + std::to_string(i) + "-2")->versionNumber(), 1);
  }
}

TEST_F(CaptureOneReaderTest, LayersAreTakenByVariantWhateverTheirStorageOrder) {
  CaptureOneFixture f(folder_.path(), "Shuffled", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  const std::vector<std::pair<std::string, double>> recipes = {{"a", 0.0}, {"b", 90.0}, {"c", 180.0}};
  std::vector<std::int64_t> variants;
  for (const auto& [title, rotation] : recipes) {
    C1Image image;
    image.fileName = title + ".jpg";
    image.location = location;
    const auto pk = f.addImage(image);
    C1Variant variant{"S-" + title};
    variant.title = title;
    variant.combinedRotation = rotation;
    variants.push_back(f.addVariant(pk, variant));
  }
  // The first two variants swap their combined layers, so the layers of the two interleave in
  // storage; the first also gets the third's, stored after its own: the first by key counts.
  f.db().execute(
      "UPDATE ZVARIANTLAYER SET ZVARIANT = CASE ZVARIANT WHEN ? THEN ? ELSE ? END "
      "WHERE Z_ENT = ? AND ZVARIANT IN (?, ?)",
      {variants[0], variants[1], variants[0], ent::combinedLayer, variants[0], variants[1]});
  f.db().execute("UPDATE ZVARIANTLAYER SET ZVARIANT = ? WHERE Z_ENT = ? AND ZVARIANT = ?",
                 {variants[0], ent::combinedLayer, variants[2]});
  f.close();
  for (const bool byPart : {false, true}) {
    SCOPED_TRACE(byPart ? "by part" : "whole");
    const auto reader = open(f.documentPath());
    ASSERT_TRUE(reader);
    if (byPart) reader->willWritePhotosByPart();
    ASSERT_EQ(reader->versions(nullptr).size(), 3u);
    const auto a = reader->version("S-a");
    const auto b = reader->version("S-b");
    const auto c = reader->version("S-c");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->versionName(), "b");
    EXPECT_EQ(a->rotation(), 90);
    EXPECT_EQ(b->versionName(), "a");
    EXPECT_EQ(b->rotation(), 0);
    EXPECT_EQ(c->versionName(), std::nullopt);
    EXPECT_EQ(c->rotation(), std::nullopt);
    ASSERT_TRUE(a->metadata());
    EXPECT_EQ(a->metadata()->title(), "b");
  }
}

// Two variants of one uuid (a damaged catalog): the later one read is the version of that uuid,
// and its master answers for it, whether the photos are held or made again by part.
TEST_F(CaptureOneReaderTest, AVariantUuidGivenTwiceIsTheLaterVariant) {
  CaptureOneFixture f(folder_.path(), "Twice", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  for (const std::string name : {"first", "second"}) {
    C1Image image;
    image.fileName = name + ".jpg";
    image.location = location;
    C1Variant variant{"SAME-UUID"};
    variant.title = name;
    f.addVariant(f.addImage(image), variant);
  }
  f.close();
  for (const bool byPart : {false, true}) {
    SCOPED_TRACE(byPart ? "by part" : "whole");
    const auto reader = open(f.documentPath());
    ASSERT_TRUE(reader);
    if (byPart) reader->willWritePhotosByPart();
    ASSERT_EQ(reader->versions(nullptr).size(), 1u);
    EXPECT_EQ(reader->versionIds(), std::set<std::string>{"SAME-UUID"});
    const auto version = reader->version("SAME-UUID");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->versionName(), "second");
    const auto master = reader->master(version->masterUuid());
    ASSERT_TRUE(master);
    EXPECT_EQ(master->fileName(), "second.jpg");
    EXPECT_EQ(version->masterPath(), master->masterPath());
  }
}

TEST_F(CaptureOneReaderTest, RootFoldersEndAtFolderBoundaries) {
  CaptureOneFixture f(folder_.path(), "Roots", 1600);
  f.addLocation("/Volumes/A", "/Photos", false, "A");
  f.close();
  auto reader = open(f.documentPath());
  ASSERT_EQ(reader->masterRootFolders().size(), 1u);
  EXPECT_TRUE(reader->masterRootFolder("/Volumes/A/Photos/x.jpg"));
  EXPECT_FALSE(reader->masterRootFolder("/Volumes/A/Photos2/x.jpg"));
  EXPECT_EQ(reader->masterFolders("/Volumes/A/Photos/")->size(), 1u);
  EXPECT_TRUE(reader->masterFolders("/Volumes/A/Photo")->empty());
}

// The masters' roots are looked up by the path's own folders; the answer is the one a comparison
// with every root gives: the longest holding the path at a folder boundary.
TEST(CaptureOneMasterRoots, TheLongestRootHoldingAPathAtAFolderBoundary) {
  const std::set<std::string> roots{"/A", "/A/Photos", "/A/Photos/", "/A/Photos/2021", "/B/", "/C//D", "/E/x.jpg", ""};
  const auto holds = [](const std::string& root, const std::string& path) {
    return !root.empty() && (path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                                              (root.back() == '/' || path[root.size()] == '/')));
  };
  for (const std::string path :
       {"/A/Photos/2021/x.jpg", "/A/Photos/2022/x.jpg", "/A/Photos2/x.jpg", "/A/Photos/", "/A/Photos", "/A/Photo",
        "/Ax", "/A", "/B/y/z.jpg", "/B", "/C//D/e.jpg", "/C/D/e.jpg", "/E/x.jpg", "/E/x.jpgs", "x.jpg", "/", ""}) {
    const std::string* expected = nullptr;
    for (const auto& root : roots)
      if (holds(root, path) && (!expected || root.size() > expected->size())) expected = &root;
    const auto* found = captureone_detail::longestRootHolding(roots, path);
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt,
              expected ? std::optional<std::string>(*expected) : std::nullopt)
        << path;
  }
  EXPECT_EQ(captureone_detail::longestRootHolding({}, "/A/x.jpg"), nullptr);
}

// A volume's count is of every image row on it, movies and trashed images too, whatever the
// normalisation of its name; and a movie on a mapped volume is referenced into Lightroom where it
// was found, beside the photos of the same folder.
TEST_F(CaptureOneReaderTest, AMappedVolumeCountsEveryImageAndItsMovieIsReferencedIntoLightroom) {
  const auto disk = folder_.path() / "disk";
  const auto photos = disk / "Photos" / "2021";
  fs::create_directories(photos);
  ::tremoline::testing::writeBytes(photos / "IMG_0001.JPG", *::tremoline::testing::sceneImage(16, 12).jpegData(0.8));
  std::ofstream(photos / "CLIP_0001.MOV", std::ios::binary) << "movie bytes";
  const std::string decomposed = "Cafe\u0301 Disk";
  auto service = std::make_shared<platform::VolumeService>();
  service->addVolumeMapping(decomposed, disk.string());
  setCatalogVolumeService(service);
  struct Restore {
    ~Restore() { setCatalogVolumeService(nullptr); }
  } restore;

  CaptureOneFixture f(folder_.path(), "Mapped", 1600);
  const auto onDisk = f.addLocation("/Volumes/" + decomposed, "/Photos/2021", false, decomposed);
  const auto managed = f.addLocation("/Users/anna/Pictures/Mapped.cocatalog", "Originals", true, std::nullopt);
  C1Image photo;
  photo.fileName = "IMG_0001.JPG";
  photo.location = onDisk;
  photo.captureDate = 1625307630.0;
  f.addVariant(f.addImage(photo), C1Variant{"A1B2C3D4-0001-4000-8000-00000000A001"});
  C1Image trashed = photo;
  trashed.fileName = "IMG_0002.JPG";
  trashed.trashed = true;
  f.addVariant(f.addImage(trashed), C1Variant{"A1B2C3D4-0001-4000-8000-00000000A002"});
  C1Image movie = photo;
  movie.fileName = "CLIP_0001.MOV";
  movie.format = "MOVIE";
  movie.fileSize = 11;
  f.addVariant(f.addImage(movie), C1Variant{"A1B2C3D4-0001-4000-8000-00000000A003"});
  C1Image elsewhere = photo;
  elsewhere.fileName = "IMG_0003.JPG";
  elsewhere.location = managed;
  f.addVariant(f.addImage(elsewhere), C1Variant{"A1B2C3D4-0001-4000-8000-00000000A004"});
  f.close();

  {
    auto reader = open(f.documentPath());
    const auto volumes = reader->fileVolumes();
    const auto found = std::find_if(volumes.begin(), volumes.end(),
                                    [&](const auto& v) { return v->url() == "/Volumes/" + decomposed; });
    ASSERT_NE(found, volumes.end());
    EXPECT_EQ(reader->masterCount(**found), 3) << "the photo, the trashed photo and the movie";
    EXPECT_EQ(reader->masterCount(CaptureOneFileVolume("other", std::nullopt, "Caf\u00e9 Disk", false)), 3)
        << "a precomposed name is the same volume";
    EXPECT_EQ(reader->masterCount(CaptureOneFileVolume("none", std::nullopt, "Nowhere", false)), 0);
  }

  LightroomCatalogCreatorOptions options("Mapped", LRLibraryVersion::v12, (folder_.path() / "out").string());
  options._copyReferencedMasterFiles = false;
  const auto outcome = convertIntoLightroom(CaptureOneCatalogHelper::make(f.documentPath().string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(outcome.result->videoCount().actual, 1);
  for (const auto& [text, count] :
       outcome.result->issueCountsByDescription(CatalogCreatorIssueCategory::catalogContent))
    EXPECT_EQ(text.find("could not be defined"), std::string::npos) << text;
  auto written = LightroomCatalogHelper::make(*outcome.catalogPath, {});
  ASSERT_TRUE(written);
  written->load(CatalogLoadingHint::standard);
  const auto videos = written->videos(nullptr);
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_EQ(videos.front()->videoPath(), (photos / "CLIP_0001.MOV").string()) << "referenced where it lies";
}

// A raw master's colour temperature is measured when first asked for, from its file as it then
// is, once whichever threads ask; a raw name over a JPEG's bytes gives none.
TEST_F(CaptureOneReaderTest, AMastersFilePropertiesAreReadWhenFirstAskedFor) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  auto reader = open(package);
  const auto master = masterNamed(*reader, "IMG_0001.JPG");
  ASSERT_TRUE(master && master->masterPath());
  const auto* file = dynamic_cast<const HasMasterFileProperties*>(master.get());
  ASSERT_TRUE(file);
  // Changed after the reading: what is answered is the file as it is when first asked for.
  ::tremoline::testing::writeBytes(*master->masterPath(), *::tremoline::testing::sceneImage(30, 20).jpegData(0.9));
  const auto expected = core::ImageSource::fromURL(*master->masterPath())->properties(0);
  ASSERT_TRUE(expected);
  std::vector<std::optional<core::ImageProperties>> answers(8);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i)
      threads.emplace_back([&, i] { answers[i] = file->masterIOProperties(); });
  }
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->pixelWidth(), 30.0);
    EXPECT_EQ(answer->pixelHeight(), 20.0);
    EXPECT_EQ(answer->rawValue, expected->rawValue);
  }
  EXPECT_EQ(master->colorSpaceName(), expected->profileName());
  // Once written, nothing is read again.
  reader->letWrittenPhotosGo({master->uuid()});
  EXPECT_FALSE(file->masterIOProperties());
  EXPECT_FALSE(master->colorSpaceName());
}

TEST_F(CaptureOneReaderTest, ARawMastersTemperatureIsMeasuredWhenFirstAskedFor) {
  const auto disk = folder_.path() / "disk";
  const auto photos = disk / "Photos";
  fs::create_directories(photos);
  const auto later = (photos / "later.CR2").string();
  test::writeLinearDNG(later, 64, 48, {0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668}, 21,
                       {0.5, 1.0, 0.8});
  ::tremoline::testing::writeBytes(photos / "named.NEF", *::tremoline::testing::sceneImage(30, 20).jpegData(0.9));
  auto service = std::make_shared<platform::VolumeService>();
  service->addVolumeMapping("Raw Disk", disk.string());
  setCatalogVolumeService(service);
  struct Restore {
    ~Restore() { setCatalogVolumeService(nullptr); }
  } restore;
  CaptureOneFixture f(folder_.path(), "Raws", 1600);
  const auto location = f.addLocation("/Volumes/Raw Disk", "/Photos", false, "Raw Disk");
  for (const char* name : {"later.CR2", "named.NEF"}) {
    C1Image image;
    image.fileName = name;
    image.location = location;
    image.format = "RAW";
    f.addVariant(f.addImage(image), C1Variant{std::string("R-") + name});
  }
  f.close();
  auto reader = open(f.documentPath());
  ASSERT_EQ(reader->versions(nullptr).size(), 2u);

  test::writeLinearDNG(later, 64, 48, {0.7, -0.1, -0.1, -0.4, 1.3, 0.1, -0.1, 0.2, 0.6}, 17, {0.6, 1.0, 0.7});
  const auto expected = CCT::fromRawFile(later);
  ASSERT_TRUE(expected);
  const auto master = masterNamed(*reader, "later.CR2");
  ASSERT_TRUE(master && master->isTrulyRaw());
  std::vector<std::shared_ptr<const CCT>> answers(8);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i) threads.emplace_back([&, i] { answers[i] = master->cct(); });
  }
  ASSERT_TRUE(answers.front());
  EXPECT_EQ(answers.front()->temperature(), expected->temperature());
  EXPECT_EQ(answers.front()->tint(), expected->tint());
  for (const auto& answer : answers) EXPECT_EQ(answer, answers.front());

  const auto named = masterNamed(*reader, "named.NEF");
  ASSERT_TRUE(named && named->isTrulyRaw());
  EXPECT_FALSE(named->cct());
}

TEST_F(CaptureOneReaderTest, CollectionLookupsCheckCatalogAndEntity) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  auto reader = open(package);
  const auto albums = reader->albums();
  ASSERT_FALSE(albums.empty());
  const auto id = albums.front()->uuid();
  EXPECT_TRUE(reader->album(id));
  const auto key = *captureone_detail::pkFromUUID(id);
  EXPECT_FALSE(reader->album("OTHER-CATALOG|2|" + std::to_string(key)));
  EXPECT_FALSE(reader->project(id));
  const auto project = reader->projects().front();
  EXPECT_FALSE(reader->album(project->uuid()));
  EXPECT_TRUE(reader->project(project->uuid()));
  EXPECT_EQ(reader->isRootProject(project->uuid()), true);
  const auto synthetic = reader->syntheticAlbum(project->uuid());
  ASSERT_TRUE(synthetic);
  EXPECT_EQ(synthetic->versionsUuids(), (std::set<std::string>{"B1B2C3D4-0002-4000-8000-000000000001"}));
}

TEST_F(CaptureOneReaderTest, MembersFollowTheDatabaseVersion) {
  for (const std::int64_t version : {1409, 1500, 1600}) {
    tests::TemporaryFolder folder;
    const auto package = testing::writeGoldenCaptureOneCatalog(folder.path(), version, false);
    auto reader = open(package);
    std::map<std::string, std::set<std::string>> members;
    for (const auto& album : reader->albums()) members[album->name()] = album->versionsUuids();
    EXPECT_EQ(members["France"].size(), 2u) << version;
    EXPECT_EQ(members["Best"].size(), 1u) << version;
  }
}

TEST_F(CaptureOneReaderTest, MastersCarryTheirImportSessionAndSameDayIsACalendarDay) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  auto reader = open(package);
  const auto sessions = reader->importSessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(reader->masters(*sessions.front()).size(), 2u);
  EXPECT_EQ(reader->mastersWithoutImportSession().size(), 1u);
  const auto master = masterNamed(*reader, "IMG_0001.JPG");
  EXPECT_EQ(reader->importSessionForMasterId(master->uuid())->uuid(), sessions.front()->uuid());
  // Imported 2021-07-05 09:00 UTC.
  const Date lateThatDay(std::chrono::seconds(1625475600 + 14 * 3600));
  const Date nextDay(std::chrono::seconds(1625475600 + 16 * 3600));
  EXPECT_EQ(reader->importSessions(lateThatDay, true).size(), 1u);
  EXPECT_TRUE(reader->importSessions(nextDay, true).empty());
  EXPECT_TRUE(reader->importSessions(lateThatDay, false).empty());
}

TEST_F(CaptureOneReaderTest, CancelledReadsAreNotKeptAsComplete) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  auto reader = open(package);
  struct Cancelled final : core::HasCancellation {
    bool isCancelled() const override { return true; }
  } cancelled;
  EXPECT_TRUE(reader->masters(&cancelled).empty());
  EXPECT_EQ(reader->masters(nullptr).size(), 3u);
  auto second = open(package);
  EXPECT_TRUE(second->versions(&cancelled).empty());
  EXPECT_EQ(second->versions(nullptr).size(), 4u);
  EXPECT_TRUE(second->videos(&cancelled).empty());
  EXPECT_EQ(second->videos(nullptr).size(), 1u);
  EXPECT_TRUE(second->videoVersions(&cancelled).empty());
  EXPECT_EQ(second->videoVersions(nullptr).size(), 1u);
}

// The same metadata, value for value.
void expectSameMetadata(const std::shared_ptr<const PhotoMetadata>& read,
                        const std::shared_ptr<const PhotoMetadata>& again) {
  ASSERT_EQ(!read, !again);
  if (!read) return;
  const auto* a = dynamic_cast<const CaptureOneMetadata*>(read.get());
  const auto* b = dynamic_cast<const CaptureOneMetadata*>(again.get());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->exifStringData(), a->exifStringData());
  EXPECT_EQ(b->exifNumberData(), a->exifNumberData());
  EXPECT_EQ(b->iptcStringData(), a->iptcStringData());
  EXPECT_EQ(b->otherStringData(), a->otherStringData());
  EXPECT_EQ(b->starRating(), a->starRating());
  EXPECT_EQ(b->captureDate(), a->captureDate());
}

// For a writer that takes the photos a part at a time, the reading keeps neither a variant's
// metadata and develop settings nor its master's metadata: they are made again, the same, when
// asked for, held from the part's start until it is let go.
TEST_F(CaptureOneReaderTest, PhotosForAWriterByPartAreMadeAgainTheSame) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  const auto whole = open(package);
  const auto byPart = open(package);
  byPart->willWritePhotosByPart();
  const auto versions = byPart->versions(nullptr);
  ASSERT_EQ(versions.size(), 4u);
  const auto asVariant = [](const VersionDefinitionPtr& version) {
    return std::dynamic_pointer_cast<CaptureOneVersionDefinition>(version);
  };
  std::size_t edited = 0;
  for (const auto& version : versions) {
    SCOPED_TRACE(version->uuid());
    const auto variant = asVariant(version);
    ASSERT_TRUE(variant);
    EXPECT_FALSE(variant->_metadata || variant->_adjustments);
    const auto read = whole->version(version->uuid());
    expectSameMetadata(read->metadata(), version->metadata());
    EXPECT_EQ(version->versionName(), read->versionName());
    EXPECT_EQ(version->caption(), read->caption());
    const auto stack = read->adjustments();
    const auto again = version->adjustments();
    ASSERT_EQ(!stack, !again);
    if (!stack) continue;
    ++edited;
    EXPECT_EQ(again->description(), stack->description());
    EXPECT_EQ(again->cropAdjustment(), stack->cropAdjustment());
    EXPECT_EQ(again->straightenAdjustment(), stack->straightenAdjustment());
    EXPECT_TRUE(again->developAdjustment() == stack->developAdjustment());
    EXPECT_TRUE(again->localAdjustment() == stack->localAdjustment());
  }
  EXPECT_GT(edited, 0u);
  for (const auto& master : byPart->masters(nullptr)) {
    SCOPED_TRACE(master->uuid());
    EXPECT_FALSE(std::dynamic_pointer_cast<CaptureOneMasterDefinition>(master)->_metadata);
    expectSameMetadata(whole->master(master->uuid())->metadata(), master->metadata());
  }

  // A part is read again in one go and kept; the rest is still made again when asked for.
  const auto first = asVariant(versions.front());
  const auto partMaster = first->masterUuid();
  byPart->holdPhotosForWriting({partMaster});
  EXPECT_TRUE(std::dynamic_pointer_cast<CaptureOneMasterDefinition>(byPart->master(partMaster))->_metadata);
  const auto part = byPart->versions(*byPart->master(partMaster));
  ASSERT_TRUE(part);
  for (const auto& version : *part) {
    const auto variant = asVariant(version);
    EXPECT_EQ(!variant->_metadata, !whole->version(version->uuid())->metadata());
    EXPECT_EQ(!variant->_adjustments, !whole->version(version->uuid())->adjustments());
    expectSameMetadata(whole->version(version->uuid())->metadata(), variant->_metadata);
  }
  const auto keywordsBefore = byPart->keywords(first.get());
  byPart->letWrittenPhotosGo({partMaster});
  EXPECT_FALSE(first->metadata() || first->adjustments());
  EXPECT_EQ(first->versionName(), whole->version(first->uuid())->versionName());
  EXPECT_FALSE(byPart->master(partMaster)->metadata());
  if (keywordsBefore) {
    EXPECT_FALSE(byPart->keywords(first.get()));
  }
  for (const auto& version : versions) {
    if (version->masterUuid() == partMaster) continue;
    expectSameMetadata(whole->version(version->uuid())->metadata(), version->metadata());
  }
}

// What is made again does not hang on the order it is asked in: a loss list asks for every stack
// first and the metadata after, a writer the metadata first.
TEST_F(CaptureOneReaderTest, PhotosMadeAgainAreTheSameInWhicheverOrderAskedFor) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  const auto whole = open(package);
  enum class Order { everyStackFirst, stackThenMetadata, everyMetadataFirst, backwards };
  for (const auto order :
       {Order::everyStackFirst, Order::stackThenMetadata, Order::everyMetadataFirst, Order::backwards}) {
    SCOPED_TRACE(static_cast<int>(order));
    const auto byPart = open(package);
    byPart->willWritePhotosByPart();
    auto versions = byPart->versions(nullptr);
    ASSERT_EQ(versions.size(), 4u);
    if (order == Order::backwards) std::reverse(versions.begin(), versions.end());
    const auto sameStack = [&](const VersionDefinitionPtr& version) {
      const auto stack = whole->version(version->uuid())->adjustments();
      const auto again = version->adjustments();
      ASSERT_EQ(!stack, !again);
      if (!stack) return;
      EXPECT_EQ(again->description(), stack->description());
      EXPECT_TRUE(again->developAdjustment() == stack->developAdjustment());
      EXPECT_EQ(again->cropAdjustment(), stack->cropAdjustment());
    };
    const auto sameMetadata = [&](const VersionDefinitionPtr& version) {
      const auto read = whole->version(version->uuid());
      expectSameMetadata(read->metadata(), version->metadata());
      EXPECT_EQ(version->caption(), read->caption());
    };
    for (const auto& version : versions) {
      SCOPED_TRACE(version->uuid());
      if (order == Order::everyMetadataFirst) {
        sameMetadata(version);
      } else {
        sameStack(version);
        if (order != Order::everyStackFirst) sameMetadata(version);
      }
    }
    for (const auto& version : versions) {
      SCOPED_TRACE(version->uuid());
      if (order == Order::everyStackFirst) sameMetadata(version);
      if (order == Order::everyMetadataFirst) sameStack(version);
    }
  }
}

// Five variants in the reading's order (by uuid): a kept one, the two of one image, then a stack of
// two images.
fs::path writeForgettingCatalog(const fs::path& folder) {
  CaptureOneFixture f(folder, "Forget", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  const auto image = [&](const std::string& name) {
    C1Image row;
    row.fileName = name;
    row.location = location;
    return f.addImage(row);
  };
  const auto variant = [&](std::int64_t imagePK, const std::string& uuid, std::int64_t index) {
    C1Variant row{uuid};
    row.index = index;
    row.title = uuid;
    row.exposure = 0.5;
    f.addVariant(imagePK, row);
  };
  variant(image("kept.jpg"), "V0-KEPT", 127);
  const auto two = image("two.jpg");
  variant(two, "V1-FIRST", 127);
  variant(two, "V2-SECOND", 254);
  const auto left = image("left.jpg");
  const auto right = image("right.jpg");
  variant(left, "V3-LEFT", 127);
  variant(right, "V4-RIGHT", 127);
  f.addStack(1, {left, right});
  f.close();
  return f.documentPath();
}

// The versions of written masters are forgotten for a run that asks nothing more of them: freed,
// unknown by uuid, and an error to ask for by master or as a whole list; the masters and the other
// versions stay, and a version made again from the reading brings none of the forgotten ones along.
TEST_F(CaptureOneReaderTest, ForgottenVersionsAreFreedAndNotAnsweredAgain) {
  const auto reader = open(writeForgettingCatalog(folder_.path()));
  reader->willWritePhotosByPart();
  ASSERT_EQ(reader->versions(nullptr).size(), 5u);
  const auto two = masterNamed(*reader, "two.jpg");
  ASSERT_TRUE(two);
  std::weak_ptr<const VersionDefinition> first = reader->version("V1-FIRST");
  ASSERT_FALSE(first.expired());

  auto forgotten = reader->forgetWrittenVersions({two->uuid()});
  std::sort(forgotten.begin(), forgotten.end());
  EXPECT_EQ(forgotten, (std::vector<std::string>{"V1-FIRST", "V2-SECOND"}));
  EXPECT_TRUE(first.expired());
  EXPECT_FALSE(reader->version("V1-FIRST"));
  EXPECT_FALSE(reader->hasVersion("V2-SECOND"));
  EXPECT_THROW(reader->versions(*two), CatalogError);
  EXPECT_THROW(reader->versions(nullptr), CatalogError);
  EXPECT_THROW(reader->versionIds(), CatalogError);
  EXPECT_EQ(reader->master(two->uuid()), two);
  for (const std::string uuid : {"V0-KEPT", "V3-LEFT"}) {
    SCOPED_TRACE(uuid);
    const auto version = reader->version(uuid);
    ASSERT_TRUE(version);
    ASSERT_TRUE(version->metadata());
    EXPECT_EQ(version->metadata()->title(), uuid);
    EXPECT_TRUE(version->adjustments());
    const auto ofMaster = reader->versions(*reader->master(version->masterUuid()));
    ASSERT_TRUE(ofMaster);
    EXPECT_EQ(ofMaster->size(), 1u);
  }
  // Forgetting again, or an unknown master, forgets nothing more.
  EXPECT_TRUE(reader->forgetWrittenVersions({two->uuid(), "NOT-A-MASTER"}).empty());
}

std::vector<std::string> uuidsOf(const std::vector<VersionDefinitionPtr>& versions) {
  std::vector<std::string> uuids;
  for (const auto& version : versions) uuids.push_back(version->uuid());
  return uuids;
}

std::optional<std::vector<std::string>> keywordNames(CaptureOneCatalogHelper& reader,
                                                     const VersionDefinition& version) {
  const auto keywords = reader.keywords(&version);
  if (!keywords) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& keyword : *keywords) names.push_back(keyword.name.value_or("?"));
  return names;
}

// A uuid is answered with the very text the catalog holds, whatever its form: found only by that
// text, listed in the order of the texts, a master's versions in the order read, with their own
// keywords, for a whole reading and through a writer's parts alike.
TEST_F(CaptureOneReaderTest, VersionUuidsOfEveryFormAnswerAsTheCatalogSpellsThem) {
  struct Case {
    std::string uuid;
    std::string master;
    std::vector<std::string> keywords;
  };
  const std::vector<Case> cases = {
      {"B2C3D4E5-0000-4000-8000-00000000000B", "one.jpg", {"B"}},
      {"b2c3d4e5-0000-4000-8000-00000000000a", "one.jpg", {"A"}},
      {"b2C3d4e5-0000-4000-8000-00000000000C", "one.jpg", {}},
      {"{B2C3D4E5-0000-4000-8000-00000000000D}", "two.jpg", {"A", "B"}},
      {"short-7", "two.jpg", {}},
  };
  const std::vector<std::string> otherSpellings = {
      "b2c3d4e5-0000-4000-8000-00000000000b", "B2C3D4E5-0000-4000-8000-00000000000A",
      "b2c3d4e5-0000-4000-8000-00000000000c", "B2C3D4E5-0000-4000-8000-00000000000D", "SHORT-7"};
  std::vector<std::string> sorted;
  for (const auto& c : cases) sorted.push_back(c.uuid);
  std::sort(sorted.begin(), sorted.end());
  const auto package = testing::writeUuidFormsCaptureOneCatalog(folder_.path());
  for (const bool byPart : {false, true}) {
    SCOPED_TRACE(byPart ? "by part" : "whole");
    const auto reader = open(package);
    ASSERT_TRUE(reader);
    if (byPart) reader->willWritePhotosByPart();
    EXPECT_EQ(uuidsOf(reader->versions(nullptr)), sorted);
    EXPECT_EQ(reader->versionIds(), std::set<std::string>(sorted.begin(), sorted.end()));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.uuid);
      const auto version = reader->version(c.uuid);
      ASSERT_TRUE(version);
      EXPECT_EQ(version->uuid(), c.uuid);
      EXPECT_EQ(version->versionName(), c.uuid);
      const auto master = reader->master(version->masterUuid());
      ASSERT_TRUE(master);
      EXPECT_EQ(master->fileName(), c.master);
      EXPECT_EQ(keywordNames(*reader, *version), c.keywords);
    }
    for (const auto& other : otherSpellings) {
      EXPECT_FALSE(reader->hasVersion(other)) << other;
    }
    const auto one = masterNamed(*reader, "one.jpg");
    const auto two = masterNamed(*reader, "two.jpg");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(uuidsOf(reader->versions(*one).value_or(std::vector<VersionDefinitionPtr>{})),
              (std::vector<std::string>{cases[0].uuid, cases[1].uuid, cases[2].uuid}));
    EXPECT_EQ(uuidsOf(reader->versions(*two).value_or(std::vector<VersionDefinitionPtr>{})),
              (std::vector<std::string>{cases[3].uuid, cases[4].uuid}));
    if (!byPart) continue;

    // A part held, written and forgotten leaves the other master's versions as they were.
    reader->holdPhotosForWriting({one->uuid()});
    const auto ofOne = reader->versions(*one);
    ASSERT_TRUE(ofOne);
    for (const auto& version : *ofOne) {
      ASSERT_TRUE(version->metadata());
      EXPECT_EQ(version->metadata()->title(), version->uuid());
    }
    reader->letWrittenPhotosGo({one->uuid()});
    for (const auto& version : *ofOne) {
      EXPECT_FALSE(reader->keywords(version.get())) << version->uuid();
      EXPECT_EQ(version->versionName(), version->uuid());
    }
    auto forgotten = reader->forgetWrittenVersions({one->uuid()});
    std::sort(forgotten.begin(), forgotten.end());
    EXPECT_EQ(forgotten, (std::vector<std::string>{cases[0].uuid, cases[2].uuid, cases[1].uuid}));
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].uuid);
      const auto version = reader->version(cases[i].uuid);
      EXPECT_EQ(!version, i < 3);
      if (version) {
        EXPECT_EQ(keywordNames(*reader, *version), cases[i].keywords);
      }
    }
  }
}

// A version's keys and change tag are whatever 64-bit values the catalog holds, the narrow
// storage's edges included, and a copy of the version answers the same.
TEST(CaptureOneVersionKeys, EveryValueIsAnsweredAsSetAndCopied) {
  const std::int64_t values[] = {0,
                                 1,
                                 -1,
                                 std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min(),
                                 std::int64_t{std::numeric_limits<std::int32_t>::min()} + 1,
                                 std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1,
                                 std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1,
                                 5'000'000'000,
                                 std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max()};
  for (const auto value : values) {
    SCOPED_TRACE(value);
    CaptureOneVersionDefinition version("V", nullptr);
    EXPECT_FALSE(version.changeTag());
    EXPECT_EQ(version.versionNumber(), -1);
    version.setVersionNumber(value);
    version.setVariantPK(value);
    version.setCombinedLayerPK(value / 2);
    version.setDefaultLayerPK(-value / 3);
    version.setChangeTag(value);
    version._thumbnailFolder = std::make_shared<const std::string>("/cache");
    const CaptureOneVersionDefinition copy = version;
    const CaptureOneVersionDefinition& original = version;
    for (const auto* each : {&original, &copy}) {
      EXPECT_EQ(each->versionNumber(), value);
      EXPECT_EQ(each->variantPK(), value);
      EXPECT_EQ(each->combinedLayerPK(), value / 2);
      EXPECT_EQ(each->defaultLayerPK(), -value / 3);
      EXPECT_EQ(each->changeTag(), value);
      EXPECT_EQ(each->thumbnailPath(), "/cache/" + CaptureOneVersionDefinition::thumbnailFileName(value));
    }
    // A narrow value after a wide one is the narrow one.
    version.setVariantPK(7);
    EXPECT_EQ(version.variantPK(), 7);
  }
}

// Once most photos are written and forgotten the reader's tables are made again of the rest: those
// are still found, with their keywords, and can be held for their part.
TEST_F(CaptureOneReaderTest, VersionsLeftAfterMostAreForgottenAreFoundAndHeld) {
  const std::size_t fillers = 5000;
  const std::size_t kept = 10;
  const auto reader = open(testing::writeUuidFormsCaptureOneCatalog(folder_.path(), fillers));
  ASSERT_TRUE(reader);
  reader->willWritePhotosByPart();
  ASSERT_EQ(reader->versions(nullptr).size(), fillers + 5);
  std::vector<std::string> written;
  std::vector<std::string> left;
  for (const auto& master : reader->masters(nullptr)) {
    const auto name = master->fileName().value_or("");
    if (name.front() != 'f') continue;
    // The names are zero-padded: the last `kept` are "f004990.jpg" on.
    (name >= "f004990" ? left : written).push_back(master->uuid());
  }
  ASSERT_EQ(left.size(), kept);
  reader->letWrittenPhotosGo(written);
  EXPECT_EQ(reader->forgetWrittenVersions(written).size(), written.size());
  for (const std::string uuid : {"B2C3D4E5-0000-4000-8000-00000000000B", "short-7", "F-004990", "F-004999"}) {
    SCOPED_TRACE(uuid);
    EXPECT_TRUE(reader->version(uuid));
  }
  EXPECT_FALSE(reader->version("F-004989"));
  reader->holdPhotosForWriting(left);
  for (const auto& master : left) {
    const auto versions = reader->versions(*reader->master(master));
    ASSERT_TRUE(versions);
    ASSERT_EQ(versions->size(), 1u);
    const auto& version = versions->front();
    EXPECT_EQ(version->uuid().substr(0, 2), "F-");
    ASSERT_TRUE(version->metadata());
    EXPECT_EQ(version->metadata()->title(), version->uuid());
    EXPECT_EQ(keywordNames(*reader, *version), std::vector<std::string>{"A"});
  }
}

// For a writer by parts the masters keep no metadata from their reading on, before any version is
// read; what they are asked for is the same as a whole reading's.
TEST_F(CaptureOneReaderTest, MastersForAWriterByPartKeepNoMetadataFromTheirReading) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  const auto whole = open(package);
  const auto byPart = open(package);
  byPart->willWritePhotosByPart();
  const auto masters = byPart->masters(nullptr);
  ASSERT_FALSE(masters.empty());
  for (const auto& master : masters) {
    SCOPED_TRACE(master->uuid());
    EXPECT_FALSE(std::dynamic_pointer_cast<CaptureOneMasterDefinition>(master)->_metadata);
    const auto read = whole->master(master->uuid());
    expectSameMetadata(read->metadata(), master->metadata());
    EXPECT_EQ(master->caption(), read->caption());
    EXPECT_EQ(master->copyright(), read->copyright());
  }
}

// A reading that never completed forgets nothing: its versions are read when asked.
TEST_F(CaptureOneReaderTest, VersionsOfAnUnfinishedReadingAreNotForgotten) {
  const auto reader = open(writeForgettingCatalog(folder_.path()));
  const auto two = masterNamed(*reader, "two.jpg");
  ASSERT_TRUE(two);
  EXPECT_TRUE(reader->forgetWrittenVersions({two->uuid()}).empty());
  const auto versions = reader->versions(*two);
  ASSERT_TRUE(versions);
  EXPECT_EQ(versions->size(), 2u);
}

// The run's release forgets every written version, a stack's too, while the stacks' phase still
// finds the stack whole and each member's master: as the first release found them, since the
// reader leaves the versions it forgot out of its stacks.
TEST_F(CaptureOneReaderTest, ReleasedPhotosLetTheVersionsOfStacksGoButNotTheStacks) {
  const auto reader = open(writeForgettingCatalog(folder_.path()));
  ConversionCoordinator coordinator(reader, nullptr);
  std::exception_ptr error;
  auto subscription =
      coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [&](std::exception_ptr e) { error = e; });
  ASSERT_FALSE(error);
  ASSERT_TRUE(coordinator.isPrepared());
  std::vector<std::string> all;
  for (const auto& master : reader->masters(nullptr)) all.push_back(master->uuid());
  ASSERT_EQ(all.size(), 4u);
  const auto two = masterNamed(*reader, "two.jpg");
  const auto left = masterNamed(*reader, "left.jpg");
  const auto right = masterNamed(*reader, "right.jpg");
  ASSERT_TRUE(two && left && right);
  EXPECT_FALSE(coordinator.stackVersionMaster("V3-LEFT")) << "nothing is gathered before a release";
  std::weak_ptr<const VersionDefinition> stacked = reader->version("V3-LEFT");
  ASSERT_FALSE(stacked.expired());

  coordinator.releaseWrittenPhotos(all);
  for (const std::string uuid : {"V0-KEPT", "V1-FIRST", "V2-SECOND", "V3-LEFT", "V4-RIGHT"}) {
    SCOPED_TRACE(uuid);
    EXPECT_FALSE(coordinator.version(uuid));
    EXPECT_FALSE(reader->version(uuid));
  }
  EXPECT_TRUE(stacked.expired());
  EXPECT_THROW(reader->versions(*left), CatalogError);
  EXPECT_TRUE(reader->stacks().empty()) << "the reader's own stacks lose the forgotten members";
  const auto stacks = coordinator.stacks();
  ASSERT_EQ(stacks.size(), 1u);
  EXPECT_EQ(stacks.front()->versionUuids(), (std::vector<std::string>{"V3-LEFT", "V4-RIGHT"}));
  EXPECT_EQ(coordinator.stackVersionMaster("V3-LEFT"), left->uuid());
  EXPECT_EQ(coordinator.stackVersionMaster("V4-RIGHT"), right->uuid());
  EXPECT_FALSE(coordinator.stackVersionMaster("V1-FIRST"));
  EXPECT_EQ(coordinator.master(two->uuid()), two);
  // Released masters' bulk goes as before.
  EXPECT_FALSE(reader->master(two->uuid())->metadata());
}

// A writer by parts lets each part's versions go before its stacks are written: a stack whose
// members are written parts before comes out as from a catalog written in one part.
TEST_F(CaptureOneReaderTest, AStackWrittenAfterItsMembersPartsIsTheStackOfOnePart) {
  const auto catalog = writeForgettingCatalog(folder_.path());
  std::vector<std::string> stacks;
  for (const std::size_t mastersPerPart : {std::size_t{512}, std::size_t{1}}) {
    SCOPED_TRACE(mastersPerPart);
    LightroomCatalogCreatorOptions options("Stacked", LRLibraryVersion::v12,
                                           (folder_.path() / ("out-" + std::to_string(mastersPerPart))).string());
    options._copyReferencedMasterFiles = false;
    options._mastersPerPart = mastersPerPart;
    const auto outcome = convertIntoLightroom(open(catalog), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    core::db::Database db(*outcome.catalogPath);
    std::string rows;
    for (const char* query : {"SELECT 'folder', i.id_global, CAST(m.position AS TEXT) "
                              "FROM AgLibraryFolderStackImage m JOIN Adobe_images i ON i.id_local = m.image "
                              "ORDER BY m.stack, m.position",
                              "SELECT 'collection', i.id_global, CAST(m.position AS TEXT) "
                              "FROM AgLibraryCollectionStackImage m JOIN Adobe_images i ON i.id_local = m.image "
                              "ORDER BY m.stack, m.position"})
      for (const auto& row : db.fetchAll(query))
        rows += row.get<std::string>(0).value_or("") + " " + row.get<std::string>(1).value_or("") + " " +
                row.get<std::string>(2).value_or("") + "; ";
    stacks.push_back(rows);
  }
  EXPECT_NE(stacks[0].find("V3-LEFT"), std::string::npos) << stacks[0];
  EXPECT_NE(stacks[0].find("V4-RIGHT"), std::string::npos) << stacks[0];
  EXPECT_EQ(stacks[1], stacks[0]);
}

// A stack's pick is its top wherever its link stands: the pick's variants lead in their own order,
// the other images follow in link order; a pick that is no member, or none, leaves the link order.
TEST_F(CaptureOneReaderTest, AStackStartsWithItsPickWhereverItsLinkStands) {
  struct Case {
    std::string name;
    // Index into the stack's images (first, second, third), -1 for an image outside the stack, or
    // none for a NULL pick.
    std::optional<int> pick;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"first", 0, {"P-A", "P-B1", "P-B2", "P-C"}},
      {"second, of two variants", 1, {"P-B1", "P-B2", "P-A", "P-C"}},
      {"last", 2, {"P-C", "P-A", "P-B1", "P-B2"}},
      {"outside", -1, {"P-A", "P-B1", "P-B2", "P-C"}},
      {"null", std::nullopt, {"P-A", "P-B1", "P-B2", "P-C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto where = folder_.path() / c.name;
    fs::create_directories(where);
    CaptureOneFixture f(where, "Picks", 1600);
    const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
    const auto image = [&](const std::string& name, const std::vector<std::string>& variants) {
      C1Image row;
      row.fileName = name;
      row.location = location;
      const auto pk = f.addImage(row);
      std::int64_t index = 127;
      for (const auto& uuid : variants) {
        C1Variant variant{uuid};
        variant.index = index;
        index += 127;
        f.addVariant(pk, variant);
      }
      return pk;
    };
    const std::vector<std::int64_t> images = {image("a.jpg", {"P-A"}), image("b.jpg", {"P-B1", "P-B2"}),
                                              image("c.jpg", {"P-C"})};
    const auto outside = image("d.jpg", {"P-D"});
    std::optional<std::int64_t> picked;
    if (c.pick) picked = *c.pick < 0 ? outside : images[static_cast<std::size_t>(*c.pick)];
    f.addStack(1, images, picked);
    f.close();

    const auto reader = open(f.documentPath());
    const auto stacks = reader->stacks();
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_EQ(stacks[0]->versionUuids(), c.expected);
    if (c.name != "second, of two variants") continue;
    // Lightroom's top of the stack is position 1.
    LightroomCatalogCreatorOptions options("Picks", LRLibraryVersion::v12, (where / "out").string());
    options._copyReferencedMasterFiles = false;
    const auto outcome = convertIntoLightroom(open(f.documentPath()), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    core::db::Database db(*outcome.catalogPath);
    EXPECT_EQ(db.fetchValue<std::string>("SELECT i.id_global FROM AgLibraryFolderStackImage m JOIN Adobe_images i "
                                         "ON i.id_local = m.image WHERE m.position = 1"),
              "P-B1");
  }
}

TEST_F(CaptureOneReaderTest, KeywordsOfVersionsAndDamagedKeywordRows) {
  CaptureOneFixture f(folder_.path(), "Words", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  const auto a = f.addKeyword("A", std::nullopt);
  const auto b = f.addKeyword("B", a);
  // A cycle and rows without name or key, as a damaged catalog may hold them.
  f.db().execute("UPDATE ZKEYWORD SET ZPARENT = ? WHERE Z_PK = ?", {b, a});
  f.db().execute("INSERT INTO ZKEYWORD (Z_ENT, Z_PK, ZNAME) VALUES (44, 10, NULL)");
  f.db().execute("INSERT INTO ZKEYWORD (Z_ENT, ZNAME) VALUES (NULL, 'orphan')");
  C1Image image;
  image.fileName = "k.jpg";
  image.location = location;
  C1Variant variant{"K-1"};
  variant.keywords = "A|B||x,,A|B";
  f.addVariant(f.addImage(image), variant);
  f.close();
  auto reader = open(f.documentPath());
  EXPECT_EQ(reader->keywordManager()->keywordCount(), 2u);
  const auto version = reader->version("K-1");
  ASSERT_TRUE(version);
  const auto keywords = reader->keywords(version.get());
  ASSERT_TRUE(keywords);
  EXPECT_EQ(keywords->size(), 2u);
}

// A rating of -1 is XMP's reject, which Capture One reads from files: it is the reject flag, not a
// number of stars every writer would drop or clamp without a word. Any other rating beyond 0 to 5
// stars, which Capture One never shows, arrives as the nearest of them and is named.
TEST_F(CaptureOneReaderTest, ARatingOfMinusOneIsTheRejectFlagAndOneBeyondFiveStarsIsNamed) {
  CaptureOneFixture f(folder_.path(), "Rejects", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  struct Case {
    std::string uuid;
    std::optional<std::int64_t> rating;
    bool movie;
    std::optional<int> stars;
    PhotoStatusFlag flag;
    // The report's line for the photo or movie, when it is named.
    std::optional<std::string> named;
  };
  const std::vector<Case> cases = {
      {"R-1", -1, false, std::nullopt, PhotoStatusFlag::rejected, std::nullopt},
      {"R-2", 0, false, 0, PhotoStatusFlag::none, std::nullopt},
      {"R-3", 5, false, 5, PhotoStatusFlag::none, std::nullopt},
      {"R-4", std::nullopt, false, std::nullopt, PhotoStatusFlag::none, std::nullopt},
      {"R-5", -1, true, std::nullopt, PhotoStatusFlag::rejected, std::nullopt},
      {"R-6", 3, true, 3, PhotoStatusFlag::none, std::nullopt},
      {"R-7", 7, false, 5, PhotoStatusFlag::none,
       "The rating 7 of R-7.jpg is beyond 0 to 5 stars: the photo has 5 stars"},
      {"R-8", -2, false, std::nullopt, PhotoStatusFlag::none,
       "The rating -2 of R-8.jpg is beyond 0 to 5 stars: the photo has no stars"},
      {"R-9", 6, true, 5, PhotoStatusFlag::none,
       "The rating 6 of R-9.MOV is beyond 0 to 5 stars: the video has 5 stars"},
      {"R-10", 4294967302LL, false, 5, PhotoStatusFlag::none,
       "The rating 4294967302 of R-10.jpg is beyond 0 to 5 stars: the photo has 5 stars"},
  };
  for (const auto& c : cases) {
    C1Image image;
    image.fileName = c.uuid + (c.movie ? ".MOV" : ".jpg");
    image.location = location;
    if (c.movie) image.format = "MOVIE";
    C1Variant variant{c.uuid};
    variant.rating = c.rating;
    f.addVariant(f.addImage(image), variant);
  }
  f.close();
  const auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uuid);
    std::shared_ptr<const PhotoMetadata> metadata;
    PhotoStatusFlag flag = PhotoStatusFlag::none;
    if (c.movie) {
      const auto video = reader->videoVersion(c.uuid);
      ASSERT_TRUE(video);
      metadata = video->metadata();
      flag = video->flagStatus();
    } else {
      const auto version = reader->version(c.uuid);
      ASSERT_TRUE(version);
      metadata = version->metadata();
      flag = version->flagStatus();
    }
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->starRating(), c.stars);
    EXPECT_EQ(flag, c.flag);
  }
  std::map<std::string, std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.message.find("rating") != std::string::npos) {
      EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::valueLost) << loss.message;
      named[loss.objectId] = loss.message;
    }
  std::map<std::string, std::string> expected;
  for (const auto& c : cases)
    if (c.named) expected[c.uuid + (c.movie ? ".MOV" : ".jpg")] = *c.named;
  EXPECT_EQ(named, expected);
}

TEST_F(CaptureOneReaderTest, LockIsTakenExclusivelyAndOnlyOursIsReleased) {
  CaptureOneFixture f(folder_.path(), "Locked", 1600);
  f.close();
  auto reader = CaptureOneCatalogHelper::make(f.documentPath().string(), {});
  ASSERT_TRUE(reader);
  const auto lock = f.documentPath() / "writelock";
  // The failable hint reads in place and never writes a lock.
  reader->acquireLock("owner-1", CatalogLoadingHint::failable);
  EXPECT_FALSE(fs::exists(lock));
  reader->acquireLock("owner-1", CatalogLoadingHint::standard);
  ASSERT_TRUE(fs::exists(lock));
  EXPECT_NO_THROW(reader->acquireLock("owner-1", CatalogLoadingHint::standard));
  try {
    reader->acquireLock("owner-2", CatalogLoadingHint::standard);
    FAIL() << "another owner took the lock";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::lockedByAnotherApp);
  }
  reader->releaseLock("owner-2");
  EXPECT_TRUE(fs::exists(lock));
  reader->releaseLock("owner-1");
  EXPECT_FALSE(fs::exists(lock));
  testing::writeBytes(lock, {'C', '1'});
  reader->releaseLock("owner-1");
  EXPECT_TRUE(fs::exists(lock));
}

TEST_F(CaptureOneReaderTest, FindingTheDatabase) {
  const auto package = folder_.path() / "Two.cocatalog";
  testing::writeBytes(package / "small.cocatalogdb", std::vector<std::uint8_t>(10));
  testing::writeBytes(package / "Backup" / "large.cocatalogdb", std::vector<std::uint8_t>(100));
  testing::writeBytes(package / "A" / "B" / "deep.cocatalogdb", std::vector<std::uint8_t>(1000));
  EXPECT_EQ(CaptureOneCatalogHelper::databaseURL(package.string()),
            (package / "Backup" / "large.cocatalogdb").string());
  EXPECT_EQ(CaptureOneCatalogHelper::databaseURL("/x/y.cocatalogdb"), "/x/y.cocatalogdb");
  EXPECT_FALSE(CaptureOneCatalogHelper::databaseURL((folder_.path() / "missing").string()));
  EXPECT_FALSE(CaptureOneCatalogHelper::make((folder_.path() / "empty.cocatalog").string(), {}));
  const auto session = folder_.path() / "Wedding";
  testing::writeBytes(session / "Wedding.cosessiondb", std::vector<std::uint8_t>(20));
  testing::writeBytes(session / "Backup" / "Old.cosessiondb", std::vector<std::uint8_t>(50));
  EXPECT_EQ(CaptureOneSessionHelper::sessionDatabaseURL(session.string()),
            (session / "Backup" / "Old.cosessiondb").string());
  EXPECT_EQ(CaptureOneSessionHelper::sessionDatabaseURL("/S/W.COSESSIONDB"), std::nullopt);
}

TEST_F(CaptureOneReaderTest, SessionReadsOnlyItsOwnFolders) {
  const auto session = testing::writeGoldenCaptureOneSession(folder_.path());
  auto reader = CaptureOneSessionHelper::make(session.string(), {});
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->getCatalogType().id(), CatalogTypeID::CaptureOneSession);
  EXPECT_EQ(reader->masterIds().size(), 2u);
  std::set<std::string> names;
  for (const auto& master : reader->masters(nullptr)) names.insert(*master->fileName());
  EXPECT_EQ(names, (std::set<std::string>{"SHOOT_001.JPG", "SHOOT_002.JPG"}));
  const auto version =
      std::dynamic_pointer_cast<CaptureOneVersionDefinition>(reader->version("5A000001-0000-4000-8000-000000000001"));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->thumbnailPath(),
            (session / "Capture/CaptureOne/Cache/Thumbnails/SHOOT_001.JPG.[5a000001-0000-4000-8000-000000000001].cot")
                .string());
  EXPECT_EQ(reader->getInfo()->url, (session / "Shoot.cosessiondb").string());
}

// A session's photo kept where it was imported from, outside the session folder, is not read: it
// was left out of the conversion with nothing in the report to say so.
TEST_F(CaptureOneReaderTest, ASessionNamesItsPhotosOutsideItsFoldersAsLeftOut) {
  const auto session = testing::writeGoldenCaptureOneSession(folder_.path());
  auto reader = CaptureOneSessionHelper::make(session.string(), {});
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  ASSERT_EQ(reader->masters(nullptr).size(), 2u);
  std::vector<std::string> lost;
  for (const auto& loss : reader->readingLosses()) {
    EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::leftOut) << loss.message;
    EXPECT_EQ(loss.object, CatalogObjectProxy::Case::master) << loss.message;
    lost.push_back(loss.objectId + ": " + loss.message);
  }
  // The photo in the session's Trash is thrown away, not lost.
  EXPECT_EQ(lost, std::vector<std::string>{
                      "OLD.JPG: Photo left out of the conversion: it lies outside the Capture One session "
                      "'Shoot', in '/Volumes/Archive/Old'"});
}

// A folder recorded with a leading "/" is still the session's own: its photo was read from
// there, but its thumbnail was looked for at the root of the disk, and the preview was lost.
TEST_F(CaptureOneReaderTest, ASessionThumbnailIsInsideTheSessionWhateverTheFolderSpelling) {
  CaptureOneFixture f(folder_.path(), "Slash", 1600, true, "5E55104E-0000-4000-8000-00000000AB02");
  C1Image image;
  image.fileName = "SLASH_001.JPG";
  image.location = f.addLocation("/Users/anna/Shoots/Slash", "/Capture", true, std::nullopt);
  f.addVariant(f.addImage(image), C1Variant{"5A000009-0000-4000-8000-000000000001"});
  f.close();
  testing::writeBytes(f.documentPath() / "Capture" / "SLASH_001.JPG",
                      testing::datedJpeg("2021:07:03 10:20:30", std::nullopt));
  auto reader = CaptureOneSessionHelper::make(f.documentPath().string(), {});
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto version =
      std::dynamic_pointer_cast<CaptureOneVersionDefinition>(reader->version("5A000009-0000-4000-8000-000000000001"));
  ASSERT_TRUE(version);
  EXPECT_EQ(*version->masterPath(), (f.documentPath() / "Capture" / "SLASH_001.JPG").string());
  EXPECT_EQ(version->thumbnailPath(),
            (f.documentPath() /
             "Capture/CaptureOne/Cache/Thumbnails/SLASH_001.JPG.[5a000009-0000-4000-8000-000000000001].cot")
                .string());
}

// A session whose database cannot be opened was read as a plain folder tree of its image files, and
// the run ended as a success without a single edit, album or keyword of the session.
TEST_F(CaptureOneReaderTest, ASessionWhoseDatabaseIsAFolderIsAnErrorNamingIt) {
  const auto session = testing::writeGoldenCaptureOneSession(folder_.path());
  const auto database = session / "Shoot.cosessiondb";
  fs::remove(database);
  fs::create_directory(database);
  EXPECT_EQ(CatalogHelperFactory::getCatalogType(session.string()).id(), CatalogTypeID::CaptureOneSession);
  const auto reader = CatalogHelperFactory::getCatalogHelper(session.string(), {});
  ASSERT_TRUE(reader);
  try {
    reader->load(CatalogLoadingHint::standard);
    ADD_FAILURE() << "a session without a readable database loaded";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotLoad);
    EXPECT_NE(std::string(error.what()).find(database.string() + "' cannot be opened: it is a folder"),
              std::string::npos)
        << error.what();
  }
}

TEST_F(CaptureOneReaderTest, ASessionWhoseDatabaseCannotBeReadIsAnErrorNamingIt) {
  if (::geteuid() == 0) GTEST_SKIP() << "the super-user reads every file";
  const auto session = testing::writeGoldenCaptureOneSession(folder_.path());
  const auto database = session / "Shoot.cosessiondb";
  fs::permissions(database, fs::perms::none);
  const auto reader = CatalogHelperFactory::getCatalogHelper(session.string(), {});
  ASSERT_TRUE(reader);
  try {
    reader->load(CatalogLoadingHint::standard);
    ADD_FAILURE() << "a session without a readable database loaded";
  } catch (const CatalogError& error) {
    EXPECT_NE(std::string(error.what()).find(database.string() + "' cannot be opened: Permission denied"),
              std::string::npos)
        << error.what();
  }
}

TEST_F(CaptureOneReaderTest, WriteBackGoesToTheSidecarAndPreviewsComeFromTheCache) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  auto reader = open(package);
  reader->setMustWriteInNonRawFiles(false);
  const auto version =
      std::dynamic_pointer_cast<CaptureOneVersionDefinition>(reader->version("A1B2C3D4-0001-4000-8000-000000000001"));
  ASSERT_TRUE(version);
  const auto image = package / "Originals/2021/07/IMG_0001.JPG";
  const auto before = platform::Digest::hexOfFile(platform::DigestAlgorithm::sha1, image);
  EXPECT_TRUE(reader->writeMetadata(*version, {{"Rating", std::string("5")}}));
  EXPECT_TRUE(fs::exists(package / "Originals/2021/07/IMG_0001.xmp"));
  EXPECT_EQ(platform::Digest::hexOfFile(platform::DigestAlgorithm::sha1, image), before);
  // A version that is not the master version writes nothing and succeeds.
  EXPECT_TRUE(
      reader->writeMetadata(*reader->version("A1B2C3D4-0001-4000-8000-000000000002"), {{"Rating", std::string("1")}}));

  EXPECT_FALSE(reader->hasPreview(*version));
  const auto thumbnail = fs::path(*version->thumbnailPath());
  EXPECT_EQ(thumbnail.filename(), "00000001.cot");
  testing::writeBytes(thumbnail, {'n', 'o'});
  EXPECT_TRUE(reader->hasPreview(*version));
}

// An uncropped variant's previews name the cached thumbnail, whatever it holds; a cropped one's are
// the thumbnail with what the crop leaves out darkened, as JPEG bytes, or the uncropped ones when it
// does not decode.
TEST_F(CaptureOneReaderTest, PreviewsOfTheCachedThumbnails) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  auto reader = open(package);
  const auto plain =
      std::dynamic_pointer_cast<CaptureOneVersionDefinition>(reader->version("A1B2C3D4-0001-4000-8000-000000000001"));
  const auto cropped =
      std::dynamic_pointer_cast<CaptureOneVersionDefinition>(reader->version("A1B2C3D4-0001-4000-8000-000000000002"));
  ASSERT_TRUE(plain && cropped);
  ASSERT_TRUE(cropped->adjustments() && cropped->adjustments()->cropAdjustment());
  const auto gray = *testing::solidImage(16, 12, 200, 200, 200).jpegData(0.95);
  const std::vector<std::uint8_t> notAnImage{'n', 'o'};

  const struct {
    const char* name;
    std::shared_ptr<CaptureOneVersionDefinition> version;
    std::optional<std::vector<std::uint8_t>> thumbnail;
    bool masked;
  } cases[] = {
      {"plain, no file", plain, std::nullopt, false},
      {"plain, not an image", plain, notAnImage, false},
      {"plain, a JPEG", plain, gray, false},
      {"cropped, no file", cropped, std::nullopt, false},
      {"cropped, not an image", cropped, notAnImage, false},
      {"cropped, a JPEG", cropped, gray, true},
  };
  for (const auto& c : cases) {
    const fs::path thumbnail(*c.version->thumbnailPath());
    std::error_code ignored;
    fs::remove(thumbnail, ignored);
    if (c.thumbnail) testing::writeBytes(thumbnail, *c.thumbnail);
    const auto previews = reader->allPreviews(*c.version);
    ASSERT_TRUE(previews) << c.name;
    ASSERT_EQ(previews->size(), 2u) << c.name;
    EXPECT_EQ((*previews)[0].quality(), PreviewQuality::miniSize);
    EXPECT_EQ((*previews)[1].quality(), PreviewQuality::smallSize);
    for (const auto& preview : *previews) {
      EXPECT_EQ(preview.versionUuid(), c.version->uuid()) << c.name;
      EXPECT_EQ(preview.imageType(), ImageType::JPG) << c.name;
      EXPECT_FALSE(preview.orientation()) << c.name;
      if (!c.masked) {
        EXPECT_EQ(preview.path(), thumbnail.string()) << c.name;
        EXPECT_FALSE(preview.data()) << c.name;
        continue;
      }
      EXPECT_FALSE(preview.path()) << c.name;
      EXPECT_EQ(preview.dataType(), PreviewDataType::jpegData);
      ASSERT_TRUE(preview.data());
      const auto image = preview.image();
      ASSERT_TRUE(image);
      ASSERT_EQ(image->width(), 16u);
      // Black at 90 % over the corner, the middle as it was.
      const auto at = [&](std::size_t x, std::size_t y) {
        return image->bytes()[y * image->bytesPerRow() + x * image->bitsPerPixel() / 8];
      };
      EXPECT_NEAR(at(0, 0), 20, 8);
      EXPECT_NEAR(at(8, 6), 200, 8);
    }
  }
}

TEST_F(CaptureOneReaderTest, FastPreviewGivesTheDecodableThumbnailsOfImagesInCaptureOrder) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  auto unloaded = CaptureOneCatalogHelper::make(package.string(), {});
  ASSERT_TRUE(unloaded);
  EXPECT_THROW(unloaded->fetchPreviewImages(std::optional<Date>(), 5), CatalogError);
  auto reader = open(package);
  std::vector<std::shared_ptr<CaptureOneVersionDefinition>> firsts;
  for (const auto& version : reader->versions(nullptr)) {
    auto c1 = std::dynamic_pointer_cast<CaptureOneVersionDefinition>(version);
    if (c1 && c1->isMasterVersion()) firsts.push_back(c1);
  }
  ASSERT_GE(firsts.size(), 2u);
  // One thumbnail decodes, one is not an image, the others are missing.
  testing::writeBytes(*firsts[0]->thumbnailPath(), testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeBytes(*firsts[1]->thumbnailPath(), {'n', 'o'});
  const auto drain = [](PreviewImageStream stream) {
    std::size_t count = 0;
    while (const auto image = stream()) count += image->empty() ? 0 : 1;
    return count;
  };
  EXPECT_EQ(drain(reader->fetchPreviewImages(std::optional<Date>(), 5)), 1u);
  EXPECT_EQ(drain(reader->fetchPreviewImages(std::optional<Date>(), 0)), 0u);
  // Nothing was captured after 2030.
  EXPECT_EQ(drain(reader->fetchPreviewImages(std::optional<Date>(Date(std::chrono::seconds(1900000000))), 5)), 0u);
  EXPECT_EQ(drain(reader->fetchPreviewImages(std::vector<std::string>{firsts[0]->masterUuid()}, 5)), 1u);
  EXPECT_EQ(drain(reader->fetchPreviewImages(std::vector<std::string>{firsts[1]->masterUuid()}, 5)), 0u);
}

TEST_F(CaptureOneReaderTest, ReadsPublishTheirProgressUpToComplete) {
  const auto package = testing::writeGoldenCaptureOneCatalog(folder_.path(), 1600);
  auto reader = CaptureOneCatalogHelper::make(package.string(), {});
  ASSERT_TRUE(reader);
  std::map<ProgressScope, std::vector<double>> seen;
  std::vector<std::shared_ptr<ProgressNotificationToken>> tokens;
  for (const auto scope :
       {ProgressScope::masterScanning, ProgressScope::versionScanning, ProgressScope::videoScanning}) {
    tokens.push_back(
        reader->addProgressBlock(scope, [&seen, scope](const std::shared_ptr<platform::Progress>& progress) {
          seen[scope].push_back(progress->fractionCompleted());
        }));
  }
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  reader->versions(nullptr);
  reader->videos(nullptr);
  for (const auto scope :
       {ProgressScope::masterScanning, ProgressScope::versionScanning, ProgressScope::videoScanning}) {
    ASSERT_FALSE(seen[scope].empty()) << static_cast<int>(scope);
    EXPECT_DOUBLE_EQ(seen[scope].front(), 0.0);
    EXPECT_DOUBLE_EQ(seen[scope].back(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen[scope].begin(), seen[scope].end()));
  }
}

// A master keeps its first variant's key and its file's size in 32 bits each, with wider values
// beside; and a path's absence apart from an empty path. Every value comes back as it was set,
// whatever was set before it.
TEST(CaptureOneMasterFields, KeysSizesAndPathsComeBackAsSet) {
  const std::vector<std::optional<std::int64_t>> keys = {std::nullopt,
                                                         0,
                                                         -1,
                                                         INT32_MAX,
                                                         std::int64_t{INT32_MAX} + 1,
                                                         INT32_MIN,
                                                         std::int64_t{INT32_MIN} + 1,
                                                         std::int64_t{INT32_MIN} - 1,
                                                         std::numeric_limits<std::int64_t>::max(),
                                                         std::numeric_limits<std::int64_t>::min()};
  const std::vector<std::optional<std::uint64_t>> sizes = {
      std::nullopt, 0, UINT32_MAX - 1, UINT32_MAX, std::uint64_t{6} << 30, std::numeric_limits<std::uint64_t>::max()};
  for (const bool captioned : {false, true}) {
    CaptureOneMasterDefinition master;
    if (captioned) master.setCaption("Harbour at dawn");
    for (const auto& key : keys) {
      for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << captioned << " " << key.value_or(-7) << " " << size.value_or(7));
        master.setOriginalVariantPK(key);
        master.setFileSize(size);
        EXPECT_EQ(master.originalVersionUuid(), key ? std::optional(std::to_string(*key)) : std::nullopt);
        EXPECT_EQ(master.fileSize(), size);
        EXPECT_EQ(master.caption(), captioned ? std::optional<std::string>("Harbour at dawn") : std::nullopt);
      }
    }
  }

  captureone_detail::FolderTexts folders;
  using Path = captureone_detail::FolderSharedPath;
  const std::vector<std::pair<Path, std::optional<std::string>>> paths = {
      {Path(), std::nullopt},
      {Path(std::nullopt), std::nullopt},
      {Path(std::optional<std::string>()), std::nullopt},
      {Path(std::string()), ""},
      {Path(std::optional<std::string>("")), ""},
      {Path(std::string("IMG_1.CR2")), "IMG_1.CR2"},
      {Path("/Volumes/Disk/2019/IMG_1.CR2", folders), "/Volumes/Disk/2019/IMG_1.CR2"},
      {Path("/IMG_2.CR2", folders), "/IMG_2.CR2"},
      {Path("IMG_3.CR2", folders), "IMG_3.CR2"},
  };
  for (const auto& [path, expected] : paths) {
    SCOPED_TRACE(expected.value_or("(none)"));
    EXPECT_EQ(path.text(), expected);
    EXPECT_EQ(path.has_value(), expected.has_value());
    const Path copy = path;
    EXPECT_EQ(copy.text(), expected);
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// The recorded digits of a wall-clock figure, as this machine's zone shows its instant.
std::string localDigits(std::chrono::system_clock::time_point date) {
  const auto time = std::chrono::system_clock::to_time_t(date);
  std::tm local{};
  ::localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

// Capture One keeps a capture time as its wall clock counted as if it were UTC: read in a zone with
// summer time, a photo of the hour before either change of the clocks keeps its digits, and the
// writer stores them again.
TEST_F(CaptureOneReaderTest, CaptureTimesKeepTheirWallClockAcrossChangesOfTheClocks) {
  tests::ScopedTimeZone berlin("Europe/Berlin");
  const struct {
    double recorded;
    const char* digits;
  } cases[] = {
      {1625307630.0, "2021-07-03 10:20:30"},  // summer time
      {1609502400.5, "2021-01-01 12:00:00"},  // winter time, with a fraction
      {1635643800.0, "2021-10-31 01:30:00"},  // the hour before the clocks go back
      {1616895000.0, "2021-03-28 01:30:00"},  // the hour before they go forward
      {1616893200.0, "2021-03-28 01:00:00"},
  };
  CaptureOneFixture f(folder_.path(), "Clocks", 1600);
  const auto location = f.addLocation("/Users/anna/Pictures/Clocks.cocatalog", "Originals", true, std::nullopt);
  int n = 0;
  for (const auto& c : cases) {
    C1Image image;
    image.fileName = "IMG_" + std::to_string(++n) + ".JPG";
    image.location = location;
    image.captureDate = c.recorded;
    f.addVariant(f.addImage(image), C1Variant{"A1B2C3D4-0002-4000-8000-00000000000" + std::to_string(n)});
  }
  f.close();
  auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    const auto master = masterNamed(*reader, "IMG_" + std::to_string(++n) + ".JPG");
    ASSERT_TRUE(master);
    ASSERT_TRUE(master->captureDate());
    EXPECT_EQ(localDigits(*master->captureDate()), c.digits);
    EXPECT_DOUBLE_EQ(C1DateHelper::c1Time(*master->captureDate()), c.recorded);
  }
}

// A keyword's name may hold the comma that also separates a variant's keywords: the variant still
// carries that keyword, and neither a shorter keyword nor nothing in its place.
TEST_F(CaptureOneReaderTest, KeywordNamesWithSeparatorsAndOtherScriptsAreCarried) {
  CaptureOneFixture f(folder_.path(), "Names", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  f.addKeyword("Paris", std::nullopt);
  f.addKeyword("Paris, France", std::nullopt);
  f.addKeyword("Smith,John", std::nullopt);
  const auto places = f.addKeyword("Places, Europe", std::nullopt);
  f.addKeyword("Rome", places);
  f.addKeyword("AC/DC", std::nullopt);
  f.addKeyword(" Beach ", std::nullopt);
  f.addKeyword("\xE6\x9D\xB1\xE4\xBA\xAC", std::nullopt);  // 東京
  f.addKeyword("Cafe\xCC\x81", std::nullopt);              // NFD
  f.addKeyword("a", std::nullopt);
  f.addKeyword("b", std::nullopt);
  f.addKeyword("a,b", std::nullopt);
  struct Case {
    std::string uuid;
    std::string text;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"N-1", "Paris, France", {"Paris, France"}},
      {"N-2", "Smith,John,Paris", {"Smith,John", "Paris"}},
      {"N-3", "Places, Europe|Rome,Places, Europe", {"Rome", "Places, Europe"}},
      {"N-4",
       "AC/DC, Beach ,\xE6\x9D\xB1\xE4\xBA\xAC,Cafe\xCC\x81",
       {"AC/DC", " Beach ", "\xE6\x9D\xB1\xE4\xBA\xAC", "Cafe\xCC\x81"}},
      // Each part a keyword of its own: the text names those, not the one of the joined name.
      {"N-5", "a,b", {"a", "b"}},
      {"N-6", "Paris,Paris, France||x,Unknown", {"Paris", "Paris, France"}},
      // Capture One's own form: every entry numbered, a keyword's parents before it.
      {"N-7", "Places, Europe||0,Places, Europe|Rome||1", {"Places, Europe", "Rome"}},
      {"N-8", "Paris||0,Paris, France||1,Smith,John||2,a||3,b||4", {"Paris", "Paris, France", "Smith,John", "a", "b"}},
  };
  for (const auto& c : cases) {
    C1Image image;
    image.fileName = c.uuid + ".jpg";
    image.location = location;
    C1Variant variant{c.uuid};
    variant.keywords = c.text;
    f.addVariant(f.addImage(image), variant);
  }
  f.close();
  const auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto version = reader->version(c.uuid);
    ASSERT_TRUE(version);
    EXPECT_EQ(keywordNames(*reader, *version), c.names);
  }
}

// A damaged catalog may keep an album or a group whose parent row is gone (a group deleted while
// the catalog was closed badly). The album and its photos' membership must arrive, at the top, or
// be named in the report: neither may vanish without a word.
TEST_F(CaptureOneReaderTest, CollectionsWhoseParentIsGoneArriveOrAreNamed) {
  CaptureOneFixture f(folder_.path(), "Orphans", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  C1Image image;
  image.fileName = "o.jpg";
  image.location = location;
  const auto imagePK = f.addImage(image);
  const auto variantPK = f.addVariant(imagePK, C1Variant{"O-1"});
  const auto trips = f.addCollection(ent::group, "Trips", 1);
  const auto kept = f.addCollection(ent::album, "Kept", trips);
  f.addMember(kept, imagePK, variantPK);
  f.addCollection(ent::group, "Summer", trips);
  // The group "Trips" is gone: "Kept" and "Summer" name a parent no row holds.
  f.db().execute("DELETE FROM ZCOLLECTION WHERE Z_PK = ?", {trips});
  f.close();
  const auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  const auto named = [&](const std::string& name) {
    for (const auto& loss : reader->readingLosses())
      if (loss.message.find(name) != std::string::npos || loss.objectId.find(name) != std::string::npos) return true;
    return false;
  };
  bool albumRead = false;
  for (const auto& album : reader->albums())
    if (album->name() == "Kept") albumRead = album->versionsUuids() == std::set<std::string>{"O-1"};
  EXPECT_TRUE(albumRead || named("Kept")) << "the album \"Kept\" and its photo's membership vanished unreported";
  bool groupRead = false;
  for (const auto& id : reader->folderIds())
    if (const auto group = reader->folder(id); group && group->name() == "Summer") groupRead = true;
  EXPECT_TRUE(groupRead || named("Summer")) << "the group \"Summer\" vanished unreported";
}

// A catalog may keep a user's album, project, group or smart album without a parent (NULL, not the
// root), as it keeps its own root and session groups: the user's kinds arrive at the top with their
// photos and children; the root and the session groups stay out of the user's collections.
TEST_F(CaptureOneReaderTest, CollectionsWithoutAParentArriveAtTheTop) {
  CaptureOneFixture f(folder_.path(), "Ohne Eltern", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  C1Image image;
  image.fileName = "p.jpg";
  image.location = location;
  const auto imagePK = f.addImage(image);
  const auto variantPK = f.addVariant(imagePK, C1Variant{"P-1"});
  const auto album = f.addCollection(ent::album, "Reise", 1);
  f.addMember(album, imagePK, variantPK);
  const auto project = f.addCollection(ent::project, "Hochzeit", 1);
  f.addMember(f.addCollection(ent::album, "Kirche", project), imagePK, variantPK);
  const auto group = f.addCollection(ent::group, "Jahre", 1);
  f.addMember(f.addCollection(ent::album, "2024", group), imagePK, variantPK);
  const auto smart =
      f.addSmartAlbum("Fünf Sterne", 1,
                      "<MatchOperator Kind=\"AND\"><Condition Enabled=\"YES\"><Key>IB_S_CONTENT_RATING"
                      "</Key><Operator>0</Operator><Criterion>5</Criterion></Condition></MatchOperator>");
  f.db().execute(
      "UPDATE ZCOLLECTION SET ZPARENT = NULL WHERE Z_PK IN (?, ?, ?, ?) OR ZNAME IN ('Recent Imports', 'Recent "
      "Captures')",
      {album, project, group, smart});
  f.close();
  const auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);

  std::map<std::string, std::optional<std::string>> parents;
  for (const auto& found : reader->albums()) {
    EXPECT_EQ(found->versionsUuids(), std::set<std::string>{"P-1"}) << found->name();
    parents[found->name()] = found->parentUuid();
  }
  EXPECT_EQ(reader->albumIds().size(), parents.size());
  // The summary counts the albums that arrive.
  const auto info = reader->getInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->albumCount, static_cast<std::int64_t>(parents.size()));
  const auto projects = reader->projects();
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects.front()->name(), "Hochzeit");
  EXPECT_FALSE(projects.front()->parentUuid());
  EXPECT_EQ(reader->projectIds(), std::set<std::string>{projects.front()->uuid()});
  const auto groups = reader->folderIds();
  ASSERT_EQ(groups.size(), 1u) << "the session groups are no user groups";
  const auto jahre = reader->folder(groups.front());
  ASSERT_TRUE(jahre);
  EXPECT_EQ(jahre->name(), "Jahre");
  EXPECT_FALSE(jahre->parentUuid());
  const std::map<std::string, std::optional<std::string>> expected{
      {"Reise", std::nullopt}, {"Kirche", projects.front()->uuid()}, {"2024", groups.front()}};
  EXPECT_EQ(parents, expected);
  const auto smartAlbums = reader->smartAlbums();
  ASSERT_EQ(smartAlbums.size(), 1u);
  EXPECT_EQ(smartAlbums.front()->name(), "Fünf Sterne");
  EXPECT_FALSE(smartAlbums.front()->parentUuid());
}

// A damaged catalog may keep a group, a project or an album whose name is gone (NULL in ZNAME). It holds
// its albums and photos: it arrives where it stands, without a name, as one whose name is empty.
TEST_F(CaptureOneReaderTest, CollectionsWithoutANameArriveWhereTheyStand) {
  CaptureOneFixture f(folder_.path(), "Namenlos", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  C1Image image;
  image.fileName = "n.jpg";
  image.location = location;
  const auto imagePK = f.addImage(image);
  const auto variantPK = f.addVariant(imagePK, C1Variant{"N-1"});
  const auto group = f.addCollection(ent::group, "gone", 1);
  const auto inside = f.addCollection(ent::album, "Drinnen", group);
  f.addMember(inside, imagePK, variantPK);
  const auto nameless = f.addCollection(ent::album, "gone", group);
  f.addMember(nameless, imagePK, variantPK);
  const auto project = f.addCollection(ent::project, "gone", 1);
  f.addMember(f.addCollection(ent::album, "Im Projekt", project), imagePK, variantPK);
  const auto smart =
      f.addSmartAlbum("gone", group,
                      "<MatchOperator Kind=\"AND\"><Condition Enabled=\"YES\"><Key>IB_S_CONTENT_RATING"
                      "</Key><Operator>0</Operator><Criterion>5</Criterion></Condition></MatchOperator>");
  f.db().execute("UPDATE ZCOLLECTION SET ZNAME = NULL WHERE Z_PK IN (?, ?, ?, ?)", {group, nameless, project, smart});
  f.close();
  const auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  const auto ids = reader->folderIds();
  ASSERT_EQ(ids.size(), 1u) << "the group without a name is read";
  const auto folder = reader->folder(ids.front());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->name(), "");
  EXPECT_FALSE(folder->parentUuid());
  std::map<std::string, std::optional<std::string>> parents;
  for (const auto& album : reader->albums()) {
    EXPECT_EQ(album->versionsUuids(), std::set<std::string>{"N-1"}) << album->name();
    parents[album->name()] = album->parentUuid();
  }
  const auto projects = reader->projects();
  ASSERT_EQ(projects.size(), 1u) << "the project without a name is read";
  EXPECT_EQ(projects.front()->name(), "");
  const std::map<std::string, std::optional<std::string>> expected{
      {"", ids.front()}, {"Drinnen", ids.front()}, {"Im Projekt", projects.front()->uuid()}};
  EXPECT_EQ(parents, expected);
  const auto smartAlbums = reader->smartAlbums();
  ASSERT_EQ(smartAlbums.size(), 1u) << "the smart album without a name is read";
  EXPECT_EQ(smartAlbums.front()->name(), "");
  EXPECT_EQ(smartAlbums.front()->parentUuid(), ids.front());

  LightroomCatalogCreatorOptions options("Namenlos", LRLibraryVersion::v12, (folder_.path() / "out").string());
  const auto outcome = convertIntoLightroom(open(f.documentPath()), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(outcome.result->albumsCount().actual, 3);
}

// Keywords that hold each other (a damaged catalog): a photo keeps every keyword it is tagged with,
// texts naming them by the paths the ring gives, and every keyword gets a way to the top that
// writers can follow; the one moved to the top is named.
TEST_F(CaptureOneReaderTest, KeywordsInARingKeepTheirPhotosAndTheCutIsNamed) {
  CaptureOneFixture f(folder_.path(), "Wortring", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  const auto ringA = f.addKeyword("Ring A", std::nullopt);
  const auto ringB = f.addKeyword("Ring B", ringA);
  f.addKeyword("Drunter", ringA);
  f.db().execute("UPDATE ZKEYWORD SET ZPARENT = ? WHERE Z_PK = ?", {ringB, ringA});
  C1Image image;
  image.fileName = "w.jpg";
  image.location = location;
  C1Variant variant{"W-1"};
  variant.keywords = "Ring B|Ring A,Ring A|Ring B,Ring B|Ring A|Drunter";
  f.addVariant(f.addImage(image), variant);
  f.close();
  const auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  const auto version = reader->version("W-1");
  ASSERT_TRUE(version);
  const auto names = keywordNames(*reader, *version);
  ASSERT_TRUE(names);
  EXPECT_EQ(std::set<std::string>(names->begin(), names->end()),
            (std::set<std::string>{"Ring A", "Ring B", "Drunter"}));
  std::string moved;
  testing::expectRingCutOnceAndNamed(*reader, "Wortring", {"Ring A", "Ring B"}, &moved);
  if (HasFatalFailure()) return;

  LightroomCatalogCreatorOptions options("Wortring", LRLibraryVersion::v12, (folder_.path() / "out").string());
  const auto outcome = convertIntoLightroom(open(f.documentPath()), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto log = outcome.result->csvData().value_or("");
  EXPECT_NE(log.find("\t" + moved + "\t"), std::string::npos) << log.substr(0, 3000);
}

// A photo's keyword text may name a keyword the catalog's keyword list no longer holds (its row
// gone or unnamed in a damaged catalog): the photo converts without it, and the report says so.
TEST_F(CaptureOneReaderTest, KeywordTextsNamingNoKeywordAreNamed) {
  CaptureOneFixture f(folder_.path(), "Verloren", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  const auto places = f.addKeyword("Orte", std::nullopt);
  f.addKeyword("Ísland", places);
  const auto gone = f.addKeyword("Weg", places);
  f.db().execute("UPDATE ZKEYWORD SET ZNAME = NULL WHERE Z_PK = ?", {gone});
  C1Image image;
  image.fileName = "v.jpg";
  image.location = location;
  C1Variant variant{"V-1"};
  variant.keywords = "Orte|Ísland,Orte|Weg,Gelöscht||x";
  f.addVariant(f.addImage(image), variant);
  C1Variant clean{"V-2"};
  clean.keywords = "Orte|Ísland";
  image.fileName = "w.jpg";
  f.addVariant(f.addImage(image), clean);
  f.close();
  const auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  const auto version = reader->version("V-1");
  ASSERT_TRUE(version);
  EXPECT_EQ(keywordNames(*reader, *version), std::vector<std::string>{"Ísland"});
  std::vector<std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.message.find("names no keyword") != std::string::npos) {
      EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::valueLost) << loss.message;
      EXPECT_EQ(loss.object, CatalogObjectProxy::Case::version) << loss.message;
      EXPECT_NE(loss.message.find("'Verloren'"), std::string::npos) << loss.message;
      named.push_back(loss.objectId + ": " + loss.message);
    }
  ASSERT_EQ(named.size(), 1u) << ::testing::PrintToString(named);
  EXPECT_EQ(named.front().rfind("v.jpg: ", 0), 0u) << named.front();
  EXPECT_NE(named.front().find("'Orte|Weg'"), std::string::npos) << named.front();
  EXPECT_NE(named.front().find("'Gelöscht'"), std::string::npos) << named.front();
}

// Groups that hold each other, and groups nested far deeper than anyone files by hand (a damaged or
// machine-made catalog): every group and album keeps a way to the top within a real depth, and what
// was moved is named.
TEST_F(CaptureOneReaderTest, GroupsInARingOrNestedTooDeepArriveNearerTheTopAndAreNamed) {
  constexpr int kDeep = 10000;
  CaptureOneFixture f(folder_.path(), "Ringe", 1600);
  const auto ringA = f.addCollection(ent::group, "Ring A", 1);
  const auto ringB = f.addCollection(ent::group, "Ring B", ringA);
  f.db().execute("UPDATE ZCOLLECTION SET ZPARENT = ? WHERE Z_PK = ?", {ringB, ringA});
  f.addCollection(ent::album, "Im Ring", ringA);
  f.db().execute("BEGIN");
  std::int64_t parent = 1;
  for (int level = 0; level < kDeep; ++level) parent = f.addCollection(ent::group, "Tiefe", parent);
  f.addCollection(ent::album, "Ganz unten", parent);
  f.db().execute("COMMIT");
  f.close();
  const auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  // The number of groups above an item, or -1 when its parents name no group or do not reach the top.
  const auto groupsAbove = [&](std::optional<std::string> up) {
    int count = 0;
    for (; up; ++count) {
      if (count > kDeep) return -1;
      const auto group = reader->folder(*up);
      if (!group) return -1;
      up = group->parentUuid();
    }
    return count;
  };
  const auto ids = reader->folderIds();
  EXPECT_EQ(ids.size(), 2u + kDeep) << "no group is lost";
  for (const auto& id : ids) {
    const auto group = reader->folder(id);
    ASSERT_TRUE(group);
    const auto above = groupsAbove(group->parentUuid());
    ASSERT_GE(above, 0) << group->name();
    ASSERT_LT(above, 256) << group->name();
  }
  std::map<std::string, int> albums;
  for (const auto& album : reader->albums()) albums[album->name()] = groupsAbove(album->parentUuid());
  EXPECT_TRUE(albums["Im Ring"] == 1 || albums["Im Ring"] == 2) << albums["Im Ring"];
  EXPECT_GT(albums["Ganz unten"], 0);
  EXPECT_LE(albums["Ganz unten"], 256);

  std::map<std::string, std::size_t> moved;
  for (const auto& loss : reader->readingLosses())
    if (loss.object == CatalogObjectProxy::Case::folder &&
        loss.message.find("placed at the top") != std::string::npos) {
      EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::valueLost) << loss.message;
      EXPECT_NE(loss.message.find("'Ringe'"), std::string::npos) << loss.message;
      ++moved[loss.objectId];
    }
  const auto times = [&](const std::string& name) { return moved.count(name) ? moved.at(name) : 0; };
  EXPECT_EQ(times("Ring A") + times("Ring B"), 1u) << "a ring is cut once";
  EXPECT_EQ(times("Tiefe"), static_cast<std::size_t>(kDeep / 256)) << "cut into pieces of a real depth";
  EXPECT_EQ(moved.size(), 2u) << ::testing::PrintToString(moved);

  // A conversion keeps both albums and names what was moved.
  LightroomCatalogCreatorOptions options("Ringe", LRLibraryVersion::v12, (folder_.path() / "out").string());
  const auto outcome = convertIntoLightroom(open(f.documentPath()), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(outcome.result->albumsCount().actual, 2);
  const auto log = outcome.result->csvData().value_or("");
  EXPECT_NE(log.find("\tTiefe\t"), std::string::npos) << log.substr(0, 3000);
  EXPECT_TRUE(log.find("\tRing A\t") != std::string::npos || log.find("\tRing B\t") != std::string::npos)
      << log.substr(0, 3000);
}

// Smart albums whose rows cannot be read (here a catalog whose collection table lost its rule
// column) go on without them: the report must name what was not read, as it does for the rest.
TEST_F(CaptureOneReaderTest, SmartAlbumsThatCannotBeReadAreNamedInTheReport) {
  CaptureOneFixture f(folder_.path(), "Rules", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  C1Image image;
  image.fileName = "r.jpg";
  image.location = location;
  f.addVariant(f.addImage(image), C1Variant{"R-1"});
  f.addSmartAlbum("Five stars", 1,
                  "<MatchOperator Kind=\"AND\"><Condition Enabled=\"YES\"><Key>IB_S_CONTENT_RATING</Key>"
                  "<Operator>0</Operator><Criterion>5</Criterion></Condition></MatchOperator>");
  f.db().execute("ALTER TABLE ZCOLLECTION DROP COLUMN ZSMARTCRITERIA");
  f.close();
  const auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  const bool read = !reader->smartAlbums().empty();
  bool named = false;
  for (const auto& loss : reader->readingLosses())
    if (loss.message.find("smart album") != std::string::npos || loss.objectId.find("Five stars") != std::string::npos)
      named = true;
  EXPECT_TRUE(read || named) << "the smart album \"Five stars\" vanished unreported";
}

// A photo dated past the year 2262 (a camera clock set to 9000) falls on no day of the timeline
// rather than on one the overflowing clock makes up.
TEST_F(CaptureOneReaderTest, APhotoDatedBeyondAnyDateFallsOnNoDayOfTheTimeline) {
  CaptureOneFixture f(folder_.path(), "Far", 1600);
  const auto location = f.addLocation("/Volumes/Photos", "/2021", false, "Photos");
  for (const auto& [name, seconds] : {std::pair<const char*, double>{"kept.jpg", 1620122400},      // 2021-05-04 10:00
                                      std::pair<const char*, double>{"far.jpg", 221845392000}}) {  // 9000-01-01
    C1Image image;
    image.fileName = name;
    image.location = location;
    image.captureDate = seconds;
    f.addVariant(f.addImage(image), C1Variant{std::string("V-") + name});
  }
  f.close();
  auto reader = open(f.documentPath());
  ASSERT_TRUE(reader);
  const auto days = reader->getPhotoDates();
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].date, Date(std::chrono::seconds(1620086400)));  // 2021-05-04 00:00 UTC
}

}  // namespace tremoline::kit
