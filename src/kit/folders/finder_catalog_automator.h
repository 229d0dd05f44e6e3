#pragma once

// The automator of folder catalogs: deletes versions by moving their sidecar files, and the master
// file once every version of it goes, to the user's Trash.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/model/catalog_automator.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

class FinderCatalogHelper;

/// What a deletion did with each file it meant to move, in path order.
struct FolderDeletionReport {
  /// Now in the Trash, sidecars and masters alike.
  std::vector<std::string> moved;
  /// Still in place: their move failed, their turn never came after a cancellation, or (masters)
  /// a sidecar of the deletion stayed.
  std::vector<std::string> notMoved;
  /// Gone before their turn; nothing to move.
  std::vector<std::string> missing;
  /// One text per failed move, naming the file.
  std::vector<std::string> failures;
  /// Stopped by the cancellation token before every file had its turn.
  bool cancelled = false;
};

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

  /// The deletion above, stoppable: the token is asked before each master is read (a stop there
  /// throws platform::CancellationError and nothing has moved) and before each file is moved (a stop
  /// there ends the deletion; the report tells what was moved and what stays). Failed moves are
  /// reported, not thrown; the masters only go when every sidecar did.
  FolderDeletionReport applyCancellableDeletion(const std::shared_ptr<CatalogHelper>& catalogHelper,
                                                const std::vector<std::string>& mastersUUID,
                                                const std::vector<std::string>& versionsUUID,
                                                bool shouldDeleteMasterFiles, const AutomatorProgress& progress,
                                                CancellationToken cancellation);

  /// The sidecar files and the master files the deletion moves, in path order.
  std::pair<std::set<std::string>, std::set<std::string>> getFilesToDelete(FinderCatalogHelper& reader,
                                                                           const std::vector<std::string>& mastersUUID,
                                                                           const std::vector<std::string>& versionsUUID,
                                                                           bool shouldDeleteMasterFiles,
                                                                           const AutomatorProgress& progress,
                                                                           CancellationToken cancellation = nullptr);

 private:
  std::string catalogPath_;
};

}  // namespace tremoline::kit
