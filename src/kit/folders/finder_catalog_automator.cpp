#include "kit/folders/finder_catalog_automator.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/trash/trash.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

// Moves every path to the Trash, a few at a time; the failures, one text each.
std::vector<std::string> trashAll(const std::set<std::string>& paths) {
  const std::vector<std::string> list(paths.begin(), paths.end());
  std::vector<std::string> failures;
  std::mutex failuresMutex;
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < list.size(); i = next++) {
      auto result = platform::Trash::trashItem(list[i]);
      // A file already gone needs no deleting.
      if (result.succeeded() || result.missing) continue;
      std::lock_guard lock(failuresMutex);
      failures.push_back(result.error);
    }
  };
  const unsigned threads =
      std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), static_cast<unsigned>(list.size()));
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < threads; ++i) workers.emplace_back(work);
  work();
  for (auto& worker : workers) worker.join();
  std::sort(failures.begin(), failures.end());
  return failures;
}

}  // namespace

std::shared_ptr<FinderCatalogAutomator> FinderCatalogAutomator::make(const std::string& catalogPath) {
  std::error_code error;
  if (!fs::exists(catalogPath, error)) return nullptr;
  return std::make_shared<FinderCatalogAutomator>(catalogPath);
}

CatalogType FinderCatalogAutomator::catalogType() const { return CatalogType::fileSystem(); }

std::pair<std::set<std::string>, std::set<std::string>> FinderCatalogAutomator::getFilesToDelete(
    FinderCatalogHelper& reader, const std::vector<std::string>& mastersUUID,
    const std::vector<std::string>& versionsUUID, bool shouldDeleteMasterFiles, const AutomatorProgress& progress) {
  const std::set<std::string> versionsToDelete(versionsUUID.begin(), versionsUUID.end());
  const std::set<std::string> masterSet(mastersUUID.begin(), mastersUUID.end());
  const double total = static_cast<double>(mastersUUID.size());
  bool loaded = false;
  if (reader.isPartiallyLoaded()) {
    loaded = reader.load(CatalogLoadingHint::standard);
  } else if (!versionsUUID.empty() && reader.hasVersion(versionsUUID.front())) {
    loaded = true;
  } else {
    loaded = reader.loadPartially(masterSet) || reader.load(CatalogLoadingHint::standard);
  }
  if (progress) progress(0, total);
  if (!loaded) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      std::string("[getFilesToDelete] Can't load the catalog when trying to find files to delete."));
    throw CatalogAutomatorError::cantOpenCatalog(reader.getCatalogURL(), "Impossible to load the catalog");
  }
  std::set<std::string> sidecars, masters;
  double done = 0;
  for (const auto& uuid : mastersUUID) {
    auto master = reader.master(uuid);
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
        ++kept;
        if (auto finder = std::dynamic_pointer_cast<const FinderVersionDefinition>(version)) {
          if (auto path = finder->sideCarPath()) versionSideCars.push_back(*path);
        }
      }
      if (!shouldDeleteMasterFiles || kept < versions->size()) {
        sidecars.insert(versionSideCars.begin(), versionSideCars.end());
      } else {
        auto finder = std::dynamic_pointer_cast<const FinderMasterDefinition>(master);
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
  auto reader = std::dynamic_pointer_cast<FinderCatalogHelper>(catalogHelper);
  if (!reader) {
    reader = FinderCatalogHelper::make(catalogPath_, {});
    if (!reader) throw CatalogAutomatorError::cantOpenCatalog("file://" + catalogPath_, "Can't open Catalog");
    reader->setIntegrityRepository(
        std::make_shared<FileIntegrityRepository>(FileIntegrityRepository::defaultStoreFolder()));
  }
  double box = 0;
  const auto inner = [&](double done, double total) {
    if (box == 0) box = total;
    if (progress) progress(done * 0.6, total);
  };
  auto [sidecars, masters] = getFilesToDelete(*reader, mastersUUID, versionsUUID, shouldDeleteMasterFiles, inner);
  auto failures = trashAll(sidecars);
  if (progress) progress(0.8 * box, box);
  // A master whose sidecars could not be moved stays, so no sidecar is left without its file.
  if (failures.empty()) failures = trashAll(masters);
  TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[FinderCatalogAutomator] apply deletion for " +
                                                   std::to_string(masters.size()) + " masters and " +
                                                   std::to_string(sidecars.size()) + " sidecars");
  if (progress) progress(box, box);
  if (!failures.empty()) {
    std::string text = "Some files could not be moved to the Trash:";
    for (const auto& failure : failures) text += "\n" + failure;
    throw CatalogAutomatorError::deleteInCatalogError(text);
  }
  return catalogPath_;
}

}  // namespace tremoline::kit
