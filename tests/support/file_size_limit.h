#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tremoline::tests {

/// How a write stops once `bytes` bytes are in a file.
enum class WriteStop {
  killed,  // the system kills the process (SIGXFSZ), as a kill or a power cut stops a run
  failed,  // the write fails (EFBIG), as on a full disk: the writer sees the error
};

/// Runs `write` in a child process that cannot write more than `bytes` bytes into any one file.
/// Gives the child's wait status: killed by SIGXFSZ, or exited 0 when `write` returned, 1 when it threw.
inline int writeWithFileSizeLimit(rlim_t bytes, WriteStop stop, const std::function<void()>& write) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const rlimit noCore{0, 0};
    const rlimit limit{bytes, bytes};
    if (stop == WriteStop::failed) ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    int code = 0;
    try {
      write();
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return status;
}

/// Whether the status is that of a child the file-size limit stopped as `stop` says.
inline bool stoppedAs(int status, WriteStop stop) {
  if (stop == WriteStop::killed) return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

}  // namespace tremoline::tests
