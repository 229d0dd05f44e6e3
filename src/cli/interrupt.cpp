#include "cli/interrupt.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>

#include "cli/command.h"

namespace tremoline::cli {
namespace {

std::atomic<bool> interrupted{false};
constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, 3> previous{};

// Only async-signal-safe calls here.
extern "C" void onInterrupt(int) {
  if (interrupted.exchange(true)) ::_exit(kExitInterrupted);
  static const char message[] = "\ntremoline: cancelling\xE2\x80\xA6 (press Ctrl-C again to stop at once)\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
}

}  // namespace

bool interruptRequested() { return interrupted.load(); }

InterruptHandlers::InterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], &action, &previous[i]);
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (previous[i].sa_handler == SIG_IGN) ::sigaction(kSignals[i], &previous[i], nullptr);
  }
}

InterruptHandlers::~InterruptHandlers() {
  for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
}

}  // namespace tremoline::cli
