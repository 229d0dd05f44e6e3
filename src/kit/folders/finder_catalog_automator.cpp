/*
 * Deletes versions of a folder catalog by moving files to the Trash. The reader's masters and
 * versions are first sorted into two path sets, sidecars and master files, and no file moves until
 * that is done. The sidecars are then trashed, and the masters follow only after a sidecar pass
 * with no failure and no cancellation. Both passes are merged into one report, which the
 * cancellable entry point returns and the plain one turns into an exception when a move failed.
 */
#include "kit/folders/finder_catalog_automator.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/dispatch/concurrent_iteration.h"
#include "platform/trash/trash.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

// The outcome of one round of moves. A path in neither set either failed or never had its turn,
// which is how the report later finds what stayed.
struct TrashPass {
  std::set<std::string> moved, missing;
  std::vector<std::string> failures;
  bool cancelled = false;
};

// Moves every path to the Trash, a few at a time; the token is asked before each move starts.
TrashPass trashAll(const std::set<std::string>& paths, CancellationToken cancellation) {
  TrashPass pass;
  std::mutex mutex;
  platform::ConcurrentOptions options;
  // With a null token the callback stays unset.
  if (cancellation) options.isCancelled = [cancellation] { return cancellation->isCancelled(); };
  try {
    platform::concurrentForEach(
        paths,
        [&](const std::string& path) {
          // The move runs before the lock is taken, so several can overlap; the mutex guards only
          // the shared pass.
          auto result = platform::Trash::trashItem(path);
          std::lock_guard lock(mutex);
          if (result.succeeded()) {
            pass.moved.insert(path);
          } else if (result.missing) {
            // A file already gone needs no deleting.
            pass.missing.insert(path);
          } else {
            pass.failures.push_back(result.error);
          }
        },
        options);
  } catch (const platform::CancellationError&) {
    // The pass is filled by reference, so the moves made before the stop are still recorded in it.
    pass.cancelled = true;
  }
  // Threads finish in no fixed order; sorting gives the same failure text for the same failures.
  std::sort(pass.failures.begin(), pass.failures.end());
  return pass;
}

}  // namespace

std::shared_ptr<FinderCatalogAutomator> FinderCatalogAutomator::make(const std::string& catalogPath) {
  std::error_code error;
  // The error_code overload does not throw, so a path that cannot be checked gives null too.
  if (!fs::exists(catalogPath, error)) return nullptr;
  return std::make_shared<FinderCatalogAutomator>(catalogPath);
}

CatalogType FinderCatalogAutomator::catalogType() const { return CatalogType::fileSystem(); }

std::pair<std::set<std::string>, std::set<std::string>> FinderCatalogAutomator::getFilesToDelete(
    FinderCatalogHelper& reader, const std::vector<std::string>& mastersUUID,
    const std::vector<std::string>& versionsUUID, bool shouldDeleteMasterFiles, const AutomatorProgress& progress,
    CancellationToken cancellation) {
  const std::set<std::string> versionsToDelete(versionsUUID.begin(), versionsUUID.end());
  const std::set<std::string> masterSet(mastersUUID.begin(), mastersUUID.end());
  const double total = static_cast<double>(mastersUUID.size());
  bool loaded = false;
  // A partial load may lack the masters asked for here, so load() clears it and scans the whole
  // tree.
  if (reader.isPartiallyLoaded()) {
    loaded = reader.load(CatalogLoadingHint::standard);
  } else if (!versionsUUID.empty() && reader.hasVersion(versionsUUID.front())) {
    loaded = true;
  } else {
    // loadPartially answers false without a saved snapshot or when a listed master is not found
    // through it; the full scan then takes over.
    loaded = reader.loadPartially(masterSet) || reader.load(CatalogLoadingHint::standard);
  }
  if (progress) progress(0, total);
  if (!loaded) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      std::string("[getFilesToDelete] Can't load the catalog when trying to find files to delete."));
    throw CatalogAutomatorError::cantOpenCatalog(reader.getCatalogURL(), "Impossible to load the catalog");
  }
  // Sets, because one "IMG.xmp" can belong to both files of a raw and JPEG pair and must be moved
  // once.
  std::set<std::string> sidecars, masters;
  double done = 0;
  for (const auto& uuid : mastersUUID) {
    if (cancellation && cancellation->isCancelled()) throw platform::CancellationError();
    auto master = reader.master(uuid);
    // Counted before the null check, so progress still reaches the total when a master is unknown
    // and skipped.
    done += 1;
    if (!master) {
      TREMOLINE_KIT_LOG(platform::LogLevel::error, "Error Reading a Master: no master " + uuid);
      if (progress) progress(done, total);
      continue;
    }
    auto versions = reader.versions(*master);
    if (versions && !versions->empty()) {
      std::vector<std::string> versionSideCars;
      std::size_t kept = 0;
      for (const auto& version : *versions) {
        if (!versionsToDelete.count(version->uuid())) continue;
        // Counts the versions being deleted, with or without a sidecar. A photo with one listed
        // version and no sidecar gives 1 of 1, so its master file can go.
        ++kept;
        if (auto finder = std::dynamic_pointer_cast<const FinderVersionDefinition>(version)) {
          if (auto path = finder->sideCarPath()) versionSideCars.push_back(*path);
        }
      }
      // With 2 of 3 versions listed, 2 < 3: the master file stays and just the sidecars of those
      // two go.
      if (!shouldDeleteMasterFiles || kept < versions->size()) {
        sidecars.insert(versionSideCars.begin(), versionSideCars.end());
      } else {
        auto finder = std::dynamic_pointer_cast<const FinderMasterDefinition>(master);
        // Versions need not match sidecars one to one: a DxO file beside an XMP without develop
        // settings gives one version for two sidecars. Here 1 differs from 2, so the master's full
        // list is taken and the XMP is not left behind.
        if (finder && finder->sideCars().size() != versionSideCars.size()) {
          sidecars.insert(finder->sideCars().begin(), finder->sideCars().end());
        } else {
          sidecars.insert(versionSideCars.begin(), versionSideCars.end());
        }
        if (auto path = master->masterPath()) masters.insert(*path);
      }
    }
    if (progress) progress(done, total);
  }
  return {sidecars, masters};
}

