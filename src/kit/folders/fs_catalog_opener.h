#pragma once

// The opener of a single image file of a folder tree, whose application is Apple's Preview, and the
// record of that application. The opener launches nothing: it hands the file back to its caller
// once it knows Preview is there (on Linux it never is).

#include <memory>
#include <string>

#include "kit/model/catalog_app.h"
#include "kit/reader/catalog_opener_factory.h"

namespace tremoline::kit {

/// Apple Preview: keeps no catalogs; every version counts as supported, only 0.0.0 as known.
class PreviewApp final : public StandardCatalogApp {
 public:
  PreviewApp();
  static const PreviewApp& shared();
};

class FSCatalogOpener final : public CatalogOpener {
 public:
  /// Null when nothing exists at the path.
  static std::unique_ptr<FSCatalogOpener> make(const std::string& path);
  explicit FSCatalogOpener(std::string path) : path_(std::move(path)) {}

  CatalogType catalogType() const override { return CatalogType::fileSystem(); }
  /// The file's path when Preview is installed, else CatalogOpenError targetAppIsNotInstalled; the
  /// version name is not used. Completes before returning.
  void openVersion(const std::string& name, std::function<void(CatalogOpenResult)> completion) override;
  bool isCatalogOpenInApp() const override { return false; }

 private:
  std::string path_;
};

}  // namespace tremoline::kit
