#pragma once

#include <memory>
#include <string>

#include "platform/logging/logger.h"

namespace tremoline::ui {

/// The application's one logger ("TremolineLogger"), made on first use without destinations; the
/// launch gives it the log file of the launch, which the kit and the core write to as well.
const std::shared_ptr<platform::Logger>& appLogger();

}  // namespace tremoline::ui

/// Writes one line to the application's logger at `level`; the text is built only when it is written.
#define TREMOLINE_APP_LOG(level, text) \
  ::tremoline::ui::appLogger()->log(   \
      ::tremoline::platform::LogLevel::level, [&]() -> std::string { return std::string(text); }, TREMOLINE_LOG_SITE)
