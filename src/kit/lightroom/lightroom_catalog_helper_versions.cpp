// The Lightroom reader's versions and their develop settings.

#include <algorithm>
#include <future>
#include <mutex>
#include <string_view>
#include <system_error>

#include "core/db/database.h"
#include "core/db/interrupt_on_cancel.h"
#include "core/db/row.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_catalog_helper_rows.h"
#include "kit/lightroom/lightroom_dates.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"
#include "kit/lightroom/lightroom_queries.h"
#include "kit/lightroom/lightroom_rows_ahead.h"
#include "platform/dispatch/allocator_arena.h"
#include "platform/dispatch/concurrent_iteration.h"
#include "platform/dispatch/pipelined_batches.h"
#include "platform/progress/progress.h"

namespace tremoline::kit {

namespace q = lightroom_detail;
using namespace lightroom_rows;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;

namespace {
// The issue of a version row whose master row is none of the catalog's.
constexpr std::string_view kMasterlessVersion = "The version has no master in the catalog.";
}  // namespace

// ---- Versions ------------------------------------------------------------------------------

std::set<std::string> LightroomCatalogHelper::versionIds() {
  return idSet(q::kVersionsAllVersionIdsQuery, "id_global", "Build VersionIds from DB");
}

void LightroomCatalogHelper::readVersionRows(Database& db, VersionInput& input, VersionRows* rows) {
  const auto first = [&](LightroomKeyedScan* scan, const char* table) {
    return scan ? scan->first(input.idLocal) : imageRow(db, table, input.idLocal);
  };
  LightroomImageScans* scans = rows ? &rows->scans : nullptr;
  // A develop row that cannot be read leaves the version unedited; the version itself is read.
  try {
    input.develop = first(scans ? &scans->develop : nullptr, "Adobe_imageDevelopSettings");
  } catch (const std::exception& error) {
    input.developFailure = error.what();
  }
  if (!input.ownVersion) {
    if (rows && rows->metadataUnscanned.count(input.idLocal)) scans = nullptr;
    input.iptc = first(scans ? &scans->iptc : nullptr, "AgLibraryIPTC");
    input.harvestedIptc = first(scans ? &scans->harvestedIptc : nullptr, "AgHarvestedIptcMetadata");
    input.harvestedExif = first(scans ? &scans->harvestedExif : nullptr, "AgHarvestedExifMetadata");
    input.additional =
        scans ? scans->additional.first(input.idLocal) : db.fetchOne(additionalRowsSql_, {input.idLocal});
    scans = rows ? &rows->scans : nullptr;
  }
  input.keywords = scans ? scans->keywords.all(input.idLocal) : imageRows(db, "AgLibraryKeywordImage", input.idLocal);
}

std::map<std::string, std::vector<std::shared_ptr<LightroomVersionDefinition>>>
LightroomCatalogHelper::versionsToMasterMap(CancellationToken cancellation, const LightroomMasterDefinition* restrictTo,
                                            const UuidTable<bool>* knownMasterIds) {
  using Map = std::map<std::string, std::vector<std::shared_ptr<LightroomVersionDefinition>>>;
  if (!restrictTo && versionsForMasterMap_) return {};
  if (restrictTo && versionsForMasterMap_ && versionsForMasterMap_->count(restrictTo->uuid())) {
    return Map{{restrictTo->uuid(), versionsForMasterMap_->at(restrictTo->uuid())}};
  }
  if (restrictTo && incrementalVersionsForMasterMap_ && incrementalVersionsForMasterMap_->count(restrictTo->uuid())) {
    return Map{{restrictTo->uuid(), incrementalVersionsForMasterMap_->at(restrictTo->uuid())}};
  }
  if (restrictTo && !incrementalVersionsForMasterMap_) {
    incrementalVersionsForMasterMap_.emplace();
    incrementalVersionMap_.emplace();
  }
  const bool skipMetadata = configuration().contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  // The caller's list of the catalog's masters when it has one: it is read once per reading.
  UuidTable<bool> ownIds;
  if (restrictTo) {
    ownIds.add(restrictTo->uuid(), true);
    ownIds.seal();
  } else if (!knownMasterIds) {
    ownIds = masterIdKeys();
  }
  const auto& accepted = knownMasterIds && !restrictTo ? *knownMasterIds : ownIds;
  // The versions hold their master: one master's are given the reader's where it is that one, else
  // one copy of it as it is now.
  std::shared_ptr<LightroomMasterDefinition> restrictedOwner;
  if (restrictTo) {
    if (masterMap_)
      if (const auto m = masterMap_->find(restrictTo->uuid()); m != masterMap_->end() && m->second.get() == restrictTo)
        restrictedOwner = m->second;
    if (!restrictedOwner) restrictedOwner = std::make_shared<LightroomMasterDefinition>(*restrictTo);
  }
  // In reading order; grouped by master once read. A map by master's text took a node, a text and a
  // list block for every master of the catalog, all at once beside the versions.
  std::vector<std::shared_ptr<LightroomVersionDefinition>> collected;
  Map result;
  bool complete = true;
  std::optional<std::string> failure;
  if (dbQueue()) {
    try {
      read([&](Database& db) {
        const core::db::InterruptOnCancel interruptOnCancel(db, cancellation);
        if (!restrictTo) useLargeReadCache(db);
        TextsById incomplete;
        const auto& localGlobal = masterLocalGlobalMap(db, incomplete);
        const auto count = restrictTo ? db.fetchValue<std::int64_t>(q::kVersionsSimpleCountQueryForTargetMaster,
                                                                    {restrictTo->id_local, restrictTo->id_local})
                                      : db.fetchValue<std::int64_t>(q::kVersionsSimpleCountQuery);
        startProgress(ProgressScope::versionScanning, count.value_or(1));
        std::int64_t handled = 0;
        // The versions of the whole catalog come in id_local order, as the rows beside them are
        // scanned; one master's are looked up one by one.
        std::optional<VersionRows> rows;
        if (!restrictTo) rows.emplace(db, previewsFolderPath());
        // Those rows are stepped on a thread of their own: this one steps the versions' query and
        // hands rows to the builders, and was the reading's slowest step.
        std::optional<LightroomScansAhead> scansAhead;
        if (rows) {
          scansAhead.emplace(rows->scans.each(),
                             [this](const std::function<void(Database&)>& task) { withOtherConnection(task); });
        }
        // One text for every version: their pyramid paths are made from it when asked for.
        const auto previewsFolder =
            std::make_shared<const std::string>(rows ? rows->previewsFolder : previewsFolderPath());
        // The rows are read here, in query order; the versions are built (their develop texts
        // decoded, most of the time of a reading) on the other processors, one batch while the
        // next is read, and taken in reading order. Small batches keep the texts waiting to a
        // few megabytes.
        constexpr std::size_t kBuildBatch = 256;
        // For a writer that takes one part at a time, what the reading made of a version (its
        // stack where it decoded whole, its metadata) is let go and made again for its part.
        const auto photoSource = restrictTo ? nullptr : photoSource_;
        const auto versionReading = LightroomVersionReading::make(previewsFolder, photoSource);
        const auto take = [&](VersionInput& input) {
          if (input.issue) {
            addIssue(input.issue->kind, CatalogObjectType::version, std::move(input.issue->objectId),
                     std::move(input.issue->message));
            return;
          }
          auto& version = input.version;
          {
            const auto uuid = version->uuid();
            std::lock_guard lock(kwvMutex_);
            setVersionTags(uuid, std::move(input.tags));
          }
          const auto& stack = version->_adjustments;
          if (stack && stack->decodingError) {
            addIssue(LightroomReadingIssue::Kind::undecodableDevelopSettings, CatalogObjectType::version,
                     version->uuid(), undecodableDevelopText(version->uuid(), *stack->decodingError));
          }
          // The master's metadata served its own version's reading; the master's own is made
          // again for its part, as the version's is.
          if (photoSource && input.ownVersion)
            if (const auto master = input.masterOwner.lock()) master->deferMetadata(photoSource);
          collected.push_back(std::move(version));
        };
        // Each build writes its own input only.
        const auto build = [&](VersionInput& input) {
          if (input.issue) return;
          try {
            buildVersion(input, skipMetadata, versionReading);
            const auto& built = input.version;
            if (photoSource && built) {
              if (input.developChecked || (built->_adjustments && !built->_adjustments->decodingError))
                built->deferAdjustments(photoSource, input.isRawFile);
              built->deferMetadata(photoSource);
            }
          } catch (const std::exception& error) {
            input.version.reset();
            input.issue = unreadableVersionRow(input.row, error);
          }
        };
        platform::PipelinedBatches<VersionInput> batches(kBuildBatch, build, take);
        const auto handle = [&](const Row& row) {
          if (!complete) return;
          if (cancellation && cancellation->isCancelled()) complete = false;
          countProgress(ProgressScope::versionScanning, ++handled);
          auto& input = batches.add();
          input.row = row;
          input.checksDevelopOnly = photoSource != nullptr;
          // Whatever one row holds, it costs that version only.
          try {
            input.idLocal = requireColumn<std::int64_t>(row, "id_local", "Adobe_images");
            const auto masterImage = optionalColumn<std::int64_t>(row, "masterImage");
            // The master's key serves both look-ups below, without its text read twice.
            const auto* masterKey = localGlobal.findKey(masterImage.value_or(input.idLocal));
            if (!masterKey) {
              TREMOLINE_KIT_LOG(LogLevel::severe, std::string("Encountered a `nil` masterId when building the "
                                                              "master->version map for LR. Skipping this master."));
              input.issue = LightroomReadingIssue{
                  LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::version,
                  optionalColumn<std::string>(row, "id_global").value_or("id_local=" + std::to_string(input.idLocal)),
                  std::string(kMasterlessVersion)};
            } else if (input.masterUuid = masterKey->text(); !accepted.count(*masterKey)) {
              batches.dropLast();
              return;
            } else {
              input.master = restrictTo;
              input.masterOwner = restrictedOwner;
              if (!restrictTo && masterMap_) {
                const auto m = masterMap_->find(*masterKey);
                if (m != masterMap_->end()) {
                  input.master = m->second.get();
                  input.masterOwner = m->second;
                }
              }
              input.ownVersion = input.master && input.master->id_local == input.idLocal &&
                                 dynamic_cast<const LightroomPhotoMetadata*>(input.master->_metadata.get());
              // Rows the build would refuse are refused here, before the rows beside are read.
              requireColumn<std::string>(row, "id_global", "Adobe_images");
              readVersionRows(db, input, rows ? &*rows : nullptr);
            }
          } catch (const std::exception& error) {
            input.issue = unreadableVersionRow(row, error);
          }
          batches.addedOne();
        };
        if (restrictTo) {
          db.forEachRow(q::kVersionsForMasterQuery, {restrictTo->id_local, restrictTo->id_local}, handle);
        } else {
          const auto withConnection = [this](const std::function<void(Database&)>& task) { withOtherConnection(task); };
          forEachRowSteppedAhead(db, q::kVersionsQuery, withConnection, cancellation, [&](Row& row) { handle(row); });
        }
        batches.finish();
      });
    } catch (const std::exception& error) {
      // A statement interrupted for a cancellation is no failure.
      if (cancellation && cancellation->isCancelled()) {
        complete = false;
      } else {
        failure = error.what();
        TREMOLINE_KIT_LOG(LogLevel::severe,
                          "Unexpected error while building the versions map: " + std::string(error.what()));
      }
    }
    // Observers see the pass end, whether it completed, failed or was cancelled.
    completeProgress(ProgressScope::versionScanning);
  }
  // A pass cut short by an error is never cached, nor passed off as the catalog's versions.
  if (failure) {
    if (!restrictTo) versionsForMasterMap_.reset();
    throw CatalogError(CatalogError::Case::cannotAccessVersion,
                       "Cannot read the versions of the Lightroom catalog '" + catalogFileName() + "': " + *failure);
  }
  // Each master's versions in reading order, the masters in the order of their uuids.
  std::stable_sort(collected.begin(), collected.end(),
                   [](const auto& a, const auto& b) { return compare(a->masterUuidHeld(), b->masterUuidHeld()) < 0; });
  const auto eachMaster = [&collected](const auto& take) {
    for (auto first = collected.begin(); first != collected.end();) {
      auto last = std::next(first);
      while (last != collected.end() && compare((*last)->masterUuidHeld(), (*first)->masterUuidHeld()) == 0) ++last;
      const std::string key = (*first)->masterUuidText();
      take(key, std::vector<std::shared_ptr<LightroomVersionDefinition>>(std::make_move_iterator(first),
                                                                         std::make_move_iterator(last)));
      first = last;
    }
  };
  // Only a whole, uncancelled reading becomes the cache; the callers of a whole reading look
  // there rather than in a copy.
  if (complete && !restrictTo) {
    ByOwnUuid<std::vector<std::shared_ptr<LightroomVersionDefinition>>> cache;
    eachMaster([&cache](const std::string& key, std::vector<std::shared_ptr<LightroomVersionDefinition>> list) {
      cache.add(key, std::move(list));
    });
    collected = {};
    cache.seal();
    versionsForMasterMap_ = std::move(cache);
    return {};
  }
  eachMaster([&result](const std::string& key, std::vector<std::shared_ptr<LightroomVersionDefinition>> list) {
    result.emplace_hint(result.end(), key, std::move(list));
  });
  if (complete) {
    for (const auto& [masterUuid, list] : result) {
      (*incrementalVersionsForMasterMap_)[masterUuid] = list;
      for (const auto& version : list) (*incrementalVersionMap_)[version->uuid()] = version;
    }
  } else {
    versionsForMasterMap_.reset();
  }
  return result;
}

void LightroomCatalogHelper::buildVersion(VersionInput& input, bool skipMetadata,
                                          const std::shared_ptr<const LightroomVersionReading>& reading) const {
  const Row& row = input.row;
  const auto* master = input.master;
  const auto idLocal = input.idLocal;
  const auto rating = optionalColumn<std::int64_t>(row, "rating").value_or(0);
  auto v = std::make_shared<LightroomVersionDefinition>(requireColumn<std::string>(row, "id_global", "Adobe_images"),
                                                        input.masterUuid);
  v->modelId = idLocal;
  v->_isMasterVersion = !optionalColumn<std::int64_t>(row, "masterImage").has_value();
  const auto fileFormat = optionalColumn<std::string>(row, "fileFormat");
  const bool isRawFile = optionalColumn<bool>(row, "isRawFile").value_or(false);
  input.isRawFile = isRawFile;
  v->_hasRawMaster = (fileFormat && *fileFormat == "RAW") || isRawFile;
  if (auto name = sharedText(optionalText(row, "copyName"))) v->setVersionName(std::move(name));
  v->_reading = reading;
  v->_versionNumber = -1;
  v->hasAdjustments = true;
  v->hasEnabledAdjustments = true;
  if (const auto recorded = recordedCaptureTime(row, false)) {
    v->_captureDate = recorded->date;
    v->setCaptureDateOffset(recorded->utcOffset);
  }
  if (master) v->_master = input.masterOwner.lock();
  const auto fw = sizeColumn(row, "fileWidth");
  const auto fh = sizeColumn(row, "fileHeight");
  if (fw && fh) v->setMasterFileSize(fw, fh);
  const auto masterPixelWidth = v->masterPixelWidth();
  const auto masterPixelHeight = v->masterPixelHeight();
  const auto masterFileWidth = v->masterFileWidth();
  const auto masterFileHeight = v->masterFileHeight();
  v->lrOrientation = lrImageOrientationFromRawValue(optionalColumn<std::string>(row, "orientation").value_or("AB"));
  std::optional<Adobe_imageDevelopSettings> develop;
  auto developFailure = std::move(input.developFailure);
  if (!developFailure && input.develop) {
    try {
      develop = Adobe_imageDevelopSettings::decode(std::move(*input.develop));
    } catch (const std::exception& error) {
      developFailure = error.what();
    }
  }
  input.develop.reset();
  const bool swap = v->lrOrientation && swapsDimensions(*v->lrOrientation);
  if (develop && develop->croppedWidth && develop->croppedHeight) {
    if (!v->lrOrientation) {
      v->_pixelWidth = masterPixelWidth;
      v->_pixelHeight = masterPixelHeight;
    } else {
      v->_pixelWidth = swap ? develop->croppedHeight : develop->croppedWidth;
      v->_pixelHeight = swap ? develop->croppedWidth : develop->croppedHeight;
    }
  } else if (!v->lrOrientation || !masterFileWidth || !masterFileHeight) {
    v->_pixelWidth = masterPixelWidth;
    v->_pixelHeight = masterPixelHeight;
  } else {
    v->_pixelWidth = swap ? masterFileHeight : masterFileWidth;
    v->_pixelHeight = swap ? masterFileWidth : masterFileHeight;
  }
  const auto preview = pyramidPreviewData_.find(idLocal);
  if (preview != pyramidPreviewData_.end()) {
    v->pyramidUuid = preview->second.uuid;
    v->_digest = preview->second.digest;
    v->_pyramidInPreviewsFolder = reading && reading->previewsFolder;
  } else if (master && master->fileUuid && develop && develop->digest) {
    v->_digest = develop->digest;
    v->pyramidUuid = master->fileUuid;
    v->_pyramidInPreviewsFolder = reading && reading->previewsFolder;
  }
  v->_lastEditedDate = q::referenceDateFromReal(valueOf(row, "touchtime"));
  if (!v->_lastEditedDate) v->_lastEditedDate = q::referenceDateFromReal(valueOf(row, "copyCreationTime"));
  v->_lastMetadataSyncDate = q::referenceDateFromReal(valueOf(row, "lastSynchronizedTimestamp"));
  v->setChangeTag(optionalColumn<std::int64_t>(row, "touchCount"));

  // The master's file was read with the master (or is now, once), from the same path: its
  // properties serve every version of it. Only a raw master's versions take anything of them.
  const bool takesCameraWhiteBalance =
      !skipMetadata && v->masterFilePath() && !v->masterFileIsOffline() && v->_hasRawMaster;
  const core::ImageProperties* masterProperties =
      master && takesCameraWhiteBalance ? master->fileProperties() : nullptr;
  if (developFailure) {
    v->buildAdjustmentsWithoutData(*developFailure, skipMetadata, masterProperties);
  } else if (input.checksDevelopOnly) {
    input.developChecked =
        v->checkAdjustmentsFromData(develop, isRawFile, skipMetadata, developInterner_.get(), masterProperties);
  } else {
    v->buildAdjustmentsFromData(develop, isRawFile, skipMetadata, developInterner_.get(), masterProperties);
  }
  develop.reset();

  // The master's own version has the master's rows: they were read a moment ago with the master.
  const auto* masterMetadata =
      input.ownVersion ? dynamic_cast<const LightroomPhotoMetadata*>(master->_metadata.get()) : nullptr;
  std::shared_ptr<LightroomPhotoMetadata> metadata;
  if (masterMetadata) {
    metadata = std::make_shared<LightroomPhotoMetadata>(*masterMetadata, master->_captureDate, v->_captureDate, rating);
  } else {
    const auto decoded = [&]<class Record>(const std::optional<Row>& found) -> std::optional<Record> {
      if (!found) return std::nullopt;
      return Record::decode(*found);
    };
    const auto iptc = decoded.operator()<AgLibraryIPTC>(input.iptc);
    auto harvestedIptc = decoded.operator()<AgHarvestedIptcMetadata>(input.harvestedIptc);
    auto harvestedExif = decoded.operator()<AgHarvestedExifMetadata>(input.harvestedExif);
    // Decoded for its checks only: the packet is read back from the catalog when it is asked for.
    const auto additional = decoded.operator()<Adobe_AdditionalMetadata>(input.additional);
    metadata = std::make_shared<LightroomPhotoMetadata>(
        iptc ? iptc->caption : std::nullopt, iptc ? iptc->copyright : std::nullopt, std::move(harvestedExif),
        std::move(harvestedIptc), storedXmp(additional.has_value(), idLocal), metadataHelper_,
        master ? master->_captureDate : std::nullopt, v->_captureDate, rating);
  }
  metadata->setDateOffsets(master ? master->captureDateOffset() : std::nullopt, v->captureDateOffset());
  // The version's row holds its orientation, the user's turns included.
  if (v->lrOrientation) metadata->setOrientation(exifOrientation(*v->lrOrientation));
  v->_metadata = std::move(metadata);
  input.iptc.reset();
  input.harvestedIptc.reset();
  input.harvestedExif.reset();
  input.additional.reset();

  const auto pick = optionalColumn<std::int64_t>(row, "pick").value_or(0);
  v->setFlagStatus(pick == -1  ? PhotoStatusFlag::rejected
                   : pick == 1 ? PhotoStatusFlag::picked
                               : PhotoStatusFlag::none);
  v->setColorTag(photoColorTagFromLabel(optionalColumn<std::string>(row, "colorLabels")));

  input.tags.clear();
  for (const auto& link : input.keywords) input.tags.push_back(AgLibraryKeywordImage::decode(link).tag);
  input.keywords.clear();
  input.version = std::move(v);
}

namespace {
std::string keyText(const std::string& key) { return key; }
std::string keyText(const UuidKey& key) { return key.text(); }

CatalogError forgottenVersions(const std::string& what) {
  return CatalogError(CatalogError::Case::cannotAccessVersion,
                      "The versions of " + what + " were let go once written and cannot be read again");
}
}  // namespace

std::vector<VersionDefinitionPtr> LightroomCatalogHelper::versions(CancellationToken cancellation) {
  if (versionsForgotten_) throw forgottenVersions("the catalog '" + catalogFileName() + "'");
  if (versionMap_) {
    std::vector<VersionDefinitionPtr> cached;
    for (const auto& [id, version] : *versionMap_) cached.push_back(version);
    return cached;
  }
  if (!masterMap_) masters(cancellation);
  if (cancellation && cancellation->isCancelled()) return {};
  const auto ids = masterIdKeys();
  const auto uncached = versionsToMasterMap(cancellation, nullptr, &ids);
  if (cancellation && cancellation->isCancelled()) return {};
  ByOwnUuid<std::shared_ptr<LightroomVersionDefinition>> byId;
  // No structured binding: the log line captures the name, which clang 14 refuses for a binding.
  const auto collect = [&](const auto& map) {
    for (const auto& entry : map) {
      const std::string masterUuid = keyText(entry.first);
      if (!ids.count(masterUuid)) {
        TREMOLINE_KIT_LOG(LogLevel::error, "Rejecting version for masterId " + masterUuid + " in catalog " +
                                               catalogFileName() + " as it does not appear to be valid");
        continue;
      }
      for (const auto& version : entry.second) {
        // A later version of the same uuid wins.
        byId.add(version->uuid(), version);
      }
    }
  };
  if (versionsForMasterMap_) {
    collect(*versionsForMasterMap_);
  } else {
    collect(uncached);
  }
  byId.seal();
  std::vector<VersionDefinitionPtr> result;
  for (const auto& [id, version] : byId) result.push_back(version);
  // A reading that did not complete is not remembered.
  if (versionsForMasterMap_) versionMap_ = std::move(byId);
  return result;
}

std::optional<std::vector<VersionDefinitionPtr>> LightroomCatalogHelper::versions(const MasterDefinition& forMaster) {
  if (versionsByPart_) return heldVersions(forMaster);
  if (incrementalVersionsForMasterMap_) {
    const auto it = incrementalVersionsForMasterMap_->find(forMaster.uuid());
    if (it != incrementalVersionsForMasterMap_->end())
      return std::vector<VersionDefinitionPtr>(it->second.begin(), it->second.end());
  }
  if (!masterMap_) masters(nullptr);
  if (versionsForgotten_ && masterMap_)
    if (const auto master = masterMap_->find(forMaster.uuid());
        master != masterMap_->end() && master->second && master->second->_versionsForgotten)
      throw forgottenVersions("the master '" + master->second->uuid() + "'");
  // Looked up in the cached map, never in a copy of it: a writer asks once per master.
  const auto listed = [&](const auto& map) -> std::optional<std::vector<VersionDefinitionPtr>> {
    const auto it = map.find(forMaster.uuid());
    if (it == map.end()) return std::nullopt;
    return std::vector<VersionDefinitionPtr>(it->second.begin(), it->second.end());
  };
  if (versionsForMasterMap_) return listed(*versionsForMasterMap_);
  // A whole reading that completes goes into the cache and answers empty.
  const auto uncached = versionsToMasterMap(nullptr, nullptr);
  return versionsForMasterMap_ ? listed(*versionsForMasterMap_) : listed(uncached);
}

VersionDefinitionPtr LightroomCatalogHelper::version(const std::string& forId) {
  // Made a part at a time, a version is known while its master is held: no whole reading is made
  // for one asked otherwise.
  if (versionsByPart_) {
    const std::lock_guard lock(heldMutex_);
    const auto it = heldVersionById_.find(forId);
    return it == heldVersionById_.end() ? nullptr : it->second;
  }
  if (incrementalVersionMap_) {
    const auto it = incrementalVersionMap_->find(forId);
    if (it != incrementalVersionMap_->end()) return it->second;
  }
  if (!versionMap_) versions(nullptr);
  if (!versionMap_) return nullptr;
  const auto it = versionMap_->find(forId);
  return it == versionMap_->end() ? nullptr : it->second;
}

bool LightroomCatalogHelper::hasVersion(const std::string& forId) {
  if (versionsByPart_) {
    const std::lock_guard lock(heldMutex_);
    return heldVersionById_.count(forId) != 0;
  }
  return versionsForMasterMap_ && versionMap_ && versionMap_->count(forId);
}

std::optional<std::vector<VersionDefinitionPtr>> LightroomCatalogHelper::incrementalVersions(
    const MasterDefinition& forMaster) {
  const auto* master = dynamic_cast<const LightroomMasterDefinition*>(&forMaster);
  if (!master) return std::nullopt;
  const auto map = versionsToMasterMap(nullptr, master);
  const auto it = map.find(master->uuid());
  if (it == map.end()) return std::nullopt;
  return std::vector<VersionDefinitionPtr>(it->second.begin(), it->second.end());
}

std::optional<std::int64_t> LightroomCatalogHelper::incrementalMasterCount() {
  return masterMap_ ? static_cast<std::int64_t>(masterMap_->size()) : 0;
}

void LightroomCatalogHelper::willWritePhotosByPart() {
  if (!dbQueue() || versionsForMasterMap_) return;
  photoSource_ = std::make_shared<LightroomPhotoSource>(
      dbQueue(), developInterner_, metadataHelper_, xmpStore_,
      configuration().contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk));
}

