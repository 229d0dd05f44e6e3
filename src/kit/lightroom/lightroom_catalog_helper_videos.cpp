// The Lightroom reader's videos and their versions.

#include <filesystem>
#include <mutex>

#include "core/db/database.h"
#include "core/db/row.h"
#include "core/util/file_path_trie.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_catalog_helper_rows.h"
#include "kit/lightroom/lightroom_dates.h"
#include "platform/progress/progress.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
namespace q = lightroom_detail;
using namespace lightroom_rows;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;

// ---- Videos ------------------------------------------------------------------------------

namespace {

constexpr std::string_view kVideoRowsQuery =
    "     SELECT * from AgVideoInfo agvi  LEFT OUTER JOIN Adobe_images ai ON agvi.image = ai.id_local\n     LEFT "
    "OUTER JOIN Adobe_AdditionalMetadata amd ON amd.image = ai.id_local\n     LEFT OUTER JOIN AGLibraryImportImage im "
    "ON im.image = ai.id_local  WHERE ai.masterImage IS NULL";
constexpr std::string_view kVideoIdsQuery =
    "SELECT agvi.id_local, ai.id_global as uuid from AgVideoInfo agvi\nLEFT OUTER JOIN Adobe_images ai ON agvi.image = "
    "ai.id_local\nWHERE ai.masterImage IS NULL";
constexpr std::string_view kVideoVersionRowsQuery =
    "        SELECT *, ai.id_local as aiIdLocal, ai.touchTime, ai.copyCreationTime  from AgVideoInfo agvi\n            "
    "            LEFT OUTER JOIN Adobe_images ai ON agvi.image = ai.id_local\n                        LEFT OUTER "
    "JOIN Adobe_AdditionalMetadata amd ON amd.image = ai.id_local\n                        LEFT OUTER JOIN "
    "AGLibraryImportImage im ON im.image = ai.id_local";
constexpr std::string_view kVideoCountQuery =
    "SELECT COUNT(*) as numrows from AgVideoInfo agvi LEFT OUTER JOIN Adobe_images ai ON agvi.image = ai.id_local "
    "WHERE ai.masterImage IS NULL";
constexpr std::string_view kVideoVersionCountQuery = "SELECT COUNT(*) as numrows from AgVideoInfo";
// The stills a Live Photo's motion can belong to: HEIC and JPEG masters, by their files.
constexpr std::string_view kLiveStillFilesQuery =
    "SELECT ma.id_global, fi.folder, fi.baseName, fi.extension FROM Adobe_images ma\n"
    "JOIN AgLibraryFile fi ON fi.id_local = ma.rootFile\n"
    "WHERE ma.masterImage IS NULL AND ma.fileformat <> 'VIDEO'";
// Each video master's file and how many copies it has: what pairing motions with stills needs.
constexpr std::string_view kMotionCandidatesQuery =
    "SELECT fi.folder, fi.baseName, fi.extension, agvi.duration,\n"
    "(SELECT count(*) FROM Adobe_images co WHERE co.masterImage = ai.id_local) AS copies\n"
    "FROM AgVideoInfo agvi JOIN Adobe_images ai ON agvi.image = ai.id_local\n"
    "JOIN AgLibraryFile fi ON fi.id_local = ai.rootFile WHERE ai.masterImage IS NULL";
constexpr std::string_view kAllVideoImageIdsQuery =
    "SELECT agvi.id_local, ai.id_global as uuid from AgVideoInfo agvi\nLEFT OUTER JOIN Adobe_images ai ON agvi.image = "
    "ai.id_local";

}  // namespace

std::set<std::string> LightroomCatalogHelper::videoIds() {
  return idSet(kVideoIdsQuery, "uuid", "Build VideoIds from DB");
}

