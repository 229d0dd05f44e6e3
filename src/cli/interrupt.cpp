#include "cli/interrupt.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>

#include "cli/command.h"

namespace tremoline::cli {
namespace {

std::atomic<bool> interrupted{false};
std::atomic<int> firstSignal{0};
constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, 3> previous{};

// Only async-signal-safe calls here.
extern "C" void onInterrupt(int signal) {
  if (interrupted.exchange(true)) ::_exit(128 + signal);
  firstSignal.store(signal);
  // Only Ctrl-C comes from a person at the terminal; the others come from a supervisor or a closed terminal.
  static const char interruptText[] = "\ntremoline: cancelling\xE2\x80\xA6 (press Ctrl-C again to stop at once)\n";
  static const char terminateText[] =
      "\ntremoline: terminated, cancelling\xE2\x80\xA6 (a second signal stops at once)\n";
  static const char hangupText[] = "\ntremoline: the terminal hung up, cancelling\xE2\x80\xA6\n";
  const char* text = interruptText;
  std::size_t size = sizeof interruptText - 1;
  if (signal == SIGTERM) {
    text = terminateText;
    size = sizeof terminateText - 1;
  } else if (signal == SIGHUP) {
    text = hangupText;
    size = sizeof hangupText - 1;
  }
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, size);
}

// A write to a pipe nobody reads any more (`2>&1 | tee` ended by the same Ctrl-C) fails instead
// of killing the run midway: the run goes on to its end or its cancel, and cleans up.
extern "C" void onBrokenPipe(int) {}

}  // namespace

bool interruptRequested() { return interrupted.load(); }

int interruptExitCode() {
  const int signal = firstSignal.load();
  return signal == 0 ? kExitInterrupted : 128 + signal;
}

InterruptHandlers::InterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], &action, &previous[i]);
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (previous[i].sa_handler == SIG_IGN) ::sigaction(kSignals[i], &previous[i], nullptr);
  }
  // Not put back at the end: exiftool, which leaves SIGPIPE to a handler already there, relies on
  // it until the process ends. A handler, unlike an ignored signal, is not handed to the programs
  // the run starts.
  struct sigaction current {};
  if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction broken {};
    broken.sa_handler = onBrokenPipe;
    sigemptyset(&broken.sa_mask);
    ::sigaction(SIGPIPE, &broken, nullptr);
  }
}

InterruptHandlers::~InterruptHandlers() {
  for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
}

}  // namespace tremoline::cli
