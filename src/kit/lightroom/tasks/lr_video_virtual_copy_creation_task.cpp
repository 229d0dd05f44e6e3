#include "kit/lightroom/tasks/lr_video_virtual_copy_creation_task.h"

#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_codes.h"
#include "kit/lightroom/lightroom_default_develop_settings.h"
#include "kit/lightroom/tasks/lr_develop_settings_text.h"
#include "kit/lightroom/tasks/lr_version_metadata_rows.h"
#include "kit/metadata/meta_utilities.h"

namespace tremoline::kit {
namespace {

using core::db::DatabaseValue;

constexpr const char* kInsertVideoInfo =
    "INSERT INTO AgVideoInfo (id_local,duration,frame_rate,has_audio, "
    "has_video,image,poster_frame, poster_frame_set_by_user,trim_end,trim_start)\nVALUES (?,?,?,?,?,?,?,?,?,?)";

// Start, end and poster frame of an untrimmed video.
constexpr const char* kVideoTime = "0000000000000000/0000000000000001";

}  // namespace

LRVideoVirtualCopyCreationTask::LRVideoVirtualCopyCreationTask(std::int64_t masterIdLocal, std::string master,
                                                               std::string versionUuid, bool masterVersion,
                                                               std::optional<GenericEntity> fileEntity, bool counted)
    : master_id_local(masterIdLocal),
      masterUuid(std::move(master)),
      uuid(std::move(versionUuid)),
      isMasterVersion(masterVersion),
      rootVideoFileEntity(std::move(fileEntity)),
      countedAsVideo(counted) {}

std::unique_ptr<TaskResult> LRVideoVirtualCopyCreationTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                                ConversionCoordinator& coordinator) {
  auto* lightroom = dynamic_cast<LRTaskContext*>(&context);
  if (!lightroom || !lightroom->entityGenerator)
    throw CatalogCreatorError::invalidParameter("Bad DB context was supplied");
  const auto video = coordinator.videoMaster(masterUuid);
  if (!video)
    throw CatalogCreatorError(
        CatalogCreatorError::Case::cannotCreateVideo,
        lightroomText("LR.Creation.Error.CannotFindVideo", std::vector<platform::FormatArg>{masterUuid}));
  const auto version = coordinator.videoVersion(uuid);
  if (!version)
    throw CatalogCreatorError(
        CatalogCreatorError::Case::cannotCreateVideo,
        lightroomText("LR.Creation.Error.CannotFindVideoVersion", std::vector<platform::FormatArg>{uuid}));
  auto& generator = *lightroom->entityGenerator;
  const auto target = lightroom->targetLibraryVersion;

  const std::int64_t imageId = db.inSavepoint([&](core::db::Database& d) {
    const auto entities = LRImageRowEntities::make(generator, uuid, true);
    const std::int64_t developId = entities.developSettings->id_local;
    // Each image of the clip shows its own turn, a copy's apart from its master's; a version that
    // records none shows the master's.
    const auto turn = version->rotation() ? version->rotation() : video->rotation();
    const std::string orientation =
        std::string(rawValue(lrImageOrientationFromRotation(turn).value_or(LRImageOrientation::AB)));
    const std::int64_t image = isMasterVersion ? master_id_local : generator.nextLocalId();
    const std::int64_t rootFile = rootVideoFileEntity ? rootVideoFileEntity->id_local : -1;
    // The version XMP step runs for photos only: the container comes from the definition, and its XMP
    // is the only place the catalog keeps a title.
    const auto container = MetaUtilities::makeMetaContainer(*version, true, std::nullopt, std::nullopt);
    const auto harvested = LRHarvestedValues::of(container);
    // Lightroom names virtual copies only: a video's own image is named by its file.
    const auto copyName = isMasterVersion ? std::nullopt : version->versionName();

    d.execute(kLightroomInsertImageWithoutOriginalCaptureTime,
              {isMasterVersion ? DatabaseValue() : DatabaseValue(master_id_local), image, uuid, rootFile,
               lightroomCaptureTimeText(video->captureDate(), video->captureDateOffset()), "VIDEO",
               entities.imageProperties.id_local,
               // The column is NOT NULL; -1 is Lightroom's own "unknown".
               version->aspectRatio().value_or(-1), video->fileWidth(), video->fileHeight(), orientation, 0, -1, 0, 0,
               0, 0, "none", copyName, lightroomRating(harvested.get()), developId,
               lightroomPick(version->flagStatus()), lightroomImageColorLabel(version->colorTag())});
    // The user's trim and chosen frame, where the source kept them; else the whole clip.
    const auto moment = [](const std::optional<VideoTime>& time) {
      return time ? lightroomVideoTimeText(*time) : std::string(kVideoTime);
    };
    const auto poster = version->posterFrame();
    d.execute(kInsertVideoInfo,
              {generator.nextLocalId(), video->duration(), DatabaseValue(), 1, 1, image, moment(poster), poster ? 1 : 0,
               moment(version->trimEnd()), moment(version->trimStart())});
    const DatabaseValue beforeSettings = writeLightroomBeforeSettings(d, generator, uuid, target, developId);
    LRDevelopSettingsRow develop;
    develop.developId = developId;
    develop.imageId = image;
    develop.beforeSettings = beforeSettings;
    develop.croppedHeight = video->fileHeight();
    develop.croppedWidth = video->fileWidth();
    develop.fileHeight = video->fileHeight();
    develop.fileWidth = video->fileWidth();
    develop.grayscale = 0;
    develop.hasDevelopAdjustments = -1;
    develop.whiteBalance = "As Shot";
    writeLightroomDevelopSettingsRow(d, std::move(develop));

    LRImageMetadata metadata;
    metadata.imageId = image;
    metadata.rowUuid = uuid;
    metadata.harvested = harvested;
    if (container) metadata.xmpText = container->buildXMPString(true);
    std::tie(metadata.caption, metadata.copyright) = lightroomCaptionAndCopyright(*version);
    writeLightroomImageMetadataRows(d, generator, coordinator, entities, std::move(metadata));
    return image;
  });
  coordinator.registerObject(imageId, uuid);
  if (!countedAsVideo) return std::make_unique<BasicTaskResult>(true);
  return std::make_unique<BasicTaskResult>(BasicTaskResult::withVideoCounts(true, isMasterVersion ? 1 : 0, 1));
}

}  // namespace tremoline::kit
