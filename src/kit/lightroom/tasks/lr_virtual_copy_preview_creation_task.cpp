/*
 * Inserts a version's preview as a picture of its own, under a new uuid and without develop rows.
 * The definitions arrive through the constructor instead of being looked up, while the harvested
 * values and the XMP packet are read from the coordinator under the source version's uuid. All
 * inserts share one savepoint, and the new uuid is registered after that savepoint has ended.
 */
#include "kit/lightroom/tasks/lr_virtual_copy_preview_creation_task.h"

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/tasks/lr_version_metadata_rows.h"

namespace tremoline::kit {

using core::db::DatabaseValue;

LRVirtualCopyPreviewCreationTask::LRVirtualCopyPreviewCreationTask(std::int64_t masterIdLocal,
                                                                   MasterDefinitionPtr master,
                                                                   VersionDefinitionPtr version,
                                                                   std::string originalUuid, std::string newUuid,
                                                                   std::optional<GenericEntity> fileEntity)
    : master_id_local(masterIdLocal),
      masterDefinition(std::move(master)),
      versionDefinition(std::move(version)),
      originalVersionUuid(std::move(originalUuid)),
      newVersionUuid(std::move(newUuid)),
      masterForPreviewFileEntity(std::move(fileEntity)) {}

// The constructor accepts a null master and only run() refuses it, so this text has to cope with
// one and prints "nil".
std::string LRVirtualCopyPreviewCreationTask::debugDescription() const {
  return "LRVirtualCopyPreviewCreationTask - master:" + (masterDefinition ? masterDefinition->uuid() : "nil") +
         " - master_id_local:" + std::to_string(master_id_local);
}

std::unique_ptr<TaskResult> LRVirtualCopyPreviewCreationTask::run(core::db::Database& db,
                                                                  CoordinatorTaskContext& context,
                                                                  ConversionCoordinator& coordinator) {
  auto* lightroom = dynamic_cast<LRTaskContext*>(&context);
  if (!lightroom || !lightroom->entityGenerator)
    throw CatalogCreatorError::invalidParameter("Bad DB context was supplied");
  // Checked before the pointers are dereferenced below and before the savepoint opens, so a
  // refusal writes nothing.
  if (!masterDefinition || !versionDefinition)
    throw CatalogCreatorError::invalidParameter("The preview of version " + originalVersionUuid +
                                                " has no master or version definition");
  auto& generator = *lightroom->entityGenerator;
  const auto& master = *masterDefinition;
  const auto& version = *versionDefinition;

  // Every insert goes through this savepoint. An exception from inside also skips the registration
  // that follows it.
  db.inSavepoint([&](core::db::Database& d) {
    // Two uuids are in play: the new one names the rows, the original one finds the stored
    // metadata. Exchanging them would look up values under a uuid the XMP step did not use.
    const auto entities = LRImageRowEntities::make(generator, newVersionUuid, false);
    // The picture is its own master, so it takes the master id directly and its masterImage is
    // null.
    const std::int64_t image = master_id_local;
    const std::int64_t rootFile = masterForPreviewFileEntity ? masterForPreviewFileEntity->id_local : -1;
    // The source version's own values and packet, which the version XMP step stored under its uuid.
    const auto harvested = lightroomHarvestedValues(coordinator, originalVersionUuid, version);
    // This statement has no column for the original capture time, so the list holds 23 values, one
    // fewer than that of an ordinary version. The format and the orientation are fixed, whatever
    // the source file's are; the version still supplies name, rating, pick and colour label.
    d.execute(kLightroomInsertImageWithoutOriginalCaptureTime,
              {DatabaseValue(),
               image,
               newVersionUuid,
               rootFile,
               lightroomCaptureTimeText(master.captureDate(), master.captureDateOffset()),
               "JPG",
               entities.imageProperties.id_local,
               master.aspectRatio().value_or(-1),
               master.fileWidth(),
               master.fileHeight(),
               "AB",
               16,
               2,
               3,
               0,
               1,
               0,
               "none",
               version.versionName(),
               lightroomRating(harvested.get()),
               DatabaseValue(),
               lightroomPick(version.flagStatus()),
               lightroomImageColorLabel(version.colorTag())});
    // The orientation has to be the same text as in the image row above.
    if (coordinator.hasFaces(version)) writeLightroomFaceProcessHistory(d, generator, image, "AB");

    LRImageMetadata metadata;
    metadata.imageId = image;
    metadata.rowUuid = newVersionUuid;
    metadata.harvested = harvested;
    // Read without taking it out, under the source version's uuid; the task that wrote that
    // version must therefore not have released it.
    metadata.xmpBlob = lightroomStoredXMPBlob(coordinator, originalVersionUuid);
    metadata.isRaw = version.hasRawMaster();
    metadata.isDNG = master.fileFormat() == ImageType::DNG;
    std::tie(metadata.caption, metadata.copyright) = lightroomCaptionAndCopyright(version);
    writeLightroomImageMetadataRows(d, generator, coordinator, entities, std::move(metadata));
  });
  coordinator.registerObject(master_id_local, newVersionUuid);
  // Counts one preview and neither a master nor a version, so the source photo is not counted
  // twice.
  return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, 0, 0, 1));
}

}  // namespace tremoline::kit
