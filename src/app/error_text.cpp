/*
 * Strips machine detail from an error message in a fixed sequence of regex passes, then drops a
 * file mention that repeats an earlier one.
 */
#include "app/error_text.h"

#include <regex>

namespace tremoline::app {

std::string plainErrorText(std::string text) {
  static const std::regex statement(R"( while running `[^`]*`?)");
  static const std::regex code(R"( \(SQLite code -?[0-9]+\))");
  static const std::regex errorCase(R"(\b[A-Z][A-Za-z]*Error\.[A-Za-z]+(: )?)");
  static const std::regex enumCase(R"(\b[A-Z][A-Za-z]*::[A-Za-z:]+)");
  text = std::regex_replace(text, statement, "");
  text = std::regex_replace(text, code, "");
  text = std::regex_replace(text, errorCase, "");
  text = std::regex_replace(text, enumCase, "");
  static const std::regex inFile(R"re( in "([^"]*)")re");
  std::smatch match;
  // With `cannot open a.db in "a.db"` the name is found at 12, before the match at 16, so the
  // suffix goes; a file named only there stays.
  if (std::regex_search(text, match, inFile) && text.find(match[1].str()) < static_cast<size_t>(match.position(0))) {
    text.erase(static_cast<size_t>(match.position(0)), static_cast<size_t>(match.length(0)));
  }
  return text;
}

}  // namespace tremoline::app
