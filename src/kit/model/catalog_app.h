#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kit/model/semantic_version.h"
#include "kit/support/kit_error.h"
#include "platform/plist/plist_value.h"

namespace tremoline::platform {
class AppLocator;
}

namespace tremoline::kit {

/// Which Info.plist key holds an application's version or build number.
struct VersionKeyInPList {
  enum class Case { CFBundleVersion, CFBundleShortVersionString, Custom };
  Case kind = Case::CFBundleVersion;
  std::string customKey;

  static VersionKeyInPList bundleVersion() { return {Case::CFBundleVersion, {}}; }
  static VersionKeyInPList bundleShortVersionString() { return {Case::CFBundleShortVersionString, {}}; }
  static VersionKeyInPList custom(std::string key) { return {Case::Custom, std::move(key)}; }

  /// The Info.plist key read: "CFBundleVersion", "CFBundleShortVersionString" or the custom key.
  std::string plistKey() const;
  bool operator==(const VersionKeyInPList&) const = default;
};

/// Reading an application's preferences failed (no exported file, or not a dictionary).
class CatalogAppError : public KitError {
 public:
  enum class Case { failedToReadAppPreferences };
  explicit CatalogAppError(Case errorCase, const std::string& message);
  Case errorCase() const { return case_; }

 private:
  Case case_;
};

/// Marks a description of a catalog's backup; nothing adopts it yet.
class CatalogBackup {
 public:
  virtual ~CatalogBackup() = default;
};

/// The description of one photo application. One shared record object per application; catalog
/// kinds point at it (`CatalogType::appType`). The helpers below reach the application through the
/// platform's application locator: on Linux no photo application is installed, and preferences are
/// read from exported preference files when $TREMOLINE_MAC_PREFERENCES names their folder.
class CatalogApp {
 public:
  virtual ~CatalogApp() = default;

  /// Display title (may differ from the name, e.g. "Capture One v20").
  virtual std::string description() const { return name(); }
  virtual std::string name() const = 0;
  virtual std::string bundleIdentifier() const = 0;
  virtual VersionKeyInPList versionKeyInPList() const = 0;
  virtual std::optional<VersionKeyInPList> buildKeyInPList() const = 0;
  virtual SemanticVersion minimumSupportedVersion() const = 0;
  /// True when the version is present and equal to the record's reference version.
  virtual bool isReferenceVersion(const std::optional<SemanticVersion>& version) const = 0;
  /// True when the version is present and not lower than the record's threshold.
  virtual bool isSupportedVersion(const std::optional<SemanticVersion>& version) const = 0;
  /// Paths of the catalogs the application's preferences record as current; absent when it keeps
  /// none or its preferences cannot be read.
  virtual std::optional<std::set<std::string>> currentCatalogPaths() const = 0;

  /// Path of the installed application bundle, when one is known.
  std::optional<std::string> applicationURL() const;
  bool isInstalled() const { return applicationURL().has_value(); }
  bool isRunning() const;
  /// The text value of the key in the installed application's Contents/Info.plist.
  std::optional<std::string> infoPlistString(const VersionKeyInPList& key) const;
  std::optional<SemanticVersion> installedVersion() const;
  /// One value of the application's preferences; absent when the key is missing. Throws
  /// CatalogAppError when the preferences cannot be read.
  std::optional<platform::PlistValue> readAppPreferences(const std::string& key) const;
};

/// The bytes of an application's preferences file, "<preferencesIdentifier>.plist" in the locator's
/// folder of macOS preferences (the user's Library/Preferences). None when no such folder is set, or
/// the file is missing, unreadable or implausibly large; each of these is said at the debug level
/// only, as "Cannot determine the current <label> library because of an error: " and the error.
std::optional<std::string> applicationPreferencesContents(const platform::AppLocator& locator,
                                                          std::string_view preferencesIdentifier,
                                                          std::string_view label);

/// A record whose answers are fixed values: the common shape of every application record.
class StandardCatalogApp : public CatalogApp {
 public:
  struct Values {
    std::string name = {};
    std::string description = {};  // empty: the name
    std::string bundleIdentifier = {};
    VersionKeyInPList versionKey = VersionKeyInPList::bundleVersion();
    std::optional<VersionKeyInPList> buildKey = {};
    SemanticVersion minimum = {};
    SemanticVersion threshold = {};
    SemanticVersion reference = {};
    /// Preference key holding the current catalog path(s); empty when the application keeps none.
    std::string currentCatalogPreferenceKey = {};
    /// How the application is named where its current catalog cannot be determined ("Luminar4");
    /// empty: that failure is not logged.
    std::string preferencesLabel = {};
  };
  explicit StandardCatalogApp(Values values) : values_(std::move(values)) {}

