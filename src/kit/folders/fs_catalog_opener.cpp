/*
 * Makes an opener only for a path that exists, then answers each open request through the
 * completion with that path or with a not-installed error.
 */
#include "kit/folders/fs_catalog_opener.h"

#include <filesystem>

#include "kit/model/catalog_errors.h"

namespace tremoline::kit {

namespace {

StandardCatalogApp::Values previewValues() {
  StandardCatalogApp::Values values;
  values.name = "Preview";
  values.description = "Apple Preview";
  values.bundleIdentifier = "com.apple.Preview";
  values.versionKey = VersionKeyInPList::bundleVersion();
  values.minimum = SemanticVersion{};
  values.threshold = SemanticVersion{};
  values.reference = SemanticVersion{0, 0, 0};
  return values;
}

}  // namespace

PreviewApp::PreviewApp() : StandardCatalogApp(previewValues()) {}

const PreviewApp& PreviewApp::shared() {
  static const PreviewApp app;
  return app;
}

std::unique_ptr<FSCatalogOpener> FSCatalogOpener::make(const std::string& path) {
  std::error_code error;
  // The error_code overload turns a failed look-up into false instead of an exception, so a path
  // that cannot be examined also gives null.
  if (!std::filesystem::exists(path, error)) return nullptr;
  return std::make_unique<FSCatalogOpener>(path);
}

void FSCatalogOpener::openVersion(const std::string&, std::function<void(CatalogOpenResult)> completion) {
  if (!completion) return;
  if (PreviewApp::shared().isInstalled()) {
    completion(path_);
  } else {
    // The error is passed on as a value inside the result; nothing is thrown at the caller here.
    completion(std::make_exception_ptr(CatalogOpenError(CatalogOpenError::Case::targetAppIsNotInstalled)));
  }
}

}  // namespace tremoline::kit
