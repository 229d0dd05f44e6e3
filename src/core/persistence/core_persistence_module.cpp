#include "core/persistence/core_persistence_module.h"

#include <mutex>

namespace tremoline::core::persistence {

namespace {

struct State {
  std::mutex mutex;
  std::shared_ptr<platform::Logger> own = std::make_shared<platform::Logger>("CorePersistence");
  std::shared_ptr<platform::Logger> current = own;
};

State& state() {
  static State instance;
  return instance;
}

}  // namespace

std::shared_ptr<platform::Logger> CorePersistenceModule::logger() {
  std::lock_guard lock(state().mutex);
  return state().current;
}

void CorePersistenceModule::setLogger(std::shared_ptr<platform::Logger> logger) {
  std::lock_guard lock(state().mutex);
  state().current = logger ? std::move(logger) : state().own;
}

void CorePersistenceModule::log(platform::LogLevel level, const std::function<std::string()>& message,
                                const platform::LogSite& site) {
  logger()->log(level, message, site);
}

}  // namespace tremoline::core::persistence