std::vector<VideoMasterDefinitionPtr> LightroomCatalogHelper::videos(CancellationToken cancellation) {
  if (videoMap_) {
    std::vector<VideoMasterDefinitionPtr> cached;
    for (const auto& [id, video] : *videoMap_) cached.push_back(video);
    return cached;
  }
  std::map<std::string, std::shared_ptr<LightroomVideoMasterDefinition>> result;
  // Videos that may be a Live Photo's motion, by their folder and file stem.
  MotionsByStem motionsByStem;
  buildImportMaps();
  bool keepGoing = true;
  bool failed = false;
  // The folders of the videos, whose clusters become the video root folders.
  auto trie = std::make_unique<core::FilePathTrie>(true);
  try {
    read([&](Database& db) {
      std::int64_t count = 1;
      try {
        count = db.fetchValue<std::int64_t>(kVideoCountQuery).value_or(1);
      } catch (const std::exception&) {
        // The count only sizes the progress.
      }
      startProgress(ProgressScope::videoScanning, count);
      std::int64_t handled = 0;
      db.forEachRow(kVideoRowsQuery, {}, [&](const Row& row) {
        if (!keepGoing) return;
        if (cancellation && cancellation->isCancelled()) keepGoing = false;
        countProgress(ProgressScope::videoScanning, ++handled);
        try {
          auto v = std::make_shared<LightroomVideoMasterDefinition>();
          v->_uuid = requireColumn<std::string>(row, "id_global", "Adobe_images");
          // Lightroom only ever references its files, videos as much as photos.
          v->_fileIsReference = true;
          const auto rootFile = requireColumn<std::int64_t>(row, "rootFile", "Adobe_images");
          // The image's own id: the video row's id_local stands left of it under the same name.
          const auto image = requireColumn<std::int64_t>(row, "image", "AgVideoInfo");
          const auto rating = optionalColumn<std::int64_t>(row, "rating").value_or(0);
          if (const auto recorded = recordedCaptureTime(row, true)) {
            v->_captureDate = recorded->date;
            v->_captureDateOffset = recorded->utcOffset;
          }
          if (const auto import = optionalColumn<std::int64_t>(row, "import")) {
            if (const auto session = importSession(std::to_string(*import))) v->_importUuid = session->uuid();
          }
          v->_duration = numberColumn(row, "duration");
          if (const auto file = AgLibraryFile::fetch(db, rootFile)) {
            // Lightroom names a video by its file; a copy name on its own image is its version's.
            v->_name = file->baseName;
            if (VideoOfStill::mayBeMotion(videoTypeFromFileExtension(file->fileExtension), v->_duration))
              motionsByStem[{file->folder, file->baseName}].push_back(v);
            const auto folder = metadataHelper_._lrFolders.find(file->folder);
            const auto root = folder == metadataHelper_._lrFolders.end()
                                  ? metadataHelper_._lrRootFolder.end()
                                  : metadataHelper_._lrRootFolder.find(folder->second.rootFolder);
            if (root != metadataHelper_._lrRootFolder.end()) {
              const std::string fileName =
                  file->fileExtension.empty() ? file->baseName : file->baseName + "." + file->fileExtension;
              if (root->second.relativePathFromCatalog) {
                v->imagePath =
                    (fs::path(*root->second.relativePathFromCatalog) / folder->second.pathFromRoot / fileName).string();
                v->imageEnclosingFolderPath = fs::path(*v->imagePath).parent_path().string();
              }
              const auto located =
                  locateFile(root->second, (fs::path(folder->second.pathFromRoot) / fileName).string());
              const auto local = located.isOffline ? std::nullopt : std::optional(located.path);
              v->_videoPath = located.path;
              v->_pathResolution = located.resolution;
              trie->insert(fs::path(*v->_videoPath).parent_path().string());
              std::error_code error;
              if (local && fs::is_regular_file(*local, error)) {
                const auto size = fs::file_size(*local, error);
                if (!error) v->_fileSize = size;
              }
            }
          }
          // A video on a disk that is not mounted has no catalog-relative path, but its file's name.
          const auto formatPath = v->imagePath ? v->imagePath : v->_videoPath;
          v->_videoFormat = formatPath ? videoTypeFromFileExtension(pathExtension(*formatPath)) : VideoType::Unknown;
          v->_fileWidth = sizeColumn(row, "fileWidth");
          v->_fileHeight = sizeColumn(row, "fileHeight");
          // The image's orientation turns a video as it turns a photo; the writers record it there.
          if (const auto code = optionalColumn<std::string>(row, "orientation"))
            if (const auto orientation = lrImageOrientationFromRawValue(*code)) v->_rotation = degrees(*orientation);
          const auto iptc = AgLibraryIPTC::fetch(db, image);
          auto harvestedIptc = AgHarvestedIptcMetadata::fetch(db, image);
          auto harvestedExif = AgHarvestedExifMetadata::fetch(db, image);
          const auto additional = Adobe_AdditionalMetadata::fetch(db, image);
          auto metadata = std::make_shared<LightroomPhotoMetadata>(
              iptc ? iptc->caption : std::nullopt, iptc ? iptc->copyright : std::nullopt, std::move(harvestedExif),
              std::move(harvestedIptc), additional ? std::optional(additional->xmp) : std::nullopt, metadataHelper_,
              v->_captureDate, std::nullopt, rating);
          metadata->setDateOffsets(v->_captureDateOffset, std::nullopt);
          noteTextLanguages(image, *metadata);
          v->_metadata = std::move(metadata);
          v->caption = v->_metadata->caption();
          v->copyright = v->_metadata->copyright();
          // An import session's masters are the still images only: the videos are not listed there.
          result[v->_uuid] = v;
        } catch (const LightroomRecordError& error) {
          const auto id = optionalColumn<std::string>(row, "id_global").value_or("?");
          addIssue(LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::videoMaster, id,
                   "The video " + id + " cannot be read: " + error.what());
        }
      });
      if (keepGoing && !motionsByStem.empty()) pairLiveMotions(db, motionsByStem);
    });
  } catch (const std::exception& error) {
    failed = true;
    TREMOLINE_KIT_LOG(LogLevel::error, "Error while getting the videos of Lightroom catalog " + catalogFileName() +
                                           " : " + error.what());
  }
  std::vector<VideoMasterDefinitionPtr> list;
  if (!keepGoing) return list;
  for (const auto& [id, video] : result) list.push_back(video);
  if (!failed) {
    videoMap_ = std::move(result);
    registerVideoRootFolders(trie->collectPaths());
    videoFolderRootTrie_ = std::move(trie);
  }
  return list;
}

