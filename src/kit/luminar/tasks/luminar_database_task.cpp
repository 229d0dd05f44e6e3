#include "kit/luminar/tasks/luminar_database_task.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>

#include "core/db/database.h"
#include "core/util/machine_zone.h"
#include "kit/conversion/file_geometry.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/luminar_records.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_types.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
namespace keys = luminar_volume_keys;

void logError(const std::string& text) {
  KespCatalogKitModule::log(platform::LogLevel::error, [&] { return text; });
}

// A made entity whose row did not reach the catalog is taken back, so that later tasks do not
// find a row that does not exist.
std::optional<GenericEntity> insertedOrTakenBack(GenericEntityGenerator& generator, const GenericEntity& entity,
                                                 const std::function<void()>& insert, const std::string& failureText) {
  try {
    insert();
  } catch (const std::exception& error) {
    generator.remove(entity);
    logError(failureText + error.what());
    return std::nullopt;
  }
  return entity;
}

std::optional<GenericEntity> make(GenericEntityGenerator& generator, const std::string& reference,
                                  const std::string& category, const std::optional<std::string>& data = std::nullopt) {
  auto entity = generator.makeEntity(reference, category, data);
  if (entity) LuminarEntityJournal::note(*entity);
  return entity;
}

thread_local LuminarEntityJournal* currentJournal = nullptr;

// The nearest existing folder of a path: a master's folder exists, a planned copy's parent may not yet.
std::string existingAncestor(const std::string& path) {
  fs::path current = fs::path(path).lexically_normal();
  std::error_code error;
  while (!current.empty() && !fs::exists(current, error)) {
    if (current == current.parent_path()) break;
    current = current.parent_path();
  }
  return current.empty() ? std::string("/") : current.string();
}

// Every master of a folder lies on the folder's volume: the mount table is read once per folder,
// not once per master.
std::optional<platform::MountedVolume> volumeOf(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, std::optional<platform::MountedVolume>> byFolder;
  std::error_code error;
  // A folder may be a mount point of its own: it keys itself; a file keys its folder.
  const std::string folder =
      existingAncestor(fs::is_directory(path, error) ? path : fs::path(path).parent_path().string());
  {
    std::lock_guard lock(mutex);
    const auto found = byFolder.find(folder);
    if (found != byFolder.end()) return found->second;
  }
  auto volume = platform::VolumeService::shared().volumeContaining(existingAncestor(path));
  std::lock_guard lock(mutex);
  if (byFolder.size() > 100000) byFolder.clear();
  byFolder[folder] = volume;
  return volume;
}

