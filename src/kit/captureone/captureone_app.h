#pragma once

// The Capture One applications the system knows: four generations, and the installed one.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/model/catalog_app.h"

namespace tremoline::kit {

/// One generation of Capture One (20 to 23).
class CaptureOneCatalogApp : public StandardCatalogApp {
 public:
  CaptureOneCatalogApp(int generation, std::string bundleIdentifier, std::string preferencesIdentifier,
                       std::string description, SemanticVersion reference);
  /// "Capture One 23": the name the scripts address.
  const std::string& versionedName() const { return versionedName_; }
  std::string description() const override { return description_; }
  /// The entries of "openedSessionURLs" in the generation's preferences file, as stored.
  std::optional<std::set<std::string>> currentCatalogPaths() const override;
  const std::string& preferencesIdentifier() const { return preferencesIdentifier_; }

 private:
  std::string versionedName_;
  std::string preferencesIdentifier_;
  std::string description_;
};

/// The four generation records, oldest first.
const std::vector<std::shared_ptr<const CaptureOneCatalogApp>>& captureOneGenerations();
/// The installed generation, the newest one found; generation 23 when none is installed.
std::shared_ptr<const CaptureOneCatalogApp> installedCaptureOneApp();

}  // namespace tremoline::kit
