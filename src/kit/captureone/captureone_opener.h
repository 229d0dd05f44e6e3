#pragma once

// Showing a variant in Capture One, and handing it new files to import. Capture One is a Mac
// application driven through AppleScript; where it is not installed (always on Linux) both answer
// so, without touching the catalog.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/model/catalog_automator.h"
#include "kit/reader/catalog_opener_factory.h"

namespace tremoline::kit {

/// Whether a Capture One generation is installed here; never on this platform.
bool isCaptureOneInstalled();

/// The opener of Capture One catalogs and sessions.
class CaptureOneCatalogOpener final : public CatalogOpener {
 public:
  /// None when the path has no Capture One database. The database is opened only to look a variant up.
  static std::unique_ptr<CaptureOneCatalogOpener> make(const std::string& path, bool session,
                                                       std::function<bool()> isInstalled = {});

  CatalogType catalogType() const override;
  /// targetAppIsNotInstalled where Capture One is not installed; failedToFindVersionForOpening for a
  /// variant UUID the database does not hold.
  void openVersion(const std::string& variantUUID, std::function<void(CatalogOpenResult)> completion) override;
  /// A "writelock" file in the catalog's folder.
  bool isCatalogOpenInApp() const override;

  /// The variant's row key, read-only; none when unknown or unreadable.
  std::optional<std::int64_t> lookupVariantId(const std::string& variantUUID) const;
  const std::string& databasePath() const { return _path; }
  const std::string& documentName() const { return _documentName; }

 private:
  CaptureOneCatalogOpener(std::string path, std::string documentName, bool session, std::function<bool()> isInstalled);
  std::string _path;
  std::string _documentName;
  bool session_;
  std::function<bool()> isInstalled_;
};

/// Hands new master files to Capture One for import into a catalog.
class CaptureOneCatalogAutomator final : public CatalogAutomator {
 public:
  /// None when the path has no Capture One catalog database.
  static std::shared_ptr<CaptureOneCatalogAutomator> make(const std::string& path,
                                                          std::function<bool()> isInstalled = {});
  CatalogType catalogType() const override;
  std::set<AutomationFeatures> supportedFeatures() const override { return {AutomationFeatures::IngestNewMasters}; }
  std::string catalogPath() const override { return _path; }
  /// IngestionError "CaptureOne not installed" where Capture One is not installed.
  void ingestNewMasterFiles(const std::vector<MasterToIngest>& mastersToIngest,
                            const std::function<void(AutomatorResult)>& completion) override;
  const std::string& documentName() const { return _documentName; }

  CaptureOneCatalogAutomator(std::string path, std::string documentName, std::function<bool()> isInstalled);

 private:
  std::string _path;
  std::string _documentName;
  std::function<bool()> isInstalled_;
};

}  // namespace tremoline::kit
