#include "kit/mlmodels/mlmodels_log.h"

#include "platform/logging/logger.h"

namespace tremoline::kit {

platform::Logger& conversionModelLogger() {
  static platform::Logger logger("tremoline.kit");
  return logger;
}

void mlmodelsLogError(const std::function<std::string()>& message, std::string_view function) {
  conversionModelLogger().log(platform::LogLevel::error, message, platform::LogSite{function, __FILE__, __LINE__});
}

void mlmodelsLogWarning(const std::string& message, std::string_view function) {
  conversionModelLogger().log(platform::LogLevel::warning, message, platform::LogSite{function, __FILE__, __LINE__});
}

}  // namespace tremoline::kit
