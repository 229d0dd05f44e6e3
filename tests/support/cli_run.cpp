/*
 * Runs the command-line binary in a child process and collects its exit status and output.
 * startCli forks and wires up the standard streams, execCli turns the child into the binary, and
 * waitForCli turns the wait status into one number. runCli joins these steps and reads the output
 * files after the child has ended, so they are complete by then.
 */
#include "support/cli_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/file_text.h"
#include "tremoline_test_paths.h"

namespace tremoline::tests {

namespace fs = std::filesystem;

// The tag keeps runs in one folder apart: "second" gives "stdout-second.txt". A stdoutPath wins
// over both names.
fs::path CliSetup::outPath() const {
  return stdoutPath.value_or(folder / (tag.empty() ? std::string("stdout.txt") : "stdout-" + tag + ".txt"));
}

fs::path CliSetup::errPath() const {
  return folder / (tag.empty() ? std::string("stderr.txt") : "stderr-" + tag + ".txt");
}

std::vector<std::pair<std::string, std::string>> stateBelow(const fs::path& folder) {
  return {{"XDG_STATE_HOME", (folder / "state").string()}};
}

std::vector<std::pair<std::string, std::string>> homeBelow(const fs::path& folder) {
  return {{"XDG_STATE_HOME", (folder / "state").string()},
          {"XDG_DATA_HOME", (folder / "data").string()},
          {"XDG_CACHE_HOME", (folder / "cache").string()}};
}

void execCli(const CliSetup& setup, const std::vector<std::string>& arguments) {
  // This changes the calling process's own environment and folder, so it belongs in a child, never
  // in the test process.
  for (const auto& [name, value] : setup.environment) ::setenv(name.c_str(), value.c_str(), 1);
  // _exit skips the exit handlers and stream buffers copied from the parent. 126 marks a failed
  // setup and 127 a binary that could not be started.
  if (::chdir(setup.workingFolder.value_or(setup.folder).c_str()) != 0) ::_exit(126);
  std::string binary = TREMOLINE_CLI_BINARY;
  // execv wants writable pointers. They point into these copies, so the vector must not change
  // once argv is being filled.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv{binary.data()};
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(binary.c_str(), argv.data());
  ::_exit(127);
}

pid_t startCli(const CliSetup& setup, const std::vector<std::string>& arguments) {
  const auto outPath = setup.outPath();
  const auto errPath = setup.errPath();
  const pid_t pid = ::fork();
  // The parent returns here, also with -1 when fork failed; everything below runs in the child.
  if (pid != 0) return pid;
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(out, STDOUT_FILENO);
  if (setup.terminal) {
    ::setsid();
    // On Linux the first terminal opened by a new session's leader becomes its controlling
    // terminal, so setsid has to come first.
    const int terminal = ::open(setup.terminal->c_str(), O_RDWR);
    ::dup2(terminal, STDIN_FILENO);
    ::dup2(terminal, STDERR_FILENO);
  } else {
    const int err =
        setup.errDescriptor ? *setup.errDescriptor : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(err, STDERR_FILENO);
    ::dup2(in, STDIN_FILENO);
    if (setup.errDescriptor) {
      // A blocked or ignored signal stays so across execv, so both the mask and the handler are
      // reset.
      sigset_t pipe;
      ::sigemptyset(&pipe);
      ::sigaddset(&pipe, SIGPIPE);
      ::sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
      ::signal(SIGPIPE, SIG_DFL);
    }
  }
  if (setup.fileSizeLimit) {
    const rlimit noCore{0, 0};
    // Soft and hard limit are equal, so the binary cannot raise its own limit again.
    const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  execCli(setup, arguments);
}

int waitForCli(pid_t pid) {
  int status = 0;
  // A wait interrupted by a signal is tried again; other errors give -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A run killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CliRun runCli(const CliSetup& setup, const std::vector<std::string>& arguments) {
  CliRun run;
  const pid_t pid = startCli(setup, arguments);
  // When no child was started, the status stays -1 and both texts stay empty.
  if (pid < 0) return run;
  run.status = waitForCli(pid);
  if (!setup.stdoutPath) run.out = readText(setup.outPath());
  if (!setup.terminal) run.err = readText(setup.errPath());
  return run;
}

}  // namespace tremoline::tests
