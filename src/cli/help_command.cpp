// Help, the man page and shell completion, all written from the commands' flag lists and the
// destination table, so none of them can name an option the program does not take or miss one.

#include <algorithm>
#include <ostream>
#include <set>
#include <sstream>

#include "app/destination_table.h"
#include "cli/command.h"
#include "cli/options.h"

namespace tremoline::cli {
namespace {

std::string flagWithValue(const FlagHelp& flag) {
  return flag.valueName.empty() ? flag.flag : flag.flag + " " + flag.valueName;
}

void writeFlags(std::ostream& out, const std::vector<FlagHelp>& flags) {
  std::size_t width = 0;
  for (const auto& flag : flags) width = std::max(width, flagWithValue(flag).size());
  width = std::min<std::size_t>(width, 34);
  for (const auto& flag : flags) {
    const auto left = flagWithValue(flag);
    out << "  " << left;
    if (left.size() > width) {
      out << "\n  " << std::string(width, ' ');
    } else {
      out << std::string(width - left.size(), ' ');
    }
    out << "  " << flag.help << '\n';
  }
}

std::vector<FlagHelp> flagsOf(const Command& command) {
  return command.flags ? command.flags() : std::vector<FlagHelp>{};
}

bool takesDestinations(const Command& command) { return command.name == "convert" || command.name == "check"; }

void writeDestinations(std::ostream& out) {
  out << "\nDestinations (--to):\n";
  for (const auto& destination : app::DestinationTable::shared().destinations()) {
    out << "  " << destination.name << "  " << destination.description << " (" << destination.optionsClass
        << "); options:";
    for (const auto& id : destination.optionIds) out << ' ' << app::DestinationTable::option(id)->flag;
    out << "; with a used --out:";
    for (const auto& id : destination.exportFolderOptionIds) out << ' ' << app::DestinationTable::option(id)->flag;
    out << '\n';
  }
}

// roff needs its hyphens and backslashes escaped.
std::string roff(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '-') {
      escaped += "\\-";
    } else if (c == '\\') {
      escaped += "\\e";
    } else {
      escaped += c;
    }
  }
  if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) escaped.insert(0, "\\&");
  return escaped;
}

std::string manPage() {
  std::ostringstream out;
  out << ".TH TREMOLINE 1\n.SH NAME\ntremoline \\- convert the catalog of one photo application into another's\n"
         ".SH SYNOPSIS\n.B tremoline\n[global options] \\fIcommand\\fR [options]\n.SH GLOBAL OPTIONS\n";
  for (const auto& flag : globalFlags())
    out << ".TP\n.B " << roff(flagWithValue(flag)) << '\n' << roff(flag.help) << '\n';
  out << ".SH COMMANDS\n";
  for (const auto* command : registeredCommands()) {
    out << ".SS " << roff(command->name + " " + command->usage) << '\n' << roff(command->summary) << '\n';
    for (const auto& flag : flagsOf(*command)) {
      out << ".TP\n.B " << roff(flagWithValue(flag)) << '\n' << roff(flag.help) << '\n';
    }
  }
  out << ".SH DESTINATIONS\n";
  for (const auto& destination : app::DestinationTable::shared().destinations()) {
    out << ".TP\n.B " << roff(destination.name) << '\n' << roff(destination.description) << "; options:";
    for (const auto& id : destination.optionIds) out << ' ' << roff(app::DestinationTable::option(id)->flag);
    out << "; with a used export folder:";
    for (const auto& id : destination.exportFolderOptionIds)
      out << ' ' << roff(app::DestinationTable::option(id)->flag);
    out << '\n';
  }
  out << ".SH EXIT STATUS\n0 everything converted, 1 failure, 2 bad usage, 3 completed with items not converted, "
         "130 interrupted.\n.SH FILES\n$XDG_STATE_HOME/tremoline/logs: the log of each run, the last 20 kept.\n";
  return out.str();
}

std::string words(const std::vector<std::string>& list) {
  std::string joined;
  for (const auto& word : list) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

std::vector<std::string> flagNames(const std::vector<FlagHelp>& flags) {
  std::vector<std::string> names;
  for (const auto& flag : flags) names.push_back(flag.flag);
  return names;
}

std::string bashCompletion() {
  std::ostringstream out;
  std::vector<std::string> names;
  for (const auto* command : registeredCommands()) names.push_back(command->name);
  out << "# bash completion for tremoline\n_tremoline() {\n"
         "  local cur prev cmd i\n  cur=\"${COMP_WORDS[COMP_CWORD]}\"\n  prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
         "  cmd=\"\"\n  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case \"${COMP_WORDS[i]}\" in -*) ;; *) cmd=\"${COMP_WORDS[i]}\"; break ;; esac\n  done\n"
         "  case \"$prev\" in\n";
  std::set<std::string> done;
  for (const auto* command : registeredCommands()) {
    for (const auto& flag : flagsOf(*command)) {
      if (flag.values.empty() || !done.insert(flag.flag).second) continue;
      out << "    " << flag.flag << ") COMPREPLY=($(compgen -W \"" << words(flag.values)
          << "\" -- \"$cur\")); return ;;\n";
    }
  }
  out << "    --out|--log-file) COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n  esac\n"
         "  local globals=\""
      << words(flagNames(globalFlags()))
      << "\"\n"
         "  case \"$cmd\" in\n"
         "    \"\") COMPREPLY=($(compgen -W \""
      << words(names) << " $globals\" -- \"$cur\")); return ;;\n";
  for (const auto* command : registeredCommands()) {
    std::vector<std::string> operands;
    for (const auto& word : command->operandWords) {
      if (word != "file" && word != "dir") operands.push_back(word);
    }
    out << "    " << command->name << ") COMPREPLY=($(compgen -W \"" << words(flagNames(flagsOf(*command))) << " "
        << words(operands) << " $globals\" -f -- \"$cur\")) ;;\n";
  }
  out << "  esac\n}\ncomplete -o filenames -F _tremoline tremoline\n";
  return out.str();
}

// zsh wants "[help]" texts without brackets or colons.
std::string zshText(std::string text) {
  for (auto& c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\'') c = ' ';
  }
  return text;
}

