/*
 * Connects three Luminar generations to the catalog machinery: one shared reader function for them
 * all, an opener for Luminar 4 alone, and an app description for each. Readers and app
 * descriptions go into the registry passed in, while the opener is registered through a static
 * call on its factory.
 */
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/luminar_catalog_opener.h"
#include "kit/model/catalog_app.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

namespace {

using namespace supported_versions;

// The three versions share one type and sit side by side, so swapping two at a call still
// compiles; keep the order minimum, threshold, reference. Strings are taken by value and moved
// onward.
std::shared_ptr<const CatalogApp> luminarApp(std::string name, std::string description, std::string bundle,
                                             SemanticVersion minimum, SemanticVersion threshold,
                                             SemanticVersion reference, std::string currentCatalogKey,
                                             std::string preferencesLabel = {}) {
  StandardCatalogApp::Values values;
  values.name = std::move(name);
  values.description = std::move(description);
  values.bundleIdentifier = std::move(bundle);
  values.versionKey = VersionKeyInPList::bundleShortVersionString();
  values.buildKey = VersionKeyInPList::bundleVersion();
  values.minimum = minimum;
  values.threshold = threshold;
  values.reference = reference;
  values.currentCatalogPreferenceKey = std::move(currentCatalogKey);
  values.preferencesLabel = std::move(preferencesLabel);
  // The result converts to a pointer to const, so holders share one description they cannot change
  // through it.
  return std::make_shared<StandardCatalogApp>(std::move(values));
}

}  // namespace

void registerCatalogKind_luminar(CatalogKindRegistry& registry) {
  // Captures nothing, so one lambda can serve several kinds; the reader kind itself is not handed
  // on to the helper.
  const auto make = [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
    return LuminarCatalogHelper::make(path, configuration);
  };
  registry.registerReader(ReaderKind::luminar4, make);
  registry.registerReader(ReaderKind::luminarAI, make);
  registry.registerReader(ReaderKind::luminarNeo, make);
  CatalogOpenerFactory::registerOpener(CatalogOpenerKind::luminar4, [](const std::string& path) {
    // The lambda declares no return type, so this explicit wrap is what makes it return the base
    // class pointer, which passes ownership to the caller.
    return std::unique_ptr<CatalogOpener>(Luminar4CatalogOpener::make(path));
  });
  // Luminar 4 names its open catalog in its preferences; the later generations keep none we read.
  registry.registerApp(CatalogTypeID::Luminar4,
                       luminarApp("Luminar 4", "Skylum Luminar", LuminarCatalogHelper::luminar4BundleIdentifier,
                                  luminar4MinimumVersion(), luminar4MinimumVersion(), luminar4ReferenceVersion(),
                                  "MPDAMCurrentCatalogContentsFilePathKey", "Luminar4"));
  // Minimum and threshold are separate values here, whereas Luminar 4 passes its minimum for both.
  registry.registerApp(CatalogTypeID::LuminarAI,
                       luminarApp("Luminar AI", "Skylum LuminarAI", "com.skylum.luminarAI", luminarAIMinimumVersion(),
                                  luminarAISupportThreshold(), luminarAIReferenceVersion(), ""));
  registry.registerApp(
      CatalogTypeID::LuminarNeo,
      luminarApp("Luminar Neo", "Skylum Luminar Neo", "com.skylum.luminarneo", luminarNeoMinimumVersion(),
                 luminarNeoSupportThreshold(), luminarNeoReferenceVersion(), ""));
}

}  // namespace tremoline::kit