bool isCanonicalUUID(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::int64_t wholeSeconds(const std::optional<Date>& date, std::int64_t fallback) {
  if (!date) return fallback;
  // Down, not towards 1970: a time before it keeps the second it shows.
  return std::chrono::floor<std::chrono::seconds>(date->time_since_epoch()).count();
}

// The capture time as the reader reads it: the local wall clock of the kit's capture date counted
// from 1970 as if it were UTC, the same figure whatever zone this machine is in.
std::int64_t wallClockSeconds(const std::optional<Date>& date, std::int64_t fallback) {
  if (!date) return fallback;
  // By the system's zone rules, the ones the kit made the floating date with.
  return wholeSeconds(instantOfFloatingDate(*date, 0), fallback);
}

// A size that is not a finite number a 64-bit column holds is no size.
std::optional<std::int64_t> wholePixels(const std::optional<CGFloat>& value) {
  if (!value || !std::isfinite(*value) || *value < 0 || *value > 1.0e12) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

std::int64_t marker(PhotoStatusFlag flag) {
  switch (flag) {
    case PhotoStatusFlag::rejected:
      return 2;
    case PhotoStatusFlag::picked:
      return 1;
    case PhotoStatusFlag::none:
      return 0;
  }
  return 0;
}

std::int64_t color(PhotoColorTag tag) {
  switch (tag) {
    case PhotoColorTag::red:
      return 1;
    case PhotoColorTag::yellow:
      return 2;
    case PhotoColorTag::green:
      return 3;
    case PhotoColorTag::blue:
      return 4;
    case PhotoColorTag::purple:
      return 5;
    default:
      return 0;
  }
}

std::string importReference(const ImportDefinition* session) {
  if (!session || !session->importDate()) return "0";
  static const core::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss.SSS", core::TimeZone::gmt());
  return formatter.string(*session->importDate()) + "Z";
}

LuminarExifMetadata exifRow(const MasterDefinition& master, const VersionDefinition& version,
                            const std::string& fileName, std::int64_t captureTime,
                            const std::shared_ptr<MetaContainer>* versionMetadata) {
  LuminarExifMetadata row;
  row.iso_speed = row.shutter_speed = row.focal_len = row.focal_len35mm = row.ev = -1;
  row.focal_len_min = row.focal_len_max = -1;
  row.metering_mode = -1;
  row.camera_maker_wide_ch = row.camera_name_wide_ch = row.camera_model_wide_ch = std::string();
  row.lens_maker_wide_ch = row.lens_pretty_name_wide_ch = std::string();
  row.date_time_int_64 = captureTime;
  const auto extension = pathExtension(fileName);
  std::string lower = extension;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  row.is_raw_bool = rawFileExtensions().count(lower) > 0;
  std::shared_ptr<MetaContainer> container;
  // Catalogs keep the camera values on the version (Lightroom) or on the master: take the first that has them.
  for (const PhotoDefinition* definition :
       {static_cast<const PhotoDefinition*>(&version), static_cast<const PhotoDefinition*>(&master)}) {
    try {
      if (definition == &version && versionMetadata) {
        container = *versionMetadata;
      } else {
        container = MetaUtilities::makeMetaContainer(*definition, false, std::nullopt, std::nullopt);
      }
    } catch (const std::exception&) {
      container.reset();
    }
    if (container && container->exif) break;
  }
  if (!container) return row;
  if (container->iptc && container->iptc->contact.creator) {
    std::string joined;
    for (const auto& creator : *container->iptc->contact.creator) joined += (joined.empty() ? "" : ",") + creator;
    row.camera_maker_wide_ch = joined;
  }
  if (!container->exif) return row;
  const auto& exposure = container->exif->exposure;
  const auto& photo = container->exif->photo;
  if (exposure.ISO) row.iso_speed = static_cast<double>(*exposure.ISO);
  if (exposure.exposureTime) row.shutter_speed = *exposure.exposureTime;
  if (exposure.aperture) row.number = row.aperture = *exposure.aperture;
  if (photo.focalLength) row.focal_len = *photo.focalLength;
  if (photo.focalLengthIn35mmFilm) row.focal_len35mm = static_cast<double>(*photo.focalLengthIn35mmFilm);
  if (exposure.exposureBiasValue) row.ev = *exposure.exposureBiasValue;
  if (photo.minFocalLength) row.focal_len_min = *photo.minFocalLength;
  if (photo.maxFocalLength) row.focal_len_max = *photo.maxFocalLength;
  if (exposure.whiteBalance)
    row.white_balance = row.white_balance_index = static_cast<std::int64_t>(*exposure.whiteBalance);
  if (exposure.lightSource) row.light_source = static_cast<std::int64_t>(*exposure.lightSource);
  if (exposure.meteringMode) row.metering_mode = static_cast<std::int64_t>(*exposure.meteringMode);
  if (photo.make) row.camera_name_wide_ch = *photo.make;
  if (photo.model) row.camera_model_wide_ch = *photo.model;
  if (photo.lens) row.lens_pretty_name_wide_ch = *photo.lens;
  if (exposure.contrast) row.ad_tone_contrast = *exposure.contrast;
  return row;
}

}  // namespace

LuminarEntityJournal::LuminarEntityJournal(GenericEntityGenerator& generator)
    : generator_(generator), previous_(currentJournal) {
  currentJournal = this;
}

LuminarEntityJournal::~LuminarEntityJournal() {
  currentJournal = previous_;
  if (committed_) {
    if (previous_) previous_->made_.insert(previous_->made_.end(), made_.begin(), made_.end());
    return;
  }
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) generator_.remove(*it);
}

void LuminarEntityJournal::note(const GenericEntity& entity) {
  if (currentJournal) currentJournal->made_.push_back(entity);
}

std::string LuminarDatabaseTask::imageKey(const MasterDefinition& master, const VersionDefinition& version) {
  return master.uuid() + "|" + version.uuid();
}

GenericEntity LuminarDatabaseTask::unlistedEntity(GenericEntityGenerator& generator, const std::string& reference,
                                                  const std::string& category) {
  return GenericEntity(generator.nextKey(category), platform::randomUUIDText(), reference, category, std::nullopt);
}