std::optional<std::vector<VersionDefinitionPtr>> LightroomCatalogHelper::heldVersions(
    const MasterDefinition& forMaster) {
  const auto held = [&]() -> std::optional<std::optional<std::vector<VersionDefinitionPtr>>> {
    const std::lock_guard lock(heldMutex_);
    const auto it = heldVersionsOfMaster_.find(forMaster.uuid());
    if (it == heldVersionsOfMaster_.end()) return std::nullopt;
    // As a whole reading answers for a master without versions.
    if (it->second.empty()) return std::optional<std::vector<VersionDefinitionPtr>>();
    return std::vector<VersionDefinitionPtr>(it->second.begin(), it->second.end());
  };
  if (auto found = held()) return *found;
  if (!masterMap_) masters(nullptr);
  if (!masterMap_) return std::nullopt;
  const auto master = masterMap_->find(forMaster.uuid());
  if (master == masterMap_->end() || !master->second) return std::nullopt;
  if (master->second->_versionsForgotten) throw forgottenVersions("the master '" + master->second->uuid() + "'");
  // Asked before its part (a pair's other master): read alone, and held until it is written.
  readHeldVersions({master->second});
  if (auto found = held()) return *found;
  return std::nullopt;
}

void LightroomCatalogHelper::holdVersionsByPart(const std::vector<std::string>& masterUuids) {
  versionsByPart_ = true;
  if (!masterMap_) return;
  std::vector<std::shared_ptr<LightroomMasterDefinition>> masters;
  std::vector<std::pair<std::int64_t, std::string>> unbuilt;
  std::set<std::string> taken;
  const auto take = [&](const std::string& uuid) {
    if (!taken.insert(uuid).second) return;
    {
      const std::lock_guard lock(heldMutex_);
      if (heldVersionsOfMaster_.count(uuid)) return;
      // A row that gave no master: its versions are registered all the same.
      if (const auto row = unbuiltMasterRows_.find(uuid); row != unbuiltMasterRows_.end()) {
        unbuilt.emplace_back(row->second, uuid);
        return;
      }
    }
    const auto found = masterMap_->find(uuid);
    if (found != masterMap_->end() && found->second && !found->second->_versionsForgotten)
      masters.push_back(found->second);
  };
  for (const auto& uuid : masterUuids) take(uuid);
  // A pair's other master is written with this one: it is held now, with the same statements, and
  // stays held until its own part is written.
  const auto asked = masters.size();
  for (std::size_t i = 0; i < asked; ++i)
    if (const auto alternate = masters[i]->alternateMasterUuid()) take(*alternate);
  std::vector<std::int64_t> images;
  images.reserve(masters.size());
  for (const auto& master : masters) images.push_back(master->id_local);
  // The masters' metadata rows are read on a connection of their own while the versions are read
  // here; the versions' develop rows come with them, so a master needs only its metadata rows.
  auto masterRows = std::async(std::launch::async, [this, images = std::move(images)]() mutable {
    photoSource_->holdRows(std::move(images), false);
  });
  // Read before the masters' metadata is made again: a master's own version is then read as the
  // whole reading reads it.
  try {
    readHeldVersions(masters, unbuilt);
  } catch (const std::exception& error) {
    // Not held: each master's versions are read again when asked for, where the failure is met.
    TREMOLINE_KIT_LOG(LogLevel::error, "'" + catalogFileName() + "' : " + error.what());
  }
  masterRows.get();
  for (const auto& master : masters) master->holdMetadata();
  photoSource_->letHeldRowsGo();
}

