#include "kit/conversion/conversion_run.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/db/database_error.h"
#include "core/util/path_string_helpers.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/conversion/destination_space.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/reading_losses.h"
#include "platform/dispatch/polling_thread.h"

namespace tremoline::kit {

namespace {

// A long step of the run that emits no state for seconds (the reading, the loss list) polls the
// coordinator: this hands a stop asked for on to it within a fraction of a second.
class StopWatcher {
 public:
  StopWatcher(const std::function<bool()>& cancel, ConversionCoordinator& coordinator) {
    if (!cancel) return;
    polling_.emplace(std::chrono::milliseconds(50), [stop = &cancel, run = &coordinator] {
      if (!(*stop)()) return true;
      run->cancel([] {});
      return false;
    });
  }

 private:
  std::optional<platform::PollingThread> polling_;
};

// Whether the version, master or video of a uuid arrived: not when the writer left it or its master
// out, nor when the reader never handed it on (a master it could not locate).
std::function<bool(const std::string&)> convertedItems(const ConversionCoordinator& coordinator) {
  auto dropped = std::make_shared<std::unordered_set<std::string>>();
  for (const auto& uuid : coordinator.droppedMasters()) dropped->insert(uuid.text());
  for (const auto& uuid : coordinator.droppedVersions()) dropped->insert(uuid.text());
  return [&coordinator, dropped](const std::string& uuid) {
    if (dropped->count(uuid)) return false;
    const auto& photos = coordinator.photoRegistry();
    if (const auto version = photos.versionRank(uuid)) {
      const auto master = photos.masterOf(*version);
      return photos.isRegistered(master) && !dropped->count(photos.masterUuid(master).text());
    }
    if (const auto master = photos.masterRank(uuid)) return photos.isRegistered(*master);
    if (coordinator.masterVideoUuids().count(uuid)) return true;
    if (const auto video = coordinator.versionVideoUuids().find(uuid); video != coordinator.versionVideoUuids().end())
      return !video->second || !dropped->count(video->second->masterUuid());
    return false;
  };
}

}  // namespace

ConversionRunOutcome runConversion(const std::shared_ptr<CatalogHelper>& reader,
                                   const std::shared_ptr<CatalogCreator>& creator,
                                   const std::function<void(const CatalogCreationState&)>& onState,
                                   const std::function<bool()>& cancel, const std::function<void()>& onPrepared) {
  ConversionRunOutcome outcome;
  // A database of the destination that runs out of room is noticed however its writer reports it.
  const auto fullMark = core::db::fullDatabaseMark();
  ConversionCoordinator coordinator(reader, creator);
  {
    StopWatcher watcher(cancel, coordinator);
    auto subscription = coordinator.prepare().subscribe([](const CatalogReadingProgress&) {},
                                                        [&](std::exception_ptr error) { outcome.error = error; });
  }
  if (onPrepared) onPrepared();
  if (outcome.error) return outcome;
  // Cancelled before the export: what was read so far is the expected part, nothing was written.
  const auto cancelledBeforeExport = [&] {
    CatalogCreatorResult result(static_cast<int64_t>(coordinator.photoRegistry().masterCount()),
                                static_cast<int64_t>(coordinator.photoRegistry().versionCount()),
                                static_cast<int64_t>(coordinator.masterVideoUuids().size()),
                                static_cast<int64_t>(coordinator.versionVideoUuids().size()), 0, 0,
                                CatalogCreatorMLUsageState::Off);
    result.setIsCancelled(true);
    outcome.result = std::move(result);
  };
  if (cancel && cancel()) {
    cancelledBeforeExport();
    return outcome;
  }
  // What the destination cannot hold is looked for in what was read, before the export hands the
  // photos on; it is reported once the export has a result. Until then it is held as issues are,
  // each item's name kept once.
  CatalogCreatorResult destinationLosses(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
  std::optional<std::string> lossesUnlisted;
  // A writer that holds its photos a part at a time has their versions tested as it holds them:
  // reading every version again for the list alone took seconds before the first row was written.
  std::optional<DestinationLossList> lossList;
  {
    // The list of a large catalog takes seconds and emits no state: a stop ends it.
    StopWatcher watcher(cancel, coordinator);
    try {
      if (const auto options = creator->options())
        if (const auto* capabilities = DestinationCapabilities::of(*options)) {
          if (creator->testsLossesWhileWriting()) {
            lossList.emplace(coordinator, *capabilities);
            lossList->testWhileWriting();
          } else {
            addDestinationLosses(destinationLosses, coordinator, *capabilities);
          }
        }
    } catch (const std::exception& error) {
      // Part of a list reads as the whole of it: none is reported, only that it could not be made.
      destinationLosses = CatalogCreatorResult(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
      lossList.reset();
      lossesUnlisted = error.what();
    }
  }
  if (coordinator.isCancelled() || (cancel && cancel())) {
    cancelledBeforeExport();
    return outcome;
  }
  if (lossList) coordinator.setLossesTestedWhileWriting(&*lossList);
  const auto pollCancel = [&] {
    if (cancel && !coordinator.isCancelled() && cancel()) coordinator.cancel([] {});
  };
  auto subscription =
      coordinator.exportCatalog([&](CatalogCreatorResult&& result) { outcome.result = std::move(result); })
          .subscribe(
              [&](const CatalogCreationState& state) {
                pollCancel();
                if (onState) onState(state);
              },
              [&](std::exception_ptr error) { outcome.error = error; });
  coordinator.setLossesTestedWhileWriting(nullptr);
  if (lossList && outcome.result && !outcome.result->isCancelled()) {
    StopWatcher watcher(cancel, coordinator);
    try {
      addDestinationLosses(destinationLosses, *lossList);
    } catch (const std::exception& error) {
      destinationLosses = CatalogCreatorResult(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
      lossesUnlisted = error.what();
    }
  }
  lossList.reset();
  if (outcome.result && !outcome.result->isCancelled()) {
    outcome.result->addIssuesOf(std::move(destinationLosses));
    addRenamedCopies(*outcome.result, coordinator.renamedCopies());
    // A loss that cannot be listed is still no silent one.
    if (lossesUnlisted)
      outcome.result->addIssue(CatalogCreatorIssueCategory::catalogContent,
                               CatalogCreatorIssueSubCategory::lossInDestination(
                                   "what the destination cannot hold could not be listed: " + *lossesUnlisted),
                               CatalogObjectProxy::named(CatalogObjectProxy::Case::library, reader->getCatalogName()));
  }
  outcome.outOfSpace = coordinator.outOfSpace();
  if (!outcome.outOfSpace) {
    // A writer's own commit outside a task (its indexes at the end, its journal) fills a disk as well.
    const auto options = creator->options();
    const std::string destination = options ? options->outputFolderPath() : std::string();
    for (const auto& file : core::db::databasesFullSince(fullMark)) {
      if (!destination.empty() && core::pathStaysInside(file, destination)) {
        outcome.outOfSpace = databaseFullMessage(file);
        break;
      }
    }
  }
  // What the reader left out (hidden photos, rows it could not read) is a loss of this run too.
  if (const auto* losses = dynamic_cast<const HasReadingLosses*>(reader.get()); losses && outcome.result) {
    addReadingLosses(*outcome.result, losses->readingLosses(), convertedItems(coordinator));
  }
  return outcome;
}

std::vector<DestinationLossItems> foreseeDestinationLosses(const std::shared_ptr<CatalogHelper>& reader,
                                                           const DestinationCapabilities& capabilities,
                                                           const CatalogCreatorOptions* options) {
  ConversionCoordinator coordinator(reader, nullptr);
  if (options) coordinator.setOptionsWithoutCreator(options->clone());
  std::exception_ptr error;
  auto subscription =
      coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [&](std::exception_ptr e) { error = e; });
  if (error) std::rethrow_exception(error);
  // The writer reads them as its export starts; a preset it turns into its own is no loss.
  if (options) loadSourcePresets(*reader, *options);
  // The videos the options leave out are not converted: as in the run, they lose nothing.
  if (options && options->ignoreVideos()) {
    std::vector<std::string> leftOut;
    for (const auto& [uuid, video] : coordinator.masterVideoUuids()) {
      const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get());
      if (options->keepsMotionsOfStills() && ofStill && ofStill->stillMasterUuid() &&
          coordinator.master(*ofStill->stillMasterUuid()))
        continue;
      leftOut.push_back(uuid);
    }
    for (const auto& uuid : leftOut) coordinator.noteDroppedMaster(uuid);
  }
  // So are the masters and videos the writer leaves out for their files (not at hand, not copied).
  if (options) {
    std::vector<std::string> leftOut;
    if (const auto masters = coordinator.masters())
      for (const auto& master : *masters)
        if (master && options->leavesOutFile(master->fileName() ? master->masterPath() : std::nullopt,
                                             master->fileIsReference(), false))
          leftOut.push_back(master->uuid());
    if (!options->ignoreVideos())
      for (const auto& [uuid, video] : coordinator.masterVideoUuids())
        if (video && options->leavesOutFile(video->videoPath(), video->fileIsReference(), true))
          leftOut.push_back(uuid);
    for (const auto& uuid : leftOut) coordinator.noteDroppedMaster(uuid);
  }
  return destinationLossItems(coordinator, capabilities);
}

void addRenamedCopies(CatalogCreatorResult& result, const std::vector<std::pair<std::string, std::string>>& renamed) {
  for (const auto& [planned, path] : renamed) {
    const auto newName = std::filesystem::path(path).filename().string();
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::info(core::sanitizedPathComponent(planned) == planned
                                                             ? renamedCopyText(newName)
                                                             : unusableNameCopyText(newName)),
                    CatalogObjectProxy::named(CatalogObjectProxy::Case::master, planned));
  }
}

std::string renamedCopyText(const std::string& newName) {
  return "A file of this name was there already in its folder: copied as \"" + newName + "\"";
}

std::string unusableNameCopyText(const std::string& newName) {
  return "This name cannot be a file's name in the destination: copied as \"" + newName + "\"";
}

void addReadingLosses(CatalogCreatorResult& result, const std::vector<HasReadingLosses::Loss>& losses,
                      const std::function<bool(const std::string& uuid)>& converted) {
  using Kind = HasReadingLosses::Loss::Kind;
  for (const auto& loss : losses) {
    // A photo named as not converted is not also one that arrived without a value.
    if (loss.kind == Kind::valueLost && converted && !loss.ofUuid.empty() && !converted(loss.ofUuid)) continue;
    const bool edit = loss.kind == Kind::unreadableEdits || loss.kind == Kind::editNotCarried;
    const auto category =
        edit ? CatalogCreatorIssueCategory::catalogEdits : CatalogCreatorIssueCategory::catalogContent;
    // An edit that was never settings is not corrupted: the issue says what is missing and why.
    const auto sub = loss.kind == Kind::valueLost ? CatalogCreatorIssueSubCategory::valueLost(loss.message)
                     : loss.kind == Kind::leftOut || loss.kind == Kind::editNotCarried
                         ? CatalogCreatorIssueSubCategory::missingDataInDestination(loss.message)
                     : loss.kind == Kind::missingFile ? CatalogCreatorIssueSubCategory::missingFile()
                                                      : CatalogCreatorIssueSubCategory::corruptedDataInSource();
    // Where the issue's own text does not carry the reader's message, the item is named by it: it
    // names the file and says what is wrong, where the identifier alone says nothing to a reader.
    const bool textCarriesMessage =
        loss.kind == Kind::valueLost || loss.kind == Kind::leftOut || loss.kind == Kind::editNotCarried;
    const auto& name = textCarriesMessage || loss.message.empty() ? loss.objectId : loss.message;
    result.addIssue(category, sub, CatalogObjectProxy::named(loss.object, name));
  }
}

}  // namespace tremoline::kit
