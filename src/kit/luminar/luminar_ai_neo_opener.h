#pragma once

// Showing one image of a Luminar AI or Luminar Neo catalog: the application's gallery preferences
// are rewritten with "/usr/bin/defaults" so that Luminar selects the image the next time it shows
// its catalog. Neither application is installed on this platform, so the openers answer so and
// write nothing; the steps are kept whole for a platform where they are.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/reader/catalog_opener_factory.h"

namespace tremoline::kit {

/// What an opener needs of the machine, replaceable in tests.
struct LuminarOpenerEnvironment {
  /// Whether an application with the bundle identifier is installed.
  std::function<bool(const std::string& bundleIdentifier)> isInstalled;
  /// Whether it runs now.
  std::function<bool(const std::string& bundleIdentifier)> isRunning;
  /// Runs the program with the arguments (an argument vector, no shell) and waits for it: its exit
  /// status, none when it could not be started.
  std::function<std::optional<int>(const std::vector<std::string>& arguments)> run;
  /// The user's home folder.
  std::function<std::string()> homeFolder;
  /// The paths of the catalogs the application has open, from its preferences; none when unknown.
  std::function<std::optional<std::vector<std::string>>(const std::string& bundleIdentifier)> currentCatalogPaths;

  /// The machine's own: the application locator, a spawned child process, the account's home folder.
  static LuminarOpenerEnvironment system();
};

/// The opener of Luminar AI (`catalogType` luminarAI) or Luminar Neo (luminarNeo) catalogs.
class LuminarAINeoCatalogOpener final : public CatalogOpener {
 public:
  /// None when nothing exists at the path.
  static std::unique_ptr<LuminarAINeoCatalogOpener> make(const std::string& path, bool neo,
                                                         LuminarOpenerEnvironment environment = {});

  CatalogType catalogType() const override;
  /// The version identifier is the image identifier followed by "-MV". Fails with
  /// targetAppIsNotInstalled, failedToFindVersionForOpening, failedToPrepareForOpening (a preference
  /// that could not be written) or unexpectedError (the program could not be started).
  void openVersion(const std::string& versionId, std::function<void(CatalogOpenResult)> completion) override;
  bool isCatalogOpenInApp() const override;

  /// "com.skylum.luminarAI", or Luminar Neo's identifier (its Setapp edition's when that is installed).
  std::string bundleIdentifier() const;
  /// The preferences domain the writes go to: the bundle identifier in lower case below the home
  /// folder's Library/Preferences.
  std::string preferencesDomain() const;
  /// The four argument vectors that make Luminar show the image.
  std::vector<std::vector<std::string>> preferenceWrites(const std::string& imageId) const;
  const std::string& path() const { return _path; }

 private:
  LuminarAINeoCatalogOpener(std::string path, bool neo, LuminarOpenerEnvironment environment);
  std::string _path;
  bool neo_;
  LuminarOpenerEnvironment environment_;
};

}  // namespace tremoline::kit