void LightroomCatalogHelper::holdPhotosForWriting(const std::vector<std::string>& masterUuids) {
  if (!photoSource_) return;
  if (!versionsForMasterMap_) return holdVersionsByPart(masterUuids);
  std::vector<LightroomVersionDefinition*> versions;
  std::vector<LightroomMasterDefinition*> masters;
  for (const auto& uuid : masterUuids) {
    if (masterMap_)
      if (const auto master = masterMap_->find(uuid); master != masterMap_->end() && master->second)
        masters.push_back(master->second.get());
    const auto found = versionsForMasterMap_->find(uuid);
    if (found == versionsForMasterMap_->end()) continue;
    for (const auto& version : found->second)
      if (version) versions.push_back(version.get());
  }
  // The part's rows and packets come from a few statements, not several for each image.
  std::vector<std::int64_t> images, packets;
  for (auto* master : masters) {
    images.push_back(master->id_local);
    if (master->_deferredHasXmp && master->_metadataDeferred) packets.push_back(master->id_local);
  }
  for (auto* version : versions) {
    images.push_back(version->modelId);
    if (version->_deferredHasXmp && version->_metadataDeferred && !version->_metadata)
      packets.push_back(version->modelId);
  }
  photoSource_->holdRows(std::move(images));
  if (xmpStore_ && !packets.empty()) {
    std::sort(packets.begin(), packets.end());
    packets.erase(std::unique(packets.begin(), packets.end()), packets.end());
    try {
      dbQueue()->read([&](core::db::Database& db) { keepPackets(db, lightroomKeyList(packets), *xmpStore_); });
    } catch (const std::exception&) {
      // Each packet is then read when it is asked for, where a failure is met.
    }
  }
  // Decoding is most of a version's reading: a part's are made again on every processor.
  platform::concurrentForEach(versions, [](LightroomVersionDefinition* version) {
    version->holdAdjustments();
    version->holdMetadata();
  });
  for (auto* master : masters) master->holdMetadata();
  photoSource_->letHeldRowsGo();
}

