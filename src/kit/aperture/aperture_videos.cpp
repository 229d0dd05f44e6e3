// The video masters and video versions of an Aperture library.

#include "kit/aperture/aperture_videos.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/imaging/cg_image.h"
#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/reader/loose_row_values.h"
#include "kit/reader/skipped_capture_times.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;
using loose_row::integerOf;
using loose_row::realOf;
using loose_row::textOf;
using platform::LogLevel;

namespace {

// The outer join keeps a master that has no version, with null in the ve columns, and repeats a
// master that has several. The GROUP BY added in buildVideos folds the repeats into one row, whose
// ve values come from one of the versions.
constexpr const char* kVideosQuery =
    "SELECT ma.modelId, ma.uuid, ma.importGroupUuid, ma.name as masterName, ve.name, ma.type, ma.subtype, "
    "ma.imagePath, ma.imageDate, ma.fileCreationDate, ma.importGroupUuid, ma.projectUuid, ma.modelId, "
    "ma.alternateMasterUuid, ma.originalVersionUuid, ma.fileSize, ma.isTrulyRaw, ve.masterWidth, ve.masterHeight, "
    "ve.rotation, ma.fileIsReference, ma.fileVolumeUuid, ma.duration\nFROM RKMaster ma\nLEFT OUTER JOIN RKVersion ve "
    "ON ve.masterId = ma.modelId\nWHERE ma.type = 'VIDT' AND ma.isInTrash=0 AND ImportGroupUuid IS NOT NULL";
// Sets the same conditions on the master as kVideosQuery but does not look for the file, so an id
// can be listed here for which video() returns null because buildVideos could not locate it.
constexpr const char* kVideoIdsQuery =
    "SELECT ma.uuid\nFROM RKMaster ma\nWHERE ma.type = 'VIDT' AND ma.isInTrash=0 and ImportGroupUuid IS NOT NULL";
constexpr const char* kVideoVersionIdsQuery =
    "SELECT ve.uuid\nFROM RKVersion ve\nLEFT OUTER JOIN RKMaster ma ON ma.modelId = ve.masterId\nWHERE ma.type = "
    "'VIDT' AND ve.isInTrash=0 and ve.showInLibrary=1";
// The trash state tested is the version's, not the master's. Versions of a trashed master pass
// this query and are dropped in buildVideoVersions, where their master is not found in videoMap_.
constexpr const char* kVideoVersionsQuery =
    "SELECT ve.uuid, ve.name, ve.masterUuid, ve.masterId, ve.processedHeight, ve.processedWidth, ve.masterHeight, "
    "ve.masterWidth, ve.rotation, ve.createDate, ve.imageDate, ve.versionNumber, ve.hasAdjustments, "
    "ve.hasEnabledAdjustments, ma.imagePath, ve.modelId, ve.mainRating, ve.isFlagged, ve.colorLabelIndex, "
    "ve.isOriginal, ve.createDate, ma.type,ma.subtype\nFROM RKVersion ve, RKMaster ma\nWHERE ve.masterId = "
    "ma.modelId AND ma.type = 'VIDT' AND ve.isInTrash=0 and ve.showInLibrary=1";
// The version a video master's properties are kept with: its recorded original, else its
// original version, else its first; one the library still shows before one in the trash.
constexpr const char* kVideoOwnVersionQuery =
    "SELECT modelId, mainRating FROM RKVersion WHERE masterId = ? ORDER BY (isInTrash = 0 AND showInLibrary = 1) "
    "DESC, uuid IS ? DESC, isOriginal DESC, versionNumber, modelId LIMIT 1";
// Keywords are joined by the version's modelId, not by its uuid.
constexpr const char* kVersionKeywordsQuery =
    "        SELECT keywordId\n        FROM RKKeywordForVersion kvv\n        WHERE kvv.versionId = ?";

std::string md5Of(const std::string& text) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view(text));
}

std::optional<Date> dateOf(const Row& row, std::string_view column) { return apertureDate(realOf(row, column)); }

