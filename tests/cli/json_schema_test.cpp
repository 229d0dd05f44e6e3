// Every command's --json follows one schema, and the progress line appears only on a terminal,
// throttled.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/util/text_encoding.h"
#include "support/cli_run.h"
#include "support/image_fixtures.h"
#include "support/kit/app/app_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

using Run = tremoline::tests::CliRun;

// State, data and cache below `folder`, times in UTC.
tremoline::tests::CliSetup setupIn(const fs::path& folder) {
  auto environment = tremoline::tests::homeBelow(folder);
  environment.emplace_back("TZ", "UTC");
  return {folder, environment};
}

// Launches that are given the same folder share one state, so a later history or cache command
// sees what an earlier convert recorded there.
Run tremoline(const std::vector<std::string>& arguments, const fs::path& folder) {
  return tremoline::tests::runCli(setupIn(folder), arguments);
}

// camelCase member names, kinds as {id, name}, no NaN: the schema's rules, checked everywhere.
void checkValue(const nlohmann::json& value, const std::string& where) {
  // Static because the function calls itself for nested values and the pattern need be built just
  // once. "masterCount" matches; "master_count" and "MasterCount" do not.
  static const std::regex camel("^[a-z][A-Za-z0-9]*$");
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      EXPECT_TRUE(std::regex_match(key, camel)) << where << ": member '" << key << "'";
      // The order of the tests matters: indexing a const JSON object by a key it lacks is
      // undefined, so contains comes before the subscript. A null kind falls through to the plain
      // recursion, which has nothing to check in it.
      if (key == "kind" && !member.is_null()) {
        EXPECT_TRUE(member.is_object() && member.contains("id") && member["id"].is_number_integer() &&
                    member.contains("name"))
            << where << ": kind " << member.dump();
        // A kind is settled here and not descended into, so further members beside its id and name
        // go unchecked.
        continue;
      }
      // The image's own property tree keeps the names the file records ("{TIFF}", "ExifTag").
      if (where == "probe" && key == "properties") continue;
      // The place grows with the depth, as in "dump.masters[].path". The exemption for probe's
      // properties compares the whole place with "probe", so it holds for the top-level member
      // alone.
      checkValue(member, where + "." + key);
    }
  } else if (value.is_array()) {
    // Items share the place "[]" without an index: a failure names the spot in the schema, not the
    // row.
    for (const auto& item : value) checkValue(item, where + "[]");
  } else if (value.is_number_float()) {
    EXPECT_TRUE(std::isfinite(value.get<double>())) << where;
  }
}

