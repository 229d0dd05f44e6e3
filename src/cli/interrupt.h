#pragma once

namespace tremoline::cli {

/// Whether SIGINT, SIGTERM or SIGHUP arrived while InterruptHandlers were installed.
bool interruptRequested();
/// The exit status of a run stopped by a signal, as shells report it: 130 after Ctrl-C, 143 after
/// SIGTERM, 129 after SIGHUP (130 when no signal arrived but the run was cancelled).
int interruptExitCode();

/// While it lives, SIGINT, SIGTERM and SIGHUP ask the running command to stop and clean up, and say
/// "cancelling…" on stderr; a second signal ends the process at once with 128 plus its number.
/// From then on a write to a closed pipe fails (EPIPE) instead of ending the process.
class InterruptHandlers {
 public:
  InterruptHandlers();
  ~InterruptHandlers();
  InterruptHandlers(const InterruptHandlers&) = delete;
  InterruptHandlers& operator=(const InterruptHandlers&) = delete;
};

}  // namespace tremoline::cli
