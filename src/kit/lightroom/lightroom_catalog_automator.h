#pragma once

// Hands new master files to a running Lightroom Classic, and asks it to delete versions, through
// the Lightroom plug-in bridge. The bridge's commands are assembled here; delivering them is the
// runner's, and on this platform the runner reports that Lightroom Classic is not installed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/model/catalog_automator.h"

namespace tremoline::kit {

/// The commands of the Lightroom plug-in bridge, as the plug-in reads them.
class LightroomPlugInHelper {
 public:
  static constexpr const char* kBundleIdentifier = "com.adobe.LightroomClassicCC7";

  /// One "IMPORTFILES:<path>" line per path, each ended by a line feed.
  static std::string importFilesCommand(const std::vector<std::string>& paths);
  /// One "ADDDELFILES:<id>" line per identifier, then "PROCESSDELT:", each ended by a line feed.
  static std::string addDeleteFilesCommand(const std::vector<std::string>& identifiers);

  /// Delivers a command text to the plug-in; throws CatalogAutomatorError when it cannot.
  using Runner = std::function<void(const std::string& command)>;
  /// The runner of this platform: Lightroom Classic is never installed here, so every command fails
  /// with a message saying so. Tests replace it; null restores it.
  static void setRunner(Runner runner);
  static void importFiles(const std::vector<std::string>& paths);
  static void addDeleteFiles(const std::vector<std::string>& identifiers);
};

/// The automator of a Lightroom Classic catalog file.
class LightroomCatalogAutomator final : public CatalogAutomator {
 public:
  /// None when nothing exists at the path.
  static std::shared_ptr<LightroomCatalogAutomator> make(const std::string& path);

  CatalogType catalogType() const override { return CatalogType::lightroom(); }
  std::set<AutomationFeatures> supportedFeatures() const override {
    return {AutomationFeatures::IngestNewMasters, AutomationFeatures::DeleteVersions};
  }
  std::string catalogPath() const override { return _path; }

  /// Sends the masters' paths in order (their linked-master fields play no part) and completes at
  /// once: with the catalog path once the request is delivered, with IngestionError when it is not.
  /// Lightroom's own import is not waited for.
  void ingestNewMasterFiles(const std::vector<MasterToIngest>& mastersToIngest,
                            const std::function<void(AutomatorResult)>& completion) override;
  /// Sends the version uuids for deletion; throws DeleteInCatalogError when the request cannot be
  /// delivered.
  std::string applyDeletion(const std::shared_ptr<CatalogHelper>& catalogHelper,
                            const std::vector<std::string>& mastersUUID, const std::vector<std::string>& versionsUUID,
                            bool shouldDeleteMasterFiles, const AutomatorProgress& progress) override;
  using CatalogAutomator::applyDeletion;

 private:
  explicit LightroomCatalogAutomator(std::string path) : _path(std::move(path)) {}
  std::string _path;
};

}  // namespace tremoline::kit
