// Versions and albums of the Luminar reader.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <thread>

#include "core/db/database.h"
#include "core/db/database_pool.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/imaging/image_utilities.h"
#include "kit/luminar/luminar4_state.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "kit/luminar/luminar_neo_state.h"
#include "kit/luminar/luminar_queries.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/progress/progress.h"

namespace tremoline::kit {

using platform::LogLevel;

namespace fs = std::filesystem;
namespace q = luminar_queries;
using core::db::Database;
using core::db::Row;

namespace {

bool isRotated(std::optional<EXIF::EXIFOrientation> orientation) {
  if (!orientation) return false;
  const auto raw = static_cast<int>(*orientation);
  return raw >= 5 && raw <= 8;
}

/// The orientation without its mirroring.
EXIF::EXIFOrientation unmirrored(std::optional<EXIF::EXIFOrientation> orientation) {
  switch (rotationDegrees(orientation)) {
    case 180:
      return EXIF::EXIFOrientation::BottomRight;
    case 90:
      return EXIF::EXIFOrientation::RightTop;
    case 270:
      return EXIF::EXIFOrientation::LeftBottom;
    default:
      return EXIF::EXIFOrientation::TopLeft;
  }
}

/// A state name from the catalog becomes a file name only when it is one plain component.
bool isPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find("..") != std::string::npos) return false;
  for (const char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

/// The orientation of an edit (s) applied to a master turned by m.
EXIF::EXIFOrientation composedOrientation(std::optional<EXIF::EXIFOrientation> master, EXIF::EXIFOrientation state) {
  using O = EXIF::EXIFOrientation;
  static const O table[4][8] = {
      {O::TopLeft, O::TopRight, O::BottomRight, O::BottomLeft, O::LeftTop, O::RightTop, O::RightBottom, O::LeftBottom},
      {O::BottomRight, O::BottomLeft, O::TopLeft, O::TopRight, O::RightBottom, O::LeftBottom, O::LeftTop, O::RightTop},
      {O::RightTop, O::RightBottom, O::LeftBottom, O::LeftTop, O::TopRight, O::BottomRight, O::BottomLeft, O::TopLeft},
      {O::LeftBottom, O::LeftTop, O::RightTop, O::RightBottom, O::BottomLeft, O::TopLeft, O::TopRight, O::BottomRight}};
  const int degrees = rotationDegrees(master);
  const int row = degrees == 180 ? 1 : degrees == 90 ? 2 : degrees == 270 ? 3 : 0;
  return table[row][static_cast<int>(state) - 1];
}

// Below this many masters per thread a thread costs more than it saves.
constexpr std::size_t kVersionsPerThread = 64;
constexpr std::size_t kMaximumVersionThreads = 8;
// Masters whose rows are read through one connection at a time.
constexpr std::size_t kVersionChunk = 16;

double roundedTo3(double value) { return std::round(value * 1000.0) / 1000.0; }

// Every number of the crop's rectangle and image is one; a rotation that is none only loses the
// straighten.
bool isWholeCrop(const LuminarStateCropInfo& crop) {
  for (const double v : {crop.cropRectX, crop.cropRectY, crop.cropRectWidht, crop.cropRectHeight, crop.imageSizeWidht,
                         crop.imageSizeHeight})
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

std::unique_ptr<Database> LuminarCatalogHelper::openMigrationDatabase() const {
  const auto path = migrationDatabaseUrl();
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return nullptr;
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  configuration.immutable = true;
  configuration.label = getCatalogType().name() + " - " + fs::path(getCatalogURL()).filename().string() +
                        " - Tremoline Migration database";
  try {
    auto db = std::make_unique<Database>(path, configuration);
    // Opening is lazy: a file that is no database fails here, and counts as absent.
    db->fetchOne("SELECT count(*) FROM sqlite_master");
    return db;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::shared_ptr<LuminarStateProxy> LuminarCatalogHelper::loadState(const LuminarMasterDefinition& master,
                                                                   bool hasRawMaster,
                                                                   std::optional<std::string>& problem) const {
  const bool hasState = !master.currentStateIsOriginal && master.currentStateUuid;
  if (!hasState) return nullptr;
  const auto& stateName = *master.currentStateUuid;
  if (!isPlainFileName(stateName)) {
    problem = "its state name '" + stateName + "' is not a file name";
    return nullptr;
  }
  auto file = fs::path(historyFolderUrl()) / stateName;
  if (appVersion != LuminarAppVersion::luminarNeo) file += std::string(".") + stateFileExtension;
  TREMOLINE_KIT_LOG(LogLevel::debug, "Build state proxy for " + std::string(displayName(appVersion)));
  std::shared_ptr<LuminarStateProxy> proxy;
  if (appVersion == LuminarAppVersion::luminar4) {
    proxy = Luminar4StateProxy::fromFile(file.string());
  } else if (appVersion == LuminarAppVersion::luminarAI) {
    proxy = LuminarAIStateProxy::fromFile(file.string());
  } else {
    // Neo keeps no orientation in its state: the master's stands.
    proxy = LuminarNeoStateProxy::fromFile(file.string(), master._masterPath.value_or(""),
                                           EXIF::EXIFOrientation::TopLeft, hasRawMaster);
  }
  if (!proxy) problem = "its state file " + file.string() + " cannot be read";
  return proxy;
}

bool LuminarCatalogHelper::hasRawMaster(const LuminarMasterDefinition& master) const {
  if (appVersion == LuminarAppVersion::luminarNeo) return master._isTrulyRaw;
  return isRawFileExtension(pathExtension(fs::path(master._masterPath.value_or("x.jpg")).filename().string()));
}

std::shared_ptr<LuminarVersionDefinition> LuminarCatalogHelper::buildVersion(
    Database& db, Database* migration, std::mutex& migrationMutex, const LuminarMasterDefinition& master,
    const std::shared_ptr<LuminarStateProxy>& proxy, const std::optional<std::string>& stateProblem,
    std::vector<LuminarReadingIssue>& issues) {
  auto version = std::make_shared<LuminarVersionDefinition>(master._uuid);
  version->_hasRawMaster = hasRawMaster(master);
  version->_captureDate = master._captureDate;
  version->_lastEditedDate = master._lastEditedDate;
  version->_masterPath = master._masterPath;
  // A version is named after its file unless a conversion of ours recorded its name.
  version->_versionName =
      master._masterPath ? std::optional<std::string>(fs::path(*master._masterPath).stem().string()) : "Untitled";

  // Orientation and sizes.
  version->_orientation = master._orientation;
  version->_masterFileWidth = master._fileWidth;
  version->_masterFileHeight = master._fileHeight;
  version->_masterOrientation = unmirrored(master._orientation);
  if (isRotated(master._orientation)) {
    version->_masterPixelWidth = master._fileHeight;
    version->_masterPixelHeight = master._fileWidth;
  } else {
    version->_masterPixelWidth = master._fileWidth;
    version->_masterPixelHeight = master._fileHeight;
  }

  std::optional<std::string> migratedIPTC;
  if (migration) {
    try {
      // One connection serves every building thread.
      std::lock_guard lock(migrationMutex);
      const auto row = migration->fetchOne(
          luminarSelectSQL<LuminarMigratedImage>() + " WHERE id_image_wide_ch = ? LIMIT 1", {master._uuid});
      if (row) {
        const auto migrated = LuminarMigratedImage::fromRow(*row);
        version->_versionName = migrated.src_version_name_wide_ch;
        version->originalFileName = migrated.src_filename_wide_ch;
        migratedIPTC = migrated.iptc_wide_ch;
      }
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::error, "Unexpected exception when trying to decode migrated metadata for master " +
                                             master._masterPath.value_or("nil") + ": " + error.what());
    }
  }

  // The edit state.
  auto stack = std::make_shared<LuminarImageAdjustmentStack>();
  stack->originalImageIsRaw_ = version->_hasRawMaster;
  stack->originalImageRotation_ = rotationDegrees(version->_masterOrientation);
  stack->originalImageSize_ =
      core::CGSize{version->_masterFileWidth.value_or(0), version->_masterFileHeight.value_or(0)};
  stack->origin_ = DataOrigin::originalOK;
  if (stateProblem) {
    // The image itself is read; only its edits are lost.
    TREMOLINE_KIT_LOG(LogLevel::error, "The Luminar image " + master.name.value_or("nil") +
                                           " is read without its edits: " + *stateProblem);
    issues.push_back(
        {LuminarReadingIssue::Kind::unreadableState, CatalogObjectType::version, version->_uuid, *stateProblem});
    stack->origin_ = DataOrigin::originalPartial;
  }
  version->_pixelWidth = version->_masterPixelWidth;
  version->_pixelHeight = version->_masterPixelHeight;
  if (proxy) {
    version->_orientation = composedOrientation(master._orientation, proxy->orientation());
    // A mirroring orientation is a flip of the edit before the turn its rotation says: across
    // for 2 and 4, upside down for 5 and 7, whose rotations (90 and 270) are a half turn off the
    // mirror's own.
    std::optional<FlipType> mirror;
    switch (proxy->orientation()) {
      case EXIF::EXIFOrientation::TopRight:
      case EXIF::EXIFOrientation::BottomLeft:
      case EXIF::EXIFOrientation::LeftTop:
      case EXIF::EXIFOrientation::RightBottom:
        mirror = version->_orientation == EXIF::EXIFOrientation::LeftTop ||
                         version->_orientation == EXIF::EXIFOrientation::RightBottom
                     ? FlipType::FlipVertical
                     : FlipType::FlipHorizontal;
        break;
      default:
        break;
    }
    if (mirror) {
      FlipAdjustment flip;
      flip.model = CatalogType::luminar4();
      flip.isEnabled = true;
      flip.type = *mirror;
      stack->flipAdjustment_ = flip;
    }
    const auto described = proxy->cropDescription();
    if (described && !isWholeCrop(*described))
      TREMOLINE_KIT_LOG(LogLevel::warning,
                        "The crop of the Luminar image " + master.name.value_or("nil") +
                            " holds a value that is no number and is left out: " + described->description());
    // A crop with no area (Luminar leaves such states behind) says nothing of the edited size.
    if (described && isWholeCrop(*described) && described->cropRectWidht > 0 && described->cropRectHeight > 0) {
      // The crop lies in the file's frame; the image is shown turned by its orientation.
      const bool swap = isRotated(version->_orientation);
      version->_pixelWidth = swap ? described->cropRectHeight : described->cropRectWidht;
      version->_pixelHeight = swap ? described->cropRectWidht : described->cropRectHeight;
    } else if (version->_masterFileWidth && version->_masterFileHeight) {
      const bool swap = isRotated(version->_orientation);
      version->_pixelWidth = swap ? version->_masterFileHeight : version->_masterFileWidth;
      version->_pixelHeight = swap ? version->_masterFileWidth : version->_masterFileHeight;
    }
    stack->stateId = proxy->stateId().value_or(LuminarImageAdjustmentStack::NO_STATE_ID);
    stack->originalImageIsRaw_ = proxy->originalImageIsRaw();
    stack->layerCount = proxy->layerCount();
    stack->nativeLayers = proxy->luminarOnlyLayers();
    stack->hasNonSupportedAdjustments_ = !stack->nativeLayers.empty() || proxy->holdsUnreadTools();
    // Every writer puts the develop settings over the whole photo.
    stack->hasStandardAdjustmentsAppliedLocally_ = proxy->masksDevelopSettings();
    applyNativeAdjustments(*stack, proxy.get());
    PhotoDevelopmentAdjustment develop(CatalogType::luminar4());
    updateFromLuminarState(develop, proxy.get());
    // A raw master's own white-balance mode and light source say what "as shot" meant.
    if (stack->originalImageIsRaw_ && master._masterPath && master._pathResolution != "offline" &&
        !configuration().contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)) {
      std::error_code error;
      if (fs::is_regular_file(*master._masterPath, error)) {
        if (const auto exif = core::ImageUtilities::exifDictionary(*master._masterPath)) {
          const auto integer = [&](std::string_view key) -> std::optional<std::int64_t> {
            const auto found = exif->find(std::string(key));
            if (found == exif->end()) return std::nullopt;
            return found->second.integerValue();
          };
          if (const auto mode = integer(imageio::kCGImagePropertyExifWhiteBalance))
            develop.cameraWB.cameraWB = fromRawValue<EXIF::EXIFWhiteBalance>(*mode);
          if (const auto source = integer(imageio::kCGImagePropertyExifLightSource))
            develop.cameraWB.lightSource = fromRawValue<EXIF::EXIFLightSource>(*source);
        }
      }
    }
    stack->developAdjustment_ = std::make_unique<PhotoDevelopmentAdjustment>(std::move(develop));
    if (const auto& crop = described) {
      // A rotation that is no number gives no straighten.
      if (std::isfinite(crop->rotation) && crop->rotation != 0) {
        StraightenAdjustment straighten{};
        straighten.model = CatalogType::luminar4();
        straighten.isEnabled = true;
        // Luminar keeps a turn clockwise past half a turn, as the crop reads it (2π − 0.2 is −0.2).
        const double turn = std::remainder(crop->rotation, 2 * std::numbers::pi);
        straighten.rotation = roundedTo3(turn * 180 / std::numbers::pi);
        stack->straightenAdjustment_ = straighten;
      }
      if (!crop->isSynthetic() && isWholeCrop(*crop)) {
        CropAdjustment neutral{};
        neutral.model = CatalogType::luminar4();
        if (version->_masterPixelWidth && version->_masterPixelHeight) {
          applyLuminarCrop(neutral, *crop);
        }
        stack->cropAdjustment_ = neutral;
      }
    }
    stack->origin_ = DataOrigin::originalOK;
  }
  stack->combinedRotation_ = rotationDegrees(version->_orientation);
  version->_adjustments = stack;
  version->_pyramidPreviewPath =
      previewsHelper_->cachedPreviewPath(proxy ? proxy->stateId() : std::optional<std::string>(), master._uuid);

  // Flag, colour label, rating and pick.
  std::int64_t rating = 0;
  std::optional<bool> pick;
  if (const auto row = db.fetchOne(luminarSelectSQL<LuminarImageUserAttributes>() + " WHERE _out_id_int_64 = ? LIMIT 1",
                                   {master.id_int_64})) {
    const auto attributes = LuminarImageUserAttributes::fromRow(*row);
    const auto file = [&] {
      return master._masterPath ? fs::path(*master._masterPath).filename().string()
                                : master.name.value_or(master._uuid);
    };
    // A code a later Luminar added reads as none: the report names what was held.
    const auto unknownCode = [&](const char* message, const char* field, std::int64_t code) {
      issues.push_back({LuminarReadingIssue::Kind::valueBeyondScale, CatalogObjectType::version, version->_uuid,
                        message, file() + ": " + field + " " + std::to_string(code)});
    };
    switch (attributes.marker) {
      case 0:
        break;
      case 1:
        version->_flagStatus = PhotoStatusFlag::picked;
        pick = true;
        break;
      case 2:
        version->_flagStatus = PhotoStatusFlag::rejected;
        break;
      default:
        unknownCode("Luminar flags of unknown codes, held as no flag", "flag code", attributes.marker);
        break;
    }
    switch (attributes.color) {
      case 0:
        break;
      case 1:
        version->_colorTag = PhotoColorTag::red;
        break;
      case 2:
        version->_colorTag = PhotoColorTag::yellow;
        break;
      case 3:
        version->_colorTag = PhotoColorTag::green;
        break;
      case 4:
        version->_colorTag = PhotoColorTag::blue;
        break;
      case 5:
        version->_colorTag = PhotoColorTag::purple;
        break;
      default:
        unknownCode("Luminar colour labels of unknown codes, held as no label", "colour code", attributes.color);
        break;
    }
    rating = attributes.rating;
    if (rating < 0 || rating > 5) {
      // Held as the nearest the scale has: destinations take 0 to 5 stars only.
      issues.push_back(
          {LuminarReadingIssue::Kind::valueBeyondScale, CatalogObjectType::version, version->_uuid,
           std::string("Luminar ratings beyond 0 to 5 stars, held as ") + (rating > 5 ? "5 stars" : "no stars"),
           file() + ": rating " + std::to_string(rating)});
      rating = std::clamp<std::int64_t>(rating, 0, 5);
    }
  }

  // Metadata.
  if (const auto row = db.fetchOne(luminarSelectSQL<LuminarExifMetadata>() + " WHERE _out_id_int_64 = ? LIMIT 1",
                                   {master.id_int_64})) {
    const auto exif = LuminarExifMetadata::fromRow(*row);
    if (exif.is_full_filled_bool) {
      // The master's metadata came from this same filled row: its tables serve the version too.
      version->_metadata = master._metadata ? master._metadata->withMarks(static_cast<int>(rating), pick, migratedIPTC)
                                            : luminarPhotoMetadata(exif, std::nullopt, rating, pick, migratedIPTC);
    } else if (master._metadata) {
      master._metadata->updateMigratedIPTC(migratedIPTC);
      master._metadata->setFavorite(pick);
      version->_metadata = master._metadata;
    }
  } else if (master._metadata) {
    // The marks live in the user attributes, not in the EXIF row: without that row the version
    // carries its rating, pick and the names we recorded beside what its file holds.
    version->_metadata = master._metadata->withMarks(static_cast<int>(rating), pick, migratedIPTC);
  } else {
    version->_metadata =
        std::make_shared<LuminarCatalogPhotoMetadata>(std::nullopt, std::nullopt, std::nullopt, migratedIPTC,
                                                      std::nullopt, static_cast<int>(rating), pick, std::nullopt);
  }
  return version;
}

std::map<std::string, std::shared_ptr<LuminarVersionDefinition>> LuminarCatalogHelper::buildVersionsMap(
    CancellationToken cancellation, const std::shared_ptr<LuminarMasterDefinition>& restrictTo) {
  std::vector<std::shared_ptr<LuminarMasterDefinition>> list;
  if (restrictTo) {
    list.push_back(restrictTo);
  } else {
    for (const auto& [uuid, master] : masterMap()) list.push_back(master);
  }
  std::map<std::string, std::shared_ptr<LuminarVersionDefinition>> result;
  if (cancellation && cancellation->isCancelled()) return result;
  const auto migration = openMigrationDatabase();
  std::mutex migrationMutex;
  auto progress = platform::Progress::make(static_cast<std::int64_t>(list.size()));
  setProgress(ProgressScope::versionScanning, progress);
  publishProgress(ProgressScope::versionScanning);

  // The versions are built on several threads, each master's state file read and decoded outside
  // the database and its two rows read through a connection of the pool. What they report is taken
  // afterwards in list order, as one thread building them in turn would have reported it.
  struct Built {
    std::shared_ptr<LuminarVersionDefinition> version;
    std::vector<LuminarReadingIssue> issues;
    std::optional<std::string> error;
  };
  std::vector<Built> built(list.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex progressMutex;
  std::int64_t count = 0;
  const auto work = [&] {
    for (std::size_t chunk = next++; chunk * kVersionChunk < list.size() && !stop; chunk = next++) {
      if (cancellation && cancellation->isCancelled()) {
        stop = true;
        return;
      }
      const auto first = chunk * kVersionChunk;
      const auto end = std::min(list.size(), first + kVersionChunk);
      // The states of a chunk are decoded first, holding no connection; then its rows are read at once.
      std::vector<std::shared_ptr<LuminarStateProxy>> proxies(end - first);
      std::vector<std::optional<std::string>> problems(end - first);
      for (std::size_t i = first; i < end; ++i) {
        try {
          proxies[i - first] = loadState(*list[i], hasRawMaster(*list[i]), problems[i - first]);
        } catch (const std::exception& error) {
          built[i].error = error.what();
        }
      }
      try {
        const bool opened = read([&](Database& db) {
          for (std::size_t i = first; i < end; ++i) {
            auto& slot = built[i];
            if (slot.error) continue;
            try {
              slot.version = buildVersion(db, migration.get(), migrationMutex, *list[i], proxies[i - first],
                                          problems[i - first], slot.issues);
            } catch (const std::exception& error) {
              // One failed row costs this version only.
              slot.error = error.what();
            }
          }
        });
        if (!opened) {
          stop = true;
          return;
        }
      } catch (const std::exception& error) {
        // The database itself failed: the versions built so far stand.
        TREMOLINE_KIT_LOG(LogLevel::severe,
                          std::string("Unexpected error while building the versions map: ") + error.what());
        stop = true;
        return;
      }
      std::lock_guard lock(progressMutex);
      count += static_cast<std::int64_t>(end - first);
      progress->setCompletedUnitCount(count);
    }
  };
  // Only a pool of several connections lets the threads read beside one another.
  auto* pool = dynamic_cast<core::db::DatabasePool*>(dbQueue().get());
  const bool parallel = pool && pool->configuration().maximumReaderCount >= 2;
  const auto threads = !parallel || list.size() < kVersionsPerThread
                           ? std::size_t{1}
                           : std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()),
                                                    kMaximumVersionThreads, list.size() / kVersionsPerThread});
  std::vector<std::thread> workers;
  for (std::size_t i = 1; i < threads; ++i) workers.emplace_back(work);
  work();
  for (auto& worker : workers) worker.join();

  for (std::size_t i = 0; i < list.size(); ++i) {
    auto& slot = built[i];
    for (auto& issue : slot.issues)
      addIssue(issue.kind, issue.objectType, std::move(issue.objectId), std::move(issue.message),
               std::move(issue.valueName));
    if (slot.error) {
      TREMOLINE_KIT_LOG(LogLevel::error,
                        "Skipping the version of Luminar image " + list[i]->_uuid + ": " + *slot.error);
      addIssue(LuminarReadingIssue::Kind::corruptedRow, CatalogObjectType::version, luminarVersionUuid(list[i]->_uuid),
               *slot.error);
    }
    if (slot.version) result[slot.version->_uuid] = std::move(slot.version);
  }
  publishProgress(ProgressScope::versionScanning);
  return result;
}

std::set<std::string> LuminarCatalogHelper::versionIds() {
  std::set<std::string> ids;
  for (const auto& uuid : masterIds()) ids.insert(luminarVersionUuid(uuid));
  return ids;
}

std::vector<VersionDefinitionPtr> LuminarCatalogHelper::versions(CancellationToken cancellation) {
  std::lock_guard lock(mutex_);
  if (!versionMap_) {
    auto map = buildVersionsMap(cancellation, nullptr);
    if (cancellation && cancellation->isCancelled()) return {};
    versionMap_ = std::move(map);
  }
  std::vector<VersionDefinitionPtr> result;
  for (const auto& [uuid, version] : *versionMap_) result.push_back(version);
  return result;
}

VersionDefinitionPtr LuminarCatalogHelper::version(const std::string& forId) {
  std::lock_guard lock(mutex_);
  if (const auto found = incrementalVersionMap_.find(forId); found != incrementalVersionMap_.end()) {
    return found->second;
  }
  if (!versionMap_) versions(nullptr);
  const auto found = versionMap_->find(forId);
  return found == versionMap_->end() ? nullptr : found->second;
}

std::optional<std::vector<VersionDefinitionPtr>> LuminarCatalogHelper::versions(const MasterDefinition& forMaster) {
  if (auto found = version(luminarVersionUuid(forMaster.uuid()))) return std::vector<VersionDefinitionPtr>{found};
  return std::nullopt;
}

bool LuminarCatalogHelper::hasVersion(const std::string& forId) { return version(forId) != nullptr; }

std::optional<std::vector<VersionDefinitionPtr>> LuminarCatalogHelper::incrementalVersions(
    const MasterDefinition& forMaster) {
  const auto* luminar = dynamic_cast<const LuminarMasterDefinition*>(&forMaster);
  if (!luminar) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto key = luminarVersionUuid(forMaster.uuid());
  if (versionMap_) {
    if (const auto found = versionMap_->find(key); found != versionMap_->end()) {
      return std::vector<VersionDefinitionPtr>{found->second};
    }
  }
  if (const auto found = incrementalVersionMap_.find(key); found != incrementalVersionMap_.end()) {
    return std::vector<VersionDefinitionPtr>{found->second};
  }
  auto map = buildVersionsMap(nullptr, std::make_shared<LuminarMasterDefinition>(*luminar));
  for (auto& [uuid, version] : map) incrementalVersionMap_[uuid] = version;
  const auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return std::vector<VersionDefinitionPtr>{found->second};
}

std::optional<std::int64_t> LuminarCatalogHelper::incrementalMasterCount() {
  std::lock_guard lock(mutex_);
  return masterMap_ ? static_cast<std::int64_t>(masterMap_->size()) : 0;
}

// ---- albums ----

void LuminarCatalogHelper::fillAlbumMembers(Database& db, LuminarAlbumDefinition& album) {
  std::set<std::string> members;
  db.forEachRow(q::kAlbumMembers, {album._id_int_64}, [&](const Row& row) {
    if (const auto guid = row.get<std::string>(0)) members.insert(luminarVersionUuid(*guid));
  });
  album._versionsUuids = std::move(members);
}

std::set<std::string> LuminarCatalogHelper::albumIds() {
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kAlbumIds, {}, [&](const Row& row) {
        if (const auto id = row.get<std::int64_t>(0)) ids.insert(std::to_string(*id));
      });
    });
  } catch (const std::exception&) {
  }
  return ids;
}

