// Help, the man page and completion walk the destination table: every option, value and destination
// the program takes is named in each, so none of them drifts from what the parser accepts. Also the
// parser's conventions: --opt=value, --, global options after the command, "did you mean".

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/destination_table.h"
#include "support/cli_run.h"
#include "support/file_text.h"
#include "support/kit/app/app_fixtures.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace {

namespace fs = std::filesystem;

using Run = tremoline::tests::CliRun;

std::string readAll(const fs::path& path) { return tremoline::tests::readText(path); }

// The binary run in `folder`, its logs there too, stdin empty.
Run tremoline(const std::vector<std::string>& arguments, const fs::path& folder) {
  return tremoline::tests::runCli({folder, tremoline::tests::stateBelow(folder)}, arguments);
}

// Spells a word the way the man page source does, with each hyphen as a backslash and a hyphen, so
// "--to" becomes "\-\-to". Searches of the raw `manpage` output need this form, while the other
// texts are searched with the word as it stands.
std::string roff(const std::string& text) {
  std::string escaped;
  for (const char c : text) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  return escaped;
}

TEST(CliHelp, HelpManPageAndCompletionNameEveryOptionOfTheTable) {
  tremoline::tests::TemporaryFolder folder;
  // The test reads the same table type that the help is expected to follow, so a new option, value
  // or destination is checked here without editing the test.
  const auto& table = tremoline::app::DestinationTable::shared();
  struct Text {
    const char* what;
    std::vector<std::string> arguments;
    bool roffEscaped;
  };
  const Text texts[] = {
      {"help convert", {"help", "convert"}, false}, {"convert --help", {"convert", "--help"}, false},
      {"check --help", {"check", "--help"}, false}, {"manpage", {"manpage"}, true},
      {"bash", {"completion", "bash"}, false},      {"zsh", {"completion", "zsh"}, false},
  };
  // One pass per text: a failed run ends the whole test through ASSERT, while a missing word is
  // only recorded, so one run reports every word that is absent.
  for (const auto& text : texts) {
    SCOPED_TRACE(text.what);
    const auto run = tremoline(text.arguments, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // Presence anywhere in the output is enough: this is a plain substring search, with the word
    // escaped first when the text is roff source.
    const auto has = [&](const std::string& word) {
      EXPECT_NE(run.out.find(text.roffEscaped ? roff(word) : word), std::string::npos) << word;
    };
    for (const auto& option : tremoline::app::DestinationTable::options()) {
      has(option.flag);
      if (!option.negation.empty()) has(option.negation);
      for (const auto& value : option.values) has(value);
    }
    for (const auto& destination : table.destinations()) has(destination.name);
    // These four are looked for by literal name, whatever options() returns.
    for (const char* flag : {"--to", "--out", "--answer", "--yes"}) has(flag);
  }
  // The per-destination defaults, from the rows themselves, in one table: a line per destination.
  const auto help = tremoline({"convert", "--help"}, folder.path()).out;
  const auto section = help.find("Defaults per destination");
  // Has to be an ASSERT: substr() with npos as its start would throw on the next use of `section`.
  ASSERT_NE(section, std::string::npos) << help;
  std::map<std::string, std::string> defaultsOf;
  // The section ends at the first blank line. If none follows, the computed length is larger than
  // what is left and substr() stops at the end of the text.
  std::istringstream lines(help.substr(section, help.find("\n\n", section) - section));
  std::string line, current;
  // Drops the heading line, so the loop sees only the rows.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    // A row with text at index 2 starts a destination; a deeper indent continues the one before.
    // For "  folders   --layout" the next space is at index 9, so the name is the 7 characters
    // "folders" and the rest of the line is kept from index 9.
    if (line.size() > 2 && line[2] != ' ') {
      current = line.substr(2, line.find(' ', 2) - 2);
      line = line.substr(2 + current.size());
    }
    // Wrapped lines of one destination are joined with a space, so an entry split between a flag
    // and its value becomes whole again.
    defaultsOf[current] += " " + line;
  }
  for (const auto& destination : table.destinations()) {
    SCOPED_TRACE(destination.name);
    const auto defaults = destination.makeOptions();
    std::string words;
    // A destination missing from the help gets an empty string from operator[], and its
    // expectations below then fail with the destination's name in the trace.
    std::istringstream split(defaultsOf[destination.name]);
    // Runs of spaces shrink to one and each word gets a space before it, which makes the column
    // padding irrelevant to the search.
    for (std::string word; split >> word;) words += " " + word;
    // The closing comma gives the last entry the same ending as the others, so one search pattern
    // fits them all.
    words += ",";
    for (const auto& id : destination.optionIds) {
      const auto* option = tremoline::app::DestinationTable::option(id);
      // Options of kind text are left out of the comparison; the other kinds are expected with the
      // value read from the fresh default options.
      if (option->kind == tremoline::app::OptionKind::text) continue;
      const auto value = option->read(defaults);
      std::string expected = option->flag + " " + value;
      // A toggle is printed without a value: "yes" is expected as the bare flag, anything else as
      // the negation, or as the flag followed by "off" when the option has no negation.
      if (option->kind == tremoline::app::OptionKind::toggle) {
        expected = value == "yes" ? option->flag : !option->negation.empty() ? option->negation : option->flag + " off";
      }
      // The space in front and the comma behind delimit the entry. A value of flat for --layout is
      // searched as " --layout flat,", which a longer value that merely begins with "flat" would
      // not satisfy.
      EXPECT_NE(words.find(" " + expected + ","), std::string::npos) << words;
    }
  }
  // A flag that takes no value is named without one where an option depends on it.
  std::string words;
  // The whole help is flattened to single spaces, because the phrases searched below may be
  // wrapped over two lines.
  std::istringstream split(help);
  for (std::string word; split >> word;) words += " " + word;
  for (const auto& option : tremoline::app::DestinationTable::options()) {
    if (option.kind != tremoline::app::OptionKind::toggle) continue;
    for (const auto& flag : {option.flag, option.negation}) {
      if (flag.empty()) continue;
      // The wording ruled out here is a toggle followed by its stored value, as in "no effect with
      // --copy yes".
      for (const char* value : {" yes", " no"})
        EXPECT_EQ(words.find("no effect with " + flag + value), std::string::npos) << flag << value;
    }
  }
  // Keeps the loop above meaningful: if the help stopped using this phrase, the searches for its
  // wrong forms would all pass without testing anything.
  EXPECT_NE(words.find("no effect with --copy"), std::string::npos) << words;
  // The files the build wrote are the program's own output.
  const fs::path built = fs::path(TREMOLINE_CLI_BINARY).parent_path();
  // The comparison runs only when the man page lies beside the binary; its presence stands for the
  // completion file too. Both must match byte for byte.
  if (fs::exists(built / "tremoline.1")) {
    EXPECT_EQ(readAll(built / "tremoline.1"), tremoline({"manpage"}, folder.path()).out);
    EXPECT_EQ(readAll(built / "tremoline.bash"), tremoline({"completion", "bash"}, folder.path()).out);
  }
}

