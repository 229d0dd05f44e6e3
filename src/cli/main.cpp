#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_info.h"
#include "cli/command.h"
#include "kit/model/catalog_volume.h"
#include "platform/volumes/volume_service.h"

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
         "  --json      machine-readable output where a command offers it\n"
         "  --volume-map NAME=PATH   read the Mac volume NAME (\"/Volumes/NAME\") from the local folder PATH\n"
         "  --path-map FROM=TO       read recorded paths below FROM from below TO\n";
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
  // Where the Mac paths a catalog records are found here; every command that reads a catalog uses it.
  auto& volumes = tremoline::kit::catalogVolumeService();
  const auto mapping = [&](int& i, std::string_view flag) -> std::optional<std::string_view> {
    std::string_view arg = argv[i];
    if (arg.size() > flag.size() && arg.substr(0, flag.size()) == flag && arg[flag.size()] == '=') {
      return arg.substr(flag.size() + 1);
    }
    if (arg != flag) return std::nullopt;
    if (i + 1 >= argc) return std::string_view();
    return std::string_view(argv[++i]);
  };
  for (int i = index + 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (const auto text = mapping(i, "--volume-map")) {
      if (!volumes.addVolumeMappingText(*text)) {
        std::cerr << "tremoline " << command->name << ": --volume-map expects NAME=PATH\n";
        return tremoline::cli::kExitUsage;
      }
    } else if (const auto text = mapping(i, "--path-map")) {
      if (!volumes.addPathMappingText(*text)) {
        std::cerr << "tremoline " << command->name << ": --path-map expects FROM=TO\n";
        return tremoline::cli::kExitUsage;
      }
    } else if (arg == "--json") {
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
