#include "kit/conversion/engine_support.h"

namespace tremoline::kit::engine_detail {

platform::Logger& logger() {
  static platform::Logger shared("CatalogKitLogger");
  return shared;
}

std::string localized(std::string_view key, std::string_view fallback) {
  return platform::StringTable::shared().lookup(key, fallback);
}

}  // namespace tremoline::kit::engine_detail
