#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/metadata/image_property_keys.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::ApertureFixture;
using tests::ApertureMasterSpec;
using tests::ApertureVersionSpec;

TEST(ApertureVideos, ManagedAndReferencedVideosWithTheirVersions) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Videos");
    library = f.libraryPath();
    f.addVolume("VOL-1", "Video Disk");
    f.addProject("P-1", "Sommer 2014");
    f.addMaster({"M-PHOTO", "2014/07/01/IMG_0001.JPG"});
    ApertureMasterSpec managed{"M-MOV", "2014/07/01/MVI_0002.MOV"};
    managed.subtype = "VIDST";
    managed.duration = 12.5;
    managed.projectUuid = "P-1";
    const auto managedId = f.addMaster(managed);
    ApertureVersionSpec original;
    original.uuid = "V-MOV";
    original.masterId = managedId;
    original.masterUuid = "M-MOV";
    original.name = "Strand";
    original.rotation = 90;
    original.masterWidth = 1920;
    original.masterHeight = 1080;
    original.isFlagged = true;
    const auto originalId = f.addVersion(original);
    f.addIptc(originalId, std::string(imageio::kCGImagePropertyIPTCCaptionAbstract), "Wellen am Strand");
    f.tagVersion(originalId, f.addKeyword("KW-SEA", "Meer"));
    ApertureVersionSpec copy = original;
    copy.uuid = "V-MOV-2";
    copy.versionNumber = 2;
    copy.isOriginal = false;
    copy.mainRating = -1;
    f.addVersion(copy);

    ApertureMasterSpec referenced{"M-MP4", "Clips/2014/ドローン.mp4"};
    referenced.subtype = "VIDUNSUPPORTED";
    referenced.fileIsReference = true;
    referenced.fileVolumeUuid = "VOL-1";
    const auto referencedId = f.addMaster(referenced);
    ApertureVersionSpec clip;
    clip.uuid = "V-MP4";
    clip.masterId = referencedId;
    clip.masterUuid = "M-MP4";
    f.addVersion(clip);

    ApertureMasterSpec trashed{"M-TRASH", "2014/07/01/gone.mov"};
    trashed.isInTrash = true;
    ApertureVersionSpec gone;
    gone.uuid = "V-TRASH";
    gone.masterId = f.addMaster(trashed);
    gone.masterUuid = "M-TRASH";
    f.addVersion(gone);
    ApertureMasterSpec loose{"M-LOOSE", "2014/07/01/loose.mov"};
    loose.importGroupUuid.reset();
    f.addMaster(loose);
    ApertureMasterSpec lost{"M-LOST", "Clips/lost.mov"};
    lost.fileIsReference = true;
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
  EXPECT_EQ(movie.videoPath(), (fs::path(library) / "Masters/2014/07/01/MVI_0002.MOV").string());
  EXPECT_EQ(movie.videoFormat(), VideoType::MOV);
  EXPECT_EQ(movie.isSupportedFormat(), true);
  EXPECT_EQ(movie.duration(), 12.5);
  EXPECT_EQ(movie.projectName(), "Sommer 2014");
  EXPECT_EQ(movie.name(), "Strand");
  EXPECT_EQ(movie.pixelWidth(), 1080) << "turned a quarter";
  EXPECT_EQ(dynamic_cast<const ApertureVideoMasterDefinition&>(movie).description(),
            "Video 'Strand' : format=MOV uuid=M-MOV");
  const auto& clip = *videos["M-MP4"];
  EXPECT_EQ(clip.videoPath(), "/Volumes/Video Disk/Clips/2014/ドローン.mp4");
  EXPECT_EQ(clip.isSupportedFormat(), false);
  EXPECT_EQ(reader->videoRootFolders(), (std::vector<MasterRootFolder>{{"/Volumes/Video Disk/Clips/2014"}}));
  EXPECT_EQ(reader->videoIds().size(), 3u) << "the id list does not know about volumes";

  std::map<std::string, VideoVersionDefinitionPtr> versions;
  for (const auto& version : reader->videoVersions(nullptr)) versions[version->uuid()] = version;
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
  EXPECT_EQ(info->videoCount->masterVideoCount(), 3);
  EXPECT_EQ(info->videoCount->supportedVideoCount, 1);
  EXPECT_EQ(info->videoCount->versionCount, 3);
}

}  // namespace
}  // namespace tremoline::kit
