// The Photos reader's smaller services: change detection from the store's history, previews and
// the application record.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/db/database.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_volume.h"
#include "kit/photos/new_apple_photos_app.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/reader/catalog_kind_registry.h"
#include "kit/reader/catalog_quick_fingerprint.h"
#include "platform/apps/app_locator.h"
#include "platform/plist/plist.h"
#include "platform/volumes/volume_service.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Shortens the reference times below, which are whole Unix seconds in UTC.
Date unix(std::int64_t seconds) { return metaDateFromUnixSeconds(static_cast<double>(seconds)); }

class PhotosServicesTest : public ::testing::Test {
 protected:
  // Builds a fresh library and replaces sample_, so take uuids from sample_ after this call. Tests
  // that must alter the database or add files before the reader opens the package build the sample
  // themselves.
  std::shared_ptr<NewApplePhotosCatalogHelper> load(bool withWal = true) {
    sample_ =
        testing::buildPhotosSampleLibrary(folder_.path(), testing::currentPhotosGenerations()[5], "Sample", withWal);
    auto reader = NewApplePhotosCatalogHelper::make(sample_.package.string(), CatalogHelperConfiguration{});
    reader->load(CatalogLoadingHint::standard);
    return reader;
  }
  tests::TemporaryFolder folder_;
  testing::PhotosSampleLibrary sample_;
};

TEST_F(PhotosServicesTest, ChangesComeFromTheStoresHistory) {
  const auto reader = load();
  // The two times are 200000 seconds apart, on 15 and 17 July 2023, and the sample's recorded
  // changes lie between them. Asking from the first therefore finds changes, asking from the
  // second finds none.
  const auto before = unix(1689400000), after = unix(1689600000);
  EXPECT_TRUE(reader->needsSync(before, nullptr).needsSync);
  EXPECT_FALSE(reader->needsSync(after, nullptr).needsSync);
  // The result is an optional, so this also demands that the history could be read: an empty
  // optional would not equal the set.
  EXPECT_EQ(reader->addedMasters(before, nullptr), std::set<std::string>{sample_.sunset});
  // A deleted asset can no longer be looked up in the library, so its uuid has to come from the
  // history.
  EXPECT_EQ(reader->deletedMasters(before, nullptr), ChangedEntities::exact({"DELETED-ASSET"}));
  EXPECT_TRUE(reader->hasModifiedStructure(before, nullptr));
  EXPECT_FALSE(reader->hasModifiedStructure(after, nullptr));
  EXPECT_EQ(reader->addedAlbums(before, nullptr), ChangedEntities::exact({sample_.tripAlbum}));
  // The library's counts now, without a change token: the history answers the questions.
  const auto fingerprint = reader->fingerPrint();
  ASSERT_TRUE(fingerprint);
  // What the reader hands on: a burst counts with every frame.
  EXPECT_EQ(fingerprint->masterCount, 12);
  EXPECT_EQ(fingerprint->versionCount, 12);
  EXPECT_EQ(fingerprint->videoCount, 1);
  EXPECT_EQ(fingerprint->albumCount, 2);
  EXPECT_EQ(fingerprint->folderCount, 1);
  EXPECT_EQ(fingerprint->projectCount, 0);
  EXPECT_FALSE(fingerprint->externalFingerPrint);
  // Joined with || so that either hash being set fails the expectation.
  EXPECT_FALSE(fingerprint->albumsHash || fingerprint->structureHash);
}

// A history that cannot be read never answers "nothing changed".
TEST_F(PhotosServicesTest, AnUnreadableHistoryIsAnError) {
  // Built here and not through load(), because the table has to be gone before a reader opens the
  // database.
  sample_ = testing::buildPhotosSampleLibrary(folder_.path(), testing::currentPhotosGenerations()[5], "Sample", false);
  {
    core::db::Database db(sample_.database.string());
    // Takes away the history's change records and leaves the photos readable, so load() below
    // still works and the failure shows up when changes are asked for.
    db.execute("DROP TABLE ACHANGE");
  }
  auto reader = NewApplePhotosCatalogHelper::make(sample_.package.string(), CatalogHelperConfiguration{});
  reader->load(CatalogLoadingHint::standard);
  const auto since = unix(1689400000);
  // Runs the call and inspects the error it throws. EXPECT_THROW would check the type but not the
  // case. A call that returns normally reaches ADD_FAILURE, and an exception of another type
  // leaves the lambda and fails the test.
  const auto expectHistoryError = [](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const CatalogHelperChangeError& error) {
      EXPECT_EQ(error.errorCase(), CatalogHelperChangeError::Case::failedToAccessHistory);
    }
  };
  expectHistoryError([&] { reader->needsSync(since, nullptr); });
  expectHistoryError([&] { reader->hasModifiedStructure(since, nullptr); });
  // These two report the same trouble through an empty optional instead of throwing. Empty means
  // "unknown" here, unlike an empty set, which would say that nothing was added or deleted.
  EXPECT_FALSE(reader->addedMasters(since, nullptr));
  EXPECT_FALSE(reader->deletedAlbums(since, nullptr));
}

