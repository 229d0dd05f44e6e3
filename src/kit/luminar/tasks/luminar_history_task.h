#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/luminar/luminar4_writable_state.h"
#include "kit/luminar/tasks/luminar_database_task.h"

namespace tremoline::kit {

/// Writes the edit history of one version: a state file in the catalog's History folder and its
/// `img_history_states` and `image_history_state_proxy` rows per state.
class LuminarImageHistoryTask final : public LuminarDatabaseTask {
 public:
  LuminarImageHistoryTask(std::string imagePath, MasterDefinitionPtr master, VersionDefinitionPtr version)
      : imagePath_(std::move(imagePath)), master_(std::move(master)), version_(std::move(version)) {}
  std::string description() const override { return "Create luminar image history"; }
  std::string debugDescription() const override { return "LuminarImageHistoryTask"; }
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  /// MD5 of the text, as 32 lower-case hexadecimal digits.
  static std::string stateHash(const std::string& uuidText);

 private:
  std::string imagePath_;
  MasterDefinitionPtr master_;
  VersionDefinitionPtr version_;
};

}  // namespace tremoline::kit
