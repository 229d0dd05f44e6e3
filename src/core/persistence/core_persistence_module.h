#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/logging/logger.h"

namespace tremoline::core::persistence {

/// The persistence module's logger: every log line of the connection factory and the migrator goes
/// through it. It starts as the module's own logger "CorePersistence" without destinations; a host
/// may replace it at any time.
struct CorePersistenceModule {
  static std::shared_ptr<platform::Logger> logger();
  /// A null logger restores the module's own.
  static void setLogger(std::shared_ptr<platform::Logger> logger);
  /// One line through logger(); the message is built only when written.
  static void log(platform::LogLevel level, const std::function<std::string()>& message, const platform::LogSite& site);
};

}  // namespace tremoline::core::persistence

/// Logs through the persistence module's logger under the given function name.
#define TREMOLINE_PERSISTENCE_LOG(level, function, text)      \
  ::tremoline::core::persistence::CorePersistenceModule::log( \
      (level), [&]() -> std::string { return (text); },       \
      ::tremoline::platform::LogSite{(function), __FILE__, __LINE__})