TEST_F(PhotosServicesTest, PreviewsAreTheLibrarysDerivativesThatExist) {
  const auto reader = load();
  // A version's identifier is its asset's uuid followed by "-MV".
  const auto sunset = reader->version(sample_.sunset + "-MV");
  const auto previews = reader->allPreviews(*sunset);
  ASSERT_TRUE(previews);
  std::set<PreviewQuality> qualities;
  for (const auto& preview : *previews) {
    // Gathered in a set, since the order of the previews does not matter here; two previews of one
    // quality would count once.
    qualities.insert(preview.quality());
    EXPECT_TRUE(fs::is_regular_file(*preview.path()));
    EXPECT_EQ(preview.imageType(), ImageType::JPG);
  }
  EXPECT_EQ(qualities, (std::set<PreviewQuality>{PreviewQuality::smallSize, PreviewQuality::largeSize}));
  // The edit's render is the full-size preview of an edited photo; an original is no preview.
  const auto edited = reader->fullSizePreview(*reader->version(sample_.edited + "-MV"));
  ASSERT_TRUE(edited);
  EXPECT_EQ(fs::path(*edited->path()).filename().string(), sample_.edited + "_1_201_a.jpeg");
  // The sample holds no derivative for this asset, just its original, and the reader does not
  // offer that as a preview.
  EXPECT_FALSE(reader->hasPreview(*reader->version(sample_.epoch + "-MV")));
}

// Each asset's previews and edit are named after its uuid below the package's folders; the JPEG
// companion of a raw+JPEG pair shares its raw master's, and a raw version's full-size image is
// Photos' rendering of it.
TEST_F(PhotosServicesTest, PackageFilesAreNamedAfterTheAsset) {
  sample_ = testing::buildPhotosSampleLibrary(folder_.path(), testing::currentPhotosGenerations()[5]);
  auto reader = NewApplePhotosCatalogHelper::make(sample_.package.string(), CatalogHelperConfiguration{});
  reader->load(CatalogLoadingHint::migration);
  const auto resources = sample_.package / "resources";
  // Spells out the package's layout, where files are sorted into folders by the uuid's first
  // character: for a uuid AB12, the folder "derivatives" and the suffix "_1_105_c.jpeg" this gives
  // resources/derivatives/A/AB12_1_105_c.jpeg. It just builds the string and does not look whether
  // the file exists.
  const auto file = [&](const char* folder, const std::string& uuid, const std::string& suffix) {
    return (resources / folder / uuid.substr(0, 1) / (uuid + suffix)).string();
  };
  // Pairs a master's identifier with the uuid its files are named after. They differ for the
  // companion alone: its "_ALT" belongs to the identifier and must not turn up in a file name.
  for (const auto& [id, asset] :
       std::vector<std::pair<std::string, std::string>>{{sample_.sunset, sample_.sunset},
                                                        {sample_.rawPair, sample_.rawPair},
                                                        {sample_.rawPair + "_ALT", sample_.rawPair}}) {
    SCOPED_TRACE(id);
    const auto master = reader->master(id);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->previewPath(), file("derivatives", asset, "_1_100_o.jpeg"));
    EXPECT_EQ(master->thumbnailPath(), file("derivatives", asset, "_1_105_c.jpeg"));
    EXPECT_EQ(master->miniThumbnailPath(), file("derivatives/masters", asset, "_4_5005_c.jpeg"));
  }
  const auto plain =
      std::dynamic_pointer_cast<NewApplePhotosVersionDefinition>(reader->version(sample_.sunset + "-MV"));
  const auto raw = std::dynamic_pointer_cast<NewApplePhotosVersionDefinition>(reader->version(sample_.rawPair + "-MV"));
  const auto edited =
      std::dynamic_pointer_cast<NewApplePhotosVersionDefinition>(reader->version(sample_.edited + "-MV"));
  ASSERT_TRUE(plain && raw && edited);
  // A version uses files one size below its master's: its preview is the master's thumbnail file
  // and its thumbnail the master's mini thumbnail, which leaves nothing for its own mini
  // thumbnail.
  EXPECT_EQ(plain->previewPath(), file("derivatives", sample_.sunset, "_1_105_c.jpeg"));
  EXPECT_EQ(plain->thumbnailPath(), file("derivatives/masters", sample_.sunset, "_4_5005_c.jpeg"));
  EXPECT_EQ(plain->miniThumbnailPath(), std::nullopt);
  // The path follows from the uuid, so an unedited photo has one as well; having it does not mean
  // that there is an edit.
  EXPECT_EQ(plain->adjustmentDataPath(), file("renders", sample_.sunset, ".plist"));
  // The full-size image depends on the kind of version: an unedited photo that is not raw uses its
  // master file, a raw one the large derivative, an edited one its render.
  EXPECT_EQ(plain->fullSizePreviewPath(), plain->masterPath());
  EXPECT_TRUE(raw->hasRawMaster());
  EXPECT_EQ(raw->fullSizePreviewPath(), file("derivatives", sample_.rawPair, "_1_100_o.jpeg"));
  EXPECT_EQ(edited->fullSizePreviewPath(), file("renders", sample_.edited, "_1_201_a.jpeg"));
  // Unedited versions of one frame share one stack; the edited one has its own.
  EXPECT_NE(edited->adjustments(), plain->adjustments());
  EXPECT_FALSE(plain->adjustments()->hasNonDefaultAdjustments());
  EXPECT_TRUE(edited->adjustments()->hasNonDefaultAdjustments());
}

