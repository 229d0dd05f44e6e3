#pragma once

// Apple's Aperture as an application beside its libraries: its record, the one preference the
// reader needs from it, and the opener of a library. Aperture is never driven: the opener only
// checks that it is installed and hands the library's path back.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/model/catalog_app.h"
#include "kit/reader/catalog_opener_factory.h"

namespace tremoline::platform {
class AppLocator;
}

namespace tremoline::kit {

/// The decoded "LibraryPath" entry of Aperture's preferences.
struct AperturePreferencesPList {
  std::optional<std::string> LibraryPath;

  /// Throws PlistError when the value is no dictionary or "LibraryPath" holds something other than
  /// a text; a dictionary without the key decodes to an absent path.
  static AperturePreferencesPList decode(const platform::PlistValue& value);
  /// Writes "LibraryPath" only when present.
  platform::PlistValue encode() const;
  bool operator==(const AperturePreferencesPList&) const = default;
};

/// Aperture: supports libraries from 3.4.2 on, counts 3.6.0 and later as current.
class ApertureApp final : public StandardCatalogApp {
 public:
  /// The record reading the locator's preferences; the shared one reads the process's locator.
  explicit ApertureApp(const platform::AppLocator* locator = nullptr);
  static std::shared_ptr<const ApertureApp> shared();

  static constexpr const char* kBundleIdentifier = "com.apple.Aperture3";

  /// The library Aperture opens at present, as its preferences store it; none when the preferences
  /// cannot be found or read, are not a property list, or name no library.
  std::optional<std::set<std::string>> currentCatalogPaths() const override;

 private:
  const platform::AppLocator& locator() const;
  const platform::AppLocator* locator_;
};

/// The opener of an Aperture library.
class ApertureCatalogOpener final : public CatalogOpener {
 public:
  /// Null when nothing exists at the path.
  static std::unique_ptr<ApertureCatalogOpener> make(const std::string& path);
  explicit ApertureCatalogOpener(std::string path, const platform::AppLocator* locator = nullptr)
      : path_(std::move(path)), locator_(locator) {}

  CatalogType catalogType() const override { return CatalogType::aperture(); }
  /// The library's path when Aperture is installed, else CatalogOpenError targetAppIsNotInstalled.
  /// The version is not used and Aperture is told nothing; completes before returning.
  void openVersion(const std::string& name, std::function<void(CatalogOpenResult)> completion) override;
  bool isCatalogOpenInApp() const override { return false; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  const platform::AppLocator* locator_;
};

}  // namespace tremoline::kit