std::vector<std::string> LightroomCatalogHelper::putHeldPhotosBack(const std::vector<std::string>& masterUuids) {
  std::vector<std::string> putBack;
  // A whole reading's versions stay where they are: only a part's are read again.
  if (!versionsByPart_ || !masterMap_) return putBack;
  std::lock_guard lock(kwvMutex_);
  for (const auto& uuid : masterUuids) {
    const auto master = masterMap_->find(uuid);
    if (master == masterMap_->end() || !master->second || master->second->_versionsForgotten) continue;
    master->second->letHeldMetadataGo();
    const std::lock_guard held(heldMutex_);
    const auto found = heldVersionsOfMaster_.find(uuid);
    if (found == heldVersionsOfMaster_.end()) continue;
    for (const auto& version : found->second) {
      eraseVersionTags(version->uuid());
      heldVersionById_.erase(version->uuid());
      putBack.push_back(version->uuid());
    }
    heldVersionsOfMaster_.erase(found);
  }
  letForgottenPlacesGo();
  return putBack;
}

struct LightroomCatalogHelper::VersionFactsAhead {
  VersionFactsAhead() = default;
  VersionFactsAhead(const VersionFactsAhead&) = delete;
  VersionFactsAhead& operator=(const VersionFactsAhead&) = delete;
  // The reading refers to this: it ends before this goes.
  ~VersionFactsAhead() {
    if (read.valid()) read.wait();
  }
  // Each version's texts in one buffer, known by their places: a row of texts each took several
  // times these bytes, held through the masters' reading.
  struct Entry {
    std::size_t uuid, master, copyName;
    std::uint32_t uuidSize, masterSize, copyNameSize;
    PhotoColorTag colorTag;
    bool isMasterVersion;
  };
  std::string texts;
  std::vector<Entry> entries;
  std::multimap<std::int64_t, LightroomReadingIssue> masterless;
  std::future<void> read;

