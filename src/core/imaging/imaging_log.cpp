#include "core/imaging/imaging_log.h"

namespace tremoline::core {

platform::Logger& imagingLogger() {
  static platform::Logger logger("KespCoreLogger");
  return logger;
}

void imagingLog(platform::LogLevel level, std::string_view message) { imagingLogger().log(level, message); }

void imagingLog(platform::LogLevel level, const std::function<std::string()>& message) {
  imagingLogger().log(level, message);
}

}  // namespace tremoline::core
