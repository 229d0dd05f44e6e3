/*
 * Turns one detected face of the source into Lightroom face rows, one set for each image the face
 * belongs to. run() first drops regions that get no rows, then works inside one savepoint: it
 * resolves the person's keyword, collects the image rows, converts the rectangle to corners and
 * inserts. The keyword is looked up through ids that publishPersonKeywordId() left in the
 * coordinator, with the keyword table as fallback. Keyword and image rows must therefore be
 * written before this task runs, or it throws.
 */
#include "kit/lightroom/tasks/lr_detected_face_creation_task.h"

#include <any>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/lightroom_codes.h"
#include "kit/lightroom/tasks/lr_keyword_creation_task.h"
#include "kit/lightroom/tasks/lr_task_support.h"

namespace tremoline::kit {
namespace {

// Thirteen placeholders, bound by position in run(): id, bottom left, bottom right, image,
// orientation code, rotation, top left, touch time, top right. A column added or moved here needs
// the same change in that argument list.
constexpr const char* kInsertFace =
    "INSERT INTO AgLibraryFace (id_local, bl_x, bl_y, br_x, br_y, cluster, compatibleVersion, ignored, image, "
    "imageOrientation, orientation, origination, propertiesCache, regionType, skipSuggestion, tl_x, tl_y, touchCount, "
    "touchTime, tr_x, tr_y, version) VALUES (?, ?, ?, ?, ?, NULL, NULL, NULL, ?, ?, ?, 1, NULL, 1, NULL, ?, ?, 0, ?, "
    "?, "
    "?, 0)";
constexpr const char* kInsertFaceData = "INSERT INTO AgLibraryFaceData (id_local, data, face) VALUES (?, NULL, ?)";
// The tag column takes the person's keyword row and face takes the AgLibraryFace row.
constexpr const char* kInsertKeywordFace =
    "INSERT INTO AgLibraryKeywordFace (id_local, face, keyFace, rankOrder, tag, userPick, userReject) "
    "VALUES (?, ?, NULL, NULL, ?, 1, 0)";

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so a value
// stored as anything but these two integer types reads as absent.
std::optional<std::int64_t> integer(const std::optional<std::any>& value) {
  if (!value) return std::nullopt;
  if (const auto* id = std::any_cast<std::int64_t>(&*value)) return *id;
  if (const auto* id = std::any_cast<int>(&*value)) return *id;
  return std::nullopt;
}

CatalogCreatorError notFound(std::string reason) {
  return CatalogCreatorError(CatalogCreatorError::Case::cannotFindObject, std::move(reason));
}

// The image row of a version; a registered id whose rows were not written counts as missing.
std::int64_t requireImage(core::db::Database& db, const ConversionCoordinator& coordinator,
                          const std::string& versionUuid) {
  const auto image = integer(coordinator.object(versionUuid));
  if (!image || !db.fetchOne("SELECT 1 FROM Adobe_images WHERE id_local = ?", {*image}))
    throw notFound("Could not find the local id of version with uuid=" + versionUuid);
  return *image;
}

// A photo whose master the reader could not give is reported as not converted: its regions have no
// image to go on, and their task has nothing to fail at.
bool onUnconvertedPhoto(const ConversionCoordinator& coordinator, const DetectedFace& region) {
  const auto& photos = coordinator.photoRegistry();
  if (const auto* inVersion = dynamic_cast<const DetectedFaceInVersion*>(&region))
    return photos.isOfUnregisteredMaster(inVersion->versionId());
  if (const auto* inMaster = dynamic_cast<const DetectedFaceInMaster*>(&region))
    return photos.isUnregisteredMaster(inMaster->masterId());
  // A region of neither kind passes this filter. run() then finds no image for it and, once a
  // named person's keyword is resolved, ends in success without a row.
  return false;
}

// Lightroom keeps people's regions on photos only: a video keeps its people as keywords, and the
// run names its regions as lost.
bool onVideo(const ConversionCoordinator& coordinator, const DetectedFace& region) {
  if (const auto* inVersion = dynamic_cast<const DetectedFaceInVersion*>(&region))
    return coordinator.videoVersion(inVersion->versionId()) != nullptr;
  if (const auto* inMaster = dynamic_cast<const DetectedFaceInMaster*>(&region))
    return coordinator.videoMaster(inMaster->masterId()) != nullptr;
  return false;
}

}  // namespace

std::string personUuidKey(const std::string& uuid) { return "PersonUuid_" + uuid; }

void publishPersonKeywordId(ConversionCoordinator& coordinator, const CatalogKeyword& keyword) {
  // A person keyword without a name publishes nothing, not even under its uuid.
  if (keyword.type != CatalogKeywordType::person || !keyword.name) return;
  coordinator.setData(keyword.id, personIdKey(*keyword.name));
  // Two people of one name under different parents are two keywords: the uuid tells them apart.
  if (!keyword._uuid.empty()) coordinator.setData(keyword.id, personUuidKey(keyword._uuid));
}

std::optional<std::int64_t> lightroomPersonKeywordId(core::db::Database& db, const ConversionCoordinator& coordinator,
                                                     const std::string& name, const std::string& uuid) {
  // The uuid key goes first because a name can belong to several people. A key that is
  // unpublished, or whose row is not a person keyword, falls through to the next one and finally
  // to the name query.
  std::vector<std::string> keys;
  if (!uuid.empty()) keys.push_back(personUuidKey(uuid));
  keys.push_back(personIdKey(name));
  for (const auto& key : keys) {
    const auto published = integer(coordinator.data(key));
    if (!published) continue;
    const std::int64_t row = writtenKeywordId(coordinator, *published).value_or(*published);
    if (db.fetchOne("SELECT 1 FROM AgLibraryKeyword WHERE id_local = ? AND keywordType = 'person'", {row})) return row;
  }
  // Ordering by id_local keeps the choice stable when several person rows share one lower-cased
  // name.
  return db.fetchValue<std::int64_t>(
      "SELECT id_local FROM AgLibraryKeyword WHERE keywordType = 'person' AND lc_name = ? ORDER BY id_local LIMIT 1",
      {lightroomLowercased(name)});
}

LRDetectedFaceCreationTask::LRDetectedFaceCreationTask(std::shared_ptr<const DetectedFace> detection,
                                                       std::shared_ptr<const FaceDefinition> person)
    : detectedFace(std::move(detection)), face(std::move(person)) {}

// The flag is what separates this task from one built with a null person through the constructor:
// that one succeeds without writing.
std::shared_ptr<LRDetectedFaceCreationTask> LRDetectedFaceCreationTask::unnamed(
    std::shared_ptr<const DetectedFace> detectedFace) {
  auto task = std::make_shared<LRDetectedFaceCreationTask>(std::move(detectedFace), nullptr);
  task->writesUnnamed = true;
  return task;
}

std::string LRDetectedFaceCreationTask::debugDescription() const {
  if (!detectedFace) return "LRDetectedFaceCreationTask for detection:nil";
  // This prints rect(), while run() writes from storedRect(), so the logged numbers need not match
  // the stored corners.
  const auto r = detectedFace->rect();
  return "LRDetectedFaceCreationTask for detection:" + detectedFace->faceUuid() + " rect:(" +
         std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width) + ", " +
         std::to_string(r.size.height) + ") rotation:" + std::to_string(detectedFace->rotation());
}

