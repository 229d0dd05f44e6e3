/*
 * Registers the two iView catalog kinds with the registry, giving each a reader factory and an
 * application description. Both factories build the same helper class and differ only in the
 * CatalogType they pass to it.
 */
#include "kit/iview/iview_catalog_helper.h"
#include "kit/model/catalog_app.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

void registerCatalogKind_iview(CatalogKindRegistry& registry) {
  registry.registerReader(
      ReaderKind::iView,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return IVCatalogHelper::make(path, configuration, CatalogType::iViewMedia());
      });
  // The same helper serves this kind too, so a change to how it reads catalogs affects both
  // registrations.
  registry.registerReader(
      ReaderKind::mediaPro,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        return IVCatalogHelper::make(path, configuration, CatalogType::mediaPro());
      });
  using supported_versions::iViewMinimumVersion;
  using supported_versions::iViewReferenceVersion;
  using supported_versions::mediaProMinimumVersion;
  using supported_versions::mediaProReferenceVersion;
  // Applications are keyed by CatalogTypeID and readers by ReaderKind, so a kind is complete only
  // with an entry under both keys.
  registry.registerApp(
      CatalogTypeID::iViewMedia,
      std::make_shared<StandardCatalogApp>(StandardCatalogApp::Values{
          "iView MediaPro", "iView Media Pro", "com.iview.mediapro", VersionKeyInPList::bundleVersion(), std::nullopt,
          iViewMinimumVersion(), iViewMinimumVersion(), iViewReferenceVersion(), ""}));
  registry.registerApp(
      CatalogTypeID::MediaPro,
      std::make_shared<StandardCatalogApp>(StandardCatalogApp::Values{
          "PhaseOne MediaPro", "iView Media Pro", "com.phaseone.mediapro", VersionKeyInPList::bundleVersion(),
          std::nullopt, mediaProMinimumVersion(), mediaProMinimumVersion(), mediaProReferenceVersion(), ""}));
}

}  // namespace tremoline::kit