// A uuid from the store that is no single file name names no file of the package: files it
// would reach outside the package (a preview, the edit's plist) are never handed out or read.
TEST_F(PhotosServicesTest, AUuidThatLeavesThePackageNamesNoPackageFile) {
  sample_ = testing::buildPhotosSampleLibrary(folder_.path(), testing::currentPhotosGenerations()[5], "Sample", false);
  // Traced through the layout, the first character "." adds no level, so
  // resources/derivatives/./../../../Decoy_1_105_c.jpeg climbs past derivatives, resources and the
  // package and ends beside it. The same holds below renders.
  const std::string escaping = "../../../Decoy";
  {
    core::db::Database db(sample_.database.string());
    db.execute("UPDATE ZASSET SET ZUUID = ? WHERE ZUUID = ?", {escaping, sample_.edited});
  }
  // Where the paths would lead: beside the package.
  for (const char* name : {"Decoy_1_105_c.jpeg", "Decoy_1_100_o.jpeg", "Decoy.plist", "Decoy_1_201_a.jpeg"})
    std::ofstream(folder_.path() / name) << "outside";
  auto reader = NewApplePhotosCatalogHelper::make(sample_.package.string(), CatalogHelperConfiguration{});
  reader->load(CatalogLoadingHint::standard);
  // The asset itself stays in the catalog and is found under its odd uuid; it is just the paths
  // built from that uuid that are refused.
  const auto master = reader->master(escaping);
  const auto version = std::dynamic_pointer_cast<NewApplePhotosVersionDefinition>(reader->version(escaping + "-MV"));
  ASSERT_TRUE(master && version);
  EXPECT_EQ(master->previewPath(), std::nullopt);
  EXPECT_EQ(master->thumbnailPath(), std::nullopt);
  EXPECT_EQ(master->miniThumbnailPath(), std::nullopt);
  EXPECT_EQ(version->previewPath(), std::nullopt);
  EXPECT_EQ(version->thumbnailPath(), std::nullopt);
  EXPECT_EQ(version->adjustmentDataPath(), std::nullopt);
  // With the render's path refused, the edited version falls back to its master file instead of
  // having no full-size image.
  EXPECT_EQ(version->fullSizePreviewPath(), version->masterPath());
  EXPECT_FALSE(reader->hasPreview(*version));
  EXPECT_FALSE(reader->fullSizePreview(*version));
  const auto previews = reader->allPreviews(*version);
  // Either answer will do, no list or an empty one, as long as no preview is handed out.
  EXPECT_TRUE(!previews || previews->empty());
  // The other assets keep theirs.
  EXPECT_TRUE(reader->hasPreview(*reader->version(sample_.sunset + "-MV")));
}

