#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/support/kit_error.h"
#include "platform/logging/logger.h"
#include "platform/plist/plist_value.h"

namespace tremoline::platform {
class SignpostLog;
}

namespace tremoline::kit {

/// The kit's resource folder cannot be found: an installation fault, reported as an error (never
/// an abort). The message lists the folders tried.
class KitResourceBundleError : public KitError {
 public:
  explicit KitResourceBundleError(std::string tried);
  const std::string& tried() const { return tried_; }
  std::string localizedDescription() const override;

 private:
  std::string tried_;
};

/// The catalog kit's module-level services: one logger for the whole kit, the resource folder,
/// version texts, debug keys and the process-wide switches the readers read.
///
/// Switches and locations are meant to be set before kit work starts; they are still safe to read
/// and write from any thread.
struct KespCatalogKitModule {
  /// Switchable features by area.
  struct Features {
    /// The sidecar kinds the folder-tree reader recognises.
    enum class Finder { XMP, DXO, ON1 };
  };

  /// Optional limits of the kit.
  struct CatalogKitModuleConfiguration {
    explicit CatalogKitModuleConfiguration(std::int64_t maximumUpdates = 100)
        : maximumNumberOfUserGeneratedUpdatesInAppleChangeAPI(maximumUpdates) {}
    /// Change sets of Apple Photos with more updated identifiers are ignored; below 1: no bound.
    std::int64_t maximumNumberOfUserGeneratedUpdatesInAppleChangeAPI;
    friend bool operator==(const CatalogKitModuleConfiguration&, const CatalogKitModuleConfiguration&) = default;
  };

  /// The name the resource folder is known by in messages.
  static constexpr std::string_view bundleName = "KespCatalogKit_KespCatalogKit";
  /// Subfolder of the resources holding the conversion models.
  static constexpr std::string_view mlModelsSubdirectory = "models";

  // Logging.

  /// The host's one entry, called once while launching: with a logger the kit logs through it for
  /// as long as the host keeps it alive (held weakly); without one the kit's own logger
  /// "CatalogKitLogger" writes to the system log at `logLevel`, starting with the version banner.
  /// Only the first call counts.
  static void setup(platform::LogLevel logLevel, const std::shared_ptr<platform::Logger>& logger = nullptr);
  static bool isSetUp();
  /// The logger to use now: the host's while it is alive, else the kit's own (which has no
  /// destination unless set-up got no host logger).
  static std::shared_ptr<platform::Logger> logger();
  static std::shared_ptr<platform::Logger> defaultLogger();
  /// One line through logger(); the message is built only when it is written.
  static void log(platform::LogLevel level, const std::function<std::string()>& message,
                  const platform::LogSite& site = {});

  // Resources.

  /// The kit's resource folder (the program's resources root), found at first success. Throws
  /// KitResourceBundleError, again on each call, while it cannot be found.
  static std::filesystem::path bundle();
  /// The first candidate that is a folder; throws KitResourceBundleError naming them all otherwise.
  static std::filesystem::path findBundle(const std::vector<std::filesystem::path>& candidates);
  /// "<subfolder>/<name>.<extension>" inside the bundle when it exists; never leaves the bundle.
  static std::optional<std::filesystem::path> resource(std::string_view name, std::string_view extension = {},
                                                       std::string_view subfolder = {});

  /// The bundle's information dictionary ("CFBundleShortVersionString" = the program's version).
  static const platform::PlistDict& bundleInfo();
  /// "CatalogKit Version: <version>".
  static const std::string& versionBanner();
  /// "Kesp CatalogKit v<version>" (the creator tool of written XMP packets).
  static const std::string& shortVersion();
  /// Both texts for an information dictionary; "CatalogKit v.?.?" for both when it is absent,
  /// lacks "CFBundleShortVersionString" or holds something other than text there.
  static std::pair<std::string, std::string> versionTexts(const platform::PlistDict* info);

  // Debug keys (one lock guards the set).

  static bool isEnabled(std::string_view key);
  static void enable(std::string_view key);
  static void disable(std::string_view key);

  // Switches.

  static std::vector<Features::Finder> finderFeatures();
  static void setFinderFeatures(std::vector<Features::Finder> features);
  static bool mustWriteInNonRawFiles();
  static void setMustWriteInNonRawFiles(bool value);
  static std::optional<CatalogKitModuleConfiguration> configuration();
  static void setConfiguration(std::optional<CatalogKitModuleConfiguration> configuration);

  // Signposts (both disabled: marks cost nothing).

  /// Writer side: coordinator, creators, reader preparation.
  static platform::SignpostLog& signpostLog();
  /// Reader side: catalog readers, metadata loading.
  static platform::SignpostLog& readingSignpostLog();
  /// One event with the exclusive identifier on signpostLog().
  static void signpostEvent(std::string_view name);
};

/// Cache folders of other applications that the sidecar readers look into (read only). Each is
/// the home folder of the user plus a fixed relative path, made at first use; each can be replaced.
struct KespCatalogKitConstants {
  static std::filesystem::path dxoPhotoLab6PreviewsURL();
  static void setDxoPhotoLab6PreviewsURL(std::filesystem::path url);
  static std::filesystem::path dxoPhotoLab6ThumbnailsURL();
  static void setDxoPhotoLab6ThumbnailsURL(std::filesystem::path url);
  static std::filesystem::path dxoPhotoLab7PreviewsURL();
  static void setDxoPhotoLab7PreviewsURL(std::filesystem::path url);
  static std::filesystem::path dxoPhotoLab7ThumbnailsURL();
  static void setDxoPhotoLab7ThumbnailsURL(std::filesystem::path url);
  static std::filesystem::path on1ExportCacheFilesURL();
  static void setOn1ExportCacheFilesURL(std::filesystem::path url);
  /// Names a folder (the text ends with "/").
  static std::filesystem::path on1ExportCacheDatabaseURL();
  static void setOn1ExportCacheDatabaseURL(std::filesystem::path url);
};

/// A localised constant of the kit: the string table's text for `key`; without an entry the
/// fallback, or the key itself when the fallback is empty. The comment is for translators only.
std::string localizedString(std::string_view key, std::string_view fallback = {}, std::string_view comment = {});

}  // namespace tremoline::kit

/// Logs through the kit's logger; `text` is evaluated only when written.
#define TREMOLINE_KIT_LOG(level, text) \
  ::tremoline::kit::KespCatalogKitModule::log((level), [&]() -> std::string { return (text); }, TREMOLINE_LOG_SITE)
