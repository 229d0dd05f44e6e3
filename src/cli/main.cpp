#include <iostream>
#include <string>
#include <string_view>

#include "app/app_info.h"
#include "cli/command.h"

namespace {

using tremoline::cli::CommandContext;

void printUsage(std::ostream& out) {
  out << "Usage: tremoline [--version] [--help] [--json] <command> [options]\n"
         "\n"
         "Converts the catalog of one photo-management application into a catalog of another.\n"
         "\n"
         "Options:\n"
         "  --version   print the version and exit\n"
         "  --help      print this help and exit\n"
         "  --json      machine-readable output where a command offers it\n";
  auto commands = tremoline::cli::registeredCommands();
  if (!commands.empty()) {
    out << "\nCommands:\n";
    for (const auto* command : commands) {
      out << "  " << command->name << std::string(command->name.size() < 10 ? 10 - command->name.size() : 1, ' ')
          << command->summary << '\n';
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  int index = 1;
  for (; index < argc; ++index) {
    std::string_view arg = argv[index];
    if (arg == "--version" || arg == "-V") {
      std::cout << tremoline::app::versionText() << '\n';
      return tremoline::cli::kExitSuccess;
    }
    if (arg == "--help" || arg == "-h") {
      printUsage(std::cout);
      return tremoline::cli::kExitSuccess;
    }
    if (arg == "--json") {
      json = true;
      continue;
    }
    break;
  }
  if (index >= argc) {
    printUsage(std::cerr);
    return tremoline::cli::kExitUsage;
  }
  std::string_view name = argv[index];
  const auto* command = tremoline::cli::findCommand(name);
  if (command == nullptr) {
    std::cerr << "tremoline: unknown command '" << name << "'\n";
    printUsage(std::cerr);
    return tremoline::cli::kExitUsage;
  }
  CommandContext context{{}, std::cout, std::cerr, json};
  for (int i = index + 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--json") {
      context.json = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << "Usage: tremoline " << command->name << ' ' << command->usage << '\n';
      return tremoline::cli::kExitSuccess;
    } else {
      context.arguments.emplace_back(arg);
    }
  }
  try {
    return command->run(context);
  } catch (const tremoline::cli::UsageError& e) {
    std::cerr << "tremoline " << command->name << ": " << e.message << '\n'
              << "Usage: tremoline " << command->name << ' ' << command->usage << '\n';
    return tremoline::cli::kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "tremoline " << command->name << ": " << e.what() << '\n';
    return tremoline::cli::kExitFailure;
  }
}
