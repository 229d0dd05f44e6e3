/*
 * Hooks a callback into the kit's logger for the object's lifetime, so a test can run code and
 * then count or search what it logged at error level.
 */
#pragma once

#include <string>
#include <vector>

#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/logger.h"

namespace tremoline::kit {

// Collects the error lines written on the kit's logger while it lives.
struct CapturedLog {
  CapturedLog() : logger(KespCatalogKitModule::logger()) {
    logger->addCallbackDestination(platform::LogLevel::verbose,
                                   [this](platform::LogLevel level, const std::string& line) {
                                     if (level == platform::LogLevel::error) lines.push_back(line);
                                   });
  }
  ~CapturedLog() { logger->removeAllDestinations(); }
  // The callback holds this object's address, so a copy would receive no lines of its own.
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::shared_ptr<platform::Logger> logger;
  std::vector<std::string> lines;
};

}  // namespace tremoline::kit
