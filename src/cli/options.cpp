/*
 * Turns the command line of a conversion or a check into one ConversionArguments value, and
 * refuses what it cannot read with a UsageError. runFlags and destinationFlags describe the flags
 * from the DestinationTable; the parser takes only their names, as candidates for didYouMean. It
 * recognises run flags by its own comparisons and destination flags through optionForFlag, so a
 * new run flag needs both an entry in runFlags and a branch in the parser. Input that is readable
 * but doubtful ends up in the warnings instead of an error.
 */
#include "cli/options.h"

#include <algorithm>
#include <filesystem>

#include "app/conversion_session.h"
#include "cli/command.h"

namespace tremoline::cli {
namespace {

// Counts the single-character insertions, deletions and replacements that turn one text into the
// other, keeping one row of the table instead of all of them. Two swapped letters count as two
// edits.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t previous = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten: the next column needs it as its diagonal neighbour, the
      // cost of replacing or keeping a character.
      const std::size_t saved = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, previous + (a[i - 1] == b[j - 1] ? 0 : 1)});
      previous = saved;
    }
  }
  return row[b.size()];
}

}  // namespace

// Scores each candidate by edit distance, lowers the score to 1 for a matching beginning or last
// word, and keeps the lowest. On a tie the earlier candidate stays, so the order of `known`
// matters.
std::string didYouMean(std::string_view unknown, const std::vector<std::string>& known) {
  std::string best;
  std::size_t bestDistance = 0;
  for (const auto& candidate : known) {
    std::size_t distance = editDistance(unknown, candidate);
    // A known flag that starts with what was typed is as near as a one-letter slip.
    if (unknown.size() > 3 && candidate.rfind(unknown, 0) == 0) distance = std::min<std::size_t>(distance, 1);
    // So is a flag that ends in the word typed ("--version" for "--lightroom-version").
    const auto word =
        unknown.substr(unknown.find_first_not_of('-') == std::string_view::npos ? 0 : unknown.find_first_not_of('-'));
    // The strict size comparison leaves at least one character before the word, so the index of
    // the dash test below cannot wrap under zero.
    if (word.size() > 3 && candidate.size() > word.size() &&
        candidate.compare(candidate.size() - word.size(), word.size(), word) == 0 &&
        candidate[candidate.size() - word.size() - 1] == '-') {
      distance = std::min<std::size_t>(distance, 1);
    }
    if (best.empty() || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  // The tolerance grows with the length typed: up to 8 characters allow 2 edits, 9 allow 3 and 12
  // allow 4. Beyond it no suggestion is made.
  const std::size_t limit = std::max<std::size_t>(2, unknown.size() / 3);
  if (best.empty() || bestDistance > limit) return "";
  return " (did you mean " + best + "?)";
}

std::vector<FlagHelp> runFlags(bool converting) {
  std::vector<FlagHelp> flags;
  std::vector<std::string> names;
  for (const auto& destination : app::DestinationTable::shared().destinations()) names.push_back(destination.name);
  flags.push_back({"--to", "DESTINATION", "the destination kind: " + app::DestinationTable::shared().names(), names});
  // Both commands have --out, and only its help differs; whether it is required is decided in
  // parseConversionArguments.
  if (converting) {
    flags.push_back(
        {"--out", "DIR", "the export folder; made when missing, refused when not empty (see --merge, --force)", {}});
  } else {
    flags.push_back({"--out", "DIR", "the export folder the conversion would use, checked as convert checks it", {}});
  }
  std::string ids;
  for (const auto& id : app::preflightQuestionIds()) ids += (ids.empty() ? "" : ", ") + id;
  flags.push_back({"--answer", "ID=CHOICE", "answer the pre-flight question ID (" + ids + ") with CHOICE", {}});
  flags.push_back({"--yes", "", "answer every pre-flight question with its first choice, which goes on", {}});
  return flags;
}

std::vector<FlagHelp> destinationFlags(const app::DestinationTable& table) {
  std::vector<FlagHelp> flags;
  for (const auto& option : app::DestinationTable::options()) {
    // The defaults stand in one table of the help, by destination.
    std::string where;
    std::size_t accepting = 0;
    for (const auto& destination : table.destinations()) {
      if (!destination.accepts(option.id)) continue;
      where += (where.empty() ? "" : ", ") + destination.name;
      ++accepting;
    }
    // With a single destination in the table its name is shown, since "every destination" would
    // tell the reader less.
    if (accepting == table.destinations().size() && accepting > 1) where = "every destination";
    std::string help = option.help + "; for " + (where.empty() ? std::string("no destination of this build") : where);
    if (!option.dependsOn.empty()) help += "; no effect with " + option.inactiveFlag();
    // An empty value name marks a switch, so a toggle gets none.
    const std::string valueName = option.kind == app::OptionKind::toggle ? "" : option.valueName();
    flags.push_back({option.flag, valueName, help, option.values});
    if (!option.negation.empty()) flags.push_back({option.negation, "", "the opposite of " + option.flag, {}});
  }
  return flags;
}

// Reads the arguments in one pass and checks for required ones only afterwards, because flags and
// the source may come in any order.
ConversionArguments parseConversionArguments(const std::vector<std::string>& arguments, bool converting) {
  ConversionArguments parsed;
  std::vector<std::string> known;
  for (const auto& f : runFlags(converting)) known.push_back(f.flag);
  for (const auto& f : destinationFlags(app::DestinationTable::shared())) known.push_back(f.flag);
  known.push_back("--json");
  bool endOfOptions = false;
  bool seenDestination = false;
  bool seenOutputFolder = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string arg = arguments[i];
    if (!endOfOptions && arg == "--") {
      endOfOptions = true;
      continue;
    }
    // A lone "-" counts as a source, and so does anything after "--", even with leading dashes. An
    // empty argument leaves the source empty, so the check after the loop still applies.
    if (endOfOptions || arg.empty() || arg.front() != '-' || arg == "-") {
      if (!parsed.source.empty()) throw UsageError{"expects one source catalog"};
      parsed.source = arg;
      continue;
    }
    std::optional<std::string> inlineValue;
    // Only the first "=" splits, and only for long flags: "--answer=a=b" becomes the flag
    // "--answer" with the value "a=b", which its own branch splits again.
    if (const auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    // Moves the loop index on when the value is a separate argument, so a branch must call it
    // exactly once.
    const auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= arguments.size()) throw UsageError{arg + " needs a value"};
      return arguments[++i];
    };
    const auto noValue = [&] {
      // Without this "--yes=no" would be taken as a yes.
      if (inlineValue) throw UsageError{arg + " takes no value"};
    };
    // A flag given twice with two values: the run would take one of them unseen.
    const auto once = [&arg](std::string& field, bool& seen, const std::string& given, bool same) {
      if (seen && !same) throw UsageError{arg + " is given twice (" + field + ", " + given + "); give it once"};
      seen = true;
      field = given;
    };
    if (arg == "--to") {
      const auto given = value();
      once(parsed.destination, seenDestination, given, given == parsed.destination);
    } else if (arg == "--out") {
      const auto given = value();
      // Makes different spellings of one folder compare equal: "out", "./out" and "out/" give the
      // same path, the last because its trailing slash leaves no file name. The comparison is on
      // text, so symbolic links are not followed.
      const auto folder = [](const std::string& text) {
        auto normal = std::filesystem::absolute(text).lexically_normal();
        return normal.has_filename() ? normal : normal.parent_path();
      };
      // The tests for empty text come first so that the folder lambda never runs on an empty path.
      // When both spellings match, the later one is kept.
      once(parsed.outputFolder, seenOutputFolder, given,
           seenOutputFolder && !given.empty() && !parsed.outputFolder.empty() &&
               folder(given) == folder(parsed.outputFolder));
    } else if (arg == "--yes") {
      noValue();
      parsed.yes = true;
    } else if (arg == "--json") {
      noValue();
      parsed.json = true;
    } else if (arg == "--answer") {
      const auto text = value();
      const auto equals = text.find('=');
      // Refuses a missing "=", an empty ID and an empty choice. Only the ID is compared with the
      // known questions below; the choice is passed on as typed.
      if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
        throw UsageError{"--answer expects ID=CHOICE, not '" + text + "'"};
      }
      const auto id = text.substr(0, equals);
      const auto& ids = app::preflightQuestionIds();
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
        throw UsageError{"--answer: no question '" + id + "'" + didYouMean(id, ids)};
      }
      const auto choice = text.substr(equals + 1);
      // A repeated answer with the same choice is let through and stored again; only a
      // contradiction is an error.
      for (const auto& [earlierId, earlier] : parsed.answers) {
        if (earlierId == id && earlier != choice) {
          throw UsageError{"--answer " + id + " is given twice (" + earlier + ", " + choice + "); give it once"};
        }
      }
      parsed.answers.emplace_back(id, choice);
    } else if (const auto* option = app::DestinationTable::optionForFlag(arg)) {
      app::OptionSetting setting{option, {}};
      if (option->kind == app::OptionKind::toggle) {
        noValue();
        // The negated flag is stored as "no" on the same option, so later code sees one option
        // with two values, not two flags.
        setting.value = !option->negation.empty() && arg == option->negation ? "no" : "yes";
      } else {
        setting.value = value();
        if (!option->accepts(setting.value)) {
          throw UsageError{arg + " takes " + option->valueName() + ", not '" + setting.value + "'" +
                           didYouMean(setting.value, option->values)};
        }
      }
      parsed.settings.push_back(setting);
    } else {
      // Any "=VALUE" has been cut off by now, so the suggestion compares flag names alone.
      throw UsageError{"unknown option " + arg + didYouMean(arg, known)};
    }
  }
  if (parsed.source.empty()) throw UsageError{"expects a source catalog"};
  if (parsed.destination.empty()) throw UsageError{"--to is required"};
  if (converting && parsed.outputFolder.empty()) throw UsageError{"--out is required"};
  // A quoted "~" reaches us unexpanded and would make a folder named "~" here.
  if (parsed.outputFolder == "~" || parsed.outputFolder.rfind("~/", 0) == 0) {
    parsed.warnings.push_back("--out " + parsed.outputFolder +
                              " starts with a \"~\" that no shell expanded: it names a folder \"~\" in the current "
                              "folder, not your home folder");
  }
  if (parsed.source == "~" || parsed.source.rfind("~/", 0) == 0) {
    parsed.warnings.push_back(parsed.source +
                              " starts with a \"~\" that no shell expanded: it is looked for in a "
                              "folder \"~\" of the current folder");
  }
  return parsed;
}

}  // namespace tremoline::cli
