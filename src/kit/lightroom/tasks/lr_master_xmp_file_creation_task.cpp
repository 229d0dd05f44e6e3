/*
 * Turns the metadata of one photo into XMP text and puts it on disk as a whole file. The task's
 * run first settles whether anything may be written, then picks the definition to describe, builds
 * the text and hands it to lightroomWriteFileReplacing. The coordinator links this to the rest of
 * the run: it tells which files the run wrote, and a finished sidecar is reported back to it.
 * Having nothing to write ends in success, while a refused or failed write throws.
 */
#include "kit/lightroom/tasks/lr_master_xmp_file_creation_task.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_space.h"
#include "kit/conversion/file_tasks.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"
#include "kit/metadata/meta_utilities.h"

namespace tremoline::kit {

LRMasterXmpFileCreationTask::LRMasterXmpFileCreationTask(std::string master, std::optional<std::string> sidecarPath,
                                                         std::optional<std::string> copy)
    : masterUuid(std::move(master)), path(std::move(sidecarPath)), copyPath(std::move(copy)) {}

std::unique_ptr<TaskResult> LRMasterXmpFileCreationTask::run(CoordinatorTaskContext& /*context*/,
                                                             ConversionCoordinator& coordinator) {
  const auto found = coordinator.master(masterUuid);
  if (!path || !found) return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  if (copyPath) {
    // A master that did not arrive gets no sidecar; a file the run did not write is kept.
    if (!coordinator.wasWrittenByRun(*copyPath))
      return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
    coordinator.requireInsideDestination(*path);
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link also counts as a file in the
    // way. With the error code passed, a failed lookup does not throw here; its type is not
    // not_found either, so it is refused like an existing file.
    if (std::filesystem::symlink_status(*path, error).type() != std::filesystem::file_type::not_found &&
        !coordinator.wasWrittenByRun(*path)) {
      throw std::system_error(std::make_error_code(std::errc::file_exists),
                              "cannot write the file " + *path + ": a file of that name is there already");
    }
  }

  const PhotoDefinition* photo = found.get();
  VersionDefinitionPtr masterVersion;
  if (auto* versions = capability<HasVersions>(coordinator.readerPointer())) {
    if (const auto list = versions->versions(*found)) {
      for (const auto& version : *list) {
        if (version && version->isMasterVersion()) {
          masterVersion = version;
          break;
        }
      }
    }
  }
  if (masterVersion) photo = masterVersion.get();

  const auto container = MetaUtilities::makeMetaContainer(*photo, false, std::nullopt, std::nullopt);
  if (!container) return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  lightroomWriteFileReplacing(*path, container->buildXMPString(false));
  // Noted only after the write has returned, since a failed write throws. The check above relies
  // on this to let a sidecar of this run be replaced.
  coordinator.noteWrittenFile(*path);
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

void lightroomWriteFileReplacing(const std::string& path, const std::string& text) {
  const std::filesystem::path target(path);
  const std::filesystem::path parent = target.has_parent_path() ? target.parent_path() : ".";
  // Under the hidden name of an unfinished copy until whole: a killed run leaves only a name the
  // next run into the folder removes.
  const int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // errno is read at once, before close can change it. replaceWholeFile runs only with an open
  // folder, and 0 means success.
  const int error = folder < 0 ? errno : replaceWholeFile(folder, target.filename().string(), text);
  if (folder >= 0) ::close(folder);
  if (error == 0) return;
  // A full disk stops the run, as at a copy.
  if (isNoSpaceError(error)) throwUnwrittenFile(path, "the file " + path, error, text.size());
  throw std::system_error(error, std::generic_category(), "cannot write the file " + path);
}

}  // namespace tremoline::kit