TEST(CliJSON, EveryCommandWritesOneSchema) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path() / "src", 3);
  const auto jpeg = folder.path() / "src" / "Photos" / "2019" / "IMG_1000.jpg";
  // A conversion first, so the history and the cache have something to show.
  const auto converted =
      tremoline({"convert", catalog.string(), "--to", "folders", "--out", "out", "--json"}, folder.path());
  // Fatal, because the history, cache and scan checks further down rest on this conversion.
  ASSERT_EQ(converted.status, 0) << converted.err;
  struct Case {
    std::vector<std::string> arguments;
    std::string command;
  };
  // One case puts --json before the command, so the option must work in either position. No case
  // converts or clears the cache; the checks after the loop count on one history event and a
  // filled cache.
  const Case cases[] = {
      {{"info", catalog.string(), "--json"}, "info"},
      {{"dump", catalog.string(), "--json"}, "dump"},
      {{"dump", catalog.string(), "--masters", "--json"}, "dump"},
      {{"identify", catalog.string(), "--json"}, "identify"},
      {{"probe", jpeg.string(), "--json"}, "probe"},
      {{"scan", (folder.path() / "src").string(), "--json"}, "scan"},
      {{"scan", (folder.path() / "src").string(), "--deep", "--json"}, "scan"},
      {{"check", catalog.string(), "--to", "folders", "--json"}, "check"},
      {{"--json", "history"}, "history"},
      {{"cache", "list", "--json"}, "cache list"},
      {{"cache", "show", catalog.string(), "--json"}, "cache show"},
      {{"volumes", "--json"}, "volumes"},
      {{"timeline", catalog.string(), "--json"}, "timeline"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    const auto run = tremoline(c.arguments, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(tremoline::core::isValidUTF8(run.out));
    // With exceptions turned off, text that does not parse gives a discarded value, which is no
    // object. The assertion below then fails and prints the output instead of the test ending in a
    // throw.
    const auto document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(document.is_object()) << run.out;
    EXPECT_EQ(document["schemaVersion"], 1);
    EXPECT_EQ(document["command"], c.command);
    checkValue(document, c.command);
  }
  // What the history and the cache hold after the conversion.
  const auto history = nlohmann::json::parse(tremoline({"history", "--json"}, folder.path()).out);
  // Exactly one event: the conversion at the top is recorded, and the commands run since then add
  // none. The size is asserted first because the next lines index element 0.
  ASSERT_EQ(history["events"].size(), 1u);
  EXPECT_EQ(history["events"][0]["source"]["path"], catalog.string());
  EXPECT_EQ(history["events"][0]["destinations"][0]["kind"]["id"], 200);
  const auto cached =
      nlohmann::json::parse(tremoline({"cache", "show", catalog.string(), "--json"}, folder.path()).out);
  EXPECT_EQ(cached["masterCount"], 3);
  const auto scan =
      nlohmann::json::parse(tremoline({"scan", (folder.path() / "src").string(), "--json"}, folder.path()).out);
  ASSERT_EQ(scan["catalogs"].size(), 1u);
  EXPECT_EQ(scan["catalogs"][0]["status"], "converted");
  // A section's rows do not depend on which other sections were asked.
  const auto alone =
      nlohmann::json::parse(tremoline({"dump", catalog.string(), "--masters", "--json"}, folder.path()).out);
  const auto together = nlohmann::json::parse(
      tremoline({"dump", catalog.string(), "--masters", "--albums", "--keywords", "--json"}, folder.path()).out);
  EXPECT_EQ(alone["masters"], together["masters"]);
  // Clearing the cache is a command of the same schema.
  const auto clear = nlohmann::json::parse(tremoline({"cache", "clear", "--json"}, folder.path()).out);
  // Comes last, as the cache show above needs the entry that this removes. One entry is expected
  // although several commands have read the catalog by now.
  EXPECT_EQ(clear["removed"], 1);
}

// A Lightroom catalog of two photos on their disk, with an album in a collection set, a smart album
// and a keyword.
fs::path organisedCatalog(const fs::path& folder) {
  const auto catalog = folder / "Organised" / "Organised.lrcat";
  fs::create_directories(catalog.parent_path());
  tremoline::tests::LightroomFixture fixture(catalog.string());
  // The root ends in a slash and the folder below it is relative, "2019/". Together with the base
  // name they give the place where the loop writes the picture, such as Organised
  // Photos/2019/IMG_1.jpg.
  const auto root = fixture.addRootFolder((folder / "Organised Photos").string() + "/", "Organised Photos");
  const auto year = fixture.addFolder(root, "2019/");
  const auto jpeg = tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
  std::vector<std::int64_t> images;
  for (const char* name : {"IMG_1", "IMG_2"}) {
    images.push_back(fixture.addMaster(std::string("M-") + name, year, name));
    tremoline::testing::writeBytes(folder / "Organised Photos" / "2019" / (std::string(name) + ".jpg"), jpeg);
  }
  // The set is made before its album because its id is passed as the album's parent.
  const auto set = fixture.addCollection("Trips", "com.adobe.ag.library.group");
  fixture.addCollectionImage(fixture.addCollection("Portugal", "com.adobe.ag.library.collection", set), images[0]);
  fixture.addCollection("Five stars", "com.adobe.ag.library.smart_collection");
  fixture.tagImage(images[1], fixture.addKeyword("K-1", std::string("Beach"), std::nullopt));
  // Closed before the path is handed out, since other processes open the catalog next.
  fixture.close();
  return catalog;
}

// The JSON types a member name takes across documents: null goes with any, integers with numbers.
struct Shapes {
  std::map<std::string, std::map<std::string, std::string>> seen;  // name -> type -> first place

  // Whatever is none of the four named types counts as a number, so 3 and 0.5 agree. A null would
  // end up there too, which is why add leaves nulls out before asking.
  static std::string typeOf(const nlohmann::json& value) {
    if (value.is_object()) return "object";
    if (value.is_array()) return "array";
    if (value.is_string()) return "string";
    if (value.is_boolean()) return "boolean";
    return "number";
  }
  // `records`: inside the catalog's own listing (dump's sections), whose fields are named as the
  // catalog names them; a kind and a path keep their shapes there too.
  void add(const nlohmann::json& value, const std::string& where, bool records = false) {
    // An array has no member name of its own: its type was noted by the object that holds it, and
    // here just its items are walked.
    if (value.is_array()) {
      for (const auto& item : value) add(item, where + "[]", records);
      return;
    }
    if (!value.is_object()) return;
    for (const auto& [key, member] : value.items()) {
      if (where == "probe" && key == "properties") continue;
      // Inside a dump row a "path" is still compared with the other commands' paths, while a field
      // such as "name" is passed over.
      const bool shared = !records || key == "kind" || key == "path";
      // An identifier is its object's: a kind's number, a question's name.
      if (shared && key != "id" && !member.is_null()) seen[key].emplace(typeOf(member), where + "." + key);
      // The flag is raised for what lies below a top-level array of dump, after the array's own
      // name has been noted. Once raised it is handed down to every deeper level.
      add(member, where + "." + key, records || (where == "dump" && member.is_array()));
    }
  }
};

TEST(CliJSON, SharedFieldsHaveOneShapeInEveryCommand) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = organisedCatalog(folder.path());
  const auto offline =
      tremoline::tests::smallLightroomCatalog(folder.path() / "offline", 2, "/Volumes/Travel Disk/Photos/");
  const auto jpeg = folder.path() / "Organised Photos" / "2019" / "IMG_1.jpg";
  // Some of these runs ask for an unknown destination or a missing source, so the loop does not
  // look at the exit status: a failed run must still give a document of the same shapes. The
  // conversions stand before history and cache, and clearing the cache stands last, so that those
  // documents have entries to show.
  const std::vector<std::vector<std::string>> runs = {
      {"convert", catalog.string(), "--to", "folders", "--out", "out"},
      {"convert", catalog.string(), "--to", "captureone", "--out", "c1"},
      {"convert", catalog.string(), "--to", "nowhere", "--out", "none"},
      {"convert", offline.string(), "--to", "folders", "--out", "asked"},
      {"convert", (folder.path() / "missing.lrcat").string(), "--to", "folders", "--out", "missing"},
      {"check", catalog.string(), "--to", "captureone"},
      {"check", catalog.string(), "--to", "folders", "--out", "checked"},
      {"check", offline.string(), "--to", "folders"},
      {"info", catalog.string()},
      {"info", offline.string()},
      {"dump", catalog.string()},
      {"identify", catalog.string(), offline.string()},
      {"scan", folder.path().string()},
      {"timeline", catalog.string()},
      {"volumes"},
      {"probe", jpeg.string()},
      {"history"},
      {"cache", "list"},
      {"cache", "show", catalog.string()},
      {"cache", "clear"},
  };
  Shapes shapes;
  for (auto arguments : runs) {
    arguments.push_back("--json");
    const auto run = tremoline(arguments, folder.path());
    const auto document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(document.is_object()) << arguments[0] << " " << arguments[1] << ": " << run.out << run.err;
    // A document without a command is still walked; its places then begin with "?".
    const std::string command = document.value("command", std::string("?"));
    checkValue(document, command);
    shapes.add(document, command);
  }
  // A name seen as a string in one command and an object in another has two entries here, and the
  // message gives the first place of both.
  for (const auto& [name, types] : shapes.seen) {
    std::string places;
    for (const auto& [type, where] : types) places += " " + type + " at " + where;
    EXPECT_EQ(types.size(), 1u) << "\"" << name << "\" has more than one shape:" << places;
  }
  // The ones every reader of the documents relies on.
  EXPECT_EQ(shapes.seen["path"].count("string"), 1u);
  // The subscript makes an empty entry for a name that never appeared, so its count is 0 and the
  // check fails. The loop above could not notice a missing name.
  EXPECT_EQ(shapes.seen["kind"].count("object"), 1u);
  EXPECT_EQ(shapes.seen["destination"].count("object"), 1u);
  EXPECT_EQ(shapes.seen["reachableMasters"].count("object"), 1u);
}

