#include "kit/reader/engine_support.h"

#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit::engine_detail {

platform::Logger& logger() {
  // Held per thread so the host's logger stays alive while a call uses it.
  static thread_local std::shared_ptr<platform::Logger> held;
  held = KespCatalogKitModule::logger();
  return *held;
}

std::string localized(std::string_view key, std::string_view fallback) {
  return platform::StringTable::shared().lookup(key, fallback);
}

}  // namespace tremoline::kit::engine_detail
