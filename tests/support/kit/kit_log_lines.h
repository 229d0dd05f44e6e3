#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/module/kesp_core_module.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/logger.h"

namespace tremoline::kit::testing {

// Every line written on the kit's and the core library's loggers while it lives, with its level (the
// written line carries the function name of its call site).
class KitLogLines {
 public:
  KitLogLines() : loggers_{KespCatalogKitModule::logger(), core::KespCoreModule::logger()} {
    if (loggers_[1] == loggers_[0]) loggers_.pop_back();
    for (const auto& logger : loggers_) {
      logger->addCallbackDestination(platform::LogLevel::verbose,
                                     [this](platform::LogLevel level, const std::string& line) {
                                       std::lock_guard lock(mutex_);
                                       lines_.emplace_back(level, line);
                                     });
    }
  }
  ~KitLogLines() {
    for (const auto& logger : loggers_) logger->removeAllDestinations();
  }
  KitLogLines(const KitLogLines&) = delete;
  KitLogLines& operator=(const KitLogLines&) = delete;

  // True when one line at `level` holds every one of `parts`.
  bool has(platform::LogLevel level, std::initializer_list<std::string_view> parts) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const auto& entry) {
      return entry.first == level && std::all_of(parts.begin(), parts.end(), [&](std::string_view part) {
               return entry.second.find(part) != std::string::npos;
             });
    });
  }
  std::string all() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const auto& [level, line] : lines_) text += std::string(platform::logLevelName(level)) + ": " + line + "\n";
    return text;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  std::vector<std::shared_ptr<platform::Logger>> loggers_;
  mutable std::mutex mutex_;
  std::vector<std::pair<platform::LogLevel, std::string>> lines_;
};

}  // namespace tremoline::kit::testing
