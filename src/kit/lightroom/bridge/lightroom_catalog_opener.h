#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/lightroom/bridge/lightroom_plugin_bridge.h"
#include "kit/reader/catalog_opener_factory.h"

namespace tremoline::kit {

/// Shows one version of a Lightroom Classic catalog in Lightroom Classic, through the plug-in
/// bridge's "OPENVERSION:" command. The completion is called once, on the caller's thread, after
/// the plug-in answered (or the wait for it ended).
class LightroomCatalogOpener final : public CatalogOpener {
 public:
  /// None when no file exists at the path. `isLightroomInstalled` and `helper` default to the
  /// application lookup of "com.adobe.LightroomClassicCC7" and the bridge in its default folder.
  static std::unique_ptr<LightroomCatalogOpener> make(const std::string& path,
                                                      std::function<bool()> isLightroomInstalled = nullptr,
                                                      std::shared_ptr<const LightroomPlugInBridge> helper = nullptr);

  CatalogType catalogType() const override { return CatalogType::lightroom(); }
  /// Success is the catalog path. Failures (CatalogOpenError): targetAppIsNotInstalled, with nothing
  /// written; failedToPrepareForOpening for an identifier that cannot be sent; failedToOpenTheCatalog
  /// when the plug-in did not answer in time or answered with a failure.
  void openVersion(const std::string& identifier, std::function<void(CatalogOpenResult)> completion) override;
  /// Lightroom Classic cannot be asked which catalog it shows.
  bool isCatalogOpenInApp() const override { return false; }

  const std::string _path;

 private:
  LightroomCatalogOpener(std::string path, std::function<bool()> isLightroomInstalled,
                         std::shared_ptr<const LightroomPlugInBridge> helper);

  std::function<bool()> isLightroomInstalled_;
  std::shared_ptr<const LightroomPlugInBridge> helper_;
};

}  // namespace tremoline::kit