TEST(CliHelp, NearMissesAreNamed) {
  tremoline::tests::TemporaryFolder folder;
  // `message` is a fragment of stderr, not the full text, so wording around it may change freely.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The operand "x" names no file in the fresh folder, so these messages must come out even though
  // the source does not exist. The fragment for --layout ends in a bar: it fixes the first two
  // values and their order and leaves room for more after them.
  const Case cases[] = {
      {{"conver", "x"}, "unknown command 'conver' (did you mean convert?)"},
      {{"convert", "x", "--to", "folders", "--out", "o", "--layot", "flat"},
       "unknown option --layot (did you mean --layout?)"},
      {{"convert", "x", "--to", "folders", "--out", "o", "--layout", "year-mnth"}, "--layout takes flat|year-month|"},
      {{"convert", "x", "--to", "lightroon", "--out", "o"}, "(did you mean lightroom?)"},
      {{"help", "chek"}, "(did you mean check?)"},
      {{"convert", "x", "--to", "folders", "--out", "o", "--answer", "volume-offline=proceed"},
       "--answer: no question 'volume-offline' (did you mean volumes-offline?)"},
      {{"convert", "x", "--to", "folders", "--out", "o", "--version", "v10"}, "(did you mean --lightroom-version?)"},
      // Every command checks its options alike, and a global option typed as a command is named.
      {{"version"}, "unknown command 'version' (did you mean --version?)"},
      {{"info", "--jsn", "x"}, "unknown option --jsn (did you mean --json?)"},
      {{"identify", "--verbos", "x"}, "unknown option --verbos (did you mean --verbose?)"},
      {{"dump", "x", "--master"}, "unknown option --master (did you mean --masters?)"},
      {{"-q", "-v", "info", "x"}, "-q and -v contradict each other"},
      {{"info", "x", "--verbose", "--quiet"}, "-q and -v contradict each other"},
  };
  for (const auto& c : cases) {
    const auto run = tremoline(c.arguments, folder.path());
    // Status 2 is what the tests in this file expect for a refused command line. EXPECT lets the
    // remaining cases run after a mismatch.
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(CliConventions, ValuesAfterEqualsSignsDoubleDashAndGlobalOptionsAfterTheCommand) {
  tremoline::tests::TemporaryFolder folder;
  // The catalog goes into a folder called "-Odd", and the path is then made relative to the folder
  // the binary runs in, so the operand itself begins with a hyphen.
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path() / "-Odd", 2);
  const auto relative = fs::relative(catalog, folder.path()).string();
  // Precondition for the rest: with any other first character the "--" in the commands below would
  // prove nothing.
  ASSERT_EQ(relative.front(), '-');
  // A source whose name starts with a hyphen, after "--"; values after "="; --json and -q after the name.
  const auto run = tremoline({"convert", "--to=folders", "--out=out", "--layout=flat", "--json", "-q", "--", relative},
                             folder.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // With -q a successful conversion is expected to leave stderr completely empty.
  EXPECT_EQ(run.err, "");
  // Flat: the copy lies directly in the tree's masters folder.
  std::vector<fs::path> copies;
  // The whole tree is searched rather than one expected place, so a copy put elsewhere, or a
  // second one, is noticed too.
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out")) {
    if (entry.path().filename() == "IMG_1000.jpg") copies.push_back(entry.path());
  }
  // Must stop the test on a mismatch, since front() on an empty vector is undefined.
  ASSERT_EQ(copies.size(), 1u);
  // Two steps up from the file lead past the masters folder to "Catalog". A layout with a dated
  // folder in between would end one level too deep and fail.
  EXPECT_EQ(copies.front().parent_path().parent_path(), folder.path() / "out" / "Catalog");
  // A rerun into the used folder is refused and leaves it as it was.
  const auto before = readAll(folder.path() / "out" / "Tremoline.log");
  const auto again = tremoline({"convert", "--to", "folders", "--out", "out", "--", relative}, folder.path());
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("is not empty"), std::string::npos) << again.err;
  EXPECT_EQ(readAll(folder.path() / "out" / "Tremoline.log"), before);
  // --merge keeps the identical copy and adds only its own logs; --force writes into a new folder of
  // a free name inside. Neither replaces a file.
  const auto out = folder.path() / "out";
  const auto merged = tremoline(
      {"convert", "--to", "folders", "--out", "out", "--layout=flat", "--merge", "--", relative}, folder.path());
  ASSERT_EQ(merged.status, 0) << merged.err;
  // The report takes a numbered name, "conversion-1.log.csv", just as the log below becomes
  // "Tremoline-1.log", so the files of the first run keep theirs.
  EXPECT_NE(merged.err.find("Issue report: " + (out / "conversion-1.log.csv").string()), std::string::npos)
      << merged.err;
  EXPECT_EQ(readAll(out / "Tremoline.log"), before);
  EXPECT_TRUE(fs::exists(out / "Tremoline-1.log"));
  const auto forced = tremoline(
      {"convert", "--to", "folders", "--out", "out", "--layout=flat", "--force", "--", relative}, folder.path());
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(fs::exists(out / "Tremoline Export" / "Tremoline.log"));
  EXPECT_NE(forced.err.find("Converted everything into a folder tree in " + (out / "Tremoline Export").string()),
            std::string::npos)
      << forced.err;
  EXPECT_EQ(readAll(out / "Tremoline.log"), before);
  // The vector is reused, but now holds the folder two levels above each copy instead of the copy
  // itself.
  copies.clear();
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (entry.path().filename() == "IMG_1000.jpg") copies.push_back(entry.path().parent_path().parent_path());
  }
  // Directory iteration has no specified order, so the list is sorted before it is compared as a
  // whole.
  std::sort(copies.begin(), copies.end());
  // Exactly two entries: the first run's copy and the forced one. A third, or a repeated
  // "Catalog", would mean that --merge had copied the photo again.
  EXPECT_EQ(copies, (std::vector<fs::path>{out / "Catalog", out / "Tremoline Export" / "Catalog"}));
  // An option without effect for the destination is refused with its reason, before anything is written.
  const auto refused =
      tremoline({"convert", "--to", "folders", "--out", "o2", "--no-develop", "--", relative}, folder.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--no-develop has no effect for --to folders: a folder tree keeps no develop settings"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(folder.path() / "o2"));
}

