#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "kit/model/catalog_type.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

class CatalogHelper;

enum class AutomationFeatures : int { IngestNewMasters = 0, DeleteVersions = 1, CreateHighResPreview = 2 };
std::optional<AutomationFeatures> automationFeaturesFromRawValue(int raw);

/// A file to hand to a catalog's application.
struct MasterToIngest {
  std::string path;
  std::optional<std::string> linkedMasterUuid;
  std::optional<std::string> linkedMasterPath;
};

/// Failures of an automator.
class CatalogAutomatorError : public KitError {
 public:
  enum class Case { CantOpenCatalog, IngestionError, DeleteInCatalogError, NotImplemented };
  static CatalogAutomatorError cantOpenCatalog(std::string url, std::string error);
  static CatalogAutomatorError ingestionError(std::string description);
  static CatalogAutomatorError deleteInCatalogError(std::string description);
  static CatalogAutomatorError notImplemented();

  Case errorCase() const { return case_; }
  const std::string& url() const { return url_; }
  /// The error text of CantOpenCatalog or the description of the two error cases.
  const std::string& text() const { return text_; }
  std::string localizedDescription() const override;

 private:
  CatalogAutomatorError(Case errorCase, std::string url, std::string text);
  Case case_;
  std::string url_;
  std::string text_;
};

/// Success with a text, or the failure.
using AutomatorResult = std::variant<std::string, CatalogAutomatorError>;
using AutomatorProgress = std::function<void(double done, double total)>;

/// Drives a catalog's application (or its files) to change an existing catalog. On this platform
/// the photo applications are not installed, so the automators built on them report so.
class CatalogAutomator : public std::enable_shared_from_this<CatalogAutomator> {
 public:
  virtual ~CatalogAutomator() = default;
  virtual CatalogType catalogType() const = 0;
  virtual std::set<AutomationFeatures> supportedFeatures() const = 0;
  virtual std::string catalogPath() const = 0;

  /// Default: completes at once, on the caller's thread, with NotImplemented.
  virtual void ingestNewMasterFiles(const std::vector<MasterToIngest>& mastersToIngest,
                                    const std::function<void(AutomatorResult)>& completion);
  /// Default: throws NotImplemented. Returns the automator's success text.
  virtual std::string applyDeletion(const std::shared_ptr<CatalogHelper>& catalogHelper,
                                    const std::vector<std::string>& mastersUUID,
                                    const std::vector<std::string>& versionsUUID, bool shouldDeleteMasterFiles,
                                    const AutomatorProgress& progress);
  /// Runs `applyDeletion` on a thread of its own and calls the completion exactly once: the text,
  /// or DeleteInCatalogError carrying the failure's description. Returns at once when the automator
  /// is held by a shared pointer (the task keeps it alive); otherwise runs on the caller's thread.
  virtual void applyDeletion(const std::shared_ptr<CatalogHelper>& catalogHelper,
                             const std::vector<std::string>& mastersUUID, const std::vector<std::string>& versionsUUID,
                             bool shouldDeleteMasterFiles, const AutomatorProgress& progress,
                             std::function<void(AutomatorResult)> completion);
};

}  // namespace tremoline::kit
