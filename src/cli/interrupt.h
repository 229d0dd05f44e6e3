#pragma once

namespace tremoline::cli {

/// Whether SIGINT, SIGTERM or SIGHUP arrived while InterruptHandlers were installed.
bool interruptRequested();

/// While it lives, SIGINT, SIGTERM and SIGHUP ask the running command to stop and clean up, and say
/// "cancelling…" on stderr; a second signal ends the process at once with exit 130.
class InterruptHandlers {
 public:
  InterruptHandlers();
  ~InterruptHandlers();
  InterruptHandlers(const InterruptHandlers&) = delete;
  InterruptHandlers& operator=(const InterruptHandlers&) = delete;
};

}  // namespace tremoline::cli
