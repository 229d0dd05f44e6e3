#include "kit/aperture/aperture_app.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/model/catalog_errors.h"
#include "kit/model/model_log.h"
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

void logUndetermined(const std::string& error) {
  TREMOLINE_MODEL_LOG(platform::LogLevel::debug,
                      "Cannot determine the current Aperture library because of an error: " + error);
}

}  // namespace

ApertureApp::ApertureApp(const platform::AppLocator* locator)
    : StandardCatalogApp(apertureValues()), locator_(locator) {}

std::shared_ptr<const ApertureApp> ApertureApp::shared() {
  static const auto app = std::make_shared<const ApertureApp>();
  return app;
}

const platform::AppLocator& ApertureApp::locator() const {
  return locator_ != nullptr ? *locator_ : platform::AppLocator::shared();
}

std::optional<std::set<std::string>> ApertureApp::currentCatalogPaths() const {
  // The exported preferences folder stands for the user's Library/Preferences.
  const auto folder = locator().preferencesFolder();
  if (!folder) {
    logUndetermined("no folder of macOS preferences is set (TREMOLINE_MAC_PREFERENCES)");
    return std::nullopt;
  }
  const auto file = *folder / (std::string(kBundleIdentifier) + ".plist");
  std::optional<std::string> contents;
  std::error_code ec;
  // A preferences file is small; a huge one is not Aperture's.
  constexpr std::uintmax_t kMaximumSize = 16u * 1024u * 1024u;
  if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) <= kMaximumSize && !ec) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in || in.eof()) contents = std::move(bytes);
  }
  if (!contents) {
    logUndetermined(CatalogError::cannotResolvePath("The Aperture preferences object could not be accessed.")
                        .localizedDescription());
    return std::nullopt;
  }
  // Contents that do not decode give none, without a log line.
  try {
    const auto preferences = AperturePreferencesPList::decode(platform::Plist::parse(*contents, file.string()));
    if (!preferences.LibraryPath) return std::nullopt;
    return std::set<std::string>{*preferences.LibraryPath};
  } catch (const platform::PlistError&) {
    return std::nullopt;
  }
}

std::unique_ptr<ApertureCatalogOpener> ApertureCatalogOpener::make(const std::string& path) {
  std::error_code error;
  if (!fs::exists(path, error)) return nullptr;
  return std::make_unique<ApertureCatalogOpener>(path);
}

void ApertureCatalogOpener::openVersion(const std::string&, std::function<void(CatalogOpenResult)> completion) {
  if (!completion) return;
  const auto& apps = locator_ != nullptr ? *locator_ : platform::AppLocator::shared();
  if (apps.applicationPath(ApertureApp::kBundleIdentifier)) {
    completion(path_);
  } else {
    completion(std::make_exception_ptr(CatalogOpenError(CatalogOpenError::Case::targetAppIsNotInstalled)));
  }
}

}  // namespace tremoline::kit
