/*
 * Describes the Capture One generations as catalog apps and picks one of them to stand for the
 * installed application. The four records differ in identifiers and reference version and are
 * built together on first use. To find the open catalogs, a record fetches its preferences
 * contents, parses them as a property list and passes the value to the decoder, whose errors end
 * as an absent answer. The installed app is a copy of one record, so its catalog lookup reads the
 * preferences of that generation.
 */
#include "kit/captureone/captureone_app.h"

#include "platform/apps/app_locator.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {

// The generation number goes only into the versioned name: 23 gives "Capture One 23". The
// description is passed separately and need not contain the number.
CaptureOneCatalogApp::CaptureOneCatalogApp(int generation, std::string bundleIdentifier,
                                           std::string preferencesIdentifier, std::string description,
                                           SemanticVersion reference)
    : StandardCatalogApp(Values{"Capture One", "", std::move(bundleIdentifier), VersionKeyInPList::bundleVersion(),
                                VersionKeyInPList::custom("PhaseOneBuildNumber"), SemanticVersion(12, 0, 0),
                                SemanticVersion(12, 0, 0), std::move(reference), ""}),
      versionedName_("Capture One " + std::to_string(generation)),
      preferencesIdentifier_(std::move(preferencesIdentifier)),
      description_(std::move(description)) {}

CaptureOnePreferencesPList CaptureOnePreferencesPList::decode(const platform::PlistValue& value) {
  if (!value.isDict()) throw platform::PlistError("The Capture One preferences are not a dictionary");
  CaptureOnePreferencesPList preferences;
  // A missing key leaves the list absent, which differs from an empty one: encode() omits the
  // first and writes the second as an empty array.
  if (const auto* sessions = value.find("openedSessionURLs")) {
    if (!sessions->array()) throw platform::PlistError("The Capture One preference \"openedSessionURLs\" is no list");
    std::vector<std::string> urls;
    for (const auto& item : *sessions->array()) {
      if (!item.isString())
        throw platform::PlistError("The Capture One preference \"openedSessionURLs\" holds other than texts");
      urls.push_back(*item.string());
    }
    preferences.openedSessionURLs = std::move(urls);
  }
  return preferences;
}

platform::PlistValue CaptureOnePreferencesPList::encode() const {
  platform::PlistDict dict;
  if (openedSessionURLs) {
    platform::PlistArray urls;
    for (const auto& url : *openedSessionURLs) urls.emplace_back(url);
    dict["openedSessionURLs"] = platform::PlistValue(std::move(urls));
  }
  return platform::PlistValue(std::move(dict));
}

std::optional<std::set<std::string>> CaptureOneCatalogApp::currentCatalogPaths() const {
  const auto contents =
      applicationPreferencesContents(platform::AppLocator::shared(), preferencesIdentifier_, "CaptureOne");
  if (!contents) return std::nullopt;
  try {
    const auto preferences = CaptureOnePreferencesPList::decode(platform::Plist::parse(*contents));
    if (!preferences.openedSessionURLs) return std::nullopt;
    // The set drops duplicates and the stored order. An entry with no items gives an empty set,
    // not an absent answer.
    return std::set<std::string>(preferences.openedSessionURLs->begin(), preferences.openedSessionURLs->end());
  } catch (const platform::PlistError&) {
    // Not the shape Capture One writes: nothing known, nothing said.
    return std::nullopt;
  }
}

std::string CaptureOneApp::description() const {
  const auto version = installedVersion();
  return "CaptureOne " + (version ? version->text() : std::string("-"));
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

std::shared_ptr<const CaptureOneApp> installedCaptureOneApp() {
  // Chosen once for the life of the process.
  static const auto chosen = [] {
    const auto& generations = captureOneGenerations();
    // Walks from the end because the list is ordered oldest first: with 21 and 23 both installed,
    // 23 is taken. A new generation must be appended last to keep this rule.
    for (auto it = generations.rbegin(); it != generations.rend(); ++it) {
      if ((*it)->isInstalled()) return std::make_shared<const CaptureOneApp>(**it);
    }
    // The fallback keeps the result non-null, so the pointer alone does not tell a caller whether
    // anything is installed.
    return std::make_shared<const CaptureOneApp>(*generations.back());
  }();
  return chosen;
}

}  // namespace tremoline::kit
