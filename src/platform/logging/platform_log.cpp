/*
 * Picks the logger through one atomic pointer: the host's while set, else a function-local static
 * built on first need.
 */
#include "platform/logging/platform_log.h"

#include <atomic>

namespace tremoline::platform {
namespace {
std::atomic<Logger*> hostLogger{nullptr};
}

Logger& platformLogger() {
  if (Logger* host = hostLogger.load(std::memory_order_acquire)) return *host;
  static Logger own("TremolinePlatform");
  return own;
}

void setPlatformHostLogger(Logger* logger) { hostLogger.store(logger, std::memory_order_release); }

}  // namespace tremoline::platform
