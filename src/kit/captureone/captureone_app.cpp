#include "kit/captureone/captureone_app.h"

#include "platform/apps/app_locator.h"

namespace tremoline::kit {

CaptureOneCatalogApp::CaptureOneCatalogApp(int generation, std::string bundleIdentifier,
                                           std::string preferencesIdentifier, std::string description,
                                           SemanticVersion reference)
    : StandardCatalogApp(Values{"Capture One", "", std::move(bundleIdentifier), VersionKeyInPList::bundleVersion(),
                                VersionKeyInPList::custom("PhaseOneBuildNumber"), SemanticVersion(12, 0, 0),
                                SemanticVersion(12, 0, 0), std::move(reference), ""}),
      versionedName_("Capture One " + std::to_string(generation)),
      preferencesIdentifier_(std::move(preferencesIdentifier)),
      description_(std::move(description)) {}

std::optional<std::set<std::string>> CaptureOneCatalogApp::currentCatalogPaths() const {
  std::optional<platform::PlistValue> preferences;
  try {
    preferences = platform::AppLocator::shared().readPreferences(preferencesIdentifier_);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!preferences) return std::nullopt;
  const auto* sessions = preferences->find("openedSessionURLs");
  if (!sessions || !sessions->array()) return std::nullopt;
  std::set<std::string> paths;
  for (const auto& item : *sessions->array()) {
    if (const auto* text = item.string()) paths.insert(*text);
  }
  return paths;
}

const std::vector<std::shared_ptr<const CaptureOneCatalogApp>>& captureOneGenerations() {
  static const std::vector<std::shared_ptr<const CaptureOneCatalogApp>> generations = {
      std::make_shared<const CaptureOneCatalogApp>(20, "com.captureone.captureone13", "com.phaseone.captureone13",
                                                   "Capture One v20",
                                                   supported_versions::captureOne20ReferenceVersion()),
      std::make_shared<const CaptureOneCatalogApp>(21, "com.captureone.captureone14", "com.phaseone.captureone14",
                                                   "Capture One ", supported_versions::captureOne21ReferenceVersion()),
      std::make_shared<const CaptureOneCatalogApp>(22, "com.captureone.captureone15", "com.phaseone.captureone15",
                                                   "Capture One ", supported_versions::captureOne22ReferenceVersion()),
      std::make_shared<const CaptureOneCatalogApp>(23, "com.captureone.captureone16", "com.phaseone.captureone16",
                                                   "Capture One ", supported_versions::captureOne23ReferenceVersion()),
  };
  return generations;
}

std::shared_ptr<const CaptureOneCatalogApp> installedCaptureOneApp() {
  static const auto chosen = [] {
    const auto& generations = captureOneGenerations();
    for (auto it = generations.rbegin(); it != generations.rend(); ++it) {
      if ((*it)->isInstalled()) return *it;
    }
    return generations.back();
  }();
  return chosen;
}

}  // namespace tremoline::kit
