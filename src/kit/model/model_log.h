#pragma once

#include "platform/logging/logger.h"

namespace tremoline::kit {

/// The logger the object model and the reader foundation write through (the kit's logger).
platform::Logger& modelLogger();

}  // namespace tremoline::kit

#define TREMOLINE_MODEL_LOG(level, text) \
  ::tremoline::kit::modelLogger().log((level), [&]() -> std::string { return (text); }, TREMOLINE_LOG_SITE)