// Lightroom imports a phone's Live Photo as two files side by side under one name, the still
// ("IMG_0001.HEIC") and its motion ("IMG_0001.MOV"), and keeps no link between them: the names pair
// them, as in a folder tree. A name two stills or two videos share pairs nothing.
std::map<LightroomCatalogHelper::Stem, std::string> LightroomCatalogHelper::liveStills(
    Database& db, const std::map<Stem, std::size_t>& motionCounts) {
  std::map<Stem, std::set<std::string>> stills;
  db.forEachRow(kLiveStillFilesQuery, {}, [&](const Row& row) {
    const auto type = imageTypeFromFileExtension(optionalColumn<std::string>(row, "extension"));
    if (type != ImageType::HEIC && type != ImageType::JPG) return;
    const auto folder = optionalColumn<std::int64_t>(row, "folder");
    const auto baseName = optionalColumn<std::string>(row, "baseName");
    const auto uuid = optionalColumn<std::string>(row, "id_global");
    if (!folder || !baseName || !uuid) return;
    Stem key{*folder, *baseName};
    if (motionCounts.count(key)) stills[std::move(key)].insert(*uuid);
  });
  std::map<Stem, std::string> paired;
  for (const auto& [key, count] : motionCounts) {
    const auto still = stills.find(key);
    if (count == 1 && still != stills.end() && still->second.size() == 1) paired[key] = *still->second.begin();
  }
  return paired;
}

