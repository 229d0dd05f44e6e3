#pragma once

#include <memory>

#include "kit/model/catalog_app.h"

namespace tremoline::kit {

/// The application record of Adobe Lightroom Classic: its name and bundle identifier, where its
/// version is read, the oldest version whose catalogs are supported (5.0.6) and the reference
/// version 9.3.0. It reads no preferences, so it names no current catalog.
class LightroomApp final : public StandardCatalogApp {
 public:
  LightroomApp();
  std::optional<std::set<std::string>> currentCatalogPaths() const override { return std::nullopt; }
  /// The one shared record.
  static std::shared_ptr<const LightroomApp> shared();
};

}  // namespace tremoline::kit
