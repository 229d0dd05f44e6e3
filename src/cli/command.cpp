#include "cli/command.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/error_text.h"

namespace tremoline::cli {
namespace {

std::map<std::string, Command, std::less<>>& registry() {
  static std::map<std::string, Command, std::less<>> commands;
  return commands;
}

}  // namespace

bool registerCommand(Command command) {
  std::string name = command.name;
  registry().insert_or_assign(std::move(name), std::move(command));
  return true;
}

std::vector<const Command*> registeredCommands() {
  std::vector<const Command*> result;
  for (const auto& [name, command] : registry()) result.push_back(&command);
  return result;
}

std::string terminalText(std::string text) { return app::plainErrorText(std::move(text)); }

const Command* findCommand(std::string_view name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : &it->second;
}

}  // namespace tremoline::cli
