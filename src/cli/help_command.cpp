// Help, the man page and shell completion, all written from the commands' flag lists and the
// destination table, so none of them can name an option the program does not take or miss one.

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "app/conversion_session.h"
#include "app/destination_table.h"
#include "cli/command.h"
#include "cli/options.h"

namespace tremoline::cli {
namespace {

// Columns a text takes on a terminal: one per character, not per byte ("→" and "é" are one).
std::size_t displayWidth(const std::string& text) {
  // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so counting the
  // bytes that do not look like that counts characters. "é" is C3 A9: the mask turns A9 into 0x80,
  // which is skipped, and the result is 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The left column of a help row and the bold tag of a man page entry. An empty valueName means a
// flag that stands alone, so no trailing space is left to upset the widths computed from this
// text.
std::string flagWithValue(const FlagHelp& flag) {
  return flag.valueName.empty() ? flag.flag : flag.flag + " " + flag.valueName;
}

// The words of `text` in lines of at most `width` columns, the first after `firstIndent`, the others
// after `indent` spaces; a word longer than a line stands alone on its own.
std::string wrapped(const std::string& text, std::size_t width, std::size_t firstIndent, std::size_t indent) {
  // Extraction splits on any run of whitespace, so double spaces and line breaks in the text are
  // lost, and an empty text gives an empty result.
  std::istringstream words(text);
  std::string line;
  std::string result;
  // The caller has already printed `firstIndent` columns on this line. They are counted here but
  // not written, whereas the indent of later lines is written below.
  std::size_t column = firstIndent;
  std::string word;
  bool first = true;
  while (words >> word) {
    const std::size_t length = displayWidth(word);
    // The 1 is the space that would go before the word. Without the test of `first`, a word wider
    // than the line would push out an empty line before itself.
    if (!first && column + 1 + length > width) {
      result += line + "\n" + std::string(indent, ' ');
      line.clear();
      // The spaces went straight into `result`, not into `line`, so the count has to restart at
      // `indent` instead of 0.
      column = indent;
      first = true;
    }
    if (!first) {
      line += ' ';
      ++column;
    }
    line += word;
    column += length;
    first = false;
  }
  return result + line;
}

// Two passes over the flags: the first finds how wide the left column must be, the second prints.
// With the global flags the longest is "--volume-map NAME=PATH" at 22, so the help texts start in
// column 2 + 22 + 2 = 26, and "--help" is followed by 18 spaces.
void writeFlags(std::ostream& out, const std::vector<FlagHelp>& flags, std::size_t width) {
  std::size_t column = 0;
  for (const auto& flag : flags) column = std::max(column, flagWithValue(flag).size());
  // One very long flag must not push all help texts to the right. Flags beyond 28 get their help
  // on the next line instead.
  column = std::min<std::size_t>(column, 28);
  const std::size_t indent = 2 + column + 2;
  for (const auto& flag : flags) {
    auto left = flagWithValue(flag);
    // A long list of values breaks after its bars, so even "--layout flat|year-month|..." fits.
    if (left.size() + 2 > width) {
      std::string spaced;
      // `wrapped` breaks only at whitespace, so each bar gets a space after it for the time of the
      // wrapping.
      for (const char c : left) spaced += c == '|' ? std::string("| ") : std::string(1, c);
      left.clear();
      for (const char c : wrapped(spaced, width, 2, 4)) {
        // Takes out the spaces added after the bars. Where the line was broken, the character
        // before the indent is a newline and not a bar, so the four spaces of the continuation
        // line stay.
        if (c != ' ' || left.empty() || left.back() != '|') left += c;
      }
    }
    out << "  " << left;
    // Also taken by a list that was broken above: `width` comes from terminalWidth and is at least
    // 40, so such a text is longer than the 28 the column can reach. The subtraction in the other
    // branch therefore cannot go below zero.
    if (left.size() > column) {
      out << "\n" << std::string(indent, ' ');
    } else {
      out << std::string(column - left.size() + 2, ' ');
    }
    // Both indents are the same because the cursor already stands at `indent`, whichever branch
    // ran.
    out << wrapped(flag.help, width, indent, indent) << '\n';
  }
}

// A few commands a user would type, per command; the man page gathers them all.
const std::vector<std::string>& examples(const std::string& command) {
  // Built on the first call and kept, so the references handed out stay valid. The keys have to
  // match the registered command names: a command without an entry simply shows no examples, and
  // an entry whose command is gone is not printed.
  static const std::map<std::string, std::vector<std::string>> table{
      {"convert",
       {"tremoline convert ~/Pictures/Wedding/Wedding.lrcat --to folders --out ~/Converted --xmp",
        "tremoline convert Travel.lrcat --to lightroom --out ~/LR --answer volumes-offline=convert-anyway",
        "tremoline convert Main.lrcat --to captureone --out out --volume-map Photos=/media/anna/Photos"}},
      {"check", {"tremoline check ~/Pictures/Wedding/Wedding.lrcat --to folders"}},
      {"identify", {"tremoline identify ~/Pictures/*.lrcat ~/Pictures/Takeout"}},
      {"scan", {"tremoline scan ~/Pictures", "tremoline scan --volume Photos --deep --kind lightroom"}},
      {"volumes", {"tremoline volumes"}},
      {"info", {"tremoline info Travel.lrcat", "tremoline info --json Travel.lrcat"}},
      {"dump", {"tremoline dump Travel.lrcat --masters --versions", "tremoline dump --json Travel.lrcat"}},
      {"timeline", {"tremoline timeline Travel.lrcat --bins 12"}},
      {"probe", {"tremoline probe IMG_0001.CR2"}},
      {"history", {"tremoline history", "tremoline history Travel.lrcat"}},
      {"cache", {"tremoline cache list", "tremoline cache clear"}},
      {"completion", {"tremoline completion bash > ~/.local/share/bash-completion/completions/tremoline"}},
      {"help", {"tremoline help convert"}},
      {"manpage", {"tremoline manpage | man -l -"}},
  };
  // Static because the function returns a reference; a local empty list would be gone by the time
  // the caller reads it.
  static const std::vector<std::string> none;
  const auto found = table.find(command);
  return found == table.end() ? none : found->second;
}

// Terminal columns for help: the terminal's own, else $COLUMNS, else 80.
std::size_t terminalWidth() {
  std::size_t width = 0;
  struct winsize size {};
  // The call can succeed and still report 0 columns, which is why the next step tests the width
  // and not the outcome of the call.
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) width = size.ws_col;
  if (width == 0) {
    // A value that is not a number gives 0 and so ends at the default of 80.
    if (const char* columns = std::getenv("COLUMNS")) width = std::strtoul(columns, nullptr, 10);
  }
  if (width == 0) width = 80;
  // Keeps the indents used by the callers well inside the line and the text readable on very wide
  // terminals. COLUMNS=20 gives 40, COLUMNS=500 gives 160.
  return std::clamp<std::size_t>(width, 40, 160);
}

// Commands such as help and manpage are registered without a flag function, and calling an empty
// one would fail, so they get an empty list here. Read flags through this helper, not through
// `command.flags` directly.
std::vector<FlagHelp> flagsOf(const Command& command) {
  return command.flags ? command.flags() : std::vector<FlagHelp>{};
}

// Goes by the name alone. Another command that takes --to has to be added here before commandHelp
// prints the destinations and their defaults for it.
bool takesDestinations(const Command& command) { return command.name == "convert" || command.name == "check"; }

// "--layout year-month", "--xmp" / "--no-xmp" for a toggle: each option a destination takes, as its
// default reads on the command line.
std::vector<std::string> defaultSettings(const app::Destination& destination) {
  std::vector<std::string> settings;
  // The defaults are read from a freshly made set of options, so the help follows a changed
  // default without an edit here.
  const auto options = destination.makeOptions();
  for (const auto& id : destination.optionIds) {
    const auto* option = app::DestinationTable::option(id);
    // An id the table does not know is passed over, and "name" is left out of the defaults.
    if (option == nullptr || id == "name") continue;
    const auto value = option->read(options);
    if (option->kind == app::OptionKind::toggle) {
      // A toggle reads as "yes" when on; any other value counts as off. Off is shown by the
      // negation where the option has one, such as "--no-xmp", else as the flag followed by "off".
      if (value == "yes") {
        settings.push_back(option->flag);
      } else if (!option->negation.empty()) {
        settings.push_back(option->negation);
      } else {
        settings.push_back(option->flag + " off");
      }
    } else {
      // An empty default is spelled "none", so that the flag is not shown without any value.
      settings.push_back(option->flag + " " + (value.empty() ? std::string("none") : value));
    }
  }
  return settings;
}

// The separator goes in only once there is some text, so an empty list gives an empty string and
// there is none at the end.
std::string joined(const std::vector<std::string>& list, const std::string& separator) {
  std::string text;
  for (const auto& item : list) text += (text.empty() ? "" : separator) + item;
  return text;
}

// Each setting stays on one line: its spaces are held as another byte while the list is wrapped.
constexpr char kHeldSpace = '\x01';
// The held byte is not whitespace, so `wrapped` keeps "--layout year-month" as one word, and
// displayWidth counts it as one column, so the line lengths stay right. The list is taken by
// value, leaving the caller's items as they were.
std::vector<std::string> unbrokenItems(std::vector<std::string> items) {
  for (auto& item : items) std::replace(item.begin(), item.end(), ' ', kHeldSpace);
  return items;
}
// Has to run after the wrapping and before printing, or the held bytes would end up in the output.
std::string unbroken(std::string text) {
  std::replace(text.begin(), text.end(), kHeldSpace, ' ');
  return text;
}

// Prints two lists with the same column, as wide as the longest destination name: first the
// descriptions, then the defaults.
void writeDestinations(std::ostream& out, std::size_t width) {
  const auto& destinations = app::DestinationTable::shared().destinations();
  std::size_t column = 0;
  for (const auto& destination : destinations) column = std::max(column, destination.name.size());
  const std::size_t indent = 2 + column + 2;
  out << "\nDestinations (--to):\n";
  for (const auto& destination : destinations) {
    out << "  " << destination.name << std::string(column - destination.name.size() + 2, ' ')
        << wrapped(destination.description, width, indent, indent) << '\n';
  }
  out << "\nDefaults per destination (an option not listed has no effect there):\n";
  for (const auto& destination : destinations) {
    // The order matters: spaces are held inside each setting first, then the settings are joined
    // with ", ", whose space stays a real one. Lines can thus break between two settings but not
    // between a flag and its value.
    out << "  " << destination.name << std::string(column - destination.name.size() + 2, ' ')
        << unbroken(wrapped(joined(unbrokenItems(defaultSettings(destination)), ", "), width, indent, indent)) << '\n';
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
  // A line that starts with a dot or an apostrophe is read by roff as a request and would vanish
  // from the page. The zero-width \& in front makes it plain text. Just the start of the text is
  // tested, so pass whole lines.
  if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) escaped.insert(0, "\\&");
  return escaped;
}

std::string manFlag(const FlagHelp& flag) {
  // A long list of values may break after any of its bars.
  std::string name;
  // The escaping comes first. Done the other way round, roff() would turn the backslash of the
  // break mark \: into \e and print it.
  for (const char c : roff(flagWithValue(flag))) name += c == '|' ? std::string("|\\:") : std::string(1, c);
  return ".TP\n.B " + name + "\n" + roff(flag.help) + "\n";
}

// Fixed parts of the page are written as ready roff, while names, summaries and help from the
// tables pass through roff(). A table text written without it could lose a backslash or be taken
// for a request.
std::string manPage() {
  std::ostringstream out;
  out << ".TH TREMOLINE 1\n.SH NAME\ntremoline \\- convert the catalog of one photo application into another's\n"
         ".SH SYNOPSIS\n.B tremoline\n[global options] \\fIcommand\\fR [options]\n"
         ".SH DESCRIPTION\n"
      << roff(
             "tremoline converts the catalog of one photo-management application into a catalog of another: "
             "masters, versions, videos, stacks, albums, smart albums, projects, folders, keyword trees, faces, "
             "ratings, flags, labels, titles, IPTC, EXIF and GPS metadata, previews and develop adjustments. "
             "It reads Lightroom Classic catalogs, Aperture libraries, Apple Photos libraries, Capture One "
             "catalogs and sessions, Luminar 4, AI and Neo catalogs, folder trees with XMP, DxO and ON1 sidecars, "
             "Google Photos takeouts and iView MediaPro catalogs. Sources are only read; a conversion is written "
             "under a working name and takes its own name only when it completes.")
      << "\n.SH GLOBAL OPTIONS\nThese go before or after the command name.\n";
  for (const auto& flag : globalFlags()) out << manFlag(flag);
  // The names of the options shared by the converting commands, gathered first so that the loop
  // over the commands can leave them out and refer to their own section.
  std::set<std::string> destinationOptions;
  for (const auto& flag : destinationFlags(app::DestinationTable::shared())) destinationOptions.insert(flag.flag);
  out << ".SH COMMANDS\n";
  for (const auto* command : registeredCommands()) {
    out << ".SS " << roff(command->name + " " + command->usage) << '\n' << roff(command->summary) << '\n';
    bool takesDestinationOptions = false;
    for (const auto& flag : flagsOf(*command)) {
      // The destination options are listed once, below.
      if (destinationOptions.count(flag.flag) != 0) {
        // Set as soon as one shared option is met, so the pointer to that section appears just
        // under commands that take such options.
        takesDestinationOptions = true;
        continue;
      }
      out << manFlag(flag);
    }
    if (takesDestinationOptions) out << ".PP\nAlso every option under DESTINATION OPTIONS.\n";
  }
  out << ".SH DESTINATION OPTIONS\nOptions of convert and check; an option without effect for the destination "
         "is refused with the reason.\n";
  for (const auto& flag : destinationFlags(app::DestinationTable::shared())) out << manFlag(flag);
  out << ".SH DESTINATIONS\n";
  for (const auto& destination : app::DestinationTable::shared().destinations()) {
    out << ".TP\n.B " << roff(destination.name) << '\n'
        << roff(destination.description + "; defaults: " + joined(defaultSettings(destination), ", ")) << '\n';
  }
  out << ".SH EXAMPLES\n";
  for (const auto* command : registeredCommands()) {
    // Between .nf and .fi lines are not filled, so an example keeps its line as written.
    for (const auto& example : examples(command->name)) out << ".PP\n.nf\n" << roff(example) << "\n.fi\n";
  }
  // From here to the end the page is fixed text, unlike the flags. A new environment variable,
  // exit status or file has to be added by hand, and the exit statuses also stand in
  // printGlobalUsage.
  out << ".SH ENVIRONMENT\n"
         ".TP\n.B XDG_CONFIG_HOME\nsettings.json is kept in $XDG_CONFIG_HOME/tremoline (default ~/.config).\n"
         ".TP\n.B XDG_STATE_HOME\nthe run logs are kept in $XDG_STATE_HOME/tremoline/logs (default ~/.local/state).\n"
         ".TP\n.B XDG_CACHE_HOME\nthe catalog summaries are kept in $XDG_CACHE_HOME/tremoline/catalogCache.sqlite "
         "(default ~/.cache).\n"
         ".TP\n.B XDG_DATA_HOME\nthe conversion history is kept in $XDG_DATA_HOME/tremoline/history.json (default "
         "~/.local/share).\n"
         ".TP\n.B TREMOLINE_RESOURCES\nthe folder of the string tables, templates and models (default "
         "<prefix>/share/tremoline).\n"
         ".TP\n.B TREMOLINE_EXIFTOOL\nthe exiftool program to run (default exiftool on the search path).\n"
         ".TP\n.B TREMOLINE_MAC_PREFERENCES\na folder of preference files copied from a Mac, read to find the photo "
         "applications' current catalogs.\n"
         ".TP\n.B TREMOLINE_MAC_APPLICATION_SUPPORT\na copy of a Mac's Application Support folder, for the same.\n"
         ".TP\n.B TREMOLINE_CAPTUREONE_APP\na copy of the Capture One application, for its camera list and "
         "calibration files.\n"
         ".TP\n.B COLUMNS\nthe width help is wrapped to when the output is not a terminal.\n"
         ".SH EXIT STATUS\n"
         ".TP\n.B 0\neverything expected was converted.\n"
         ".TP\n.B 1\nthe conversion failed or wrote nothing usable, or the output could not be written.\n"
         ".TP\n.B 2\nbad usage: an unknown option, a missing value, an option without effect for the destination, "
         "a refused pair or export folder, an unanswered pre-flight question.\n"
         ".TP\n.B 3\nit completed, but some items the destination can hold were not converted.\n"
         ".TP\n.B 130, 143, 129\ncancelled by Ctrl-C, SIGTERM or SIGHUP; what was written is reported.\n"
         ".SH FILES\n"
         ".TP\n.B $XDG_STATE_HOME/tremoline/logs/\nthe log of each run that reads or writes a catalog.\n"
         ".TP\n.B $XDG_DATA_HOME/tremoline/history.json\nthe recorded conversions.\n"
         ".TP\n.B $XDG_CACHE_HOME/tremoline/catalogCache.sqlite\nthe summaries of the catalogs seen.\n"
         ".TP\n.B conversion.log.csv\none line per issue of a conversion, in the destination folder.\n";
  return out.str();
}

// For word lists inside the completion scripts, where a space divides one entry from the next. An
// item that holds a space itself would be offered as two.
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

// The script first finds the command among the words typed, then completes the value of the option
// before the cursor, and last offers the options or operands of that command. Candidates are
// appended to COMPREPLY, so several calls of _tremoline_words add up.
std::string bashCompletion() {
  std::ostringstream out;
  std::vector<std::string> names;
  for (const auto* command : registeredCommands()) names.push_back(command->name);
  // The global options that take a value, so the word after one is never taken for the command.
  std::vector<std::string> valued;
  for (const auto& flag : globalFlags()) {
    // These become the pattern of a case branch that skips one more word, written before the
    // general "-*" branch because the first match wins. In "tremoline --log-file x convert", i
    // jumps over x and cmd becomes "convert". At least one such option must exist, or the branch
    // has no pattern.
    if (!flag.valueName.empty()) valued.push_back(flag.flag);
  }
  std::vector<std::string> answers;
  // The equals sign is part of the candidate, and the script asks for no space after it, so the
  // answer can be typed straight on.
  for (const auto& id : app::preflightQuestionIds()) answers.push_back(id + "=");
  // Words are added one a line, so a file name with spaces stays one word.
  out << "# bash completion for tremoline\n"
         "_tremoline_words() {\n  local line\n  while IFS= read -r line; do COMPREPLY+=(\"$line\"); done < <(compgen "
         "\"$@\")\n}\n"
         "_tremoline() {\n"
         "  local cur prev cmd i\n  COMPREPLY=()\n  cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
         "  prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
         "  cmd=\"\"\n  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case \"${COMP_WORDS[i]}\" in\n"
         "      "
      << joined(valued, "|")
      << ") ((i++)) ;;\n"
         "      -*) ;;\n"
         "      *) cmd=\"${COMP_WORDS[i]}\"; break ;;\n"
         "    esac\n  done\n"
         "  case \"$prev\" in\n";
  // The script tests the previous word without regard to the command, so a flag gets one branch,
  // from the first command that lists values for it. Flags that share a name should therefore
  // share their values.
  std::set<std::string> done;
  for (const auto* command : registeredCommands()) {
    for (const auto& flag : flagsOf(*command)) {
      // The values are tested before the insert, so a command that lists the flag without values
      // does not keep a later one from supplying them.
      if (flag.values.empty() || !done.insert(flag.flag).second) continue;
      // A value list is a set: a name that two rows share is offered once.
      const std::set<std::string> values(flag.values.begin(), flag.values.end());
      out << "    " << flag.flag << ") _tremoline_words -W \""
          << words(std::vector<std::string>(values.begin(), values.end())) << "\" -- \"$cur\"; return ;;\n";
    }
  }
  // The options that take a folder or free text are named by hand in this part. A new one belongs
  // here too, or the script goes on to offer the command's operands as its value.
  out << "    --answer) compopt -o nospace 2>/dev/null; _tremoline_words -W \"" << words(answers)
      << "\" -- \"$cur\"; return ;;\n"
         "    --out|--log-file|--styles-folder|--lightroom-presets) _tremoline_words -d -- \"$cur\"; return ;;\n"
         "    --volume-map|--path-map|--name|--bins) return ;;\n"
         "  esac\n"
         "  local globals=\""
      << words(flagNames(globalFlags()))
      << "\"\n"
         "  case \"$cmd\" in\n"
         "    \"\") _tremoline_words -W \""
      << words(names) << " $globals\" -- \"$cur\"; return ;;\n";
  for (const auto* command : registeredCommands()) {
    std::vector<std::string> operands;
    bool files = false;
    bool folders = false;
    // "file" and "dir" are markers for file and folder names; other words are offered literally,
    // as "bash" and "zsh" are for completion.
    for (const auto& word : command->operandWords) {
      if (word == "file") {
        files = true;
      } else if (word == "dir") {
        folders = true;
      } else {
        operands.push_back(word);
      }
    }
    // The operands of help are the command names themselves, taken from the registry so that a new
    // command is offered at once. Commands that declare no operand words get file names.
    if (command->name == "help") {
      operands = names;
    } else if (command->operandWords.empty()) {
      files = true;
    }
    // A word that starts with a dash gets options and returns, so file names are not mixed in with
    // them.
    out << "    " << command->name << ")\n"
        << "      if [[ \"$cur\" == -* ]]; then _tremoline_words -W \"" << words(flagNames(flagsOf(*command)))
        << " $globals\" -- \"$cur\"; return; fi\n";
    if (!operands.empty()) out << "      _tremoline_words -W \"" << words(operands) << "\" -- \"$cur\"\n";
    if (files) out << "      _tremoline_words -f -- \"$cur\"\n";
    if (folders) out << "      _tremoline_words -d -- \"$cur\"\n";
    out << "      ;;\n";
  }
  // With "-o filenames" bash treats the candidates as file names: it quotes special characters and
  // adds a slash to folders.
  out << "  esac\n}\ncomplete -o filenames -F _tremoline tremoline\n";
  return out.str();
}

// zsh wants "[help]" texts without brackets or colons.
std::string zshText(std::string text) {
  // The apostrophe goes too, because these texts are put inside single quotes, which it would end.
  for (auto& c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\'') c = ' ';
  }
  return text;
}

// Builds one script from the same lists as the bash one: the commands with their summaries, the
// global options, and a call of _arguments per command.
std::string zshCompletion() {
  std::ostringstream out;
  out << "#compdef tremoline\n_tremoline() {\n  local -a commands\n  commands=(\n";
  for (const auto* command : registeredCommands()) {
    // _describe splits each entry at the colon into name and description, so the summary must not
    // bring a colon of its own.
    out << "    '" << command->name << ":" << zshText(command->summary) << "'\n";
  }
  out << "  )\n  local -a globals\n  globals=(\n";
  for (const auto& flag : globalFlags()) out << "    '" << flag.flag << "[" << zshText(flag.help) << "]'\n";
  out << "  )\n  if (( CURRENT == 2 )); then\n    _describe 'command' commands\n    return\n  fi\n"
         "  case \"${words[2]}\" in\n";
  for (const auto* command : registeredCommands()) {
    out << "    " << command->name << ")\n      _arguments $globals \\\n";
    for (const auto& flag : flagsOf(*command)) {
      // The leading star lets zsh offer an option again after it has been used once.
      out << "        '*" << flag.flag << "[" << zshText(flag.help) << "]";
      // Tested first, because the candidates for --answer come from the pre-flight question ids
      // and not from the flag's own values.
      if (flag.flag == "--answer") {
        std::vector<std::string> answers;
        for (const auto& id : app::preflightQuestionIds()) answers.push_back(id + "=");
        out << ":value:(" << words(answers) << ")";
      } else if (!flag.values.empty()) {
        const std::set<std::string> values(flag.values.begin(), flag.values.end());
        out << ":value:(" << words(std::vector<std::string>(values.begin(), values.end())) << ")";
      } else if (!flag.valueName.empty()) {
        // An option that takes a value but lists none is completed with file names.
        out << ":value:_files";
      }
      // Each option line ends in a backslash that carries the _arguments call on, so a closing
      // line must follow. Both branches below write one, ending in ";;", even for a command
      // without flags.
      out << "' \\\n";
    }
    if (command->name == "help") {
      std::vector<std::string> names;
      for (const auto* other : registeredCommands()) names.push_back(other->name);
      out << "        '1:command:(" << words(names) << ")' ;;\n";
    } else {
      out << "        '*:file:_files' ;;\n";
    }
  }
  out << "  esac\n}\n_tremoline \"$@\"\n";
  return out.str();
}

// Without a name it prints the global usage, with one name the help of that command. An unknown
// name is answered here, with a suggestion on the error stream and the usage exit status, while a
// wrong number of names is thrown as a UsageError.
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

// The whole script goes to the output stream, ready to be redirected into a file or sourced.
// Another shell needs a branch here, its name in both messages, and an entry in the usage and
// operand words at the registration.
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

// Initialising this constant is what registers the three commands. The chain stops at the first
// call that returns false, and the commands after it would then not be registered. The fields are
// positional, so completion fills in an empty flag list to reach its operand words.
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

// The one list behind the usage text, the man page and both completion scripts. The fields are
// flag, value name, help and allowed values; a value name also tells the bash script that the next
// word belongs to the option. The short forms -v and -q stand only in the help texts, so the
// scripts offer just the long names.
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
  const std::size_t width = terminalWidth();
  out << "Usage: tremoline [--version] [--help] [global options] <command> [options]\n"
         "\n"
      << wrapped("Converts the catalog of one photo-management application into a catalog of another.", width, 0, 0)
      << "\n\nGlobal options (before or after the command name):\n";
  writeFlags(out, globalFlags(), width);
  out << '\n'
      << wrapped(
             "Exit status: 0 everything converted, 1 failure, 2 bad usage, 3 completed with items not "
             "converted, 130 interrupted (143 after SIGTERM, 129 after SIGHUP).",
             width, 0, 0)
      << '\n';
  // With no command registered the section is left out, heading included.
  const auto commands = registeredCommands();
  if (!commands.empty()) {
    out << "\nCommands (tremoline help COMMAND tells more):\n";
    for (const auto* command : commands) {
      const std::size_t indent = 2 + 11;
      // Names are padded to 11 columns, "help" with 7 spaces; a longer name still gets one space,
      // so it cannot run into its summary.
      out << "  " << command->name << std::string(command->name.size() < 11 ? 11 - command->name.size() : 1, ' ')
          << wrapped(command->summary, width, indent, indent) << '\n';
    }
  }
}

