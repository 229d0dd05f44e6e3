#pragma once

// The built `tremoline` run as a user runs it: one way for every command-line test to start the
// binary, with its stdout and stderr in files, stdin empty or a terminal, and its own environment.

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tremoline::tests {

/// How one run of the binary is set up.
struct CliSetup {
  /// Holds "stdout.txt" and "stderr.txt" ("stdout-TAG.txt" ... with a tag); the working folder too,
  /// unless `workingFolder` names another.
  std::filesystem::path folder;
  std::vector<std::pair<std::string, std::string>> environment = {};
  std::string tag = {};
  std::optional<std::filesystem::path> workingFolder = {};
  /// Where stdout goes instead of its file ("/dev/full" ...).
  std::optional<std::filesystem::path> stdoutPath = {};
  /// A terminal for stdin and stderr (a pseudo-terminal's device), the run then in a session of its
  /// own; stdin is empty and stderr a file otherwise.
  std::optional<std::string> terminal = {};
  /// The bytes a file may grow to: a run that writes past them is killed by the system (SIGXFSZ)
  /// midway through that write, as a kill or a power cut would stop it. No core file is left.
  std::optional<rlim_t> fileSizeLimit = {};
  /// Where stderr goes instead of its file (a pipe's write end, as in `2>&1 | tee`); SIGPIPE then
  /// ends the run as it ends one a shell starts.
  std::optional<int> errDescriptor = {};

  std::filesystem::path outPath() const;
  std::filesystem::path errPath() const;
};

/// What a finished run left.
struct CliRun {
  /// The exit status, or 128 + the signal that ended the run.
  int status = -1;
  std::string out;
  std::string err;
};

/// XDG_STATE_HOME set to `folder`/state: the run's logs and history stay there.
std::vector<std::pair<std::string, std::string>> stateBelow(const std::filesystem::path& folder);
/// XDG_STATE_HOME, XDG_DATA_HOME and XDG_CACHE_HOME set to `folder`/state, data and cache.
std::vector<std::pair<std::string, std::string>> homeBelow(const std::filesystem::path& folder);

/// Starts the binary; the caller waits for it (`waitForCli`).
pid_t startCli(const CliSetup& setup, const std::vector<std::string>& arguments);
/// Waits for a started run: its exit status, or 128 + the signal that ended it.
int waitForCli(pid_t pid);
/// A whole run.
CliRun runCli(const CliSetup& setup, const std::vector<std::string>& arguments);
/// In a child the test made itself (through forkpty): sets the environment and the working folder,
/// then becomes the binary.
[[noreturn]] void execCli(const CliSetup& setup, const std::vector<std::string>& arguments);

}  // namespace tremoline::tests
