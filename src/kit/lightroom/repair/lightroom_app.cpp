/*
 * Fills in the fixed facts that identify Lightroom Classic and hands out one shared, immutable
 * record of them.
 */
#include "kit/lightroom/repair/lightroom_app.h"

namespace tremoline::kit {

LightroomApp::LightroomApp()
    : StandardCatalogApp(
          Values{"Adobe Lightroom Classic", "", "com.adobe.LightroomClassicCC7", VersionKeyInPList::bundleVersion(),
                 VersionKeyInPList::custom("Adobe Product Build"), supported_versions::lightroomMinimumVersion(),
                 supported_versions::lightroomMinimumVersion(), supported_versions::lightroomReferenceVersion(), ""}) {}

std::shared_ptr<const LightroomApp> LightroomApp::shared() {
  // Built on the first call; C++ makes this initialization happen once even when several threads
  // arrive together.
  static const auto app = std::make_shared<const LightroomApp>();
  return app;
}

}  // namespace tremoline::kit
