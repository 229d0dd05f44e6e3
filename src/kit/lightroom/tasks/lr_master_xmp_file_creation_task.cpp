#include "kit/lightroom/tasks/lr_master_xmp_file_creation_task.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"
#include "kit/metadata/meta_utilities.h"

namespace tremoline::kit {

LRMasterXmpFileCreationTask::LRMasterXmpFileCreationTask(std::string master, std::optional<std::string> sidecarPath,
                                                         std::optional<std::string> copy)
    : masterUuid(std::move(master)), path(std::move(sidecarPath)), copyPath(std::move(copy)) {}

std::unique_ptr<TaskResult> LRMasterXmpFileCreationTask::run(CoordinatorTaskContext& /*context*/,
                                                             ConversionCoordinator& coordinator) {
  const auto found = coordinator.masterPhotoUuids().find(masterUuid);
  if (!path || found == coordinator.masterPhotoUuids().end() || !found.value())
    return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  if (copyPath) {
    // A master that did not arrive gets no sidecar; a file the run did not write is kept.
    if (!coordinator.wasWrittenByRun(*copyPath))
      return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
    coordinator.requireInsideDestination(*path);
    std::error_code error;
    if (std::filesystem::symlink_status(*path, error).type() != std::filesystem::file_type::not_found &&
        !coordinator.wasWrittenByRun(*path)) {
      throw std::system_error(std::make_error_code(std::errc::file_exists),
                              "cannot write the file " + *path + ": a file of that name is there already");
    }
  }

  const PhotoDefinition* photo = found.value().get();
  VersionDefinitionPtr masterVersion;
  if (auto* versions = capability<HasVersions>(coordinator.readerPointer())) {
    if (const auto list = versions->versions(*found.value())) {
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
  coordinator.noteWrittenFile(*path);
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

void lightroomWriteFileReplacing(const std::string& path, const std::string& text) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path temporary =
      target.parent_path() / ("." + target.filename().string() + "." + lightroomNewUUIDText() + ".tmp");
  const auto fail = [&](int error) {
    throw std::system_error(error, std::generic_category(), "cannot write the file " + path);
  };
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) fail(errno);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(temporary.c_str());
      fail(error);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    fail(error);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    fail(error);
  }
}

}  // namespace tremoline::kit
