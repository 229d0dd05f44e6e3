#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/db/database_value.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/lightroom/tasks/lr_develop_settings_text.h"

namespace tremoline::kit {

class MetaContainer;
struct LRHarvestedValues;

/// Builds a version's metadata container and its compact XMP packet ahead of the database tasks,
/// several versions at a time, and leaves them in the coordinator's data: under
/// dataKey(Meta, uuid) a std::shared_ptr<const LRHarvestedValues> of the container (null when none
/// could be built), and under
/// dataKey(XMP, uuid) the compact packet text, only when a container was built.
class LRVersionXMPComputeTask final : public ConcurrentCoordinatorTask {
 public:
  explicit LRVersionXMPComputeTask(std::string versionUuid);

  /// Throws CatalogCreatorError cannotCreateXMP for a version the coordinator does not know.
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
  /// Everything it reads (the version, its master, the options) is set when it is queued.
  bool startsOnceQueued() const override { return true; }
  std::string description() const override { return "LRVersionXMPComputeTask"; }
  std::string debugDescription() const override { return "LRVersionXMPCompute for uuid '" + versionUuid + "'"; }

  const std::string versionUuid;
  /// Set by the rows task that names this step: the version's develop settings are made here too,
  /// in parallel, with the conversion models where they take part (the rows task takes them, and
  /// makes them itself when they are absent).
  bool makesDevelopSettings = false;
  std::optional<LRDevelopSettings> developSettings;
};

/// What the task left for a version: whether it ran, and the values of the container it built (null
/// when it built none).
std::optional<std::shared_ptr<const LRHarvestedValues>> lightroomVersionHarvestedValues(
    const ConversionCoordinator& coordinator, const std::string& versionUuid);
/// The compact XMP packet of a version, when the task built one.
std::optional<std::string> lightroomVersionCompactXMP(const ConversionCoordinator& coordinator,
                                                      const std::string& versionUuid);
/// The values and the packet of a version taken out of the coordinator, for their last reader.
std::optional<std::shared_ptr<const LRHarvestedValues>> lightroomTakeVersionHarvestedValues(
    ConversionCoordinator& coordinator, const std::string& versionUuid);
std::optional<core::db::Blob> lightroomTakeVersionXMPBlob(ConversionCoordinator& coordinator,
                                                          const std::string& versionUuid);
/// The same packet as the `xmp` column holds it (length-prefixed zlib), when the task built one.
std::optional<core::db::Blob> lightroomVersionXMPBlob(const ConversionCoordinator& coordinator,
                                                      const std::string& versionUuid);

}  // namespace tremoline::kit
