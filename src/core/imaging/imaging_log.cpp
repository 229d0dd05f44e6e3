/*
 * Passes the imaging code's log lines on to KespCoreModule; a ready-made string is wrapped in a
 * builder so both overloads reach the same call.
 */
#include "core/imaging/imaging_log.h"

#include "core/module/kesp_core_module.h"

namespace tremoline::core {

platform::Logger& imagingLogger() { return *KespCoreModule::logger(); }

void imagingLog(platform::LogLevel level, std::string_view message) {
  const std::string text(message);
  KespCoreModule::log(level, [&] { return text; }, {});
}

void imagingLog(platform::LogLevel level, const std::function<std::string()>& message) {
  KespCoreModule::log(level, message, {});
}

}  // namespace tremoline::core
