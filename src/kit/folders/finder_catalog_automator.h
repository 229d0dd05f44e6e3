#pragma once

// The automator of folder catalogs: deletes versions by moving their sidecar files, and the master
// file once every version of it goes, to the user's Trash.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/model/catalog_automator.h"

namespace tremoline::kit {

class FinderCatalogHelper;

class FinderCatalogAutomator final : public CatalogAutomator {
 public:
  /// Null when nothing exists at the path.
  static std::shared_ptr<FinderCatalogAutomator> make(const std::string& catalogPath);
  explicit FinderCatalogAutomator(std::string catalogPath) : catalogPath_(std::move(catalogPath)) {}

  CatalogType catalogType() const override;
  std::set<AutomationFeatures> supportedFeatures() const override { return {AutomationFeatures::DeleteVersions}; }
  std::string catalogPath() const override { return catalogPath_; }

  /// Moves the files of the listed versions to the Trash, sidecars first; returns the catalog
  /// path. A file that cannot be moved (other than one already gone) fails the deletion with
  /// DeleteInCatalogError naming it, after the other moves were made.
  std::string applyDeletion(const std::shared_ptr<CatalogHelper>& catalogHelper,
                            const std::vector<std::string>& mastersUUID, const std::vector<std::string>& versionsUUID,
                            bool shouldDeleteMasterFiles, const AutomatorProgress& progress) override;
  using CatalogAutomator::applyDeletion;

  /// The sidecar files and the master files the deletion moves, in path order.
  std::pair<std::set<std::string>, std::set<std::string>> getFilesToDelete(FinderCatalogHelper& reader,
                                                                           const std::vector<std::string>& mastersUUID,
                                                                           const std::vector<std::string>& versionsUUID,
                                                                           bool shouldDeleteMasterFiles,
                                                                           const AutomatorProgress& progress);

 private:
  std::string catalogPath_;
};

}  // namespace tremoline::kit