TEST(CliProgress, OneThrottledLineOnATerminalOnly) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path() / "src", 1500);
  int terminal = -1;
  // Taken before the fork, so the measured time covers the whole run and the redraw limit is never
  // too tight for it.
  const auto start = std::chrono::steady_clock::now();
  // The child gets the new terminal as its stdin, stdout and stderr, so the parent reads both
  // output streams mixed into one text.
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0)
    tremoline::tests::execCli(setupIn(folder.path()), {"convert", catalog.string(), "--to", "folders", "--out", "out"});
  std::string output;
  char buffer[4096];
  // Read to the end before waiting: a child blocked on a full terminal buffer would never exit. On
  // Linux the read fails with an error once the child's side is closed, so the loop stops on a
  // negative result as well as on 0.
  for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<size_t>(got));
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(terminal);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The exit status below has a meaning only for a process that exited by itself.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  std::size_t redraws = 0;
  // Carriage return and "erase to end of line" mark a redraw, so counting them counts redraws.
  for (auto at = output.find("\r\033[K"); at != std::string::npos; at = output.find("\r\033[K", at + 1)) ++redraws;
  // Without this a run that drew nothing would pass the upper limit. That limit grows with the
  // time taken: a run of 0.5 s may redraw 9 times, one of 2 s 24 times.
  EXPECT_GT(redraws, 0u) << output;
  // At most ten a second, a phase change aside, and the final clearing.
  EXPECT_LE(static_cast<double>(redraws), seconds * 10 + 4) << redraws << " redraws in " << seconds << " s";
  // The two bytes \xC2\xB7 are the middle dot in UTF-8. The count is optional, so both "writing ·
  // 50% · 0:03" and "writing · masters 750/1,500 · 50% · 0:03" match.
  EXPECT_TRUE(std::regex_search(
      output, std::regex("writing \xC2\xB7 ([a-z]+ [0-9,]+/[0-9,]+ \xC2\xB7 )?[0-9]+% \xC2\xB7 [0-9]+:[0-9]{2}")))
      << output;
  // The kind that moves is counted beside the percentage.
  EXPECT_TRUE(std::regex_search(output, std::regex("(masters|versions) [0-9,]+/1,500 \xC2\xB7 [0-9]+%"))) << output;
  // The summary writes the number without the thousands separator that the progress line uses.
  EXPECT_NE(output.find("photos: 1500 of 1500 converted"), std::string::npos);
  // Not a terminal: no progress at all.
  const auto plain = tremoline({"convert", catalog.string(), "--to", "folders", "--out", "out2"}, folder.path());
  // Every redraw counted above begins with a carriage return, so its absence from stderr rules
  // them all out.
  EXPECT_EQ(plain.err.find("\r"), std::string::npos);
}

}  // namespace
