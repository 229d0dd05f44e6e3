#pragma once

// The application that owns the older Photos library format: fixed answers only. It reads nothing
// and does not know where the current library is.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/model/catalog_app.h"

namespace tremoline::kit {

class ApplePhotosLegacyApp final : public StandardCatalogApp {
 public:
  ApplePhotosLegacyApp();
  std::optional<std::set<std::string>> currentCatalogPaths() const override { return std::nullopt; }
  static std::shared_ptr<const ApplePhotosLegacyApp> shared();
};

}  // namespace tremoline::kit