TEST(CliConventions, AnUnansweredQuestionStopsBeforeWritingAndNamesTheFlag) {
  tremoline::tests::TemporaryFolder folder;
  // The third argument places the masters below /Volumes, on a disk that is not mounted where the
  // test runs; this is what raises the volumes-offline question.
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path(), 2, "/Volumes/Travel Disk/Photos/");
  const auto run = tremoline({"convert", catalog.string(), "--to", "folders", "--out", "out"}, folder.path());
  // The same question ends in three ways: unanswered it is refused with 2, answered with cancel it
  // ends with 1, and with --yes the run goes ahead. The first two must leave no output folder
  // behind.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--answer volumes-offline=convert-anyway"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(folder.path() / "out"));
  const auto declined =
      tremoline({"convert", catalog.string(), "--to", "folders", "--out", "out", "--answer", "volumes-offline=cancel"},
                folder.path());
  EXPECT_EQ(declined.status, 1);
  EXPECT_FALSE(fs::exists(folder.path() / "out"));
  const auto yes = tremoline({"convert", catalog.string(), "--to", "folders", "--out", "out", "--yes"}, folder.path());
  // Every master is on the offline volume: nothing usable, but the run went on.
  EXPECT_EQ(yes.status, 1) << yes.err;
  // The summary line is the real evidence here, since the declined run also ended with 1.
  EXPECT_NE(yes.err.find("photos: 0 of 2 converted"), std::string::npos) << yes.err;
  // With --json the open question is reported as data on stdout, under its id, and the status is
  // still 2.
  const auto check = tremoline({"check", catalog.string(), "--to", "folders", "--json"}, folder.path());
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(nlohmann::json::parse(check.out)["question"]["id"], "volumes-offline") << check.out;
}

