/*
 * Checks how files are looked up below a resource root, how JSON string tables are loaded and
 * searched, and how placeholders in a text are filled. Tests that need files write them into a
 * temporary folder and load from there, so input and expected values stand side by side. The tests
 * on shared objects read the real resource tree instead and depend on where the run finds it.
 * Failures are checked by exception type and by a piece of the message, so rewording an error can
 * break a test here.
 */
#include "platform/resources/resources.h"

#include <gtest/gtest.h>

#include "platform/resources/string_table.h"
#include "temp_dir.h"

namespace tremoline::platform {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::writeFile;

// The same process calls findRoot twice and expects two outcomes, so the variable has to be read
// at each call and not remembered. Each ScopedEnv has a block of its own, which puts the old value
// back before the next one is set.
TEST(Resources, RootComesFromTheEnvironmentAndAMissingOneIsAnError) {
  TempDir dir;
  {
    ScopedEnv env("TREMOLINE_RESOURCES", dir.path().c_str());
    EXPECT_EQ(Resources::findRoot(), dir.path());
  }
  {
    ScopedEnv env("TREMOLINE_RESOURCES", (dir / "missing").c_str());
    try {
      Resources::findRoot();
      // Reached only when nothing was thrown; FAIL then ends the test, so a missing exception
      // can't pass unnoticed.
      FAIL() << "expected ResourceError";
    } catch (const ResourceError& e) {
      EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
    }
  }
  // A root given by hand is checked in the constructor already, before any lookup.
  EXPECT_THROW(Resources(dir / "nowhere"), ResourceError);
}

TEST(Resources, SharedResourcesOfTheTestRunHoldTheStringTables) {
  // ctest points TREMOLINE_RESOURCES at the source tree; without it the source tree is the fallback.
  const Resources& shared = Resources::shared();
  EXPECT_TRUE(shared.folder("strings/en").has_value());
  EXPECT_TRUE(shared.url("core", "json", "strings/en").has_value());
}

TEST(Resources, LookupByNameExtensionAndSubfolderNeverLeavesTheRoot) {
  TempDir dir;
  writeFile(dir / "root/models/tone.json", "{}");
  writeFile(dir / "root/readme", "x");
  // The file does exist, one level above the root. The cases with ".." are therefore refused for
  // leaving the root and not because there is nothing to find.
  writeFile(dir / "secret.txt", "outside");
  Resources resources(dir / "root");
  struct Case {
    const char* name;
    const char* extension;
    const char* subfolder;
    bool found;
  };
  // An extension works with or without its dot, and an empty one adds no dot, so "readme" is found
  // as it is. "tone" without a subfolder is not found, because subfolders are not searched. An
  // absolute subfolder needs a case of its own: joining "/etc" to a std::filesystem::path replaces
  // the root instead of extending it.
  for (auto c :
       {Case{"tone", "json", "models", true}, Case{"tone", ".json", "models", true}, Case{"readme", "", "", true},
        Case{"tone", "json", "", false}, Case{"secret", "txt", "..", false}, Case{"../secret", "txt", "", false},
        Case{"tone", "json", "/etc", false}, Case{"", "json", "models", false}}) {
    EXPECT_EQ(resources.url(c.name, c.extension, c.subfolder).has_value(), c.found)
        << c.name << "." << c.extension << " in " << c.subfolder;
  }
  try {
    // Where url gives an empty optional, require throws, and its message carries the subfolder,
    // name and extension joined as "models/absent.json".
    resources.require("absent", "json", "models");
    FAIL() << "expected ResourceError";
  } catch (const ResourceError& e) {
    EXPECT_NE(std::string(e.what()).find("models/absent.json"), std::string::npos) << e.what();
  }
}

TEST(StringTable, MergesAreaFilesAndFallsBackToTheGivenTextOrTheKey) {
  TempDir dir;
  writeFile(dir / "en/core.json", R"({"folder.title": "Folders", "shared": "from core"})");
  // The key "shared" is in both files on purpose: the text from lightroom.json, whose name sorts
  // after core.json, is the one expected below.
  writeFile(dir / "en/lightroom.json", R"({"lr.collections": "Collections", "shared": "from lightroom"})");
  // This is not JSON, so load would throw if it read files with other extensions.
  writeFile(dir / "en/notes.txt", "ignored");
  StringTable table = StringTable::load(dir / "en");
  struct Case {
    const char* key;
    const char* fallback;
    const char* expected;
  };
  // The order is the table's text, then the caller's fallback, then the key itself. "folder.title"
  // gives "Folders" even with the fallback "Other", and an empty fallback counts as none, so
  // "missing.key" comes back as its own text.
  for (auto c : {Case{"folder.title", "", "Folders"}, Case{"folder.title", "Other", "Folders"},
                 Case{"lr.collections", "", "Collections"}, Case{"shared", "", "from lightroom"},
                 Case{"missing.key", "Fallback text", "Fallback text"}, Case{"missing.key", "", "missing.key"}}) {
    EXPECT_EQ(table.lookup(c.key, c.fallback), c.expected) << c.key;
  }
  // Two keys from each file, with "shared" counted once: 2 + 2 - 1 = 3.
  EXPECT_EQ(table.size(), 3u);
}

// A key made of "@" and another key holds the comment for that other key. It can be read through
// comment, but it is no entry of the table for lookup, contains or size.
TEST(StringTable, TranslatorsCommentsStayApartFromTheTexts) {
  TempDir dir;
  writeFile(dir / "en/core.json",
            R"({"Export.Starting": "Starting", "@Export.Starting": "Progress message when the export starts.",
                "@": "a lone at sign is a key like any other"})");
  StringTable table = StringTable::load(dir / "en");
  EXPECT_EQ(table.lookup("Export.Starting"), "Starting");
  EXPECT_EQ(table.comment("Export.Starting"), "Progress message when the export starts.");
  EXPECT_FALSE(table.contains("@Export.Starting"));
  EXPECT_EQ(table.comment("Absent.Key"), "");
  // With nothing after the "@" there is no key to comment on, so this one is an ordinary text.
  // That makes two texts and one comment in the counts below.
  EXPECT_EQ(table.lookup("@"), "a lone at sign is a key like any other");
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.commentCount(), 1u);
}

