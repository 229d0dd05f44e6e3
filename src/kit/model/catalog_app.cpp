/*
 * Answers questions about a photo application: where it is installed, its version, whether that
 * version is supported, and which catalogs its preferences name as current. CatalogApp's helpers
 * pass the record's bundle identifier to the shared AppLocator and read property lists from what
 * it finds. StandardCatalogApp supplies the fixed values and builds currentCatalogPaths on
 * readAppPreferences. An absent answer is mostly an empty optional; readAppPreferences throws
 * instead when the preferences as a whole cannot be had, so that this differs from a missing key.
 */
#include "kit/model/catalog_app.h"

#include <filesystem>
#include <fstream>

#include "kit/model/catalog_errors.h"
#include "kit/model/model_log.h"
#include "kit/model/parse_version.h"
#include "platform/apps/app_locator.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

std::string VersionKeyInPList::plistKey() const {
  switch (kind) {
    case Case::CFBundleVersion:
      return "CFBundleVersion";
    case Case::CFBundleShortVersionString:
      return "CFBundleShortVersionString";
    case Case::Custom:
      return customKey;
  }
  // Reached only if kind holds a value outside the enumerators; it gives the function a result on
  // that path too.
  return customKey;
}

CatalogAppError::CatalogAppError(Case errorCase, const std::string& message) : KitError(message), case_(errorCase) {}

// The locator is asked on each call and nothing is cached here, so isInstalled and infoPlistString
// repeat the lookup.
std::optional<std::string> CatalogApp::applicationURL() const {
  auto path = platform::AppLocator::shared().applicationPath(bundleIdentifier());
  if (!path) return std::nullopt;
  return path->string();
}

bool CatalogApp::isRunning() const { return platform::AppLocator::shared().isRunning(bundleIdentifier()); }

std::optional<std::string> CatalogApp::infoPlistString(const VersionKeyInPList& key) const {
  auto app = applicationURL();
  if (!app) return std::nullopt;
  auto file = std::filesystem::path(*app) / "Contents/Info.plist";
  // With an error_code the check reports failure by its result instead of throwing, as it stands
  // outside the try block.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  try {
    auto value = platform::Plist::read(file);
    return value.stringValue(key.plistKey());
  } catch (const std::exception&) {
    // An Info.plist that cannot be read or parsed counts the same as one without the key.
    return std::nullopt;
  }
}

// No value means that the application, its Info.plist or the key was not found, or that
// parseVersion gave none for the text.
std::optional<SemanticVersion> CatalogApp::installedVersion() const {
  auto text = infoPlistString(versionKeyInPList());
  if (!text) return std::nullopt;
  return parseVersion(*text);
}

// Two failures throw CatalogAppError: the locator throwing, whose reason is added to the message,
// and the locator having no preferences, which is also logged as an error. A key missing from
// preferences that were read gives no value.
std::optional<platform::PlistValue> CatalogApp::readAppPreferences(const std::string& key) const {
  std::optional<platform::PlistValue> preferences;
  try {
    preferences = platform::AppLocator::shared().readPreferences(bundleIdentifier());
  } catch (const std::exception& e) {
    throw CatalogAppError(CatalogAppError::Case::failedToReadAppPreferences,
                          "The preferences of " + bundleIdentifier() + " cannot be read: " + e.what());
  }
  if (!preferences) {
    KespCatalogKitModule::log(platform::LogLevel::error, [] { return std::string("Failed to read the preferences"); },
                              {"readAppPreferences(for:)", __FILE__, __LINE__});
    throw CatalogAppError(CatalogAppError::Case::failedToReadAppPreferences,
                          "No preferences of " + bundleIdentifier() + " are available");
  }
  // find points into the local preferences, so the value itself is copied out before they are
  // destroyed.
  if (const auto* value = preferences->find(key)) return *value;
  return std::nullopt;
}

std::optional<std::string> applicationPreferencesContents(const platform::AppLocator& locator,
                                                          std::string_view preferencesIdentifier,
                                                          std::string_view label) {
  // Every failure below leaves through this lambda, which logs the reason and yields the empty
  // result.
  const auto undetermined = [&](const std::string& error) {
    TREMOLINE_MODEL_LOG(platform::LogLevel::debug, "Cannot determine the current " + std::string(label) +
                                                       " library because of an error: " + error);
    return std::nullopt;
  };
  const auto folder = locator.preferencesFolder();
  if (!folder) return undetermined("no folder of macOS preferences is set (TREMOLINE_MAC_PREFERENCES)");
  const auto file = *folder / (std::string(preferencesIdentifier) + ".plist");
  // A preferences file is small; a huge one is not the application's.
  constexpr std::uintmax_t kMaximumSize = 16u * 1024u * 1024u;
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) {
    // file_size reports failure through ec, so ec has to be checked before the size is used.
    const auto size = fs::file_size(file, ec);
    if (!ec && size <= kMaximumSize) {
      std::ifstream in(file, std::ios::binary);
      // The buffer gets its full length first because read writes into existing characters and
      // does not grow the string.
      std::string bytes(static_cast<std::size_t>(size), '\0');
      // If the file shrank after its size was taken, the read falls short and the result is
      // discarded rather than returned in part. An empty file passes and gives an empty string,
      // which differs from no value.
      if (in && in.read(bytes.data(), static_cast<std::streamsize>(size)) &&
          in.gcount() == static_cast<std::streamsize>(size)) {
        return bytes;
      }
    }
  }
  // A missing file, one above 16 MiB, and one that cannot be fully read all end here with the same
  // message.
  return undetermined(
      CatalogError::cannotResolvePath("The " + std::string(label) + " preferences object could not be accessed.")
          .localizedDescription());
}

std::string StandardCatalogApp::description() const {
  return values_.description.empty() ? values_.name : values_.description;
}