TEST(CliConventions, MissingRootFoldersAreAQuestionWithItsOwnAnswers) {
  tremoline::tests::TemporaryFolder folder;
  // This folder is never created, yet its parent exists, so the root is missing without any volume
  // being offline. That separates this question from volumes-offline.
  const auto moved = folder.path() / "Moved Photos";
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path(), 1, moved.string() + "/");
  const auto run = tremoline({"convert", catalog.string(), "--to", "folders", "--out", "out"}, folder.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(moved.string()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--answer missing-root-folders=continue"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(folder.path() / "out"));
  const auto declined = tremoline(
      {"convert", catalog.string(), "--to", "folders", "--out", "out", "--answer", "missing-root-folders=cancel"},
      folder.path());
  EXPECT_EQ(declined.status, 1) << declined.err;
  EXPECT_FALSE(fs::exists(folder.path() / "out"));
  const auto accepted = tremoline(
      {"convert", catalog.string(), "--to", "folders", "--out", "out", "--answer", "missing-root-folders=continue"},
      folder.path());
  // Only rules out a refusal: the masters are still missing, so the test leaves open whether the
  // run counts as a success. The output folder shows that it went on.
  EXPECT_NE(accepted.status, 2) << accepted.err;
  EXPECT_TRUE(fs::exists(folder.path() / "out"));
  // With --reference the same catalog must not raise the question at all, so its id may not appear
  // anywhere in the JSON.
  const auto referenced =
      tremoline({"check", catalog.string(), "--to", "folders", "--reference", "--json"}, folder.path());
  EXPECT_EQ(referenced.out.find("missing-root-folders"), std::string::npos) << referenced.out;
}

// Counts UTF-8 characters instead of bytes by skipping continuation bytes, whose top two bits are
// 10. An "é" is the bytes C3 A9: C3 is counted, A9 masked with C0 gives 80 and is skipped, so the
// result is 1. Every code point counts as one column.
std::size_t columns(const std::string& line) {
  return static_cast<std::size_t>(
      std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TEST(CliHelp, HelpFitsTheTerminalNamesNoInternalTypeAndShowsExamples) {
  tremoline::tests::TemporaryFolder folder;
  ::setenv("COLUMNS", "80", 1);
  const auto commands = tremoline({"--help"}, folder.path());
  ASSERT_EQ(commands.status, 0);
  std::vector<std::string> names;
  // The command names are taken from the program's own listing, so a new command is covered
  // without a change here.
  std::istringstream listing(commands.out.substr(commands.out.find("Commands")));
  std::string line;
  std::getline(listing, line);
  while (std::getline(listing, line)) {
    // A name starts at index 2, after two spaces; blank lines and deeper-indented continuation
    // lines are passed over.
    if (line.size() > 2 && line[2] != ' ') names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  // Guards against a changed listing format, which could otherwise leave the loop below with next
  // to nothing to check.
  ASSERT_GE(names.size(), 10u) << commands.out;
  // The empty name stands for the top-level help. It reuses the output already captured, gets the
  // same width and type name checks, and is exempt from the example check because it belongs to no
  // command.
  names.emplace_back("");
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto run = name.empty() ? commands : tremoline({"help", name}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream text(run.out);
    while (std::getline(text, line)) EXPECT_LE(columns(line), 80u) << line;
    for (const auto& destination : tremoline::app::DestinationTable::shared().destinations()) {
      EXPECT_EQ(run.out.find(destination.optionsClass), std::string::npos) << destination.optionsClass;
    }
    if (!name.empty()) {
      EXPECT_NE(run.out.find("Examples:\n  tremoline " + name), std::string::npos) << run.out;
    }
  }
  ::unsetenv("COLUMNS");
}

TEST(CliHelp, TheManPageHasItsSectionsAndListsTheDestinationOptionsOnce) {
  tremoline::tests::TemporaryFolder folder;
  const auto page = tremoline({"manpage"}, folder.path());
  ASSERT_EQ(page.status, 0) << page.err;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before man opens it.
  std::ofstream(folder.path() / "tremoline.1") << page.out;
  // MANWIDTH fixes the rendered width regardless of the terminal, and stderr goes to its own file
  // so that formatter warnings can be checked apart from the page.
  const auto command =
      "cd '" + folder.path().string() + "' && MANWIDTH=80 man --warnings -l tremoline.1 > rendered.txt 2> warnings.txt";
  // GTEST_SKIP returns from the test, so the checks after it run only where man is installed.
  if (std::system("command -v man > /dev/null") != 0) GTEST_SKIP() << "man is not installed";
  ASSERT_EQ(std::system(command.c_str()), 0) << readAll(folder.path() / "warnings.txt");
  // A zero exit status is not enough: man can succeed and still print warnings, so the file must
  // also be empty.
  EXPECT_EQ(readAll(folder.path() / "warnings.txt"), "");
  const auto rendered = readAll(folder.path() / "rendered.txt");
  for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "GLOBAL OPTIONS", "COMMANDS", "DESTINATION OPTIONS",
                              "DESTINATIONS", "EXAMPLES", "ENVIRONMENT", "EXIT STATUS", "FILES"}) {
    // The newlines on both sides demand a heading that stands alone and flush left; the same word
    // inside running text does not count.
    EXPECT_NE(rendered.find("\n" + std::string(heading) + "\n"), std::string::npos) << heading;
  }
  for (const char* variable : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "TREMOLINE_RESOURCES", "TREMOLINE_EXIFTOOL"}) {
    EXPECT_NE(rendered.find(variable), std::string::npos) << variable;
  }
  // convert and check share the destination options: the page lists each once.
  for (const auto& option : tremoline::app::DestinationTable::options()) {
    // The character after the flag belongs to the pattern: a newline for a toggle, a space before
    // the value otherwise. It keeps a flag from matching a longer one that begins the same way.
    const auto entry = ".B " + roff(option.flag) + (option.kind == tremoline::app::OptionKind::toggle ? "\n" : " ");
    const auto first = page.out.find(entry);
    EXPECT_NE(first, std::string::npos) << option.flag;
    // Searches on from just past the first hit. If there was none, npos + 1 wraps to 0 and the
    // search covers the whole page again, so only the expectation above fails.
    EXPECT_EQ(page.out.find(entry, first + 1), std::string::npos) << option.flag;
  }
}

TEST(CliVersion, TheVersionNamesTheCommitAndTheLibraries) {
  tremoline::tests::TemporaryFolder folder;
  const auto run = tremoline({"--version"}, folder.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // rfind() with position 0 can match only at the very start, which makes this a test for a
  // prefix.
  EXPECT_EQ(run.out.rfind("tremoline ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\ncommit "), std::string::npos) << run.out;
  for (const char* library : {"SQLite 3.", "Exiv2 ", "LibRaw ", "libvips 8.", "libavformat "}) {
    // Each library has to begin a line of its own. For SQLite and libvips the major version is
    // part of the expected text.
    EXPECT_NE(run.out.find("\n" + std::string(library)), std::string::npos) << library << "\n" << run.out;
  }
}

TEST(CliConventions, EveryCommandTakesDoubleDashBeforeItsOperands) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path() / "-Odd", 2);
  const auto relative = fs::relative(catalog, folder.path()).string();
  // Only the first element spells out its type; it fixes the element type of the list, and the
  // braces after it are converted to that. The cases put "--" directly after the command, after a
  // flag and after an option with a value.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"info", "--", relative},
                                                    {"info", "--json", "--", relative},
                                                    {"dump", "--masters", "--", relative},
                                                    {"identify", "--", relative},
                                                    {"timeline", "--bins", "4", "--", relative}}) {
    SCOPED_TRACE(arguments.front());
    const auto run = tremoline(arguments, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(run.out.empty());
  }
  // Without "--" a path that starts with a hyphen reads as an option, and the refusal says what to do.
  const auto refused = tremoline({"info", relative}, folder.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("use -- before a path that starts with -"), std::string::npos) << refused.err;
}