  void keep(const PhotoVersionFacts& facts) {
    const auto place = [this](std::string_view text) {
      const auto at = texts.size();
      texts.append(text);
      return at;
    };
    const auto size = [](std::string_view text) { return static_cast<std::uint32_t>(text.size()); };
    entries.push_back({place(facts.uuid), place(facts.masterUuid), place(facts.copyName), size(facts.uuid),
                       size(facts.masterUuid), size(facts.copyName), facts.colorTag, facts.isMasterVersion});
  }
  void handOn(const PhotoVersionFactsVisit& visit) const {
    const std::string_view all(texts);
    for (const auto& entry : entries) {
      PhotoVersionFacts facts;
      facts.uuid = all.substr(entry.uuid, entry.uuidSize);
      facts.masterUuid = all.substr(entry.master, entry.masterSize);
      facts.copyName = all.substr(entry.copyName, entry.copyNameSize);
      facts.colorTag = entry.colorTag;
      facts.isMasterVersion = entry.isMasterVersion;
      visit(facts);
    }
  }
};

void LightroomCatalogHelper::readVersionFactsAhead() {
  if (!dbQueue() || versionFactsAhead_) return;
  auto ahead = std::make_shared<VersionFactsAhead>();
  auto* into = ahead.get();
  try {
    ahead->read = std::async(std::launch::async, [this, into, arena = platform::currentAllocatorArena()] {
      const platform::AllocatorArenaScope sameArena(arena);
      readVersionFacts([into](const PhotoVersionFacts& facts) { into->keep(facts); }, into->masterless);
      // Grown by doubling, the two held up to half as much again as the facts, through the rest of
      // the masters' reading; given back here, while few masters are made yet.
      into->texts.shrink_to_fit();
      into->entries.shrink_to_fit();
    });
  } catch (const std::system_error&) {
    // No thread to be had: they are read when asked for.
    return;
  }
  versionFactsAhead_ = std::move(ahead);
}

