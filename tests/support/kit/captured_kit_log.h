#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/logger.h"

namespace tremoline::testing {

// Collects every line written on the kit's logger, with its level, while it lives.
struct CapturedKitLog {
  CapturedKitLog() : logger(kit::KespCatalogKitModule::logger()) {
    logger->addCallbackDestination(
        platform::LogLevel::verbose,
        [this](platform::LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
  }
  ~CapturedKitLog() { logger->removeAllDestinations(); }
  CapturedKitLog(const CapturedKitLog&) = delete;
  CapturedKitLog& operator=(const CapturedKitLog&) = delete;

  /// Whether a line at that level holds the text.
  bool has(platform::LogLevel level, const std::string& text) const {
    for (const auto& [at, line] : lines)
      if (at == level && line.find(text) != std::string::npos) return true;
    return false;
  }
  /// Every line, one a row, for a failure message.
  std::string all() const {
    std::string text;
    for (const auto& [level, line] : lines) text += line + "\n";
    return text;
  }

  std::shared_ptr<platform::Logger> logger;
  std::vector<std::pair<platform::LogLevel, std::string>> lines;
};

}  // namespace tremoline::testing
