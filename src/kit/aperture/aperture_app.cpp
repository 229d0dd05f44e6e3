/*
 * Tells which library the installed application's preferences name, and whether the application is
 * present so that a library can be handed over. The preferences go from the locator's contents
 * through the property list parser and AperturePreferencesPList::decode to a set holding one path.
 * The record and the opener each keep a locator pointer they do not own, null standing for the
 * process's shared one, so a locator passed in must outlive them. Failures differ by layer: decode
 * throws, currentCatalogPaths turns PlistError into no value, and the opener hands its error to
 * the completion.
 */
#include "kit/aperture/aperture_app.h"

#include <filesystem>

#include "kit/model/catalog_errors.h"
#include "platform/apps/app_locator.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

AperturePreferencesPList AperturePreferencesPList::decode(const platform::PlistValue& value) {
  if (!value.isDict()) throw platform::PlistError("The Aperture preferences are not a dictionary");
  AperturePreferencesPList preferences;
  if (const auto* path = value.find("LibraryPath")) {
    if (!path->isString()) throw platform::PlistError("The Aperture preference \"LibraryPath\" is not a text");
    preferences.LibraryPath = *path->string();
  }
  return preferences;
}

platform::PlistValue AperturePreferencesPList::encode() const {
  platform::PlistDict dict;
  if (LibraryPath) dict["LibraryPath"] = platform::PlistValue(*LibraryPath);
  return platform::PlistValue(std::move(dict));
}

namespace {

StandardCatalogApp::Values apertureValues() {
  StandardCatalogApp::Values values;
  values.name = "Aperture";
  values.bundleIdentifier = ApertureApp::kBundleIdentifier;
  values.versionKey = VersionKeyInPList::bundleVersion();
  values.minimum = supported_versions::apertureMinimumVersion();
  // Libraries older than 3.6 must be updated in Aperture first, though 3.4.2 is the oldest known.
  values.threshold = supported_versions::apertureReferenceVersion();
  values.reference = supported_versions::apertureReferenceVersion();
  return values;
}

}  // namespace

ApertureApp::ApertureApp(const platform::AppLocator* locator)
    : StandardCatalogApp(apertureValues()), locator_(locator) {}

std::shared_ptr<const ApertureApp> ApertureApp::shared() {
  // Built on the first call, and thread-safe as a function-local static. It holds a null locator.
  static const auto app = std::make_shared<const ApertureApp>();
  return app;
}

const platform::AppLocator& ApertureApp::locator() const {
  // Resolved at each use, not in the constructor, so building the record does not touch the
  // process's locator.
  return locator_ != nullptr ? *locator_ : platform::AppLocator::shared();
}

std::optional<std::set<std::string>> ApertureApp::currentCatalogPaths() const {
  const auto contents = applicationPreferencesContents(locator(), kBundleIdentifier, "Aperture");
  if (!contents) return std::nullopt;
  // Contents that do not decode give none, without a log line.
  try {
    const auto preferences = AperturePreferencesPList::decode(platform::Plist::parse(*contents));
    // A missing preference gives nullopt, so callers do not meet an empty set.
    if (!preferences.LibraryPath) return std::nullopt;
    return std::set<std::string>{*preferences.LibraryPath};
  } catch (const platform::PlistError&) {
    return std::nullopt;
  }
}

std::unique_ptr<ApertureCatalogOpener> ApertureCatalogOpener::make(const std::string& path) {
  std::error_code error;
  // The error_code overload keeps a failed check, such as an unreadable parent folder, from
  // throwing; it then counts as nothing there.
  if (!fs::exists(path, error)) return nullptr;
  return std::make_unique<ApertureCatalogOpener>(path);
}

void ApertureCatalogOpener::openVersion(const std::string&, std::function<void(CatalogOpenResult)> completion) {
  // Calling an empty std::function would throw std::bad_function_call, and without a completion
  // there is nobody to tell.
  if (!completion) return;
  const auto& apps = locator_ != nullptr ? *locator_ : platform::AppLocator::shared();
  if (apps.applicationPath(ApertureApp::kBundleIdentifier)) {
    completion(path_);
  } else {
    completion(std::make_exception_ptr(CatalogOpenError(CatalogOpenError::Case::targetAppIsNotInstalled)));
  }
}

}  // namespace tremoline::kit