std::string LuminarDatabaseTask::trimmingEnclosingSlashes(std::string path) {
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

std::string LuminarDatabaseTask::volumeRelativePath(const std::string& path, const nlohmann::json& volumeInfo) {
  const auto mount = volumeInfo.find(keys::kMountPoint);
  if (mount == volumeInfo.end() || !mount->is_string()) return path;
  const auto internal = volumeInfo.find(keys::kIsInternal);
  // A Mac's own disk names other disks below "/Volumes/<name>"; those paths drop that prefix.
  if (internal != volumeInfo.end() && internal->is_boolean() && internal->get<bool>() &&
      path.rfind("/Volumes/", 0) == 0) {
    const auto rest = path.find('/', 9);
    return rest == std::string::npos ? std::string("/") : path.substr(rest);
  }
  const std::string mountPoint = mount->get<std::string>();
  if (mountPoint == "/" || mountPoint.empty()) return path;
  if (path.rfind(mountPoint, 0) != 0) return path;
  std::string rest = path.substr(mountPoint.size());
  if (!rest.empty() && rest.front() != '/' && mountPoint.back() != '/') return path;  // "/mnt/a" is not in "/mnt/ab"
  if (rest.empty() || rest.front() != '/') rest.insert(0, "/");
  return rest;
}

std::optional<nlohmann::json> LuminarDatabaseTask::volumeInfoJSON(const std::string& path) {
  // Made again for each image rather than kept per path: it is a few keys of the volume, which
  // `volumeOf` keeps by folder, and a kept text per image grew with the catalog.
  const auto volume = volumeOf(path);
  if (!volume) return std::nullopt;
  nlohmann::json info = nlohmann::json::object();
  info[keys::kIsKeySensetive] = false;
  info[keys::kMountPoint] = volume->mountPoint;
  const bool removable = volume->isRemovable.value_or(false);
  info[keys::kIsInternal] = !removable;
  if (volume->uuid && isCanonicalUUID(*volume->uuid)) info[keys::kVolumeUUID] = upper(*volume->uuid);
  info[keys::kEjectable] = removable;
  if (volume->device.rfind("/dev/", 0) == 0) info[keys::kBSDName] = fs::path(volume->device).filename().string();
  return info;
}

std::optional<GenericEntity> LuminarDatabaseTask::getAndInsertVolume(core::db::Database& db, const std::string& path,
                                                                     const nlohmann::json& volumeInfo,
                                                                     GenericEntityGenerator& generator) {
  const auto volume = volumeOf(path);
  const std::string reference = volume ? volume->mountPoint : std::string("/?");
  if (auto found = generator.existingEntity(reference, std::string("volumes"))) return found;
  std::string text;
  try {
    text = volumeInfo.dump(2);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto entity = make(generator, reference, "volumes");
  if (!entity) return std::nullopt;
  return insertedOrTakenBack(
      generator, *entity,
      [&] {
        LuminarVolume row;
        row._id_int_64 = entity->id_local;
        row.guid_wide_ch = entity->uuid;
        row.info_wide_ch = text;
        insertLuminarRecord(db, row);
      },
      "Failed to write volumes info in LuminarRefFolderCreationTask because of error ");
}

std::optional<GenericEntity> LuminarDatabaseTask::getAndInsertPath(core::db::Database& db,
                                                                   const std::string& fullFolderPath,
                                                                   const GenericEntity& volume,
                                                                   const nlohmann::json& volumeInfo,
                                                                   GenericEntityGenerator& generator,
                                                                   const std::optional<std::string>& relativePath) {
  const std::string relative = trimmingEnclosingSlashes(volumeRelativePath(fullFolderPath, volumeInfo));
  // Two cards with the same DCIM folder are two folders: the volume is part of the key.
  const std::string reference = std::to_string(volume.id_local) + ":" + relative;
  if (auto found = generator.existingEntity(reference, std::string("paths"))) return found;
  const auto entity = make(generator, reference, "paths", relativePath.value_or(""));
  if (!entity) return std::nullopt;
  return insertedOrTakenBack(
      generator, *entity,
      [&] {
        LuminarPath row;
        row._id_int_64 = entity->id_local;
        row.volume_id_int_64 = volume.id_local;
        row.path_wide_ch = relative;
        insertLuminarRecord(db, row);
      },
      "Failed to write paths info in LuminarRefFolderCreationTask because of error ");
}

std::optional<GenericEntity> LuminarDatabaseTask::getAndInsertImage(
    core::db::Database& db, const MasterDefinition& master, const VersionDefinition& version,
    const std::string& fileName, const GenericEntity& path, GenericEntityGenerator& generator,
    const ImportDefinition* importSession, const std::shared_ptr<MetaContainer>* versionMetadata) {
  // Luminar's image is its file as the file's own orientation shows it (the reader turns it back
  // by that orientation); a rotation the source keeps only in its catalog goes into the states.
  std::optional<CGFloat> shownWidth = master.resolvedPixelWidth(), shownHeight = master.resolvedPixelHeight();
  if (const auto path = master.masterPath())
    if (const auto geometry = fileGeometry(*path, &master)) {
      const auto quarter = [](std::int64_t degrees) { return degrees == 90 || degrees == 270; };
      if (quarter(master.rotationDegrees()) != quarter(geometry->rotation())) std::swap(shownWidth, shownHeight);
    }
  const auto width = wholePixels(shownWidth);
  const auto height = wholePixels(shownHeight);
  const auto describe = [](const std::optional<std::int64_t>& v) {
    return v ? std::to_string(*v) : std::string("nil");
  };
  if (fileName.empty() || !width || !height) {
    logError("Failed to write master because of error fileName: " + (fileName.empty() ? "nil" : fileName) +
             ", masterPath: " + master.masterPath().value_or("nil") + ", Size: " + describe(width) + ", " +
             describe(height));
    return std::nullopt;
  }
  if (*width == 0 || *height == 0) {
    logError(std::string(*width == 0 ? "Failed to write master because of zero image width: "
                                     : "Failed to write master because of zero image height: ") +
             fileName + ", masterPath: " + master.masterPath().value_or("nil") + ", Size: [" + std::to_string(*width) +
             ", " + std::to_string(*height) + "]");
    return std::nullopt;
  }
  const auto fileSize = master.fileSize().value_or(0);
  if (fileSize > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  // An undated photo stays undated: no creation date, and 0 in the EXIF row, which the reader takes
  // as none.
  // A Luminar image is the version: its capture time is the version's (a library may date a
  // version apart from its file), else the master's.
  const auto captureDate = version.captureDate() ? version.captureDate() : master.captureDate();
  const std::int64_t captureTime = wallClockSeconds(captureDate, 0);
  const std::string key = imageKey(master, version);
  if (auto found = generator.existingEntity(key, std::string("images"))) return found;

  const std::string sessionReference = importReference(importSession);
  auto session = generator.existingEntity(sessionReference, std::string("import_session"));
  if (!session) session = make(generator, sessionReference, "import_session");
  const auto image = make(generator, key, "images");
  if (!image) return std::nullopt;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::int64_t editTime = wholeSeconds(version.lastEditedDate(), now);
  const std::int64_t importTime = importSession ? wholeSeconds(importSession->importDate(), 0) : 0;

  // Each row has its own failure text; the texts are fixed, the images row's "paths" included.
  const char* failure = "Failed to write paths info in LuminarMasterCreationTask because of error ";
  try {
    LuminarImages row;
    row._id_int_64 = image->id_local;
    row.guid_wide_ch = version.uuid();
    row.path_wide_ch = fileName;
    row.width = *width;
    row.height = *height;
    row.file_size_int_64 = static_cast<std::int64_t>(fileSize);
    row.modification_date_int_64 = editTime;
    row.import_date_int_64 = importTime;
    row.import_index = session ? session->id_local : 0;
    if (captureDate) row.creation_date_int_64 = captureTime;
    insertLuminarRecord(db, row);

    failure = "Failed to write images info in LuminarMasterCreationTask because of error ";
    LuminarPathsImages link;
    link._key_id_int_64 = path.id_local;
    link._val_id_int_64 = image->id_local;
    insertLuminarRecord(db, link);

    failure = "Failed to write Image User Attributes info in LuminarMasterCreationTask because of error ";

    // A new image's attribute rows are new too: an image found above returned before.
    LuminarImageUserAttributes attributes;
    attributes._id_int_64 = unlistedEntity(generator, key, "image_user_attributes").id_local;
    attributes._out_id_int_64 = image->id_local;
    const auto metadata = version.metadata();
    attributes.marker = marker(version.flagStatus());
    // Luminar's one mark is its favourite and its pick: a favourite of the source keeps it,
    // unless the photo is rejected.
    if (attributes.marker == 0 && metadata && metadata->favorite().value_or(false)) attributes.marker = 1;
    attributes.color = color(version.colorTag());
    // Luminar rates from none to five stars; a source's value beyond them is named by the run's report.
    attributes.rating = std::clamp(metadata ? metadata->starRating().value_or(0) : 0, 0, 5);
    attributes.edit_date_int_64 = editTime;
    insertLuminarRecord(db, attributes);

    const auto exifId = unlistedEntity(generator, key, "image_exiv_attributes").id_local;
    auto exif = exifRow(master, version, fileName, captureTime, versionMetadata);
    exif._id_int_64 = exifId;
    exif._out_id_int_64 = image->id_local;
    insertLuminarRecord(db, exif);
  } catch (const std::exception& error) {
    // The task's savepoint takes the rows back; the image's entity goes with them.
    generator.remove(*image);
    logError(failure + std::string(error.what()));
    return std::nullopt;
  }
  return image;
}

std::optional<GenericEntity> LuminarDatabaseTask::getAndInsertRefFolder(
    core::db::Database& db, const GenericEntity& volume, const std::string& rootFolder,
    const nlohmann::json& volumeInfo, const std::string& relativePath, GenericEntityGenerator& generator) {
  // A reference folder keeps its parent's id (1 at the top): two roots of one name ("Photos" on two
  // disks) must not take each other's folders, as a parent found by its name would.
  const auto refFolderOf = [&](const GenericEntity& path, std::int64_t parent) -> std::optional<GenericEntity> {
    const std::string key = std::to_string(path.id_local);
    if (auto found = generator.existingEntity(key, std::string("reffolders"))) return found;
    const auto entity = make(generator, key, "reffolders", std::to_string(parent));
    if (!entity) return std::nullopt;
    return insertedOrTakenBack(
        generator, *entity,
        [&] {
          LuminarRefFolder row;
          row._id_int_64 = entity->id_local;
          row.id_path_int_64 = path.id_local;
          row.guid_wide_ch = entity->uuid;
          insertLuminarRecord(db, row);
        },
        "Failed to write refFolder info in LuminarRefFolderCreationTask because of error ");
  };
  // The levels of the relative path from the top down, so that each parent is made first.
  std::vector<std::string> levels;
  for (std::string current = relativePath; !current.empty() && current != "/";) {
    levels.push_back(current);
    const auto slash = current.find_last_of('/');
    current = slash == std::string::npos ? std::string() : (slash == 0 ? std::string("/") : current.substr(0, slash));
  }
  std::reverse(levels.begin(), levels.end());
  std::optional<GenericEntity> root;
  std::int64_t parent = 1;
  if (const auto rootPath = getAndInsertPath(db, rootFolder, volume, volumeInfo, generator, std::string())) {
    root = refFolderOf(*rootPath, parent);
    if (!root) return std::nullopt;
    parent = root->id_local;
  }
  std::optional<GenericEntity> highest;
  for (const auto& level : levels) {
    const std::string folder = (fs::path(rootFolder) / trimmingEnclosingSlashes(level)).string();
    if (const auto path = getAndInsertPath(db, folder, volume, volumeInfo, generator, level)) {
      const auto made = refFolderOf(*path, parent);
      if (!made) return std::nullopt;
      if (!highest) highest = made;
      parent = made->id_local;
    }
  }
  return highest ? highest : root;
}

void LuminarDatabaseTask::getAndInsertRefFolderSystem(core::db::Database& db, GenericEntityGenerator& generator) {
  for (const auto& folder : generator.entities("reffolders").value_or(std::vector<GenericEntity>{})) {
    std::int64_t ancestor = 1;
    if (folder.data) {
      try {
        ancestor = std::stoll(*folder.data);
      } catch (const std::exception&) {
        ancestor = 1;
      }
    }
    try {
      LuminarRefFolderSystem row;
      row.ancestor_int_64 = ancestor;
      row.descendant_int_64 = folder.id_local;
      insertLuminarRecord(db, row);
    } catch (const std::exception& error) {
      logError(std::string("Failed to write luRefFolderSystem info in LuminarRefFolderCreationTask because of error ") +
               error.what());
    }
  }
}

}  // namespace tremoline::kit