TEST(CliLogs, OnlyCatalogRunsAreLoggedAndConversionsKeepTheirOwnTwenty) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path(), 2);
  // The tests' state folder lies below the run's own folder. It is created and filled by hand
  // here, so the binary finds existing logs on its first run.
  const auto logs = folder.path() / "state" / "tremoline" / "logs";
  fs::create_directories(logs);
  // Conversion logs differ from reading logs by the "tremoline-convert-" prefix, and this one must
  // survive when reading logs are dropped.
  const auto conversionLog = logs / "tremoline-convert-2026-01-01_00-00-00.log";
  std::ofstream(conversionLog) << "a conversion\n";
  // Twenty reading logs, with seconds 10 to 29. Starting at 10 keeps two digits without padding,
  // so the names sort by time and the one ending in 10 is the oldest.
  for (int i = 10; i < 30; ++i) std::ofstream(logs / ("tremoline-2026-01-01_00-00-" + std::to_string(i) + ".log"));
  const auto count = [&] { return std::distance(fs::directory_iterator(logs), fs::directory_iterator()); };
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"help"},
                                                    {"help", "convert"},
                                                    {"completion", "bash"},
                                                    {"manpage"},
                                                    {"volumes"},
                                                    {"history"},
                                                    {"--version"}}) {
    SCOPED_TRACE(arguments.front());
    ASSERT_EQ(tremoline(arguments, folder.path()).status, 0);
    // 20 reading logs and 1 conversion log: none of these commands may add or remove a file.
    EXPECT_EQ(count(), 21);
  }
  // A reading run logs, and pushes out the oldest reading log, never the conversion's.
  ASSERT_EQ(tremoline({"info", catalog.string()}, folder.path()).status, 0);
  // The total stays at 21 because one log came and one went; the two checks below show which one
  // went.
  EXPECT_EQ(count(), 21);
  EXPECT_TRUE(fs::exists(conversionLog));
  EXPECT_FALSE(fs::exists(logs / "tremoline-2026-01-01_00-00-10.log"));
  // A conversion's log is a conversion log.
  ASSERT_EQ(tremoline({"convert", catalog.string(), "--to", "folders", "--out", "out"}, folder.path()).status, 0);
  std::size_t conversions = 0;
  for (const auto& entry : fs::directory_iterator(logs)) {
    conversions += entry.path().filename().string().rfind("tremoline-convert-", 0) == 0 ? 1 : 0;
  }
  // The log written by hand plus the one from this run. The earlier commands added none with this
  // prefix.
  EXPECT_EQ(conversions, 2u);
}

TEST(CliConventions, AQuotedTildeInTheExportFolderIsWarnedOf) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path(), 2);
  // The "~" is passed as a plain argument and must reach the program as it stands. Only the
  // warning is checked, not the exit status.
  const auto run = tremoline({"check", catalog.string(), "--to", "folders", "--out", "~/Converted"}, folder.path());
  EXPECT_NE(run.err.find("warning: --out ~/Converted starts with a \"~\" that no shell expanded"), std::string::npos)
      << run.err;
}

}  // namespace
