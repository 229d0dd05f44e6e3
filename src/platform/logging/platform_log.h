#pragma once

#include "platform/logging/logger.h"

namespace tremoline::platform {

/// The logger of the platform layers ("TremolinePlatform"). It has no destinations until the host
/// adds some (or hands its own logger in), so platform messages go nowhere by default.
Logger& platformLogger();

/// Makes the platform layers log through the host's logger (not owned; null returns to our own).
void setPlatformHostLogger(Logger* logger);

}  // namespace tremoline::platform

#define TREMOLINE_PLATFORM_LOG(level, text) \
  ::tremoline::platform::platformLogger().log((level), [&]() -> std::string { return (text); }, TREMOLINE_LOG_SITE)
