#include "kit/lightroom/bridge/lightroom_catalog_opener.h"

#include <filesystem>

#include "kit/lightroom/bridge/lightroom_plugin_installer.h"
#include "kit/model/catalog_errors.h"

namespace tremoline::kit {

std::unique_ptr<LightroomCatalogOpener> LightroomCatalogOpener::make(
    const std::string& path, std::function<bool()> isLightroomInstalled,
    std::shared_ptr<const LightroomPlugInBridge> helper) {
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return nullptr;
  if (!isLightroomInstalled) isLightroomInstalled = LightroomPlugInEnvironment::current().isLightroomInstalled;
  if (!helper) helper = std::make_shared<LightroomPlugInBridge>();
  return std::unique_ptr<LightroomCatalogOpener>(
      new LightroomCatalogOpener(path, std::move(isLightroomInstalled), std::move(helper)));
}

LightroomCatalogOpener::LightroomCatalogOpener(std::string path, std::function<bool()> isLightroomInstalled,
                                               std::shared_ptr<const LightroomPlugInBridge> helper)
    : _path(std::move(path)), isLightroomInstalled_(std::move(isLightroomInstalled)), helper_(std::move(helper)) {}

void LightroomCatalogOpener::openVersion(const std::string& identifier,
                                         std::function<void(CatalogOpenResult)> completion) {
  const auto fail = [&](CatalogOpenError::Case which, std::string reason) {
    if (completion) completion(std::make_exception_ptr(CatalogOpenError(which, std::move(reason))));
  };
  if (!isLightroomInstalled_()) return fail(CatalogOpenError::Case::targetAppIsNotInstalled, {});
  try {
    helper_->openVersion(identifier);
  } catch (const LightroomPlugInError& error) {
    return fail(error.which() == LightroomPlugInError::Case::invalidArgument
                    ? CatalogOpenError::Case::failedToPrepareForOpening
                    : CatalogOpenError::Case::failedToOpenTheCatalog,
                error.localizedDescription());
  }
  if (completion) completion(_path);
}

}  // namespace tremoline::kit
