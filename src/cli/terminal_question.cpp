/*
 * Turns a question's choices into a prompt and typed text back into one of them. askOnTerminal
 * loops over choicesPrompt and typedChoice until an answer is settled or the input ends. Both take
 * the default from safeChoice, so the choice shown in brackets is the one Enter picks.
 */
#include "cli/terminal_question.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>
#include <vector>

namespace tremoline::cli {
namespace {

// Enter must never start what a person did not choose: the default is a choice that stops.
std::string safeChoice(const app::SessionQuestion& question) {
  for (const auto& choice : question.choices) {
    if (!question.proceeds(choice)) return choice;
  }
  // An empty list gives an empty string, as front() needs at least one element.
  return question.choices.empty() ? std::string() : question.choices.front();
}

std::string lowered(std::string text) {
  // Taking unsigned char keeps bytes above 127 within the range std::tolower accepts.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::string choicesPrompt(const app::SessionQuestion& question) {
  const auto fallback = safeChoice(question);
  std::string text;
  for (const auto& choice : question.choices) {
    if (!text.empty()) text += '/';
    // An empty choice has no first letter to bracket.
    if (choice == fallback && !choice.empty()) {
      text += "[" + std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(choice.front())))) + "]" +
              choice.substr(1);
    } else {
      text += choice;
    }
  }
  return text;
}

std::optional<std::string> typedChoice(const app::SessionQuestion& question, std::string typed) {
  while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.back()))) typed.pop_back();
  // For blank input the search gives npos, which min() cuts to the length so that erase() stays in
  // range.
  typed.erase(0, std::min(typed.find_first_not_of(" \t"), typed.size()));
  typed = lowered(typed);
  if (typed.empty()) return safeChoice(question);
  std::vector<std::string> matches;
  for (const auto& choice : question.choices) {
    // A full match wins at once, even when it also begins another choice: with "skip" and
    // "skip-all", "skip" is settled but "sk" is not.
    if (lowered(choice) == typed) return choice;
    if (lowered(choice).rfind(typed, 0) == 0) matches.push_back(choice);
  }
  if (matches.size() == 1) return matches.front();
  if (!matches.empty()) return std::nullopt;
  const bool yes = typed == "y" || typed == "yes";
  const bool no = typed == "n" || typed == "no";
  if (!yes && !no) return std::nullopt;
  std::vector<std::string> wanted;
  for (const auto& choice : question.choices) {
    // Past the check above, not yes means no, so one comparison serves both answers.
    if (question.proceeds(choice) == yes) wanted.push_back(choice);
  }
  return wanted.size() == 1 ? std::optional<std::string>(wanted.front()) : std::nullopt;
}

std::optional<std::string> askOnTerminal(const app::SessionQuestion& question, std::istream& in, std::ostream& err) {
  err << question.text << '\n';
  for (;;) {
    err << question.id << " " << choicesPrompt(question) << "? " << std::flush;
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    if (auto choice = typedChoice(question, line)) return choice;
    err << "'" << line << "' is none of the choices; type one of them (or the beginning of one), or Enter for "
        << safeChoice(question) << '\n';
  }
}

}  // namespace tremoline::cli
