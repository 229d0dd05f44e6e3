// Every command's --json follows one schema, and the progress line appears only on a terminal,
// throttled.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/util/text_encoding.h"
#include "support/cli_run.h"
#include "support/kit/app/app_fixtures.h"
#include "support/kit/folder_fixture.h"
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

Run tremoline(const std::vector<std::string>& arguments, const fs::path& folder) {
  return tremoline::tests::runCli(setupIn(folder), arguments);
}

// camelCase member names, kinds as {id, name}, no NaN: the schema's rules, checked everywhere.
void checkValue(const nlohmann::json& value, const std::string& where) {
  static const std::regex camel("^[a-z][A-Za-z0-9]*$");
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      EXPECT_TRUE(std::regex_match(key, camel)) << where << ": member '" << key << "'";
      if (key == "kind" && !member.is_null()) {
        EXPECT_TRUE(member.is_object() && member.contains("id") && member["id"].is_number_integer() &&
                    member.contains("name"))
            << where << ": kind " << member.dump();
        continue;
      }
      // The image's own property tree keeps the names the file records ("{TIFF}", "ExifTag").
      if (where == "probe" && key == "properties") continue;
      checkValue(member, where + "." + key);
    }
  } else if (value.is_array()) {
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
  ASSERT_EQ(converted.status, 0) << converted.err;
  struct Case {
    std::vector<std::string> arguments;
    std::string command;
  };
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
    const auto document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(document.is_object()) << run.out;
    EXPECT_EQ(document["schemaVersion"], 1);
    EXPECT_EQ(document["command"], c.command);
    checkValue(document, c.command);
  }
  // What the history and the cache hold after the conversion.
  const auto history = nlohmann::json::parse(tremoline({"history", "--json"}, folder.path()).out);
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
  EXPECT_EQ(clear["removed"], 1);
}

TEST(CliProgress, OneThrottledLineOnATerminalOnly) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path() / "src", 1500);
  int terminal = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0)
    tremoline::tests::execCli(setupIn(folder.path()), {"convert", catalog.string(), "--to", "folders", "--out", "out"});
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<size_t>(got));
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(terminal);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  std::size_t redraws = 0;
  for (auto at = output.find("\r\033[K"); at != std::string::npos; at = output.find("\r\033[K", at + 1)) ++redraws;
  EXPECT_GT(redraws, 0u) << output;
  // At most ten a second, a phase change aside, and the final clearing.
  EXPECT_LE(static_cast<double>(redraws), seconds * 10 + 4) << redraws << " redraws in " << seconds << " s";
  EXPECT_TRUE(std::regex_search(
      output, std::regex("writing \xC2\xB7 ([a-z]+ [0-9,]+/[0-9,]+ \xC2\xB7 )?[0-9]+% \xC2\xB7 [0-9]+:[0-9]{2}")))
      << output;
  // The kind that moves is counted beside the percentage.
  EXPECT_TRUE(std::regex_search(output, std::regex("(masters|versions) [0-9,]+/1,500 \xC2\xB7 [0-9]+%"))) << output;
  EXPECT_NE(output.find("photos: 1500 of 1500 converted"), std::string::npos);
  // Not a terminal: no progress at all.
  const auto plain = tremoline({"convert", catalog.string(), "--to", "folders", "--out", "out2"}, folder.path());
  EXPECT_EQ(plain.err.find("\r"), std::string::npos);
}

}  // namespace
