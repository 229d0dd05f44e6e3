#include "cli/run_log.h"

#include "app/launch_log.h"
#include "core/module/kesp_core_module.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/platform_log.h"

namespace tremoline::cli {

RunLog::RunLog(Verbosity verbosity, const std::optional<std::string>& path, const std::string& appName)
    : path_(path ? *path : app::LaunchLog::open(appName)), logger_(std::make_shared<platform::Logger>("tremoline")) {
  logger_->addFileDestination(path_, platform::LogLevel::debug);
  // A run over many photos logs each kind of trouble a few times, then how many more there were.
  logger_->foldRepeats(kRepeatsKept);
  // Library and kit messages reach the terminal only when asked for; the command prints its own errors.
  if (verbosity == Verbosity::verbose) logger_->addConsoleDestination(platform::LogLevel::debug);
  kit::KespCatalogKitModule::setup(platform::LogLevel::debug, logger_);
  core::KespCoreModule::setup(platform::LogLevel::debug, logger_);
  platform::setPlatformHostLogger(logger_.get());
}

std::optional<std::string> RunLog::untoldWriteFailure() {
  if (failureTold_) return std::nullopt;
  logger_->flush();
  const auto failures = logger_->writeFailures();
  if (failures.empty()) return std::nullopt;
  failureTold_ = true;
  return failures.front();
}

RunLog::~RunLog() {
  platform::setPlatformHostLogger(nullptr);
  logger_->flush();
}

}  // namespace tremoline::cli