void LightroomCatalogHelper::readVersionFacts(const PhotoVersionFactsVisit& visit,
                                              std::multimap<std::int64_t, LightroomReadingIssue>& masterless) {
  // The versions of the catalog's masters, as the reading of the versions takes them.
  const auto ids = masterIdKeys();
  read([&](Database& db) {
    db.forEachRow(q::kPhotoVersionFactsQuery, {}, [&](const Row& row) {
      const auto uuid = row.get<std::string>(0);
      const auto masterUuid = row.get<std::string>(1);
      if (!masterUuid) {
        const auto image = row.get<std::int64_t>(5).value_or(0);
        masterless.emplace(
            image,
            LightroomReadingIssue{LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::version,
                                  uuid.value_or("id_local=" + std::to_string(image)), std::string(kMasterlessVersion)});
        return;
      }
      // A row without its uuid, or of no master of the catalog, is no version the reading makes.
      if (!uuid || !ids.count(*masterUuid)) return;
      PhotoVersionFacts facts;
      facts.uuid = *uuid;
      facts.masterUuid = *masterUuid;
      facts.isMasterVersion = row.get<std::int64_t>(2).value_or(1) != 0;
      facts.colorTag = photoColorTagFromLabel(row.get<std::string>(3));
      const auto copyName = row.get<std::string>(4);
      if (!facts.isMasterVersion && copyName) facts.copyName = *copyName;
      visit(facts);
    });
  });
}