std::string commandHelp(const Command& command) {
  const std::size_t width = terminalWidth();
  std::ostringstream out;
  // Continuation lines are indented by the width of "Usage: ", "tremoline " and the name, for
  // convert 7 + 10 + 7 = 24. The space before the usage is left out when a command has none.
  out << wrapped("Usage: tremoline " + command.name + (command.usage.empty() ? "" : " ") + command.usage, width, 0,
                 7 + 10 + command.name.size())
      << "\n\n"
      << wrapped(command.summary, width, 0, 0) << '\n';
  const auto flags = flagsOf(command);
  if (!flags.empty()) {
    out << "\nOptions:\n";
    writeFlags(out, flags, width);
  }
  if (takesDestinations(command)) writeDestinations(out, width);
  if (const auto& list = examples(command.name); !list.empty()) {
    out << "\nExamples:\n";
    // Continuation lines go in by 6 against 2 for the first, so a wrapped example is not mistaken
    // for two commands.
    for (const auto& example : list) out << "  " << wrapped(example, width, 2, 6) << '\n';
  }
  out << '\n'
      << wrapped("Global options: " + words(flagNames(globalFlags())) + " (tremoline --help)", width, 0, 2) << '\n';
  return out.str();
}

// The names in the order of the registry, used by runHelp to suggest a near match for an unknown
// command.
std::vector<std::string> commandNames() {
  std::vector<std::string> names;
  for (const auto* command : registeredCommands()) names.push_back(command->name);
  return names;
}

}  // namespace tremoline::cli
