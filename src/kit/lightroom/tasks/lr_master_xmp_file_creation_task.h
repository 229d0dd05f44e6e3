#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/coordinator_task.h"

namespace tremoline::kit {

/// Writes the XMP sidecar of one copied master beside the copy: the metadata of the master's
/// master version, else of the master itself. Runs in the file phase.
class LRMasterXmpFileCreationTask final : public FileBasedCoordinatorTask {
 public:
  /// With `copyPath` (the writer's copy of the master), nothing is written unless that copy arrived
  /// in this run, and only a sidecar this run wrote is replaced.
  LRMasterXmpFileCreationTask(std::string masterUuid, std::optional<std::string> path,
                              std::optional<std::string> copyPath = std::nullopt);

  /// Nothing to write (unknown master, no metadata, no path) is a success without file. The file
  /// replaces one already there; its folder must exist. Throws std::system_error naming the file
  /// when it cannot be written.
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRMasterXmpFileCreationTask"; }

  const std::string masterUuid;
  const std::optional<std::string> path;
  const std::optional<std::string> copyPath;
};

/// Writes the text to the path through a new file beside it, renamed into place, so that the path
/// never holds half a file and a link standing there is replaced rather than followed. Throws
/// std::system_error naming the path.
void lightroomWriteFileReplacing(const std::string& path, const std::string& text);

}  // namespace tremoline::kit