bool LightroomCatalogHelper::forEachPhotoVersionFacts(const PhotoVersionFactsVisit& visit) {
  if (!dbQueue()) return false;
  // The rows no master names are issues the whole reading notes; by part, no part reads them.
  std::multimap<std::int64_t, LightroomReadingIssue> masterless;
  try {
    // Read beside the masters where it could be; otherwise here, where a failure is met.
    bool handedOn = false;
    if (const auto ahead = std::exchange(versionFactsAhead_, nullptr)) {
      try {
        ahead->read.get();
        handedOn = true;
      } catch (const std::exception& error) {
        TREMOLINE_KIT_LOG(LogLevel::debug, "The versions' facts were not read beside: " + std::string(error.what()));
      }
      if (handedOn) {
        ahead->handOn(visit);
        masterless = std::move(ahead->masterless);
      }
    }
    if (!handedOn) readVersionFacts(visit, masterless);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      "'" + catalogFileName() + "' : the versions' facts cannot be read at once: " + error.what());
    return false;
  }
  // No structured binding: the log line captures the message, which clang 14 refuses for a binding.
  for (const auto& entry : masterless)
    TREMOLINE_KIT_LOG(LogLevel::error, "'" + catalogFileName() + "' : " + entry.second.message);
  {
    // Asked again, the facts replace the issues they noted before, not those of the parts held.
    const std::lock_guard lock(heldMutex_);
    std::erase_if(partVersionIssues_, [](const auto& entry) { return entry.second.message == kMasterlessVersion; });
    partVersionIssues_.merge(masterless);
  }
  // A writer taking a part at a time makes the versions with its parts, none before.
  if (photoSource_ && !versionsForMasterMap_) versionsByPart_ = true;
  return true;
}

void LightroomCatalogHelper::letWholeReadingsGo() {
  // Read ahead for a registry that was made otherwise.
  versionFactsAhead_.reset();
  std::lock_guard lock(kwvMutex_);
  masterLocalGlobalMap_.reset();
  // The lists by session hold every master: a writer lets them go a part at a time.
  importMasterMap_.reset();
  // Their large page caches too: some 8 MB a connection, full after a large catalog, that a photo
  // read alone does not need.
  if (const auto& db = dbQueue()) db->withEachIdleConnection(lightroom_rows::useOrdinaryReadCache);
}

