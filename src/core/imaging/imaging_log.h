#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/logging/logger.h"

namespace tremoline::core {

/// The logger the imaging code writes to: the foundation library's logger (the host's while it lives).
platform::Logger& imagingLogger();

/// Logs one line through the imaging logger.
void imagingLog(platform::LogLevel level, std::string_view message);
/// Builds the message only when it would be written.
void imagingLog(platform::LogLevel level, const std::function<std::string()>& message);

}  // namespace tremoline::core