LuminarCatalogHelper::AlbumPlaces LuminarCatalogHelper::readAlbumPlaces(Database& db) {
  AlbumPlaces places;
  std::int64_t rank = 0;
  db.forEachRow(q::kAlbumOrder, {}, [&](const Row& row) {
    if (const auto id = row.get<std::int64_t>(0)) {
      places.rank[*id] = ++rank;
      places.parent[*id] = std::nullopt;
    }
  });
  // The albums above each album; the root filter and deleted rows are no albums, so they hold none.
  std::map<std::int64_t, std::set<std::int64_t>> above;
  try {
    db.forEachRow(q::kAlbumContainment, {}, [&](const Row& row) {
      const auto ancestor = row.get<std::int64_t>(0);
      const auto descendant = row.get<std::int64_t>(1);
      if (!ancestor || !descendant || *ancestor == *descendant) return;
      if (places.rank.count(*ancestor) && places.rank.count(*descendant)) above[*descendant].insert(*ancestor);
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::warning,
                      "Album containment not read, every album stands at the top: " + std::string(error.what()));
    return places;
  }
  // Luminar may list every album above one, not just its folder: the nearest is the one with the
  // most albums above it.
  for (const auto& [id, ancestors] : above) {
    std::optional<std::int64_t> nearest;
    std::size_t depth = 0;
    for (const auto ancestor : ancestors) {
      const auto found = above.find(ancestor);
      const std::size_t itsDepth = found == above.end() ? 0 : found->second.size();
      if (!nearest || itsDepth > depth) {
        nearest = ancestor;
        depth = itsDepth;
      }
    }
    places.parent[id] = nearest;
  }
  // A damaged catalog may nest albums in a loop: the album that closes it goes to the top. A walk
  // stops at an album known to reach the top, so a deep chain costs one walk.
  std::set<std::int64_t> reachesTop;
  for (auto& [id, parent] : places.parent) {
    std::vector<std::int64_t> walked{id};
    std::set<std::int64_t> seen{id};
    bool known = true;
    for (auto up = parent; up && !reachesTop.contains(*up); up = places.parent[*up]) {
      if (!seen.insert(*up).second) {
        // A loop above that this album is not in waits for its own album to be placed.
        known = *up == id;
        if (known) {
          parent.reset();
          places.placedAtTop.emplace_back(id, TreeCut::ring);
        }
        break;
      }
      walked.push_back(*up);
    }
    if (known) reachesTop.insert(walked.begin(), walked.end());
  }
  std::vector<std::int64_t> ids;
  for (const auto& [id, parent] : places.parent) ids.push_back(id);
  cutRingsAndDeepChains(
      ids, [&](std::int64_t id) { return places.parent.at(id); },
      [&](std::int64_t id, TreeCut why) {
        places.parent.at(id).reset();
        places.placedAtTop.emplace_back(id, why);
      });
  for (const auto& [id, parent] : places.parent)
    if (parent) places.holders.insert(*parent);
  return places;
}

std::shared_ptr<const LuminarCatalogHelper::AlbumPlaces> LuminarCatalogHelper::albumPlaces() {
  std::lock_guard lock(mutex_);
  if (!albumPlaces_) {
    std::shared_ptr<const AlbumPlaces> places;
    if (read([&](Database& db) { places = std::make_shared<const AlbumPlaces>(readAlbumPlaces(db)); }))
      albumPlaces_ = std::move(places);
  }
  return albumPlaces_;
}

void LuminarCatalogHelper::keepAlbumPlaces(std::shared_ptr<const AlbumPlaces> places) {
  std::lock_guard lock(mutex_);
  albumPlaces_ = std::move(places);
}

void LuminarCatalogHelper::placeAlbum(const AlbumPlaces& places, LuminarAlbumDefinition& album) const {
  if (const auto found = places.parent.find(album._id_int_64); found != places.parent.end() && found->second)
    album._parentUuid = std::to_string(*found->second);
  if (const auto found = places.rank.find(album._id_int_64); found != places.rank.end())
    album._orderNumber = found->second;
}

std::vector<AlbumDefinitionPtr> LuminarCatalogHelper::albums() {
  std::vector<AlbumDefinitionPtr> result;
  std::shared_ptr<const AlbumPlaces> places;
  // Kept and reported once the connection is given back: the reader's lock comes before it.
  std::vector<std::pair<std::string, std::string>> skipped;
  try {
    read([&](Database& db) {
      places = std::make_shared<const AlbumPlaces>(readAlbumPlaces(db));
      db.forEachRow(luminarSelectSQL<LuminarFilter>() + " WHERE marked_to_delete_bool = 0", {}, [&](const Row& row) {
        try {
          const auto filter = LuminarFilter::fromRow(row);
          if (!filter.isAlbumOrder()) return;
          auto album = std::make_shared<LuminarAlbumDefinition>(filter);
          placeAlbum(*places, *album);
          fillAlbumMembers(db, *album);
          result.push_back(album);
        } catch (const std::exception& error) {
          const auto id = row.value(0).toText().value_or("NULL");
          TREMOLINE_KIT_LOG(LogLevel::error,
                            "Unexpected DB error while executing Album query (filters) : " + std::string(error.what()));
          skipped.emplace_back("filters _id_int_64=" + id, error.what());
        }
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      "Unexpected DB error while executing Album query (filters) : " + std::string(error.what()));
  }
  for (auto& [id, message] : skipped)
    addIssue(LuminarReadingIssue::Kind::corruptedRow, CatalogObjectType::album, std::move(id), std::move(message));
  if (places) {
    for (const auto& album : result) {
      const auto& luminar = static_cast<const LuminarAlbumDefinition&>(*album);
      const auto placed = std::find_if(places->placedAtTop.begin(), places->placedAtTop.end(),
                                       [&](const auto& cut) { return cut.first == luminar._id_int_64; });
      if (placed == places->placedAtTop.end()) continue;
      addIssue(LuminarReadingIssue::Kind::placementLost, CatalogObjectType::album, album->name(),
               "The album '" + album->name() + "' of the Luminar catalog '" + getCatalogName() +
                   "' is placed at the top of the albums: " +
                   (placed->second == TreeCut::ring ? "the albums that held it hold each other"
                                                    : "its albums are nested too deep"));
    }
    keepAlbumPlaces(places);
  }
  // In Luminar's own order of its list.
  std::stable_sort(result.begin(), result.end(), [](const AlbumDefinitionPtr& a, const AlbumDefinitionPtr& b) {
    return a->orderNumber().value_or(0) < b->orderNumber().value_or(0);
  });
  return result;
}

AlbumDefinitionPtr LuminarCatalogHelper::album(const std::string& forId) {
  std::int64_t id = 0;
  try {
    std::size_t used = 0;
    id = std::stoll(forId, &used);
    if (used != forId.size()) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  AlbumDefinitionPtr result;
  std::shared_ptr<const AlbumPlaces> places;
  try {
    places = albumPlaces();
  } catch (const std::exception&) {
  }
  if (!places) places = std::make_shared<const AlbumPlaces>();
  try {
    std::shared_ptr<const AlbumPlaces> fresh;
    read([&](Database& db) {
      const auto row = db.fetchOne(luminarSelectSQL<LuminarFilter>() + " WHERE _id_int_64 = ? LIMIT 1", {id});
      if (!row) return;
      const auto filter = LuminarFilter::fromRow(*row);
      // The same rule as the listing: a deleted row is no album.
      if (filter.marked_to_delete_bool != 0 || !filter.isAlbumOrder()) return;
      auto album = std::make_shared<LuminarAlbumDefinition>(filter);
      result = album;
      // An album made since the places were read: read them again.
      if (!places->rank.count(id)) {
        fresh = std::make_shared<const AlbumPlaces>(readAlbumPlaces(db));
        places = fresh;
      }
      placeAlbum(*places, *album);
      fillAlbumMembers(db, *album);
    });
    if (fresh) keepAlbumPlaces(fresh);
  } catch (const std::exception&) {
  }
  return result;
}

std::optional<bool> LuminarCatalogHelper::isRootAlbum(const std::string& forId) {
  if (const auto found = album(forId)) return !found->parentUuid();
  return std::nullopt;
}

std::vector<std::string> LuminarCatalogHelper::folderIds() {
  std::vector<std::string> ids;
  try {
    if (const auto places = albumPlaces())
      for (const auto id : places->holders) ids.push_back(std::to_string(id));
  } catch (const std::exception&) {
  }
  return ids;
}

OrganizationFolderPtr LuminarCatalogHelper::folder(const std::string& forId) {
  const auto found = std::dynamic_pointer_cast<LuminarAlbumDefinition>(album(forId));
  // A folder is asked for by the id `folderIds()` gives, not by another spelling of it.
  if (!found || forId != std::to_string(found->_id_int_64)) return nullptr;
  try {
    const auto places = albumPlaces();
    if (!places || !places->holders.count(found->_id_int_64)) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return std::make_shared<LuminarAlbumFolder>(*found);
}

std::optional<bool> LuminarCatalogHelper::isRootFolder(const std::string& forId) {
  if (const auto found = folder(forId)) return !found->parentUuid();
  return std::nullopt;
}

}  // namespace tremoline::kit