  std::string description() const override;
  std::string name() const override { return values_.name; }
  std::string bundleIdentifier() const override { return values_.bundleIdentifier; }
  VersionKeyInPList versionKeyInPList() const override { return values_.versionKey; }
  std::optional<VersionKeyInPList> buildKeyInPList() const override { return values_.buildKey; }
  SemanticVersion minimumSupportedVersion() const override { return values_.minimum; }
  bool isReferenceVersion(const std::optional<SemanticVersion>& version) const override;
  bool isSupportedVersion(const std::optional<SemanticVersion>& version) const override;
  std::optional<std::set<std::string>> currentCatalogPaths() const override;

  const Values& values() const { return values_; }

 private:
  Values values_;
};

/// The supported-version constants of the photo applications.
namespace supported_versions {
const SemanticVersion& apertureMinimumVersion();        // 3.4.2
const SemanticVersion& apertureReferenceVersion();      // 3.6.0
const SemanticVersion& lightroomMinimumVersion();       // 5.0.6
const SemanticVersion& lightroomReferenceVersion();     // 9.3.0
const SemanticVersion& luminar4MinimumVersion();        // 4.0.0
const SemanticVersion& luminar4ReferenceVersion();      // 4.3.3
const SemanticVersion& luminarAIMinimumVersion();       // 1.0.0
const SemanticVersion& luminarAISupportThreshold();     // 1.0.0
const SemanticVersion& luminarAIReferenceVersion();     // 1.5.2
const SemanticVersion& luminarNeoMinimumVersion();      // 1.0.0
const SemanticVersion& luminarNeoSupportThreshold();    // 1.0.0
const SemanticVersion& luminarNeoReferenceVersion();    // 1.0.2
const SemanticVersion& captureOne20MinimumVersion();    // 12.0.0
const SemanticVersion& captureOne20ReferenceVersion();  // 14.0.0
const SemanticVersion& captureOne21MinimumVersion();    // 12.0.0
const SemanticVersion& captureOne21ReferenceVersion();  // 14.4.0-135
const SemanticVersion& captureOne22MinimumVersion();    // 12.0.0
const SemanticVersion& captureOne22ReferenceVersion();  // 15.3.2-11
const SemanticVersion& captureOne23MinimumVersion();    // 12.0.0
const SemanticVersion& captureOne23ReferenceVersion();  // 16.0.0-157
const SemanticVersion& previewMinimumVersion();         // 0.0.0
const SemanticVersion& previewReferenceVersion();       // 0.0.0
const SemanticVersion& photosLegacyMinimumVersion();    // 4.0.0
const SemanticVersion& newApplePhotosMinimumVersion();  // 5.0.0
const SemanticVersion& iViewMinimumVersion();           // 3.1.0
const SemanticVersion& iViewReferenceVersion();         // 3.1.3
const SemanticVersion& mediaProMinimumVersion();        // 2.2.0
const SemanticVersion& mediaProReferenceVersion();      // 2.3.0
}  // namespace supported_versions

}  // namespace tremoline::kit
