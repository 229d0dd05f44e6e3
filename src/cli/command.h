#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace tremoline::cli {

/// Exit codes of the command line: 3 when a run completed but left expected items behind (as rsync's 23),
/// 130 after Ctrl-C, SIGTERM or SIGHUP (128 + SIGINT, as shells report it).
enum ExitCode : int {
  kExitSuccess = 0,
  kExitFailure = 1,
  kExitUsage = 2,
  kExitIncomplete = 3,
  kExitInterrupted = 130,
};

/// How much reaches stderr: `quiet` errors only, `verbose` also every log line from debug up.
enum class Verbosity { quiet, normal, verbose };

/// What a subcommand gets: its own arguments (without the command name) and the streams.
struct CommandContext {
  std::vector<std::string> arguments;
  std::ostream& out;
  std::ostream& err;
  bool json = false;
  Verbosity verbosity = Verbosity::normal;
  /// This run's log file.
  std::string logPath;
  /// Flushes this run's log and gives its failure to write, naming the file, once; none while it
  /// is whole (or without a log).
  std::function<std::optional<std::string>()> logFailure = {};
};

/// A subcommand of `tremoline`. Each command registers itself from its own file.
struct Command {
  std::string name;
  std::string summary;
  std::string usage;
  std::function<int(CommandContext&)> run;
  /// Whether the command stops cleanly on SIGINT, SIGTERM and SIGHUP (else they end it as usual).
  bool cancellable = false;
  /// Its own flags, for help, the man page and completion (read after start-up, so tables are ready).
  std::function<std::vector<FlagHelp>()> flags = {};
  /// What completion offers for its operands: "file", "dir", or fixed words.
  std::vector<std::string> operandWords = {};
};

/// Registers a command at static-initialisation time; returns true so it can initialise a static.
bool registerCommand(Command command);

/// Every registered command, sorted by name.
std::vector<const Command*> registeredCommands();
const Command* findCommand(std::string_view name);

/// An error's text as the terminal shows it: without the statements, result codes and error-case names
/// that the log keeps ("while running `SELECT …`", "(SQLite code 26)", "CatalogError.cannotLoad: ").
std::string terminalText(std::string text);

/// The options every command takes, before or after its name.
std::vector<FlagHelp> globalFlags();
/// `tremoline --help`: the usage, the global options and the commands.
void printGlobalUsage(std::ostream& out);
/// `tremoline help CMD` and `tremoline CMD --help`: the usage and every option with its values.
std::string commandHelp(const Command& command);
/// The names of every command, for "did you mean".
std::vector<std::string> commandNames();
/// " (did you mean convert?)" for a near command name, " (did you mean --version?)" for a global option
/// typed without its dashes; empty when nothing is near.
std::string commandSuggestion(std::string_view unknown);

/// A command's arguments checked as every command checks them: an option it does not take is refused
/// with the nearest it takes, and "--" ends the options. A command without options of its own gets its
/// operands without the "--"; one with options reads the "--" itself. Throws UsageError.
std::vector<std::string> checkedArguments(const Command& command, std::vector<std::string> arguments);

/// The operands among a command's checked arguments: neither its flags nor their values.
std::vector<std::string> operandsOf(const Command& command, const std::vector<std::string>& arguments);
/// The value of the command's option `name` ("--out DIR" or "--out=DIR"), the last one given; none
/// when it is not given or only after "--".
std::optional<std::string> optionValueOf(const Command& command, const std::vector<std::string>& arguments,
                                         std::string_view name);

/// Thrown by commands for bad arguments; main prints the message and the usage and exits 2.
struct UsageError {
  std::string message;
};

}  // namespace tremoline::cli