// Compares with an optional directly: an absent rotation equals neither number and so counts as
// not turned.
bool quarterTurned(std::optional<int> rotation) { return rotation == 90 || rotation == 270; }

std::optional<CGFloat> ratio(std::optional<CGFloat> width, std::optional<CGFloat> height) {
  // An unknown size gives 0.0 rather than an empty optional. Writing the test as !(height > 0)
  // also catches NaN, which a test for height <= 0 would let through to the division.
  if (!width || !height || !(*height > 0)) return 0.0;
  return *width / *height;
}

// Whether `path` is `folder` or lies below it.
bool isInsideFolder(const std::string& path, const std::string& folder) {
  // A shared prefix is not enough: "/V/clips2" starts with "/V/clips", but the next character is
  // '2' and not '/', so it lies outside. A folder that already ends in '/' needs no further
  // separator.
  if (path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/' || (!folder.empty() && folder.back() == '/');
}

}  // namespace

// ---- Definitions -----------------------------------------------------------------------------

std::string ApertureVideoMasterDefinition::description() const {
  return "Video '" + name_.value_or("nil") + "' : format=" + rawValue(videoFormat_) + " uuid=" + uuid_;
}
std::string ApertureVideoMasterDefinition::debugDescription() const {
  return "Aperture Video '" + name_.value_or("nil") + "' : format=" + rawValue(videoFormat_) + " uuid=" + uuid_;
}
// The prefix differs from the one used for versions, so a master and a version with equal uuids
// still hash different texts.
std::string ApertureVideoMasterDefinition::digest() const { return md5Of("ApertureVideoDigest" + uuid_); }
std::optional<std::string> ApertureVideoMasterDefinition::fileName() const {
  if (!videoPath_) return std::nullopt;
  return fs::path(*videoPath_).filename().string();
}
std::optional<CGFloat> ApertureVideoMasterDefinition::pixelWidth() const {
  // Width and height are stored as they are in the file and swapped on reading: 1920 by 1080 with
  // a rotation of 90 is reported as 1080 by 1920.
  return quarterTurned(rotation_) ? fileHeight_ : fileWidth_;
}
std::optional<CGFloat> ApertureVideoMasterDefinition::pixelHeight() const {
  return quarterTurned(rotation_) ? fileWidth_ : fileHeight_;
}
std::optional<CGFloat> ApertureVideoMasterDefinition::aspectRatio() const { return ratio(pixelWidth(), pixelHeight()); }

std::string ApertureVideoVersionDefinition::description() const {
  return "ApertureVideoVersion-" + std::to_string(versionNumber_) + " " + versionName_.value_or("?") + " for master " +
         masterUuid_;
}
std::string ApertureVideoVersionDefinition::digest() const { return md5Of("ApertureVersionDigest" + uuid_); }
std::optional<CGFloat> ApertureVideoVersionDefinition::masterPixelWidth() const {
  // Turns by the master's rotation, copied in buildVideoVersions, and not by the version's own
  // rotation_.
  return quarterTurned(masterRotation_) ? masterFileHeight_ : masterFileWidth_;
}
std::optional<CGFloat> ApertureVideoVersionDefinition::masterPixelHeight() const {
  return quarterTurned(masterRotation_) ? masterFileWidth_ : masterFileHeight_;
}
std::optional<CGFloat> ApertureVideoVersionDefinition::masterAspectRatio() const {
  return ratio(masterPixelWidth(), masterPixelHeight());
}
// The processed size is used as recorded, with no swap for rotation.
std::optional<CGFloat> ApertureVideoVersionDefinition::aspectRatio() const { return ratio(pixelWidth_, pixelHeight_); }

// ---- Video masters ---------------------------------------------------------------------------