void LightroomCatalogHelper::letWrittenPhotosGo(const std::vector<std::string>& masterUuids) {
  letWrittenPhotosGo(masterUuids, {});
}

// With kwvMutex_ held. As a whole reading's versions are let go and forgotten.
void LightroomCatalogHelper::letHeldVersionsGo(const std::string& masterUuid, LightroomMasterDefinition* master,
                                               const std::function<bool(const std::string&)>& keepsVersions,
                                               std::vector<std::string>& forgotten) {
  const std::lock_guard lock(heldMutex_);
  const auto found = heldVersionsOfMaster_.find(masterUuid);
  if (found == heldVersionsOfMaster_.end()) return;
  for (const auto& version : found->second) {
    version->letWrittenBulkGo(&writtenRelease_);
    eraseVersionTags(version->uuid());
  }
  if (!master || !keepsVersions || keepsVersions(masterUuid)) return;
  for (auto& version : found->second) {
    forgotten.push_back(version->uuid());
    heldVersionById_.erase(version->uuid());
    writtenRelease_.gather(std::move(version));
  }
  heldVersionsOfMaster_.erase(found);
  master->_versionsForgotten = true;
  versionsForgotten_ = true;
}

std::vector<std::string> LightroomCatalogHelper::forgetWrittenVersions(const std::vector<std::string>& masterUuids) {
  std::vector<std::string> forgotten;
  if (versionsByPart_ && masterMap_) {
    std::lock_guard lock(kwvMutex_);
    const auto forgetsAll = [](const std::string&) { return false; };
    for (const auto& uuid : masterUuids)
      if (const auto master = masterMap_->find(uuid); master != masterMap_->end() && master->second)
        letHeldVersionsGo(uuid, master->second.get(), forgetsAll, forgotten);
    letForgottenPlacesGo();
    return forgotten;
  }
  // Only a whole reading's versions are forgotten: a partial one is read again when asked.
  if (!masterMap_ || !versionsForMasterMap_ || !versionMap_) return forgotten;
  std::lock_guard lock(kwvMutex_);
  for (const auto& uuid : masterUuids) {
    const auto master = masterMap_->find(uuid);
    const auto versions = versionsForMasterMap_->find(uuid);
    if (master == masterMap_->end() || !master->second || versions == versionsForMasterMap_->end()) continue;
    for (const auto& version : versions->second)
      if (version) eraseVersionTags(version->uuid());
    forgetVersionsOf(*master->second, versions, forgotten);
  }
  letForgottenPlacesGo();
  return forgotten;
}

std::vector<std::string> LightroomCatalogHelper::forgetWrittenMasters(const std::vector<std::string>& masterUuids) {
  if (!masterMap_ || !versionsByPart_) return {};
  std::lock_guard lock(kwvMutex_);
  auto forgotten = eraseMastersWithoutVersions(*masterMap_, masterUuids);
  if (masterRecords_) {
    for (const auto& uuid : forgotten) masterRecords_->erase(uuid);
    masterRecords_->letHolesGo();
  }
  return forgotten;
}

std::vector<std::string> LightroomCatalogHelper::letWrittenPhotosGo(
    const std::vector<std::string>& masterUuids, const std::function<bool(const std::string&)>& keepsVersions) {
  std::vector<std::string> forgotten;
  std::lock_guard lock(kwvMutex_);
  // The whole readings that need the masters' uuids by id are over once a writer lets photos go;
  // a reading of one master's versions after makes them again.
  masterLocalGlobalMap_.reset();
  for (const auto& uuid : masterUuids) {
    LightroomMasterDefinition* master = nullptr;
    if (masterMap_)
      if (const auto found = masterMap_->find(uuid); found != masterMap_->end() && found->second) {
        master = found->second.get();
        master->letWrittenBulkGo(&writtenRelease_);
      }
    if (versionsByPart_) {
      letHeldVersionsGo(uuid, master, keepsVersions, forgotten);
      continue;
    }
    if (!versionsForMasterMap_) continue;
    const auto versions = versionsForMasterMap_->find(uuid);
    if (versions == versionsForMasterMap_->end()) continue;
    for (const auto& version : versions->second) {
      if (!version) continue;
      version->letWrittenBulkGo(&writtenRelease_);
      eraseVersionTags(version->uuid());
    }
    // As `forgetWrittenVersions` does, without finding the master and its versions again.
    if (master && versionMap_ && keepsVersions && !keepsVersions(uuid)) forgetVersionsOf(*master, versions, forgotten);
  }
  letForgottenPlacesGo();
  return forgotten;
}

// With kwvMutex_ held. The tables' finds are not locked: the writer lets photos go while no
// other reading of them runs, so their entries may move here.
void LightroomCatalogHelper::letForgottenPlacesGo() {
  kwvMap_.letHolesGo();
  if (versionMap_) versionMap_->letHolesGo();
  if (versionsForMasterMap_) versionsForMasterMap_->letHolesGo();
  // What the written photos gave up since goes to its thread with them.
  writtenRelease_.handOver();
}

// With kwvMutex_ held, the versions' keyword links gone already.
void LightroomCatalogHelper::forgetVersionsOf(LightroomMasterDefinition& master, VersionsOfMaster versions,
                                              std::vector<std::string>& forgotten) {
  for (const auto& version : versions->second) {
    if (!version) continue;
    forgotten.push_back(version->uuid());
    versionMap_->erase(version->uuid());
  }
  versionsForMasterMap_->erase(versions);
  master._versionsForgotten = true;
  versionsForgotten_ = true;
}

}  // namespace tremoline::kit