// Read in binary through stream buffer iterators, so no byte is skipped or translated. A file that
// cannot be opened gives an empty vector.
std::vector<std::uint8_t> bytesOf(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Calls the stream until it returns nothing and keeps the images in the order they came, which the
// tests compare too.
std::vector<std::vector<std::uint8_t>> drained(PreviewImageStream stream) {
  std::vector<std::vector<std::uint8_t>> images;
  while (auto image = stream()) images.push_back(std::move(*image));
  return images;
}

// The small derivatives of the visible assets, oldest first; hidden and trashed assets and files
// that are no image stay out.
TEST_F(PhotosServicesTest, FastPreviewShowsTheVisibleAssetsOldestFirst) {
  sample_ = testing::buildPhotosSampleLibrary(folder_.path(), testing::currentPhotosGenerations()[5]);
  const auto derivative = [&](const std::string& uuid) {
    return sample_.package / "resources" / "derivatives" / uuid.substr(0, 1) / (uuid + "_1_105_c.jpeg");
  };
  const auto original = [&](const std::string& uuid, const char* extension) {
    return sample_.package / "originals" / uuid.substr(0, 1) / (uuid + extension);
  };
  // The originals serve as derivatives, which gives these photos image files whose bytes can be
  // told apart. The hidden and the trashed asset get one too, so that they are left out because of
  // their state and not for want of a file.
  for (const auto& [uuid, extension] : std::vector<std::pair<std::string, const char*>>{{sample_.harbour, ".heic"},
                                                                                        {sample_.epoch, ".jpeg"},
                                                                                        {sample_.hidden, ".jpeg"},
                                                                                        {sample_.trashed, ".jpeg"}}) {
    fs::create_directories(derivative(uuid).parent_path());
    fs::copy_file(original(uuid, extension), derivative(uuid));
  }
  fs::create_directories(derivative(sample_.referenced).parent_path());
  // This asset is visible and its file exists, so the content alone keeps it out of the results.
  std::ofstream(derivative(sample_.referenced)) << "no image";

  auto reader = NewApplePhotosCatalogHelper::make(sample_.package.string(), CatalogHelperConfiguration{});
  // Previews depend on the loaded assets; asking before load() is an error and not an empty
  // stream.
  EXPECT_THROW(reader->fetchPreviewImages(std::nullopt, 5), CatalogError);
  reader->load(CatalogLoadingHint::standard);
  const auto epoch = bytesOf(derivative(sample_.epoch)), harbour = bytesOf(derivative(sample_.harbour)),
             sunset = bytesOf(derivative(sample_.sunset));
  using Images = std::vector<std::vector<std::uint8_t>>;
  // The bytes must equal the files' own, so images are passed on without being encoded again. That
  // includes the harbour photo, a HEIC copy under a .jpeg name.
  EXPECT_EQ(drained(reader->fetchPreviewImages(std::nullopt, 10)), (Images{epoch, harbour, sunset}));
  // The limit cuts from the newer end, so the two oldest remain.
  EXPECT_EQ(drained(reader->fetchPreviewImages(std::nullopt, 2)), (Images{epoch, harbour}));
  EXPECT_TRUE(drained(reader->fetchPreviewImages(std::nullopt, 0)).empty());
  // From the moment the harbour photo was taken, that photo included.
  EXPECT_EQ(drained(reader->fetchPreviewImages(unix(1622548800), 10)), (Images{harbour, sunset}));
  // Asking for named versions instead of a start date gives the images of those versions alone.
  EXPECT_EQ(drained(reader->fetchPreviewImages({sample_.sunset + "-MV"}, 10)), (Images{sunset}));
  EXPECT_TRUE(reader->supportsFastPreview());
}

// A referenced original's disk is found by the volume UUID the library recorded, whatever the
// name it is mounted under here; without it the volume is offline under "/Volumes/<name>".
TEST_F(PhotosServicesTest, VolumesAreFoundByTheirRecordedUUID) {
  {
    // This also builds the library that the second reader below opens again. No volume service
    // knows the disk yet, so the volume can be described just from what the library recorded.
    const auto offline = load();
    const auto volumes = offline->fileVolumes();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_FALSE(volumes[0]->isOnline());
    EXPECT_EQ(volumes[0]->url(), "/Volumes/Photo Disk");
    EXPECT_EQ(volumes[0]->description(), "New Apple Photos File Volume 'Photo Disk'");
    EXPECT_EQ(offline->masterCount(*volumes[0]), 1);
  }
  // Plays the part of the Linux system: it holds the mount table, the sysfs root and the folder at
  // which the disk appears as mounted.
  tests::TemporaryFolder system;
  const auto disk = system.path() / "media" / "PHOTODISK";
  fs::create_directories(disk / "2019" / "Trip");
  std::ofstream(disk / "2019" / "Trip" / "DSC_1000.NEF") << "raw";
  // In a mountinfo line the fifth field is the mount point and the source device follows the file
  // system type after the dash. The second line thus mounts /dev/sdc1 at disk.
  std::ofstream(system.path() / "mountinfo") << "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                                             << "41 22 8:33 / " << disk.string() << " rw - exfat /dev/sdc1 rw\n";
  platform::VolumeServiceSources sources;
  sources.mountInfoPath = (system.path() / "mountinfo").string();
  sources.sysfsRoot = (system.path() / "sys").string();
  // Answers for /dev/sdc1 and leaves the identity of any other device, such as the root's
  // /dev/sda1, empty.
  sources.identify = [](const std::string& device) {
    platform::DeviceIdentity identity;
    // Linux reports the UUID in lower case, Photos recorded it in upper case.
    if (device == "/dev/sdc1") identity = {"PHOTODISK", "6f1b3c2a-0000-4000-8000-00000000d15c"};
    return identity;
  };
  // The service is shared by the whole process and has to be in place before the reader loads and
  // resolves its volumes.
  setCatalogVolumeService(std::make_shared<platform::VolumeService>(sources));
  const auto reader = NewApplePhotosCatalogHelper::make(sample_.package.string(), CatalogHelperConfiguration{});
  reader->load(CatalogLoadingHint::standard);
  const auto volumes = reader->fileVolumes();
  const auto master = reader->master(sample_.referenced);
  // Taken out again before the assertions: a failing ASSERT returns at once and would otherwise
  // leave the service to the tests that follow.
  setCatalogVolumeService(nullptr);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_TRUE(volumes[0]->isOnline());
  EXPECT_EQ(volumes[0]->url(), disk.string());
  ASSERT_TRUE(master);
  // The resolved path lies below the real mount point, PHOTODISK, while the recorded path keeps
  // the name the library stored, Photo Disk.
  EXPECT_EQ(master->masterPath(), (disk / "2019" / "Trip" / "DSC_1000.NEF").string());
  EXPECT_EQ(master->recordedMasterPath(), "/Volumes/Photo Disk/2019/Trip/DSC_1000.NEF");
  EXPECT_EQ(master->pathResolution(), "volume-uuid");
  // One disk seen from two rows is one volume.
  const NewApplePhotosFileVolume first(1, "V1", "Photo Disk", "ABC"), second(2, "V2", "Other name", "ABC");
  EXPECT_EQ(first, second);
}

TEST(PhotosAppTest, RecordAndSystemLibrary) {
  const auto& app = *NewApplePhotosApp::shared();
  EXPECT_EQ(app.name(), "Apple Photos");
  EXPECT_EQ(app.description(), "Apple Photos (New)");
  EXPECT_EQ(app.bundleIdentifier(), "com.apple.Photos");
  EXPECT_EQ(app.minimumSupportedVersion(), SemanticVersion(5, 0, 0));
  EXPECT_TRUE(app.isSupportedVersion(SemanticVersion(9, 0, 0)));
  // An unknown version counts as unsupported, even though there is no upper limit at 9.0.0 above.
  EXPECT_FALSE(app.isSupportedVersion(std::nullopt));
  EXPECT_FALSE(app.isInstalled());
  // Compares addresses: the registry has to hand out the shared record itself and not an equal
  // copy.
  EXPECT_EQ(CatalogKindRegistry::shared().app(CatalogTypeID::NewApplePhotos), &app);

  tests::TemporaryFolder preferences;
  // Without a preferences folder there is nowhere to look, and the answer is no path instead of an
  // error.
  const platform::AppLocator none(std::nullopt);
  EXPECT_FALSE(NewApplePhotosApp::systemLibraryPath(none));
  const platform::AppLocator locator(preferences.path());
  platform::PlistDict values;
  values["SystemLibraryPath"] = platform::PlistValue("/Users/anna/Pictures/Photos Library.photoslibrary");
  // Written in binary form under the name and key that the lookup reads from the preferences
  // folder.
  platform::Plist::write(platform::PlistValue(values), preferences.path() / "com.apple.photolibraryd.plist",
                         platform::PlistFormat::binary);
  // The trailing slash is missing from the stored path, so the comparison has to ignore it; a
  // different library in the same folder must still not match.
  EXPECT_TRUE(NewApplePhotosApp::isSystemLibrary("/Users/anna/Pictures/Photos Library.photoslibrary/", locator));
  EXPECT_FALSE(NewApplePhotosApp::isSystemLibrary("/Users/anna/Pictures/Other.photoslibrary", locator));
}

}  // namespace
}  // namespace tremoline::kit