TEST(StringTable, TranslatorsCommentsStayBesideTheirKeysAndNeverReachTheUser) {
  TempDir dir;
  // A comment may be one string or a list of strings; comments gives both as a vector, the list in
  // its written order.
  writeFile(dir / "en/core.json",
            R"({"lr.folder": "Tremoline", "@lr.folder": ["The enclosing folder", "The import collection"],
      "lr.start": "Starting", "@lr.start": "Progress message when the export starts."})");
  // "@shared" stands before its text and "@fallback.only" has no text at all; neither is an error.
  writeFile(dir / "en/other.json",
            R"({"@shared": "Comment in another file", "shared": "text", "@fallback.only": "English is the caller's"})");
  StringTable table = StringTable::load(dir / "en");
  // The texts are lr.folder, lr.start and shared. The comments are counted by key, so the list of
  // two under "@lr.folder" adds one and the total is four, not five.
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.commentCount(), 4u);
  EXPECT_EQ(table.comments("fallback.only"), std::vector<std::string>{"English is the caller's"});
  // A key that has only a comment counts as missing for lookup, so the caller's text is used.
  EXPECT_EQ(table.lookup("fallback.only", "Shown"), "Shown");
  EXPECT_EQ(table.comments("lr.folder"), (std::vector<std::string>{"The enclosing folder", "The import collection"}));
  EXPECT_EQ(table.comments("lr.start"), std::vector<std::string>{"Progress message when the export starts."});
  EXPECT_EQ(table.comments("shared"), std::vector<std::string>{"Comment in another file"});
  EXPECT_TRUE(table.comments("absent").empty());
  EXPECT_EQ(table.lookup("@lr.start"), "@lr.start");  // a comment is no text
  EXPECT_FALSE(table.contains("@lr.start"));
}

TEST(StringTable, BadFilesAreErrorsNamingTheFile) {
  struct Case {
    const char* text;
  };
  // In order: text that does not parse, JSON that is no object, a number as text, a number as
  // comment, and a comment list with one item that is no string.
  for (auto c : {Case{"{not json"}, Case{"[1, 2]"}, Case{R"({"key": 3})"}, Case{R"({"key": "k", "@key": 3})"},
                 Case{R"({"key": "k", "@key": ["a", 1]})"}}) {
    // A new folder for each round keeps the bad files apart, so each error comes from the text
    // being tried.
    TempDir dir;
    writeFile(dir / "en/broken.json", c.text);
    try {
      StringTable::load(dir / "en");
      FAIL() << "expected ResourceError for " << c.text;
    } catch (const ResourceError& e) {
      EXPECT_NE(std::string(e.what()).find("broken.json"), std::string::npos) << e.what();
    }
  }
  TempDir dir;
  EXPECT_THROW(StringTable::load(dir / "absent"), ResourceError);
}

