#pragma once

// Showing an image of a Luminar 4 catalog in Luminar 4: the gallery state lives in Luminar's user
// defaults, so the opener writes four values there with "/usr/bin/defaults", one run each, and
// hands the catalog path back. Luminar is a Mac application: where it is not installed (always
// here) the opener says so before running anything.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/reader/catalog_opener_factory.h"

namespace tremoline::kit {

/// Runs a program with its argument vector (never through a shell) and waits until it exits;
/// throws when it cannot be started. Its exit status is not looked at.
using LuminarDefaultsRunner =
    std::function<void(const std::string& executable, const std::vector<std::string>& arguments)>;

class Luminar4CatalogOpener final : public CatalogOpener {
 public:
  static constexpr const char* kDefaultsTool = "/usr/bin/defaults";

  /// None when nothing exists at the path. Without the hooks: Luminar 4 is installed when the
  /// application locator finds it, and the tool runs as a child process.
  static std::unique_ptr<Luminar4CatalogOpener> make(const std::string& path, std::function<bool()> isInstalled = {},
                                                     LuminarDefaultsRunner runner = {});

  /// The preferences Luminar 4 reads: the home folder's "Library/Preferences/" and the bundle
  /// identifier in lower case, without ".plist".
  static std::string preferencesDomain(const std::string& homeDirectory, const std::string& bundleIdentifier);
  /// The arguments of the four writes, in order: the image as the gallery's current and only
  /// selected index, the instrument state "2", the calendar as current node.
  static std::vector<std::vector<std::string>> defaultsWrites(const std::string& domain, const std::string& imageId);

  CatalogType catalogType() const override;
  /// targetAppIsNotInstalled without Luminar 4; failedToFindVersionForOpening for an identifier
  /// that does not end in "-MV"; unexpectedError when the tool cannot be started.
  void openVersion(const std::string& versionId, std::function<void(CatalogOpenResult)> completion) override;
  /// Luminar 4 runs with this catalog as its current one.
  bool isCatalogOpenInApp() const override;
  const std::string& path() const { return _path; }

 private:
  Luminar4CatalogOpener(std::string path, std::function<bool()> isInstalled, LuminarDefaultsRunner runner);
  std::string _path;
  std::function<bool()> isInstalled_;
  LuminarDefaultsRunner runner_;
};

}  // namespace tremoline::kit
