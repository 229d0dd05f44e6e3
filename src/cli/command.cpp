#include "cli/command.h"

#include <algorithm>
#include <map>
#include <regex>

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

std::string terminalText(std::string text) {
  static const std::regex statement(R"( while running `[^`]*`?)");
  static const std::regex code(R"( \(SQLite code -?[0-9]+\))");
  static const std::regex errorCase(R"(\b[A-Z][A-Za-z]*Error\.[A-Za-z]+(: )?)");
  static const std::regex enumCase(R"(\b[A-Z][A-Za-z]*::[A-Za-z:]+)");
  text = std::regex_replace(text, statement, "");
  text = std::regex_replace(text, code, "");
  text = std::regex_replace(text, errorCase, "");
  text = std::regex_replace(text, enumCase, "");
  // ' in "FILE"' once the text has named the file already.
  static const std::regex inFile(R"re( in "([^"]*)")re");
  std::smatch match;
  if (std::regex_search(text, match, inFile) && text.find(match[1].str()) < static_cast<size_t>(match.position(0))) {
    text.erase(static_cast<size_t>(match.position(0)), static_cast<size_t>(match.length(0)));
  }
  return text;
}

const Command* findCommand(std::string_view name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : &it->second;
}

}  // namespace tremoline::cli
