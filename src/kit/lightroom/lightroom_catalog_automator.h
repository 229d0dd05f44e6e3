#pragma once

// Hands new master files to a running Lightroom Classic, and asks it to delete versions, through
// the Lightroom plug-in bridge. Where Lightroom Classic is not installed (always on this platform)
// nothing is written and both requests report it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/lightroom/bridge/lightroom_plugin_bridge.h"
#include "kit/model/catalog_automator.h"

namespace tremoline::kit {

class LightroomCatalogAutomator final : public CatalogAutomator {
 public:
  /// None when nothing exists at the path. `isLightroomInstalled` and `bridge` default to the
  /// application lookup of "com.adobe.LightroomClassicCC7" and the bridge in its default folder.
  static std::shared_ptr<LightroomCatalogAutomator> make(const std::string& path,
                                                         std::function<bool()> isLightroomInstalled = nullptr,
                                                         std::shared_ptr<const LightroomPlugInBridge> bridge = nullptr);

  CatalogType catalogType() const override { return CatalogType::lightroom(); }
  std::set<AutomationFeatures> supportedFeatures() const override {
    return {AutomationFeatures::IngestNewMasters, AutomationFeatures::DeleteVersions};
  }
  std::string catalogPath() const override { return _path; }

  /// Sends the masters' paths in order (their linked-master fields play no part) and completes once,
  /// on the caller's thread: with the catalog path when the plug-in took the request, with
  /// IngestionError when Lightroom Classic is not installed or the bridge fails. Lightroom's import
  /// itself is not waited for.
  void ingestNewMasterFiles(const std::vector<MasterToIngest>& mastersToIngest,
                            const std::function<void(AutomatorResult)>& completion) override;
  /// Sends the version uuids for deletion; throws DeleteInCatalogError as ingestion fails.
  std::string applyDeletion(const std::shared_ptr<CatalogHelper>& catalogHelper,
                            const std::vector<std::string>& mastersUUID, const std::vector<std::string>& versionsUUID,
                            bool shouldDeleteMasterFiles, const AutomatorProgress& progress) override;
  using CatalogAutomator::applyDeletion;

 private:
  LightroomCatalogAutomator(std::string path, std::function<bool()> isLightroomInstalled,
                            std::shared_ptr<const LightroomPlugInBridge> bridge);
  /// Runs a bridge command; the reason it could not run, or none.
  std::optional<std::string> send(const std::function<void(const LightroomPlugInBridge&)>& command) const;

  std::string _path;
  std::function<bool()> isLightroomInstalled_;
  std::shared_ptr<const LightroomPlugInBridge> bridge_;
};

}  // namespace tremoline::kit