std::unique_ptr<TaskResult> LRDetectedFaceCreationTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                            ConversionCoordinator& coordinator) {
  auto* lightroom = dynamic_cast<LRTaskContext*>(&context);
  // Checked before the skips below, so a wrong context fails even for a region that would write
  // nothing.
  if (!lightroom || !lightroom->entityGenerator)
    throw CatalogCreatorError::failedToRunTask(description(), "The task needs the catalog's entity generator");
  // The null test must stay first: the two filters after it dereference the detection.
  if (!detectedFace || (!face && !writesUnnamed) || onUnconvertedPhoto(coordinator, *detectedFace) ||
      onVideo(coordinator, *detectedFace)) {
    return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  }
  auto& generator = *lightroom->entityGenerator;

  return db.inSavepoint([&](core::db::Database& d) -> std::unique_ptr<TaskResult> {
    std::optional<std::int64_t> keyword;
    if (face) {
      keyword = lightroomPersonKeywordId(d, coordinator, face->name(), face->uuid());
      if (!keyword) throw notFound("Could not find the keyword id of the face named `" + face->name() + "`");
    }

    // Every image is resolved before the first insert, so one version without its image row fails
    // the whole face, other versions included.
    std::vector<std::int64_t> images;
    if (const auto* inVersion = dynamic_cast<const DetectedFaceInVersion*>(detectedFace.get())) {
      images.push_back(requireImage(d, coordinator, inVersion->versionId()));
    } else if (const auto* inMaster = dynamic_cast<const DetectedFaceInMaster*>(detectedFace.get())) {
      auto* versions = capability<HasVersions>(coordinator.readerPointer());
      // A reader without HasVersions ends in the same error as an unknown master. An empty version
      // list is no error and writes no rows.
      const auto master = versions ? versions->master(inMaster->masterId()) : nullptr;
      const auto list = master ? versions->versions(*master) : std::nullopt;
      if (!list) throw notFound("Could not find the master with uuid=" + inMaster->masterId());
      for (const auto& version : *list)
        if (version) images.push_back(requireImage(d, coordinator, version->uuid()));
    }

    // Corners in single precision: each coordinate rounded first, then subtracted from 1.
    // Lightroom keeps a region's corners on the unrotated image, beside the turn it was found at.
    const auto r = detectedFace->storedRect();
    const float minX = static_cast<float>(r.origin.x);
    // The far edge is summed before it is rounded; adding two rounded floats could differ in the
    // last bit.
    const float maxX = static_cast<float>(r.origin.x + r.size.width);
    const float minY = static_cast<float>(r.origin.y);
    const float maxY = static_cast<float>(r.origin.y + r.size.height);
    // The vertical axis is flipped, so bottom is the larger number. With origin y 0.2 and height
    // 0.3, maxY is 0.5, bottom is 1 - 0.2 = 0.8 and top is 1 - 0.5 = 0.5.
    const float bottom = 1.0f - minY;
    const float top = 1.0f - maxY;
    const int rotation = detectedFace->rotation();
    // The turn is stored twice: as this code, which also takes in mirroring, in imageOrientation,
    // and as the plain rotation number in orientation.
    const std::string orientation(rawValue(lrFaceOrientation(rotation, detectedFace->mirrored())));

    for (const auto image : images) {
      const std::int64_t f = generator.nextLocalId();
      // Widening to double keeps the single-precision value: 0.1 is stored as about 0.1000000015.
      d.execute(kInsertFace,
                {f, double(minX), double(bottom), double(maxX), double(bottom), image, orientation,
                 std::int64_t{rotation}, double(minX), double(top), lightroomNow(), double(maxX), double(top)});
      d.execute(kInsertFaceData, {generator.nextLocalId(), f});
      // The face id links all the rows, so the face row goes in first. A named region gets three
      // rows for each image, an unnamed one two.
      if (keyword) d.execute(kInsertKeywordFace, {generator.nextLocalId(), f, *keyword});
    }
    return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  });
}

}  // namespace tremoline::kit