std::string zshCompletion() {
  std::ostringstream out;
  out << "#compdef tremoline\n_tremoline() {\n  local -a commands\n  commands=(\n";
  for (const auto* command : registeredCommands()) {
    out << "    '" << command->name << ":" << zshText(command->summary) << "'\n";
  }
  out << "  )\n  local -a globals\n  globals=(\n";
  for (const auto& flag : globalFlags()) out << "    '" << flag.flag << "[" << zshText(flag.help) << "]'\n";
  out << "  )\n  if (( CURRENT == 2 )); then\n    _describe 'command' commands\n    return\n  fi\n"
         "  case \"${words[2]}\" in\n";
  for (const auto* command : registeredCommands()) {
    out << "    " << command->name << ")\n      _arguments $globals \\\n";
    for (const auto& flag : flagsOf(*command)) {
      out << "        '*" << flag.flag << "[" << zshText(flag.help) << "]";
      if (!flag.values.empty()) {
        out << ":value:(" << words(flag.values) << ")";
      } else if (!flag.valueName.empty()) {
        out << ":value:_files";
      }
      out << "' \\\n";
    }
    out << "        '*:file:_files' ;;\n";
  }
  out << "  esac\n}\n_tremoline \"$@\"\n";
  return out.str();
}

int runHelp(CommandContext& context) {
  if (context.arguments.empty()) {
    printGlobalUsage(context.out);
    return kExitSuccess;
  }
  if (context.arguments.size() != 1) throw UsageError{"expected at most one command name"};
  const auto* command = findCommand(context.arguments.front());
  if (command == nullptr) {
    context.err << "tremoline help: unknown command '" << context.arguments.front() << "'"
                << didYouMean(context.arguments.front(), commandNames()) << '\n';
    return kExitUsage;
  }
  context.out << commandHelp(*command);
  return kExitSuccess;
}

int runCompletion(CommandContext& context) {
  if (context.arguments.size() != 1) throw UsageError{"expected bash or zsh"};
  const auto& shell = context.arguments.front();
  if (shell == "bash") {
    context.out << bashCompletion();
  } else if (shell == "zsh") {
    context.out << zshCompletion();
  } else {
    throw UsageError{"no completion for '" + shell + "'; expected bash or zsh"};
  }
  return kExitSuccess;
}

int runManPage(CommandContext& context) {
  if (!context.arguments.empty()) throw UsageError{"takes no arguments"};
  context.out << manPage();
  return kExitSuccess;
}

const bool registered =
    registerCommand({"help", "describe the commands, or one command and every option", "[COMMAND]", runHelp}) &&
    registerCommand({"completion",
                     "print the bash or zsh completion script",
                     "bash|zsh",
                     runCompletion,
                     false,
                     [] { return std::vector<FlagHelp>{}; },
                     {"bash", "zsh"}}) &&
    registerCommand({"manpage", "print the manual page (roff)", "", runManPage});

}  // namespace

std::vector<FlagHelp> globalFlags() {
  return {
      {"--help", "", "print the help; after a command name, that command's", {}},
      {"--version", "", "print the version and exit (before the command name)", {}},
      {"--json", "", "machine-readable output, one schema for every command", {}},
      {"--verbose", "", "-v: also write the log (library messages included) to stderr", {}},
      {"--quiet", "", "-q: print errors only", {}},
      {"--log-file", "PATH", "write this run's log to PATH", {}},
      {"--volume-map", "NAME=PATH", "read the Mac volume NAME (\"/Volumes/NAME\") from the local folder PATH", {}},
      {"--path-map", "FROM=TO", "read recorded paths below FROM from below TO", {}},
  };
}

void printGlobalUsage(std::ostream& out) {
  out << "Usage: tremoline [--version] [--help] [global options] <command> [options]\n"
         "\n"
         "Converts the catalog of one photo-management application into a catalog of another.\n"
         "\n"
         "Global options (before or after the command name):\n";
  writeFlags(out, globalFlags());
  out << "\nExit status: 0 everything converted, 1 failure, 2 bad usage, 3 completed with items not converted,\n"
         "130 interrupted.\n";
  const auto commands = registeredCommands();
  if (!commands.empty()) {
    out << "\nCommands (tremoline help COMMAND tells more):\n";
    for (const auto* command : commands) {
      out << "  " << command->name << std::string(command->name.size() < 11 ? 11 - command->name.size() : 1, ' ')
          << command->summary << '\n';
    }
  }
}

std::string commandHelp(const Command& command) {
  std::ostringstream out;
  out << "Usage: tremoline " << command.name << (command.usage.empty() ? "" : " ") << command.usage << "\n\n"
      << command.summary << '\n';
  const auto flags = flagsOf(command);
  if (!flags.empty()) {
    out << "\nOptions:\n";
    writeFlags(out, flags);
  }
  if (takesDestinations(command)) writeDestinations(out);
  out << "\nGlobal options: " << words(flagNames(globalFlags())) << " (tremoline --help)\n";
  return out.str();
}

std::vector<std::string> commandNames() {
  std::vector<std::string> names;
  for (const auto* command : registeredCommands()) names.push_back(command->name);
  return names;
}

}  // namespace tremoline::cli