void LightroomCatalogHelper::pairLiveMotions(Database& db, const MotionsByStem& motionsByStem) {
  std::map<Stem, std::size_t> counts;
  for (const auto& [key, motions] : motionsByStem) counts[key] = motions.size();
  for (const auto& [key, still] : liveStills(db, counts)) motionsByStem.at(key).front()->_stillMasterUuid = still;
}

// The writers count a Live Photo's motion with its still, so the expected videos leave it out.
PairedMotionCount LightroomCatalogHelper::pairedMotionCount(Database& db) {
  std::map<Stem, std::size_t> counts;
  std::map<Stem, std::int64_t> versions;
  db.forEachRow(kMotionCandidatesQuery, {}, [&](const Row& row) {
    const auto folder = optionalColumn<std::int64_t>(row, "folder");
    const auto baseName = optionalColumn<std::string>(row, "baseName");
    const auto kind = videoTypeFromFileExtension(optionalColumn<std::string>(row, "extension").value_or(""));
    if (!folder || !baseName || !VideoOfStill::mayBeMotion(kind, numberColumn(row, "duration"))) return;
    Stem key{*folder, *baseName};
    ++counts[key];
    versions[key] += 1 + optionalColumn<std::int64_t>(row, "copies").value_or(0);
  });
  PairedMotionCount paired;
  if (counts.empty()) return paired;
  for (const auto& [key, still] : liveStills(db, counts)) {
    ++paired.masters;
    paired.versions += versions[key];
  }
  return paired;
}

VideoMasterDefinitionPtr LightroomCatalogHelper::video(const std::string& forId) {
  if (!videoMap_) videos(nullptr);
  if (!videoMap_) return nullptr;
  const auto it = videoMap_->find(forId);
  return it == videoMap_->end() ? nullptr : it->second;
}

std::vector<std::string> LightroomCatalogHelper::videoFolders() {
  if (!videoMap_) videos(nullptr);
  if (!videoFolderRootTrie_) return {};
  return videoFolderRootTrie_->allPaths();
}

std::optional<std::vector<std::string>> LightroomCatalogHelper::videoFolders(const std::string& inFolder) {
  if (!videoMap_) videos(nullptr);
  if (!videoFolderRootTrie_) return std::nullopt;
  return videoFolderRootTrie_->paths(inFolder);
}

std::vector<MasterRootFolder> LightroomCatalogHelper::videoRootFolders() {
  if (!videoMap_) videos(nullptr);
  std::vector<MasterRootFolder> result;
  for (const auto& [path, root] : videoRootFolders_) result.push_back(root);
  return result;
}

std::optional<MasterRootFolder> LightroomCatalogHelper::videoRootFolder(const std::string& forVideoPath) {
  if (!videoFolderRootTrie_) return std::nullopt;
  const auto cluster = videoFolderRootTrie_->clusterPath(fs::path(forVideoPath).parent_path().string());
  if (!cluster) return std::nullopt;
  const auto it = videoRootFolders_.find(*cluster);
  if (it == videoRootFolders_.end()) return std::nullopt;
  return it->second;
}

void LightroomCatalogHelper::registerVideoRootFolders(const std::vector<std::string>& paths) {
  for (const auto& path : paths) videoRootFolders_.insert_or_assign(path, MasterRootFolder{path});
}

std::set<std::string> LightroomCatalogHelper::videoVersionIds() {
  return idSet(kAllVideoImageIdsQuery, "uuid", "Build VideoVersionIds from DB");
}

