/*
 * Turns one photo version into its Lightroom catalog rows. The task looks up the master and
 * version in the coordinator, checks that the context is a Lightroom one, then inserts the image
 * row, the optional face record, the develop rows and the metadata rows, all sharing the image id
 * chosen at the start. The develop settings come from the XMP step when it has left them, and are
 * otherwise computed here from the version's adjustments. Only after the last insert is the image
 * id registered under the version's uuid.
 */
#include "kit/lightroom/tasks/lr_virtual_copy_creation_task.h"

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_codes.h"
#include "kit/lightroom/lightroom_default_develop_settings.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/lightroom/tasks/lr_develop_settings_text.h"
#include "kit/lightroom/tasks/lr_version_metadata_rows.h"
#include "kit/lightroom/tasks/lr_version_xmp_compute_task.h"

namespace tremoline::kit {
namespace {

using core::db::DatabaseValue;

// The placeholders are positional: the value list in run() has to keep exactly this column order,
// and a column added here needs its value at the same place there.
constexpr const char* kInsertImage =
    "INSERT INTO Adobe_images (masterImage,id_local,id_global,rootFile,captureTime,originalCaptureTime,fileFormat,"
    "propertiesCache,aspectRatioCache, "
    "fileWidth,fileHeight,orientation,bitDepth,colorMode,colorChannels,sidecarStatus,touchCount,touchTime,"
    "pyramidIDCache,copyName, rating, developSettingsIDCache,pick, colorLabels)\nVALUES "
    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

}  // namespace

// Builds the result from its arguments alone: the options carry the target, the context's
// switches, the raw flag, the file size and the version's name. The version's own values go before
// the master's wherever both could supply one.
LRDevelopSettings lightroomVersionDevelopSettings(const VersionDefinition& version, const MasterDefinition& master,
                                                  const ImageAdjustmentStack& adjustments,
                                                  const LRTaskContext& context) {
  LRDevelopSettingsOptions options;
  options.targetLibraryVersion = context.targetLibraryVersion;
  options.shouldTransferDevelopSettings = context.shouldTransferDevelopSettings;
  options.adjustDevelopSettingsUsingML = context.adjustDevelopSettingsUsingML;
  options.isRaw = version.hasRawMaster();
  // Lightroom's crop edges are fractions of the file as stored, not as turned for display: a master
  // turned a quarter would otherwise get the automatic crop of the other shape.
  const auto storedWidth = version.masterFileWidth() ? version.masterFileWidth() : master.fileWidth();
  const auto storedHeight = version.masterFileHeight() ? version.masterFileHeight() : master.fileHeight();
  // The stored size is used only when both sides are known. With a stored 6000 x 4000 and pixel
  // sizes of 4000 x 6000, the options get 6000 x 4000; if the stored height is missing, both sides
  // come from the pixel sizes, so a stored width is not paired with a displayed height.
  if (storedWidth && storedHeight) {
    options.masterFileWidth = storedWidth;
    options.masterFileHeight = storedHeight;
  } else {
    options.masterFileWidth = version.masterPixelWidth() ? version.masterPixelWidth() : master.pixelWidth();
    options.masterFileHeight = version.masterPixelHeight() ? version.masterPixelHeight() : master.pixelHeight();
  }
  options.versionName = version.versionName();
  return lightroomDevelopSettings(adjustments, options, context);
}

LRVirtualCopyCreationTask::LRVirtualCopyCreationTask(std::int64_t masterIdLocal, std::string master,
                                                     std::string versionUuid, bool masterVersion,
                                                     std::optional<GenericEntity> fileEntity)
    : master_id_local(masterIdLocal),
      masterUuid(std::move(master)),
      uuid(std::move(versionUuid)),
      isMasterVersion(masterVersion),
      masterFileEntity(std::move(fileEntity)) {}

std::string LRVirtualCopyCreationTask::debugDescription() const {
  return "LRVirtualCopyCreationTask - uuid:" + uuid + " - master:" + masterUuid +
         " - master_id_local:" + std::to_string(master_id_local);
}

// All checks come before the first insert, so a version refused by them leaves no rows. An unknown
// master is reported ahead of an unknown version, and a wrong context last.
std::unique_ptr<TaskResult> LRVirtualCopyCreationTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                           ConversionCoordinator& coordinator) {
  const auto master = coordinator.master(masterUuid);
  if (!master)
    throw CatalogCreatorError(
        CatalogCreatorError::Case::cannotCreateVirtualCopy,
        lightroomText("LR.Creation.Error.CannotFindMaster", std::vector<platform::FormatArg>{masterUuid}));
  const auto version = coordinator.version(uuid);
  if (!version)
    throw CatalogCreatorError(
        CatalogCreatorError::Case::cannotCreateVirtualCopy,
        lightroomText("LR.Creation.Error.CannotFindVersion", std::vector<platform::FormatArg>{uuid}));
  auto* lightroom = dynamic_cast<LRTaskContext*>(&context);
  if (!lightroom || !lightroom->entityGenerator)
    throw CatalogCreatorError::invalidParameter("Bad DB context was supplied");
  if (lightroom->adjustDevelopSettingsUsingML) {
    // Loaded once, here at the latest: the XMP steps may have loaded them already.
    lightroom->dynamicRangeMLModel();
    lightroom->exposureMLModel();
    lightroom->exposureGreyMLModel();
    lightroom->whiteBalanceMLModel();
  }
  auto& generator = *lightroom->entityGenerator;
  const auto target = lightroom->targetLibraryVersion;
  // May be null for a version without edits; the develop row is then still written, with the
  // target's default text and no before settings.
  const auto adjustments = version->adjustments();

  // Every row of the version or none of them: the task runner deletes the rows of a failed run.
  core::db::Database& d = db;
  // The lambda runs at once and yields the image id. An exception from any statement in it leaves
  // run() before the registration below.
  const std::int64_t imageId = [&] {
    // The last argument is true here, where a develop row is written and its entity's id is read
    // below; the preview task passes false and writes no develop row.
    const auto entities = LRImageRowEntities::make(generator, uuid, true);
    const auto versionDate = version->captureDate();
    const auto masterDate = master->captureDate();
    // Date and offset are taken from the same definition, so that a version's date is not read
    // with the master's offset.
    const auto captureTime = versionDate ? lightroomCaptureTimeText(versionDate, version->captureDateOffset())
                                         : lightroomCaptureTimeText(masterDate, master->captureDateOffset());
    // Filled only when both dates exist and differ. A version moved to 10:00 of a master shot at
    // 09:00 gets 10:00 as capture time and 09:00 as original; with equal dates the original stays
    // null.
    const auto originalCaptureTime = versionDate && masterDate && *versionDate != *masterDate
                                         ? lightroomCaptureTimeText(masterDate, master->captureDateOffset())
                                         : std::nullopt;
    // Here the master's value goes first and the version's is the fallback; for the shown file
    // below it is the other way round. Swapping either changes the code computed for versions
    // whose two values differ.
    const auto masterOrientation = master->orientation() ? master->orientation() : version->masterOrientation();
    // The file as the version shows it (a sidecar's orientation over the file's). A Lightroom version's
    // code is its own: its adjustments carry any mirror as a flip.
    const auto shownFile = dynamic_cast<const LightroomVersionDefinition*>(version.get())
                               ? std::nullopt
                               : (version->masterOrientation() ? version->masterOrientation() : master->orientation());
    const std::string orientation = std::string(
        rawValue(lightroomVersionOrientation(version->rotation(), masterOrientation, adjustments.get(), shownFile)));
    // The master version takes the id reserved for the master, because the other versions put that
    // same id into masterImage. A virtual copy draws a new one.
    const std::int64_t image = isMasterVersion ? master_id_local : generator.nextLocalId();
    const std::int64_t rootFile = masterFileEntity ? masterFileEntity->id_local : -1;
    std::shared_ptr<const LRHarvestedValues> harvested;
    // Taking moves the values out of the coordinator instead of sharing them. When nothing was
    // there to take, the ordinary lookup below supplies them.
    if (releasesStoredMetadata) {
      if (auto taken = lightroomTakeVersionHarvestedValues(coordinator, uuid); taken && *taken)
        harvested = std::move(*taken);
    }
    if (!harvested) harvested = lightroomHarvestedValues(coordinator, uuid, *version);
    const std::int64_t developId = entities.developSettings->id_local;
    const bool raw = version->hasRawMaster();
    // Lightroom names virtual copies only; a master's row has no copy name (a source's title or
    // "Untitled" there would read back as a copy's name).
    const auto copyName = isMasterVersion ? std::nullopt : version->versionName();

    // A null masterImage makes the row a master. The master's developSettingsIDCache is null as
    // well, although its develop row exists under developId; only a copy's image row carries that
    // id.
    d.execute(kInsertImage,
              {isMasterVersion ? DatabaseValue() : DatabaseValue(master_id_local), image, uuid, rootFile, captureTime,
               originalCaptureTime, lightroomFileFormat(master->fileFormat()), entities.imageProperties.id_local,
               // The column is NOT NULL; -1 is Lightroom's own "unknown".
               master->aspectRatio().value_or(-1), master->fileWidth(), master->fileHeight(), orientation, 16,
               raw ? 32803 : 2, 3, 0, 0, 0, "none", copyName, lightroomRating(harvested.get()),
               isMasterVersion ? DatabaseValue() : DatabaseValue(developId), lightroomPick(version->flagStatus()),
               lightroomImageColorLabel(version->colorTag())});

    // Uses the same orientation text as the image row, so the two rows agree about how the picture
    // is turned.
    if (coordinator.hasFaces(*version)) writeLightroomFaceProcessHistory(d, generator, image, orientation);

    LRDevelopSettings develop;
    develop.text = defaultDevelopSettings(target);
    DatabaseValue beforeSettings;
    if (adjustments) {
      // The XMP step may have made them already, on another thread.
      auto* computed = dynamic_cast<LRVersionXMPComputeTask*>(xmpCompute.get());
      // The cast gives null both without an XMP step and for a step of another type; either way
      // the settings are computed here. A stored result is moved out and the slot cleared, so it
      // can be used only once.
      if (computed && computed->developSettings) {
        develop = std::move(*computed->developSettings);
        computed->developSettings.reset();
      } else {
        develop = lightroomVersionDevelopSettings(*version, *master, *adjustments, *lightroom);
      }
      // Written ahead of the develop row, which stores the value returned here.
      beforeSettings = writeLightroomBeforeSettings(d, generator, uuid, target, developId);
    }
    LRDevelopSettingsRow row;
    row.developId = developId;
    row.imageId = image;
    row.beforeSettings = beforeSettings;
    row.croppedHeight = develop.croppedSize ? DatabaseValue(develop.croppedSize->height) : DatabaseValue();
    row.croppedWidth = lightroomCroppedWidthText(develop.croppedSize);
    row.fileHeight = master->fileHeight();
    row.fileWidth = master->fileWidth();
    row.grayscale = develop.grayscale;
    row.hasDevelopAdjustments = develop.hasDevelopAdjustments;
    // The text and the white balance are moved out, so develop must not be read for them after
    // this point.
    row.text = std::move(develop.text);
    row.whiteBalance = std::move(develop.whiteBalance);
    writeLightroomDevelopSettingsRow(d, std::move(row));

    LRImageMetadata metadata;
    metadata.imageId = image;
    metadata.rowUuid = uuid;
    metadata.harvested = harvested;
    // Taking the packet leaves nothing under this uuid for a later reader. The preview task looks
    // up the source version's packet by the same uuid, so the flag has to stay false while such a
    // task is still to come.
    metadata.xmpBlob = releasesStoredMetadata ? lightroomTakeVersionXMPBlob(coordinator, uuid)
                                              : lightroomStoredXMPBlob(coordinator, uuid);
    metadata.isRaw = raw;
    metadata.isDNG = master->fileFormat() == ImageType::DNG;
    std::tie(metadata.caption, metadata.copyright) = lightroomCaptionAndCopyright(*version);
    writeLightroomImageMetadataRows(d, generator, coordinator, entities, std::move(metadata));
    return image;
  }();
  // Registered once the rows exist, so that no later task finds an image that was rolled back.
  coordinator.registerObject(imageId, uuid);
  lightroom->knownRows.add(db, LRKnownRows::Table::images, imageId);
  // The counts are masters, versions and previews. A master version gives 1, 1, 0; a virtual copy,
  // or the master version of a pair's second file, gives 0, 1, 0.
  return std::make_unique<BasicTaskResult>(
      BasicTaskResult::withCounts(true, isMasterVersion && countsMaster ? 1 : 0, 1, 0));
}

}  // namespace tremoline::kit