// The translators' comment stays with its key, and a text that varies with a count has its forms.
TEST(StringTable, EntriesKeepTheirCommentAndTheirCountedForms) {
  TempDir dir;
  // An entry is a plain string, an object with "text", or an object with counted forms, where
  // "one" may be left out. Either kind of object may carry a "comment".
  writeFile(dir / "en/browser.json", R"({
    "Plain": "Plain text",
    "Commented": {"text": "Converted", "comment": "Filter on Status Popup, Converted"},
    "%d catalogs found": {"one": "%d catalog found", "other": "%d catalogs found", "comment": "Plurals"},
    "Only other": {"other": "%d photos"}
  })");
  // A later file replaces text and comment together, and may use another shape of entry than the
  // earlier file did.
  writeFile(dir / "en/later.json", R"({"Plain": {"text": "Replaced", "comment": "now with a comment"}})");
  StringTable table = StringTable::load(dir / "en");
  EXPECT_EQ(table.lookup("Commented"), "Converted");
  EXPECT_EQ(table.comment("Commented"), "Filter on Status Popup, Converted");
  EXPECT_EQ(table.comment("%d catalogs found"), "Plurals");
  EXPECT_EQ(table.lookup("Plain"), "Replaced");
  EXPECT_EQ(table.comment("Plain"), "now with a comment");
  EXPECT_EQ(table.comment("missing"), "");
  struct Case {
    const char* key;
    std::int64_t count;
    const char* expected;
  };
  // A count of 1 picks "one"; 0 and 2 pick "other". Without a "one" form, 1 falls to "other", and
  // an entry with a single text gives it for any count. The result still holds its %d:
  // lookupPlural chooses the form and does not fill in the number.
  for (auto c : {Case{"%d catalogs found", 1, "%d catalog found"}, Case{"%d catalogs found", 0, "%d catalogs found"},
                 Case{"%d catalogs found", 2, "%d catalogs found"}, Case{"Only other", 1, "%d photos"},
                 Case{"Commented", 1, "Converted"}, Case{"missing %d", 1, "missing %d"}}) {
    EXPECT_EQ(table.lookupPlural(c.key, c.count), c.expected) << c.key << " " << c.count;
  }
  // These break the rules for an object entry: no text at all, "text" mixed with a counted form,
  // "one" without "other", a text that is a number, and an unknown member.
  for (const char* bad : {R"({"k": {"comment": "no text"}})", R"({"k": {"text": "a", "other": "b"}})",
                          R"({"k": {"one": "a"}})", R"({"k": {"text": 3}})", R"({"k": {"text": "a", "note": "b"}})"}) {
    TempDir broken;
    writeFile(broken / "en/broken.json", bad);
    try {
      StringTable::load(broken / "en");
      FAIL() << "expected ResourceError for " << bad;
    } catch (const ResourceError& e) {
      EXPECT_NE(std::string(e.what()).find("broken.json"), std::string::npos) << e.what();
      // The message has to name the key as well as the file, since a table can hold hundreds of
      // entries.
      EXPECT_NE(std::string(e.what()).find("the key k"), std::string::npos) << e.what();
    }
  }
}

TEST(StringTable, TheShippedTablesLoadWithEveryCommentBesideItsKey) {
  const auto folder = Resources::shared().folder("strings/en");
  // ASSERT ends the test here, so the empty optional is not dereferenced on the next line.
  ASSERT_TRUE(folder.has_value());
  StringTable table = StringTable::load(*folder);
  // A loose lower bound lets the tables grow or shrink a little without a change to this test.
  EXPECT_GT(table.size(), 100u);
  EXPECT_GT(table.commentCount(), 0u);
}

// Both answers rely on the key being absent from the shared table, so no shipped file may define
// it.
TEST(StringTable, SharedTableAnswersWithFallbacks) {
  EXPECT_EQ(localized("no.such.key.anywhere", "Shown instead"), "Shown instead");
  EXPECT_EQ(localized("no.such.key.anywhere"), "no.such.key.anywhere");
}

TEST(FormatText, FillsPlaceholdersAndLeavesHostileTextAlone) {
  struct Case {
    const char* pattern;
    std::vector<FormatArg> args;
    const char* expected;
  };
  // Braces count from 0 and "%2$@" counts from 1, while a plain "%@" or "%d" takes the next
  // argument. Inserted text is not scanned again: "{0}" filled with "{1}" stays "{1}". A
  // placeholder with no argument, and an unknown one such as "%n", stay as written. A real in
  // braces is printed short (-0.5), whereas "%f" gives six decimals.
  const std::vector<Case> cases = {
      {"Copied {0} of {1} files", {3, 10}, "Copied 3 of 10 files"},
      {"{1} before {0}", {"a", "b"}, "b before a"},
      {"File %@ in %@", {"x.jpg", "/Volumes/Disk"}, "File x.jpg in /Volumes/Disk"},
      {"%d masters, %ld versions, %lu%%", {4, 5L, 90UL}, "4 masters, 5 versions, 90%"},
      {"%2$@ then %1$@", {"first", "second"}, "second then first"},
      {"Name: %@", {"%s%n%@{0}"}, "Name: %s%n%@{0}"},
      {"{0}", {"{1}"}, "{1}"},
      {"%n and %x stay", {"unused"}, "%n and %x stay"},
      {"%@ and %@", {"only"}, "only and %@"},
      {"{5} is missing", {"a"}, "{5} is missing"},
      {"trailing %", {}, "trailing %"},
      {"%.2f s", {1.5}, "1.50 s"},
      {"%f", {2.25}, "2.250000"},
      {"{0}", {-0.5}, "-0.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatText(c.pattern, c.args), c.expected) << c.pattern;
}

}  // namespace
}  // namespace tremoline::platform
