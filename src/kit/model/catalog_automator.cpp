/*
 * Holds the error type and the default behaviour that concrete automators inherit. Ingestion and
 * the returning form of deletion do nothing but report NotImplemented, the first through its
 * callback and the second by throwing. The callback form of deletion wraps the returning form
 * through virtual dispatch, so overriding the returning one changes both. That wrapper is also
 * where exceptions become an AutomatorResult.
 */
#include "kit/model/catalog_automator.h"

#include <thread>

namespace tremoline::kit {

// The range is tested before the cast because a cast to an enum based on int accepts every int: 2
// gives CreateHighResPreview, while 3 and -1 give nullopt. The upper bound has to grow with the
// enum.
std::optional<AutomationFeatures> automationFeaturesFromRawValue(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<AutomationFeatures>(raw);
}

namespace {

const char* automatorCaseName(CatalogAutomatorError::Case c) {
  switch (c) {
    case CatalogAutomatorError::Case::CantOpenCatalog:
      return "CatalogAutomatorError.CantOpenCatalog";
    case CatalogAutomatorError::Case::IngestionError:
      return "CatalogAutomatorError.IngestionError";
    case CatalogAutomatorError::Case::DeleteInCatalogError:
      return "CatalogAutomatorError.DeleteInCatalogError";
    case CatalogAutomatorError::Case::NotImplemented:
      return "CatalogAutomatorError.NotImplemented";
  }
  return "CatalogAutomatorError";
}

}  // namespace

// Empty parts leave no punctuation behind: text "locked" with url "/a" ends the message in ":
// locked (/a)", and with neither the case name stands alone. The base is initialised before the
// members, so both strings are read for the message before they are moved.
CatalogAutomatorError::CatalogAutomatorError(Case errorCase, std::string url, std::string text)
    : KitError(std::string(automatorCaseName(errorCase)) + (text.empty() ? "" : ": " + text) +
               (url.empty() ? "" : " (" + url + ")")),
      case_(errorCase),
      url_(std::move(url)),
      text_(std::move(text)) {}

CatalogAutomatorError CatalogAutomatorError::cantOpenCatalog(std::string url, std::string error) {
  return CatalogAutomatorError(Case::CantOpenCatalog, std::move(url), std::move(error));
}
CatalogAutomatorError CatalogAutomatorError::ingestionError(std::string description) {
  return CatalogAutomatorError(Case::IngestionError, {}, std::move(description));
}
CatalogAutomatorError CatalogAutomatorError::deleteInCatalogError(std::string description) {
  return CatalogAutomatorError(Case::DeleteInCatalogError, {}, std::move(description));
}
CatalogAutomatorError CatalogAutomatorError::notImplemented() {
  return CatalogAutomatorError(Case::NotImplemented, {}, {});
}

std::string CatalogAutomatorError::localizedDescription() const { return what(); }

void CatalogAutomator::ingestNewMasterFiles(const std::vector<MasterToIngest>&,
                                            const std::function<void(AutomatorResult)>& completion) {
  // Calling an empty std::function throws std::bad_function_call, hence the test.
  if (completion) completion(CatalogAutomatorError::notImplemented());
}

std::string CatalogAutomator::applyDeletion(const std::shared_ptr<CatalogHelper>&, const std::vector<std::string>&,
                                            const std::vector<std::string>&, bool, const AutomatorProgress&) {
  // Under the callback overload this default arrives as DeleteInCatalogError with the
  // NotImplemented description, not as the NotImplemented case.
  throw CatalogAutomatorError::notImplemented();
}

void CatalogAutomator::applyDeletion(const std::shared_ptr<CatalogHelper>& catalogHelper,
                                     const std::vector<std::string>& mastersUUID,
                                     const std::vector<std::string>& versionsUUID, bool shouldDeleteMasterFiles,
                                     const AutomatorProgress& progress,
                                     std::function<void(AutomatorResult)> completion) {
  // Locking the weak pointer gives null for an automator without a shared owner, where
  // shared_from_this() would throw.
  auto self = weak_from_this().lock();
  // Arguments are copied because the caller's references may be gone when the thread runs. `self`
  // is not read in the body; it is captured to keep `this` valid.
  auto task = [this, self, catalogHelper, mastersUUID, versionsUUID, shouldDeleteMasterFiles, progress,
               completion = std::move(completion)]() {
    AutomatorResult result = std::string();
    try {
      result = applyDeletion(catalogHelper, mastersUUID, versionsUUID, shouldDeleteMasterFiles, progress);
    } catch (const KitError& error) {
      result = CatalogAutomatorError::deleteInCatalogError(error.localizedDescription());
    } catch (const std::exception& error) {
      result = CatalogAutomatorError::deleteInCatalogError(error.what());
    }
    // Called outside the try block, so an exception thrown by the completion is not turned into a
    // second call.
    if (completion) completion(std::move(result));
  };
  // The task keeps the automator alive; one not held by a shared pointer cannot be, so it runs here.
  if (self) {
    std::thread(std::move(task)).detach();
  } else {
    task();
  }
}

}  // namespace tremoline::kit
