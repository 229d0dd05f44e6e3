/*
 * Passes failure messages to the kit's logger at error or warning level, pairing the function name
 * the caller supplies with the file and line of the logging call here.
 */
#include "kit/mlmodels/mlmodels_log.h"

#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

void mlmodelsLogError(const std::function<std::string()>& message, std::string_view function) {
  KespCatalogKitModule::log(platform::LogLevel::error, message, platform::LogSite{function, __FILE__, __LINE__});
}

void mlmodelsLogWarning(const std::string& message, std::string_view function) {
  KespCatalogKitModule::log(
      platform::LogLevel::warning, [&] { return message; }, platform::LogSite{function, __FILE__, __LINE__});
}

}  // namespace tremoline::kit