// An unknown version is never the reference version.
bool StandardCatalogApp::isReferenceVersion(const std::optional<SemanticVersion>& version) const {
  return version && *version == values_.reference;
}

// Compares with the threshold, not with the minimum that minimumSupportedVersion returns. The
// threshold itself counts as supported: for 4.0.0, version 4.0.0 passes and 3.9.9 does not.
bool StandardCatalogApp::isSupportedVersion(const std::optional<SemanticVersion>& version) const {
  return version && !(*version < values_.threshold);
}

std::optional<std::set<std::string>> StandardCatalogApp::currentCatalogPaths() const {
  // Without a key the preferences are not read at all, so nothing is thrown or logged.
  if (values_.currentCatalogPreferenceKey.empty()) return std::nullopt;
  std::optional<platform::PlistValue> value;
  try {
    value = readAppPreferences(values_.currentCatalogPreferenceKey);
  } catch (const CatalogAppError&) {
    // The failure ends here as no value. An empty label silences this message only;
    // readAppPreferences may already have logged its own.
    if (!values_.preferencesLabel.empty()) {
      TREMOLINE_MODEL_LOG(platform::LogLevel::debug,
                          "Cannot determine the current " + values_.preferencesLabel +
                              " library because of an error: " +
                              CatalogError::cannotResolvePath("The " + values_.preferencesLabel +
                                                              " preferences object could not be accessed.")
                                  .localizedDescription());
    }
    return std::nullopt;
  }
  if (!value) return std::nullopt;
  std::set<std::string> paths;
  // The preference may be one path or a list. In a list, items that are not text are skipped and
  // duplicates collapse, so an empty list gives an empty set, while a value of another type gives
  // no value.
  if (const auto* text = value->string()) {
    paths.insert(*text);
  } else if (const auto* list = value->array()) {
    for (const auto& item : *list) {
      if (const auto* text = item.string()) paths.insert(*text);
    }
  } else {
    return std::nullopt;
  }
  return paths;
}

namespace supported_versions {

// Defines an accessor whose constant is built on its first call, so code running during static
// initialisation of other files can use it too. The variable arguments allow an optional build
// text after the three numbers: 14, 4, 0 and "135" stand for 14.4.0-135.
#define TREMOLINE_VERSION_CONSTANT(name, ...)        \
  const SemanticVersion& name() {                    \
    static const SemanticVersion value(__VA_ARGS__); \
    return value;                                    \
  }

// The names must agree with the declarations in the header, whose trailing comments repeat the
// numbers by hand and need the same change when a version is edited.
TREMOLINE_VERSION_CONSTANT(apertureMinimumVersion, 3, 4, 2)
TREMOLINE_VERSION_CONSTANT(apertureReferenceVersion, 3, 6, 0)
TREMOLINE_VERSION_CONSTANT(lightroomMinimumVersion, 5, 0, 6)
TREMOLINE_VERSION_CONSTANT(lightroomReferenceVersion, 9, 3, 0)
TREMOLINE_VERSION_CONSTANT(luminar4MinimumVersion, 4, 0, 0)
TREMOLINE_VERSION_CONSTANT(luminar4ReferenceVersion, 4, 3, 3)
TREMOLINE_VERSION_CONSTANT(luminarAIMinimumVersion, 1, 0, 0)
TREMOLINE_VERSION_CONSTANT(luminarAISupportThreshold, 1, 0, 0)
TREMOLINE_VERSION_CONSTANT(luminarAIReferenceVersion, 1, 5, 2)
TREMOLINE_VERSION_CONSTANT(luminarNeoMinimumVersion, 1, 0, 0)
TREMOLINE_VERSION_CONSTANT(luminarNeoSupportThreshold, 1, 0, 0)
TREMOLINE_VERSION_CONSTANT(luminarNeoReferenceVersion, 1, 0, 2)
TREMOLINE_VERSION_CONSTANT(captureOne20MinimumVersion, 12, 0, 0)
TREMOLINE_VERSION_CONSTANT(captureOne20ReferenceVersion, 14, 0, 0)
TREMOLINE_VERSION_CONSTANT(captureOne21MinimumVersion, 12, 0, 0)
TREMOLINE_VERSION_CONSTANT(captureOne21ReferenceVersion, 14, 4, 0, std::string("135"))
TREMOLINE_VERSION_CONSTANT(captureOne22MinimumVersion, 12, 0, 0)
TREMOLINE_VERSION_CONSTANT(captureOne22ReferenceVersion, 15, 3, 2, std::string("11"))
TREMOLINE_VERSION_CONSTANT(captureOne23MinimumVersion, 12, 0, 0)
TREMOLINE_VERSION_CONSTANT(captureOne23ReferenceVersion, 16, 0, 0, std::string("157"))
TREMOLINE_VERSION_CONSTANT(previewMinimumVersion, 0, 0, 0)
TREMOLINE_VERSION_CONSTANT(previewReferenceVersion, 0, 0, 0)
TREMOLINE_VERSION_CONSTANT(photosLegacyMinimumVersion, 4, 0, 0)
TREMOLINE_VERSION_CONSTANT(newApplePhotosMinimumVersion, 5, 0, 0)
TREMOLINE_VERSION_CONSTANT(iViewMinimumVersion, 3, 1, 0)
TREMOLINE_VERSION_CONSTANT(iViewReferenceVersion, 3, 1, 3)
TREMOLINE_VERSION_CONSTANT(mediaProMinimumVersion, 2, 2, 0)
TREMOLINE_VERSION_CONSTANT(mediaProReferenceVersion, 2, 3, 0)

#undef TREMOLINE_VERSION_CONSTANT

}  // namespace supported_versions

}  // namespace tremoline::kit
