/*
 * Builds small Aperture libraries row by row, opens them with the Aperture reader and checks how
 * it lists, dates, measures and counts videos and photo-stream masters. Each test fills its
 * library through a fixture in an inner scope or lambda, which ends before the reader is made and
 * loaded. The expectations then compare several views of the same rows (lists, id sets, file
 * sizes, the summary), because these do not apply the same exclusions: a video on an unknown
 * volume, for example, is missing from the list but present among the ids.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/metadata_types.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::ApertureFixture;
using tests::ApertureMasterRow;
using tests::ApertureVersionSpec;

// Five video masters go in and two come out of videos(): M-MOV, which is managed, and M-MP4, which
// is referenced on a known disk. M-TRASH, M-LOOSE and M-LOST each break one condition (trashed,
// outside an import group, on a volume without a row), so each exclusion is tested by its own
// master.
TEST(ApertureVideos, ManagedAndReferencedVideosWithTheirVersions) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Videos");
    library = f.libraryPath();
    f.addVolume("VOL-1", "Video Disk");
    f.addProject("P-1", "Sommer 2014");
    f.addMaster({"M-PHOTO", "2014/07/01/IMG_0001.JPG"});
    ApertureMasterRow managed{"M-MOV", "2014/07/01/MVI_0002.MOV"};
    managed.subtype = "VIDST";
    managed.duration = 12.5;
    managed.projectUuid = "P-1";
    const auto managedId = f.addMaster(managed);
    ApertureVersionSpec original;
    original.uuid = "V-MOV";
    original.masterId = managedId;
    original.masterUuid = "M-MOV";
    original.name = "Strand";
    // A quarter turn swaps the sides: 1920 x 1080 is expected to read back with a width of 1080.
    original.rotation = 90;
    original.masterWidth = 1920;
    original.masterHeight = 1080;
    original.isFlagged = true;
    const auto originalId = f.addVersion(original);
    f.addIptc(originalId, std::string(imageio::kCGImagePropertyIPTCCaptionAbstract), "Wellen am Strand");
    f.tagVersion(originalId, f.addKeyword("KW-SEA", "Meer"));
    // The copy takes over name, rotation, size and flag from the original. The caption and keyword
    // were attached to the original's row id, so they do not come along.
    ApertureVersionSpec copy = original;
    copy.uuid = "V-MOV-2";
    copy.versionNumber = 2;
    copy.isOriginal = false;
    // The copy is still flagged at this point, so the rejected status expected below shows that a
    // rating of -1 outranks the flag.
    copy.mainRating = -1;
    f.addVersion(copy);

    ApertureMasterRow referenced{"M-MP4", "Clips/2014/ドローン.mp4"};
    referenced.subtype = "VIDUNSUPPORTED";
    referenced.fileIsReference = true;
    referenced.fileVolumeUuid = "VOL-1";
    const auto referencedId = f.addMaster(referenced);
    ApertureVersionSpec clip;
    clip.uuid = "V-MP4";
    clip.masterId = referencedId;
    clip.masterUuid = "M-MP4";
    f.addVersion(clip);

    ApertureMasterRow trashed{"M-TRASH", "2014/07/01/gone.mov"};
    trashed.isInTrash = true;
    ApertureVersionSpec gone;
    gone.uuid = "V-TRASH";
    gone.masterId = f.addMaster(trashed);
    gone.masterUuid = "M-TRASH";
    f.addVersion(gone);
    ApertureMasterRow loose{"M-LOOSE", "2014/07/01/loose.mov"};
    loose.importGroupUuid.reset();
    f.addMaster(loose);
    ApertureMasterRow lost{"M-LOST", "Clips/lost.mov"};
    lost.fileIsReference = true;
    // No volume with this uuid is added, so there is no disk name from which to build the file's
    // path.
    lost.fileVolumeUuid = "VOL-UNKNOWN";
    f.addMaster(lost);
    // Every master above but the photo is a video.
    f.library().execute("UPDATE RKMaster SET type = 'VIDT' WHERE uuid != 'M-PHOTO'");
  }
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));

  std::map<std::string, VideoMasterDefinitionPtr> videos;
  for (const auto& video : reader->videos(nullptr)) videos[video->uuid()] = video;
  ASSERT_EQ(videos.size(), 2u)
      << "photos, trashed videos, videos outside an import and on unknown volumes are left out";
  const auto& movie = *videos["M-MOV"];
  // A managed file resolves to the library folder, then Masters, then the stored image path. A
  // referenced one, checked further down, resolves to /Volumes, the volume's name and the stored
  // path.
  EXPECT_EQ(movie.videoPath(), (fs::path(library) / "Masters/2014/07/01/MVI_0002.MOV").string());
  EXPECT_EQ(movie.videoFormat(), VideoType::MOV);
  EXPECT_EQ(movie.isSupportedFormat(), true);
  EXPECT_EQ(movie.duration(), 12.5);
  EXPECT_EQ(movie.projectName(), "Sommer 2014");
  // The name was given to the version V-MOV, not to the master row, so the video master has to
  // look it up there.
  EXPECT_EQ(movie.name(), "Strand");
  EXPECT_EQ(movie.pixelWidth(), 1080) << "turned a quarter";
  EXPECT_EQ(dynamic_cast<const ApertureVideoMasterDefinition&>(movie).description(),
            "Video 'Strand' : format=MOV uuid=M-MOV");
  const auto& clip = *videos["M-MP4"];
  EXPECT_EQ(clip.videoPath(), "/Volumes/Video Disk/Clips/2014/ドローン.mp4");
  EXPECT_EQ(clip.isSupportedFormat(), false);
  EXPECT_EQ(reader->videoRootFolders(), (std::vector<MasterRootFolder>{{"/Volumes/Video Disk/Clips/2014"}}));
  // The third id is that of M-LOST: trash and import group are taken into account here, the volume
  // is not.
  EXPECT_EQ(reader->videoIds().size(), 3u) << "the id list does not know about volumes";

  std::map<std::string, VideoVersionDefinitionPtr> versions;
  for (const auto& version : reader->videoVersions(nullptr)) versions[version->uuid()] = version;
  // These are V-MOV, V-MOV-2 and V-MP4. V-TRASH drops out because its master is in the trash,
  // though the version was not marked itself.
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(versions["V-MOV"]->caption(), "Wellen am Strand");
  EXPECT_EQ(versions["V-MOV"]->flagStatus(), PhotoStatusFlag::picked);
  EXPECT_EQ(versions["V-MOV-2"]->flagStatus(), PhotoStatusFlag::rejected);
  EXPECT_EQ(versions["V-MOV"]->masterRotation(), 90);
  EXPECT_EQ(versions["V-MP4"]->masterPath(), clip.videoPath()) << "a referenced video's version points at its file";
  EXPECT_EQ(reader->videoVersions(movie)->size(), 2u);
  const auto keywords = reader->keywords(versions["V-MOV"].get());
  ASSERT_TRUE(keywords);
  ASSERT_EQ(keywords->size(), 1u);
  EXPECT_EQ(keywords->front().name, "Meer");
  EXPECT_EQ(reader->masters(nullptr).size(), 1u) << "videos are not photo masters";

  const auto info = reader->getInfo();
  // The summary agrees with the id list, not with videos(), which returned two.
  EXPECT_EQ(info->videoCount->masterVideoCount(), 3);
  EXPECT_EQ(info->videoCount->supportedVideoCount, 1);
  EXPECT_EQ(info->videoCount->versionCount, 3);
}

// A video master's values are its own version's: the library numbers masters and versions apart,
// and the version numbered as the video master is another photo's.
TEST(ApertureVideos, AVideoIsDescribedAndDatedByItsOwnVersion) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Videos");
    library = f.libraryPath();
    const auto photoId = f.addMaster({"M-PHOTO", "2013/05/11/IMG_0001.JPG"});
    ApertureVersionSpec photo;
    photo.uuid = "V-PHOTO";
    photo.masterId = photoId;
    photo.masterUuid = "M-PHOTO";
    f.addVersion(photo);
    ApertureVersionSpec copy = photo;
    copy.uuid = "V-PHOTO-2";
    copy.versionNumber = 2;
    copy.isOriginal = false;
    const auto copyId = f.addVersion(copy);
    f.addIptc(copyId, std::string(imageio::kCGImagePropertyIPTCCaptionAbstract), "Shibuya");
    // In this zone the clip's instant would read 2013-05-12T06:20:00+09:00, so a reader that picks
    // the photo's copy by mistake gets both the caption and the date wrong.
    f.addOtherText(copyId, "pictureTimeZoneName", "Asia/Tokyo");
    ApertureMasterRow movie{"M-MOV", "2013/05/11/MVI_0002.MOV"};
    movie.duration = 4;
    const auto movieId = f.addMaster(movie);
    // The test depends on this collision: M-MOV is the second master and V-PHOTO-2 the second
    // version. Adding another master or version before this point can break it, and then a lookup
    // that confuses the two numberings might go unnoticed.
    ASSERT_EQ(movieId, copyId) << "the fixture numbers the video master as the photo's copy";
    ApertureVersionSpec clip;
    clip.uuid = "V-MOV";
    clip.masterId = movieId;
    clip.masterUuid = "M-MOV";
    const auto clipId = f.addVersion(clip);
    f.addIptc(clipId, std::string(imageio::kCGImagePropertyIPTCCaptionAbstract), "Wellen in Lissabon");
    f.addOtherText(clipId, "pictureTimeZoneName", "Europe/Lisbon");
    // The place added with 16 is expected back as the city and the one added with 1 as the
    // country.
    f.placeVersion(clipId, f.addPlace(16, {{"en", "Lisbon"}, {"pt", "Lisboa"}}));
    f.placeVersion(clipId, f.addPlace(1, {{"en", "Portugal"}}));
    f.library().execute("UPDATE RKMaster SET type = 'VIDT' WHERE uuid = 'M-MOV'");
  }
  // Differs from both stored zones, so a fallback to the machine's own time would show as 16:20
  // with offset -05:00 instead of Lisbon's 22:20.
  tests::ScopedTimeZone machine("America/Chicago");
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto videos = reader->videos(nullptr);
  ASSERT_EQ(videos.size(), 1u);
  const auto& video = dynamic_cast<const ApertureVideoMasterDefinition&>(*videos.front());
  EXPECT_EQ(video.caption, "Wellen in Lissabon");
  ASSERT_TRUE(video.captureDate());
  // 390000000 seconds after 2001 is 21:20 UTC, 22:20 in Lisbon's summer.
  EXPECT_EQ(wallClockText(*video.captureDate(), video.captureDateOffset(), false), "2013-05-11T22:20:00+01:00");

  // Places are kept by version, for videos as for photos.
  const auto placeOf = [](const std::shared_ptr<const PhotoMetadata>& metadata) {
    const auto* aperture = dynamic_cast<const ApertureMetadata*>(metadata.get());
    // Metadata of another type, or none, yields two empty strings, so the comparison fails without
    // a null dereference. The pair type is spelled out because both returns of the lambda must
    // deduce the same type.
    if (!aperture) return std::pair<std::string, std::string>();
    const auto iptc = aperture->iptc(std::nullopt, std::nullopt);
    return std::pair(iptc.image.city.value_or(""), iptc.image.country.value_or(""));
  };
  // English names are expected although Lisboa is stored too, since placeOf asks for no particular
  // language.
  const auto lisbon = std::pair<std::string, std::string>("Lisbon", "Portugal");
  EXPECT_EQ(placeOf(video.metadata()), lisbon);
  const auto versions = reader->videoVersions(nullptr);
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(placeOf(versions.front()->metadata()), lisbon);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Aperture 3.6 keeps the photo-stream pictures as masters with a stream asset id; they are not in
// the library the user sees, so they are left out unless the run asks to process them.
TEST(AperturePhotoStreams, StreamMastersAreLeftOutFromAperture36OnUnlessAskedFor) {
  tests::TemporaryFolder folder;
  // Writes one ordinary and one stream master of each kind, photo and video. The name becomes the
  // library's, and the cases share one temporary folder, so it must be unique in the table.
  const auto build = [&](const std::string& name, const std::optional<std::string>& bundleVersion) {
    ApertureFixture f(folder.path().string(), name);
    if (bundleVersion) f.setBundleVersion(*bundleVersion);
    f.addMaster({"M-1", "2013/05/11/IMG_1.JPG"});
    ApertureMasterRow stream{"M-2", "2013/05/11/IMG_2.JPG"};
    stream.streamAssetId = "STREAM-2";
    f.addMaster(stream);
    ApertureMasterRow video{"MV-1", "2013/05/11/MOV_1.MOV"};
    video.type = "VIDT";
    video.subtype = "VIDST";
    f.addMaster(video);
    // Type and subtype carry over from MV-1; just the identity, the path and the stream id change.
    video.uuid = "MV-2";
    video.imagePath = "2013/05/11/MOV_2.MOV";
    video.streamAssetId = "STREAM-3";
    f.addMaster(video);
    return f.libraryPath();
  };
  struct Case {
    const char* name;
    std::optional<std::string> bundleVersion;
    bool processPhotoStreams;
    std::set<std::string> masters, videos;
    // Kept apart from masters because asking for streams changes the lists but not the summary:
    // RecentProcessing lists 2 photos while the summary still counts 1.
    std::int64_t summaryMasters;
    // Expected to be 2 in all four cases, so neither the version nor the option may influence it.
    std::optional<std::int64_t> toDownload;
  };
  const std::set<std::string> allPhotos{"M-1", "M-2"}, allVideos{"MV-1", "MV-2"};
  // A library without a version behaves like one before 3.6: its stream masters stay in the lists.
  const Case cases[] = {
      {"NoInfo", std::nullopt, false, allPhotos, allVideos, 2, 2},
      {"Older", "3.5.1", false, allPhotos, allVideos, 2, 2},
      {"Recent", "3.6", false, {"M-1"}, {"MV-1"}, 1, 2},
      {"RecentProcessing", "3.6.0", true, allPhotos, allVideos, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto library = build(c.name, c.bundleVersion);
    CatalogHelperConfiguration configuration;
    if (c.processPhotoStreams)
      configuration.add(CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::processPhotoStreams));
    auto reader = ApertureCatalogHelper::make(library, configuration);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    // Fits this table, where 3.5.1 is the one version before 3.6. A row with another older version
    // needs this condition extended.
    EXPECT_EQ(reader->isAperture36OrLater(), c.bundleVersion && *c.bundleVersion != "3.5.1");
    EXPECT_EQ(reader->masterIds(), c.masters);
    std::set<std::string> listed;
    for (const auto& master : reader->masters(nullptr)) listed.insert(master->uuid());
    EXPECT_EQ(listed, c.masters);
    EXPECT_EQ(reader->videoIds(), c.videos);
    EXPECT_EQ(reader->videos(nullptr).size(), c.videos.size());
    // The rows set no file size, so this relies on the fixture giving each file 2048 bytes: 2048
    // in total for Recent, 4096 for the other cases.
    EXPECT_EQ(reader->masterFilesSize().managed, 2048u * c.masters.size());
    EXPECT_EQ(reader->videoFilesSize().managed, 2048u * c.videos.size());
    // Holds for Recent as well, where the stream masters are left out of the lists: detecting the
    // cloud does not depend on listing them.
    EXPECT_TRUE(reader->hasActiveCloudSynchronization());
    const auto info = reader->getInfo();
    ASSERT_TRUE(info && info->photoCount);
    EXPECT_EQ(info->databaseVersion, c.bundleVersion);
    EXPECT_EQ(info->photoCount->jpegMasterCount, c.summaryMasters);
    EXPECT_TRUE(info->hasActiveCloudSynchronization);
    ASSERT_TRUE(info->cloudUsage);
    EXPECT_EQ(info->cloudUsage->mastersToDownload, c.toDownload);
  }
}

// The sizes come from the master rows: trashed videos and photos are not counted, videos
// outside every import group are.
TEST(ApertureVideos, FileSizesAreTotalledByKindOfFile) {
  tests::TemporaryFolder folder;
  std::string library, empty;
  {
    ApertureFixture f(folder.path().string(), "Sizes");
    library = f.libraryPath();
    f.addVolume("VOL-1", "Video Disk");
    f.addMaster({"M-PHOTO", "2014/07/01/IMG_0001.JPG"});
    // The sizes are chosen so that a wrong total points to its cause: a managed sum of 10 would
    // mean the loose video was dropped, one above 1000 that the trashed one was counted.
    const auto video = [&](const char* uuid, std::int64_t size) {
      ApertureMasterRow row{uuid, std::string("2014/07/01/") + uuid + ".MOV"};
      row.type = "VIDT";
      row.subtype = "VIDST";
      row.fileSize = size;
      return row;
    };
    f.addMaster(video("MOV-10", 10));
    auto loose = video("MOV-20", 20);
    // Left out of videos() for lacking an import group, as the first test shows, yet its 20 bytes
    // count here.
    loose.importGroupUuid.reset();
    f.addMaster(loose);
    auto referenced = video("MOV-5", 5);
    referenced.fileIsReference = true;
    referenced.fileVolumeUuid = "VOL-1";
    f.addMaster(referenced);
    auto trashed = video("MOV-TRASH", 1000);
    trashed.isInTrash = true;
    f.addMaster(trashed);
    ApertureFixture none(folder.path().string(), "NoVideos");
    none.addMaster({"M-1", "2014/07/01/IMG_0002.JPG"});
    empty = none.libraryPath();
  }
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  // The referenced size comes first, 5, then the managed one, 10 + 20 = 30.
  EXPECT_EQ(reader->videoFilesSize(), (FilesSize{5, 30}));
  auto without = ApertureCatalogHelper::make(empty, CatalogHelperConfiguration{});
  ASSERT_TRUE(without->load(CatalogLoadingHint::standard));
  // A library with a photo but no videos gives zero sizes, so the photo's bytes do not leak into
  // the video total.
  EXPECT_EQ(without->videoFilesSize(), FilesSize{});
}

// Counterpart to the cases above: at version 3.6 the stream filter applies, but there is nothing
// for it to remove, so M-1 must remain listed.
TEST(AperturePhotoStreams, ALibraryWithoutStreamMastersUsesNoCloud) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Plain");
    f.setBundleVersion("3.6");
    f.addMaster({"M-1", "2013/05/11/IMG_1.JPG"});
    library = f.libraryPath();
  }
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_FALSE(reader->hasActiveCloudSynchronization());
  const auto info = reader->getInfo();
  ASSERT_TRUE(info);
  // Cloud usage is absent here, not present with zero counts, so callers have to test it before
  // reading from it.
  EXPECT_FALSE(info->cloudUsage);
  EXPECT_FALSE(info->hasActiveCloudSynchronization);
  EXPECT_EQ(reader->masterIds(), std::set<std::string>{"M-1"});
}

}  // namespace
}  // namespace tremoline::kit
