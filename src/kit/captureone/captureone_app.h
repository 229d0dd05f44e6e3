#pragma once

// The Capture One applications the system knows: four generations, and the installed one.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/model/catalog_app.h"

namespace tremoline::kit {

/// The "openedSessionURLs" entry of a Capture One preferences file.
struct CaptureOnePreferencesPList {
  std::optional<std::vector<std::string>> openedSessionURLs;

  /// Throws PlistError when the value is no dictionary or the entry is not a list of texts; a
  /// dictionary without the entry decodes to an absent list.
  static CaptureOnePreferencesPList decode(const platform::PlistValue& value);
  /// Writes the entry only when present.
  platform::PlistValue encode() const;
  bool operator==(const CaptureOnePreferencesPList&) const = default;
};

/// One generation of Capture One (20 to 23).
class CaptureOneCatalogApp : public StandardCatalogApp {
 public:
  CaptureOneCatalogApp(int generation, std::string bundleIdentifier, std::string preferencesIdentifier,
                       std::string description, SemanticVersion reference);
  /// "Capture One 23": the name the scripts address.
  const std::string& versionedName() const { return versionedName_; }
  std::string description() const override { return description_; }
  /// The entries of "openedSessionURLs" in the generation's preferences file, as stored; none when
  /// the file cannot be found or read (said at the debug level), does not decode or has no entry.
  std::optional<std::set<std::string>> currentCatalogPaths() const override;
  const std::string& preferencesIdentifier() const { return preferencesIdentifier_; }

 private:
  std::string versionedName_;
  std::string preferencesIdentifier_;
  std::string description_;
};

/// The Capture One that is installed: the answers of the generation chosen at first use, with a
/// description of its own, "CaptureOne " and the installed version ("-" when it cannot be read).
class CaptureOneApp final : public CaptureOneCatalogApp {
 public:
  explicit CaptureOneApp(const CaptureOneCatalogApp& chosen) : CaptureOneCatalogApp(chosen) {}
  std::string description() const override;
};

/// The four generation records, oldest first.
const std::vector<std::shared_ptr<const CaptureOneCatalogApp>>& captureOneGenerations();
/// The installed Capture One: the newest generation found, generation 23 when none is installed.
std::shared_ptr<const CaptureOneApp> installedCaptureOneApp();

}  // namespace tremoline::kit