void ApertureCatalogHelper::buildVideos() {
  // The map doubles as the "already built" mark. It is set before the database is touched, so a
  // closed database or a failed pass leaves an empty or partial map that later calls reuse without
  // a retry.
  if (videoMap_) return;
  // The filter extends the WHERE clause, so it has to stand before the GROUP BY.
  const auto query = std::string(kVideosQuery) + photoStreamFilter() + " GROUP BY ma.uuid";
  videoMap_.emplace();
  videoOrder_.clear();
  videoFolders_.clear();
  if (!dbQueue()) return;
  buildMasters();  // the import map is shared with the photos
  std::vector<Loss> losses;
  try {
    read([&](Database& db) {
      db.forEachRow(query, {}, [&](const Row& row) {
        const auto uuid = textOf(row, "uuid");
        const auto modelId = integerOf(row, "modelId");
        // Both keys are needed: the uuid keys videoMap_ and the modelId finds the master's
        // versions and their properties.
        if (!uuid || !modelId) return;
        auto video = std::make_shared<ApertureVideoMasterDefinition>();
        video->uuid_ = *uuid;
        video->modelId = *modelId;
        // This column is the joined version's name, not masterName. A null becomes an empty
        // string, so name_ is set and can be dereferenced further down.
        video->name_ = textOf(row, "name").value_or("");
        video->importUuid_ = textOf(row, "importGroupUuid");
        if (auto project = textOf(row, "projectUuid")) {
          // Name and uuid are set together or not at all: a project uuid that projects_ does not
          // know is left off the video.
          if (const auto it = projects_.find(*project); it != projects_.end()) {
            video->projectName_ = it->second->name();
            video->projectUuid_ = *project;
          }
        }
        video->captureDate_ = dateOf(row, "imageDate");
        if (!video->captureDate_) video->captureDate_ = dateOf(row, "fileCreationDate");
        // Kept apart because captureDate_ is overwritten below with the metadata's answer, while
        // the check for skipped clock times needs the instant as the database recorded it.
        const auto instant = video->captureDate_;
        video->duration_ = realOf(row, "duration");
        video->fileIsReference_ = integerOf(row, "fileIsReference").value_or(0) != 0;
        video->imagePath = textOf(row, "imagePath");
        if (const auto subtype = textOf(row, "subtype")) video->isSupportedFormat_ = *subtype == "VIDST";
        const auto width = core::CGImage::storedDimension(realOf(row, "masterWidth"));
        const auto height = core::CGImage::storedDimension(realOf(row, "masterHeight"));
        // The two dimensions stand or fall together: a width of 1920 with no usable height is
        // stored as 0 by 0, for which aspectRatio() gives 0.
        video->fileWidth_ = width && height ? *width : 0.0;
        video->fileHeight_ = width && height ? *height : 0.0;
        video->rotation_ = static_cast<int>(integerOf(row, "rotation").value_or(0));
        // Clamped before the cast to unsigned, as a recorded -1 would otherwise turn into
        // 18446744073709551615 bytes.
        video->fileSize_ =
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, integerOf(row, "fileSize").value_or(0)));
        // The properties are kept by version: the master's own number is another version's.
        const auto original = textOf(row, "originalVersionUuid");
        video->originalVersionUuid = original;
        // The arguments follow the order of the question marks: the master's modelId, then the
        // recorded original's uuid or null. Visibility sorts first, so if the recorded original is
        // in the trash and a copy is still shown, the copy is taken.
        const auto own = db.fetchOne(kVideoOwnVersionQuery,
                                     {DatabaseValue(*modelId), original ? DatabaseValue(*original) : DatabaseValue()});
        std::shared_ptr<const ApertureMetadata> metadata;
        if (const auto ownId = own ? integerOf(*own, "modelId") : std::nullopt) {
          // Its stars too, as its version's: a writer that describes the clip by its master keeps them.
          const auto rating = integerOf(*own, "mainRating").value_or(0);
          // Ratings 1 to 5 become stars; 0, -1 and anything above 5 leave them absent.
          const auto stars = rating > 0 && rating <= 5 ? std::optional<int>(static_cast<int>(rating)) : std::nullopt;
          metadata = metadataOf(*ownId, stars, video->captureDate_, placeOf(db, *ownId), *video->name_);
        } else {
          // A master without a version still gets a metadata object, with empty property maps and
          // just the capture date, so the calls below need no null check.
          metadata = std::make_shared<const ApertureMetadata>(AperturePropertyMaps{}, video->captureDate_, std::nullopt,
                                                              std::nullopt);
        }
        const auto captured = metadata->captureTime();
        video->captureDate_ = captured.date;
        video->captureDateOffset_ = captured.offset;
        // Read before metadata is moved into the video, since the local pointer is empty after the
        // move.
        video->caption = metadata->caption();
        video->copyright = metadata->copyright();
        video->metadata_ = std::move(metadata);
        if (video->imagePath && !video->imagePath->empty()) {
          video->imageEnclosingFolderPath = fs::path(*video->imagePath).parent_path().string();
          std::optional<std::string> extension;
          // extension() includes the dot, so "clip.MOV" yields ".MOV" and then "MOV". A name
          // without an extension passes an absent value on.
          if (auto ext = fs::path(*video->imagePath).extension().string(); !ext.empty()) extension = ext.substr(1);
          video->videoFormat_ = videoTypeFromFileExtension(extension);
          // A referenced video lies on its volume, as a referenced photo does.
          video->videoPath_ = filePath(video->fileIsReference_, textOf(row, "fileVolumeUuid"), *video->imagePath);
        }
        // Reached when no image path is recorded or when filePath finds no location for it. The
        // video is logged, reported as a loss and kept out of videoMap_, which in turn makes
        // buildVideoVersions reject its versions.
        if (!video->videoPath_) {
          TREMOLINE_KIT_LOG(LogLevel::error, "The master " + video->description() +
                                                 " was skipped because of an error/inconsistency in the "
                                                 "processing of the DB data.");
          losses.push_back(
              {Loss::Kind::unreadable, CatalogObjectProxy::Case::videoMaster, *uuid,
               "The video '" + video->imagePath.value_or(video->name_.value_or("?")) + "' (" + *uuid +
                   ") of the Aperture library '" + catalogFileName() + "' is left out with its versions: " +
                   unlocatedReason(video->fileIsReference_, textOf(row, "fileVolumeUuid"), video->imagePath)});
          return;
        }
        // Its wall clock in the zone it was taken in may be one this machine's zone skips, as a photo's.
        if (instant && captured.date && captured.offset)
          if (const auto recorded = skippedCaptureTimeTextOfInstant(*instant, *captured.offset))
            losses.push_back(skippedCaptureTimeLoss(
                CatalogObjectProxy::Case::videoMaster,
                video->imagePath ? fs::path(*video->imagePath).filename().string() : *uuid, *recorded, *uuid));
        // Managed videos add no folder, so the folder and root lists cover referenced files alone.
        if (video->fileIsReference_) videoFolders_.insert(fs::path(*video->videoPath_).parent_path().string());
        if (!videoMap_->contains(*uuid)) videoOrder_.push_back(video);
        (*videoMap_)[*uuid] = video;
        // Videos go into the same import map as photos, so a reader of that map meets uuids of
        // both kinds.
        if (video->importUuid_) importMasterMap_[*video->importUuid_].push_back(*uuid);
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      "Error while getting the videos of Aperture catalog " + catalogFileName() + " : " + error.what());
    // An exception ends the pass, but the videos read before it stay listed; the loss records that
    // the list may be short.
    losses.push_back(passLoss("videos", error));
  }
  std::lock_guard lock(lossesMutex_);
  // Assigns, so it replaces whatever the list held. buildVideoVersions appends to the same list
  // and therefore has to run after this.
  videoLosses_ = std::move(losses);
}

std::vector<VideoMasterDefinitionPtr> ApertureCatalogHelper::videos(CancellationToken) {
  buildVideos();
  std::vector<VideoMasterDefinitionPtr> out;
  for (const auto& video : videoOrder_) {
    // Lists a video while the map holds that very object for its uuid, so videos() and video()
    // hand out the same pointers.
    if (const auto it = videoMap_->find(video->uuid_); it != videoMap_->end() && it->second == video) {
      out.push_back(video);
    }
  }
  return out;
}

FilesSize ApertureCatalogHelper::typeFileSize(const std::string& type) {
  FilesSize size;
  if (!dbQueue()) return size;
  // Masters without an import group are counted too, as Aperture counts them.
  const auto query = std::string(
                         "SELECT SUM(ma.fileSize) as fileSize, fileIsReference\nFROM RKMaster ma\n"
                         "WHERE ma.type = ? AND ma.isInTrash=0") +
                     photoStreamFilter() + " GROUP BY fileIsReference";
  try {
    read([&](Database& db) {
      db.forEachRow(query, {type}, [&](const Row& row) {
        const auto bytes =
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, integerOf(row, "fileSize").value_or(0)));
        (integerOf(row, "fileIsReference").value_or(0) != 0 ? size.referenced : size.managed) = bytes;
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the file size for type '" + type +
                                            "' of the Aperture catalog '" + catalogFileName() +
                                            "' : " + localizedDescriptionOf(error));
    // Returns a fresh value, so a failure after the first group does not leave a total with one
    // half filled in.
    return FilesSize{};
  }
  return size;
}

FilesSize ApertureCatalogHelper::videoFilesSize() { return typeFileSize("VIDT"); }

std::set<std::string> ApertureCatalogHelper::videoIds() {
  return allStrings(std::string(kVideoIdsQuery) + photoStreamFilter(), "uuid");
}

VideoMasterDefinitionPtr ApertureCatalogHelper::video(const std::string& forId) {
  buildVideos();
  const auto it = videoMap_->find(forId);
  return it == videoMap_->end() ? nullptr : it->second;
}

std::vector<std::string> ApertureCatalogHelper::videoFolders() {
  buildVideos();
  return {videoFolders_.begin(), videoFolders_.end()};
}

std::optional<std::vector<std::string>> ApertureCatalogHelper::videoFolders(const std::string& inFolder) {
  buildVideos();
  std::vector<std::string> out;
  for (const auto& folder : videoFolders_) {
    // The folder asked for counts as inside itself. When nothing matches, the result is an empty
    // list, not an absent one.
    if (isInsideFolder(folder, inFolder)) out.push_back(folder);
  }
  return out;
}

std::vector<MasterRootFolder> ApertureCatalogHelper::videoRootFolders() {
  buildVideos();
  std::vector<MasterRootFolder> roots;
  for (const auto& folder : videoFolders_) {
    if (!roots.empty() && isInsideFolder(folder, roots.back().path)) continue;
    roots.push_back(MasterRootFolder{folder});
  }
  return roots;
}

std::optional<MasterRootFolder> ApertureCatalogHelper::videoRootFolder(const std::string& forVideoPath) {
  // The roots are worked out again on each call, so a caller with many paths does better to fetch
  // videoRootFolders() once.
  for (const auto& root : videoRootFolders()) {
    if (isInsideFolder(forVideoPath, root.path)) return root;
  }
  return std::nullopt;
}

// ---- Video versions --------------------------------------------------------------------------

void ApertureCatalogHelper::buildVideoVersions() {
  // Works like the mark in buildVideos: once the map exists the versions are not read again, even
  // after a failed pass.
  if (videoVersionMap_) return;
  // Has to come first: the rows below look their master up in videoMap_, and buildVideos would
  // overwrite losses that were added before it ran.
  buildVideos();
  videoVersionMap_.emplace();
  videoVersionsForMaster_.clear();
  videoVersionOrder_.clear();
  if (!dbQueue()) return;
  // A set, so a master with several rejected versions is logged once.
  std::set<std::string> rejected;
  std::vector<Loss> losses;
  // Pairs a version with the position of its loss. A position stays valid while the vector grows,
  // where a pointer or reference could be left dangling.
  std::vector<std::pair<std::size_t, std::shared_ptr<ApertureVideoVersionDefinition>>> trimmed;
  try {
    read([&](Database& db) {
      db.forEachRow(kVideoVersionsQuery, {}, [&](const Row& row) {
        const auto uuid = textOf(row, "uuid");
        const auto masterUuid = textOf(row, "masterUuid");
        const auto modelId = integerOf(row, "modelId");
        if (!uuid || !masterUuid || !modelId) return;
        // Versions of videos that are not listed are not listed either.
        const auto master = videoMap_->find(*masterUuid);
        // Covers masters in the trash, without an import group or without a located file, since
        // buildVideos puts none of these in the map.
        if (master == videoMap_->end()) {
          rejected.insert(*masterUuid);
          return;
        }
        auto version = std::make_shared<ApertureVideoVersionDefinition>(*uuid, *masterUuid);
        version->modelId = *modelId;
        version->versionName_ = textOf(row, "name");
        version->versionNumber_ = integerOf(row, "versionNumber").value_or(0);
        version->isOriginal = integerOf(row, "isOriginal").value_or(0) != 0;
        version->masterFileWidth_ = core::CGImage::storedDimension(realOf(row, "masterWidth"));
        version->masterFileHeight_ = core::CGImage::storedDimension(realOf(row, "masterHeight"));
        version->pixelWidth_ = core::CGImage::storedDimension(realOf(row, "processedWidth"));
        version->pixelHeight_ = core::CGImage::storedDimension(realOf(row, "processedHeight"));
        if (auto r = integerOf(row, "rotation")) version->rotation_ = static_cast<int>(*r);
        version->masterRotation_ = master->second->rotation_;
        // The video's own file, also when it lies outside the library.
        version->masterPath_ = master->second->videoPath_;
        const auto rating = integerOf(row, "mainRating").value_or(0);
        // A rating of -1 marks a rejected clip and wins over isFlagged. A row that has both is
        // passed to rejectedFlagLoss below with both values.
        if (rating == -1) {
          version->flagStatus_ = PhotoStatusFlag::rejected;
        } else if (integerOf(row, "isFlagged").value_or(0) != 0) {
          version->flagStatus_ = PhotoStatusFlag::picked;
        }
        // The range is checked before the cast, so a label such as 11 or -1 leaves the default tag
        // in place.
        if (auto label = integerOf(row, "colorLabelIndex"); label && *label >= 0 && *label <= 10) {
          version->colorTag_ = static_cast<PhotoColorTag>(*label);
        }
        version->lastEditedDate_ = dateOf(row, "createDate");
        // Aperture trims a clip and sets its poster frame as an edit of its version, which the model
        // does not carry: the clip arrives whole, and named.
        // Named once every clip's own version is known.
        if (integerOf(row, "hasEnabledAdjustments").value_or(0) != 0) {
          // Taken before the push_back, so the current size is the index the new loss will get.
          trimmed.emplace_back(losses.size(), version);
          losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::videoVersion,
                            master->second->fileName().value_or(*uuid),
                            "Edits of Aperture videos (trims, poster frames), which the conversion does not carry: "
                            "the video arrives whole",
                            *uuid});
        }
        // A video's preview lies below "Thumbnails" too.
        const auto proxies = imageProxies(*uuid);
        const auto thumbnails = (fs::path(getCatalogURL()) / "Thumbnails").string();
        const auto below = [&](const std::optional<std::string>& relative) {
          if (!relative || relative->empty()) return std::optional<std::string>();
          // The path recorded in the library is resolved against the Thumbnails folder; an absent
          // or empty one never gets this far and leaves the field empty.
          return platform::VolumeService::resolveInside(thumbnails, *relative);
        };
        version->previewPath_ = below(proxies.preview);
        version->thumbnailPath_ = below(proxies.thumbnail);
        version->miniThumbnailPath_ = below(proxies.miniThumbnail);
        std::optional<int> stars;
        // The -1 of a rejected clip is no star count, so it leaves the stars absent just as 0
        // does.
        if (rating > 0 && rating <= 5) stars = static_cast<int>(rating);
        if (auto loss = ratingLoss(CatalogObjectProxy::Case::videoVersion, *uuid, rating)) {
          losses.push_back(std::move(*loss));
        }
        if (auto loss = rejectedFlagLoss(CatalogObjectProxy::Case::videoVersion, *uuid, rating,
                                         integerOf(row, "isFlagged").value_or(0) != 0)) {
          losses.push_back(std::move(*loss));
        }
        auto metadata = metadataOf(*modelId, stars, dateOf(row, "imageDate"), placeOf(db, *modelId),
                                   version->versionName_.value_or(*uuid));
        version->caption_ = metadata->caption();
        version->copyright_ = metadata->copyright();
        version->metadata_ = std::move(metadata);
        if (db.hasTable("RKKeywordForVersion")) {
          auto& ids = versionKeywordIds_[*uuid];
          // Cleared first, so that keywords already held under this uuid are replaced and not
          // doubled.
          ids.clear();
          db.forEachRow(kVersionKeywordsQuery, {*modelId}, [&](const Row& keywordRow) {
            if (auto id = integerOf(keywordRow, "keywordId")) ids.push_back(*id);
          });
        }
        videoVersionOrder_.push_back(version);
        (*videoVersionMap_)[*uuid] = version;
        videoVersionsForMaster_[*masterUuid].push_back(version);
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Error while getting the video versions of Aperture catalog " +
                                           catalogFileName() + " : " + error.what());
    losses.push_back(passLoss("video versions", error));
  }
  for (const auto& [masterUuid, list] : videoVersionsForMaster_) {
    const auto master = videoMap_->find(masterUuid);
    // Needs a master's complete list of versions, so it waits until the rows are read. It also has
    // to precede the next loop, which asks isMasterVersion().
    markStandInForDeletedOriginal(list,
                                  master == videoMap_->end() ? std::nullopt : master->second->originalVersionUuid);
  }
  // A copy is named as the run names it: by its file and its own name.
  for (const auto& [index, version] : trimmed) {
    // A copy called "Short" of clip.mov is reported as "clip.mov (Short)". The master version, or
    // a copy without a name, keeps the file name alone.
    if (!version->isMasterVersion() && version->versionName_ && !version->versionName_->empty())
      losses[index].objectId += " (" + *version->versionName_ + ")";
  }
  {
    std::lock_guard lock(lossesMutex_);
    // Appends, to keep the losses that buildVideos recorded for the masters.
    videoLosses_.insert(videoLosses_.end(), losses.begin(), losses.end());
  }
  for (const auto& masterUuid : rejected) {
    TREMOLINE_KIT_LOG(LogLevel::warning,
                      "Rejecting version for videoId " + masterUuid + " as it does not appear to be valid");
  }
}

std::set<std::string> ApertureCatalogHelper::videoVersionIds() { return allStrings(kVideoVersionIdsQuery, "uuid"); }

std::vector<VideoVersionDefinitionPtr> ApertureCatalogHelper::videoVersions(CancellationToken) {
  buildVideoVersions();
  return {videoVersionOrder_.begin(), videoVersionOrder_.end()};
}

std::optional<std::vector<VideoVersionDefinitionPtr>> ApertureCatalogHelper::videoVersions(
    const VideoMasterDefinition& forVideo) {
  buildVideoVersions();
  const auto it = videoVersionsForMaster_.find(forVideo.uuid());
  // A video with no listed version gives an absent result, not an empty list. The lookup goes by
  // uuid, so the object passed in need not be the one this helper made.
  if (it == videoVersionsForMaster_.end()) return std::nullopt;
  return std::vector<VideoVersionDefinitionPtr>(it->second.begin(), it->second.end());
}

VideoVersionDefinitionPtr ApertureCatalogHelper::videoVersion(const std::string& forId) {
  buildVideoVersions();
  const auto it = videoVersionMap_->find(forId);
  return it == videoVersionMap_->end() ? nullptr : it->second;
}

}  // namespace tremoline::kit