std::string FinderCatalogAutomator::applyDeletion(const std::shared_ptr<CatalogHelper>& catalogHelper,
                                                  const std::vector<std::string>& mastersUUID,
                                                  const std::vector<std::string>& versionsUUID,
                                                  bool shouldDeleteMasterFiles, const AutomatorProgress& progress) {
  const auto report =
      applyCancellableDeletion(catalogHelper, mastersUUID, versionsUUID, shouldDeleteMasterFiles, progress, nullptr);
  // Files already gone do not count as failures. Masters held back by a failed sidecar need no
  // check of their own, as that sidecar's failure is listed.
  if (!report.failures.empty()) {
    std::string text = "Some files could not be moved to the Trash:";
    for (const auto& failure : report.failures) text += "\n" + failure;
    throw CatalogAutomatorError::deleteInCatalogError(text);
  }
  return catalogPath_;
}

FolderDeletionReport FinderCatalogAutomator::applyCancellableDeletion(
    const std::shared_ptr<CatalogHelper>& catalogHelper, const std::vector<std::string>& mastersUUID,
    const std::vector<std::string>& versionsUUID, bool shouldDeleteMasterFiles, const AutomatorProgress& progress,
    CancellationToken cancellation) {
  // A null helper or one of another type gives null here, and a reader is then opened on this
  // catalog's own path.
  auto reader = std::dynamic_pointer_cast<FinderCatalogHelper>(catalogHelper);
  if (!reader) {
    reader = FinderCatalogHelper::make(catalogPath_, {});
    if (!reader) throw CatalogAutomatorError::cantOpenCatalog("file://" + catalogPath_, "Can't open Catalog");
    // The repository supplies the snapshot from which files get back their earlier uuids, and the
    // caller's lists name files by uuid.
    reader->setIntegrityRepository(
        std::make_shared<FileIntegrityRepository>(FileIntegrityRepository::defaultStoreFolder()));
  }
  double box = 0;
  // Keeps the total for the later steps and scales reading to 60 percent. With 10 masters, reading
  // ends at 6, the sidecar pass at 8 and the whole deletion at 10.
  const auto inner = [&](double done, double total) {
    if (box == 0) box = total;
    if (progress) progress(done * 0.6, total);
  };
  // Named references, not a structured binding: the log lines capture them, which clang 14 refuses.
  auto toDelete = getFilesToDelete(*reader, mastersUUID, versionsUUID, shouldDeleteMasterFiles, inner, cancellation);
  const auto& sidecars = toDelete.first;
  const auto& masters = toDelete.second;
  auto sidecarPass = trashAll(sidecars, cancellation);
  if (progress && !sidecarPass.cancelled) progress(0.8 * box, box);
  // A master whose sidecars could not be moved stays, so no sidecar is left without its file.
  TrashPass masterPass;
  // When this is skipped, masterPass stays empty and every master is reported as not moved.
  if (sidecarPass.failures.empty() && !sidecarPass.cancelled) masterPass = trashAll(masters, cancellation);
  TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[FinderCatalogAutomator] apply deletion for " +
                                                   std::to_string(masters.size()) + " masters and " +
                                                   std::to_string(sidecars.size()) + " sidecars");
  FolderDeletionReport report;
  report.cancelled = sidecarPass.cancelled || masterPass.cancelled;
  // Walks all planned paths rather than the pass, so files whose turn never came are reported too.
  const auto sort = [](const TrashPass& pass, const std::set<std::string>& all, FolderDeletionReport& into) {
    for (const auto& path : all) {
      if (pass.moved.count(path)) {
        into.moved.push_back(path);
      } else if (pass.missing.count(path)) {
        into.missing.push_back(path);
      } else {
        into.notMoved.push_back(path);
      }
    }
    into.failures.insert(into.failures.end(), pass.failures.begin(), pass.failures.end());
  };
  sort(sidecarPass, sidecars, report);
  sort(masterPass, masters, report);
  // Sidecars and masters were appended one after the other; sorting again restores a single path
  // order.
  std::sort(report.moved.begin(), report.moved.end());
  std::sort(report.notMoved.begin(), report.notMoved.end());
  std::sort(report.missing.begin(), report.missing.end());
  if (report.cancelled) {
    TREMOLINE_KIT_LOG(platform::LogLevel::info, "[FinderCatalogAutomator] deletion cancelled after " +
                                                    std::to_string(report.moved.size()) + " of " +
                                                    std::to_string(sidecars.size() + masters.size()) + " files");
  } else if (progress) {
    progress(box, box);
  }
  return report;
}

}  // namespace tremoline::kit