std::vector<VideoVersionDefinitionPtr> LightroomCatalogHelper::videoVersions(CancellationToken cancellation) {
  if (videoVersionMap_) {
    std::vector<VideoVersionDefinitionPtr> cached;
    for (const auto& [id, version] : *videoVersionMap_) cached.push_back(version);
    return cached;
  }
  if (!videoMap_) videos(nullptr);
  const auto videoMasters = videoIds();
  std::map<std::string, std::vector<std::shared_ptr<LightroomVideoVersionDefinition>>> perMaster;
  bool keepGoing = true;
  bool failed = false;
  try {
    read([&](Database& db) {
      // Every master's uuid by id is made only once a clip needs it: made for a catalog without
      // clips, it stood beside all the masters just read, at the highest point of a run.
      TextsById incomplete;
      const TextsById* localGlobal = nullptr;
      std::int64_t count = 1;
      try {
        count = db.fetchValue<std::int64_t>(kVideoVersionCountQuery).value_or(1);
      } catch (const std::exception&) {
      }
      startProgress(ProgressScope::videoScanning, count);
      std::int64_t handled = 0;
      db.forEachRow(kVideoVersionRowsQuery, {}, [&](const Row& row) {
        if (!keepGoing) return;
        if (cancellation && cancellation->isCancelled()) keepGoing = false;
        countProgress(ProgressScope::videoScanning, ++handled);
        try {
          const auto image = requireColumn<std::int64_t>(row, "aiIdLocal", "Adobe_images");
          const auto masterImage = optionalColumn<std::int64_t>(row, "masterImage");
          if (!localGlobal) localGlobal = &masterLocalGlobalMap(db, incomplete);
          const auto found = localGlobal->find(masterImage.value_or(image));
          if (!found) return;
          const std::string masterUuid(*found);
          // A copy whose master is no video image of the catalog cannot be placed.
          if (!videoMasters.count(masterUuid)) return;
          auto v = std::make_shared<LightroomVideoVersionDefinition>(
              requireColumn<std::string>(row, "id_global", "Adobe_images"), masterUuid);
          v->_isMasterVersion = !masterImage.has_value();
          v->_versionName = optionalText(row, "copyName");
          std::optional<double> clipLength;
          if (videoMap_) {
            const auto master = videoMap_->find(masterUuid);
            if (master != videoMap_->end()) {
              v->_masterPath = master->second->_videoPath;
              v->_masterRotation = master->second->_rotation;
              clipLength = master->second->_duration;
            }
          }
          v->_masterFileWidth = sizeColumn(row, "fileWidth");
          v->_masterFileHeight = sizeColumn(row, "fileHeight");
          const auto develop = Adobe_imageDevelopSettings::fetch(db, image);
          if (develop && develop->croppedWidth && develop->croppedHeight) {
            v->_pixelWidth = develop->croppedWidth;
            v->_pixelHeight = develop->croppedHeight;
          } else {
            v->_pixelWidth = v->_masterFileWidth;
            v->_pixelHeight = v->_masterFileHeight;
          }
          // Each image of the clip, its copies too, holds the turn it is shown with, as a photo's does;
          // writers that keep a turn per version take it from here.
          v->_rotation = 0;
          if (const auto code = optionalColumn<std::string>(row, "orientation"))
            if (const auto orientation = lrImageOrientationFromRawValue(*code)) v->_rotation = degrees(*orientation);
          // Each image keeps its own trim and frame; a moment at 0 is the clip's own start or end.
          const auto moment = [&row](const char* column) -> std::optional<VideoTime> {
            const auto text = optionalColumn<std::string>(row, column);
            auto time = text ? videoTimeFromLightroomText(*text) : std::nullopt;
            if (time && time->value <= 0) time.reset();
            return time;
          };
          v->_trimStart = moment("trim_start");
          v->_trimEnd = moment("trim_end");
          // An end at the clip's length is the clip's own end, whatever Lightroom noted it as.
          if (v->_trimEnd && clipLength && v->_trimEnd->seconds() >= *clipLength - 0.001) v->_trimEnd.reset();
          if (optionalColumn<std::int64_t>(row, "poster_frame_set_by_user").value_or(0) != 0) {
            v->_posterFrame = videoTimeFromLightroomText(optionalColumn<std::string>(row, "poster_frame").value_or(""));
          }
          v->_lastEditedDate = q::referenceDateFromReal(valueOf(row, "touchTime"));
          if (!v->_lastEditedDate) v->_lastEditedDate = q::referenceDateFromReal(valueOf(row, "copyCreationTime"));
          const auto iptc = AgLibraryIPTC::fetch(db, image);
          auto harvestedIptc = AgHarvestedIptcMetadata::fetch(db, image);
          auto harvestedExif = AgHarvestedExifMetadata::fetch(db, image);
          const auto additional = Adobe_AdditionalMetadata::fetch(db, image);
          auto metadata = std::make_shared<LightroomPhotoMetadata>(
              iptc ? iptc->caption : std::nullopt, iptc ? iptc->copyright : std::nullopt, std::move(harvestedExif),
              std::move(harvestedIptc), additional ? std::optional(additional->xmp) : std::nullopt, metadataHelper_,
              std::nullopt, std::nullopt, optionalColumn<std::int64_t>(row, "rating").value_or(0));
          noteTextLanguages(image, *metadata);
          v->_metadata = std::move(metadata);
          const auto pick = optionalColumn<std::int64_t>(row, "pick").value_or(0);
          v->_flagStatus = pick == -1  ? PhotoStatusFlag::rejected
                           : pick == 1 ? PhotoStatusFlag::picked
                                       : PhotoStatusFlag::none;
          v->_colorTag = photoColorTagFromLabel(optionalColumn<std::string>(row, "colorLabels"));
          std::vector<std::int64_t> tags;
          for (const auto& link : AgLibraryKeywordImage::fetchAll(db, image)) tags.push_back(link.tag);
          {
            std::lock_guard lock(kwvMutex_);
            setVersionTags(v->_uuid, std::move(tags));
          }
          perMaster[masterUuid].push_back(v);
        } catch (const LightroomRecordError& error) {
          const auto id = optionalColumn<std::string>(row, "id_global").value_or("?");
          addIssue(LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::videoVersion, id,
                   "The video version " + id + " cannot be read: " + error.what());
        }
      });
    });
  } catch (const std::exception& error) {
    failed = true;
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Unexpected error while building the versions map: " + std::string(error.what()));
  }
  std::vector<VideoVersionDefinitionPtr> list;
  if (!keepGoing) return list;
  std::map<std::string, std::shared_ptr<LightroomVideoVersionDefinition>> byId;
  for (const auto& [master, versions] : perMaster) {
    for (const auto& version : versions) byId[version->_uuid] = version;
  }
  for (const auto& [id, version] : byId) list.push_back(version);
  if (!failed) {
    videoVersionsForMasterMap_ = std::move(perMaster);
    videoVersionMap_ = std::move(byId);
  }
  return list;
}

std::optional<std::vector<VideoVersionDefinitionPtr>> LightroomCatalogHelper::videoVersions(
    const VideoMasterDefinition& forVideo) {
  if (!videoVersionsForMasterMap_) videoVersions(nullptr);
  if (!videoVersionsForMasterMap_) return std::nullopt;
  const auto it = videoVersionsForMasterMap_->find(forVideo.uuid());
  if (it == videoVersionsForMasterMap_->end()) return std::nullopt;
  return std::vector<VideoVersionDefinitionPtr>(it->second.begin(), it->second.end());
}

VideoVersionDefinitionPtr LightroomCatalogHelper::videoVersion(const std::string& forId) {
  if (!videoVersionMap_) videoVersions(nullptr);
  if (!videoVersionMap_) return nullptr;
  const auto it = videoVersionMap_->find(forId);
  return it == videoVersionMap_->end() ? nullptr : it->second;
}

}  // namespace tremoline::kit
