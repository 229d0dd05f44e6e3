#include "cli/json_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/util/text_encoding.h"
#include "support/cli_run.h"
#include "support/file_text.h"
#include "support/image_fixtures.h"
#include "support/kit/app/app_fixtures.h"
#include "support/temporary_folder.h"

namespace {

using CommandRun = tremoline::tests::CliRun;

// Runs the command line with the arguments and keeps its standard output (stderr is dropped).
CommandRun runTremoline(const std::vector<std::string>& arguments) {
  tremoline::tests::TemporaryFolder folder;
  return tremoline::tests::runCli({folder.path(), tremoline::tests::stateBelow(folder.path())}, arguments);
}

// A folder tree holding the Latin-1 IPTC JPEG twice: under a UTF-8 name and under a Latin-1 one
// (as a FAT disk mounted without a character set shows it).
class LatinOneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    tremoline::testing::writeBytes(root() / "Photos" / "Caf\xC3\xA9.jpg", tremoline::testing::latin1IptcJpeg());
    tremoline::testing::writeBytes(root() / "Photos" / "Gar\xE7on.jpg", tremoline::testing::latin1IptcJpeg());
  }
  std::filesystem::path root() const { return folder_.path(); }

 private:
  tremoline::testing::ImagingTempDir folder_;
};

TEST_F(LatinOneFixture, JSONOutputIsValidUTF8) {
  const std::string photos = (root() / "Photos").string();
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string expected;  // a text the output holds
  };
  const Case cases[] = {
      {"probe", {"probe", photos + "/Caf\xC3\xA9.jpg"}, "Caf\xC3\xA9 Z\xC3\xBCrich \xC2\xA9 2021"},
      {"probe of a Latin-1 name", {"probe", photos + "/Gar\xE7on.jpg"}, "Gar\xEF\xBF\xBDon.jpg"},
      {"dump", {"dump", photos, "--json"}, "Gar\xEF\xBF\xBDon.jpg"},
      {"dump of the masters", {"dump", photos, "--masters", "--json"}, "Caf\xC3\xA9.jpg"},
      {"info", {"info", photos, "--json"}, "\"path\""},
  };
  for (const auto& c : cases) {
    const CommandRun run = runTremoline(c.arguments);
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_TRUE(tremoline::core::isValidUTF8(run.out)) << c.what;
    // One JSON document (the parser also refuses text that is no UTF-8).
    EXPECT_TRUE(nlohmann::json::parse(run.out, nullptr, false).is_object()) << c.what << ":\n" << run.out;
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.what << ":\n" << run.out;
  }
}

// Texts a document must carry through intact: quotes, backslashes, line breaks and other control
// characters, CJK and decomposed names, and a Latin-1 byte that is no UTF-8.
const std::vector<std::string>& awkwardTexts() {
  static const std::vector<std::string> texts{"Say \"cheese\"",
                                              "C:\\Photos\\a.jpg",
                                              "tab\tline\nreturn\r",
                                              std::string("nul\0"
                                                          "bell\x07"
                                                          "esc\x1b",
                                                          13),
                                              "\xE5\x86\x99\xE7\x9C\x9F",
                                              "Cafe\xCC\x81",
                                              "Gar\xE7on",
                                              ""};
  return texts;
}

// The issues streamed behind the head are what one dump of the whole document gives, byte for byte.
TEST(StreamedJSON, WritesWhatOneDumpOfTheWholeDocumentWrites) {
  using Json = nlohmann::ordered_json;
  std::vector<Json> rows;
  for (const auto& text : awkwardTexts()) rows.push_back({{"name", text}, {"path", "/p/" + text}, {"n", -3}});
  const std::vector<Json> heads{
      Json::object(),
      {{"schemaVersion", 1}, {"command", "convert"}},
      {{"lost", Json::array()}, {"counts", {{{"what", "photos"}, {"converted", nullptr}, {"share", 0.1}}}}}};
  const std::vector<std::vector<Json>> elementLists{
      {},
      {Json::object()},
      rows,
      {Json::array(), Json(7), Json("x"), Json({{"nested", {{"empty", Json::object()}, {"list", {1, 2}}}}})}};
  for (const auto& head : heads) {
    for (const auto& elements : elementLists) {
      Json whole = head;
      whole["issues"] = Json::array();
      for (const auto& element : elements) whole["issues"].push_back(element);
      std::ostringstream expected;
      tremoline::cli::writeJSON(expected, whole);
      std::ostringstream streamed;
      tremoline::cli::writeJSON(streamed, head, "issues", [&elements](const tremoline::cli::JSONElementSink& add) {
        for (const auto& element : elements) add(element);
      });
      EXPECT_EQ(streamed.str(), expected.str()) << head.dump() << " with " << elements.size() << " elements";
    }
  }
}

// A run whose losses name photos and albums of awkward names: --json gives one valid document whose
// issues are the issue log's rows, in its order.
TEST(StreamedJSON, ConvertGivesTheIssueLogsRowsAsOneDocument) {
  tremoline::tests::TemporaryFolder folder;
  std::vector<std::string> names;
  for (const auto& text : awkwardTexts()) {
    // A file name holds no NUL or slash (nor a backslash, which a catalog may write for one).
    if (!text.empty() && text.find_first_of(std::string("/\\\0", 3)) == std::string::npos) names.push_back(text);
  }
  const auto catalog = tremoline::tests::namedLightroomCatalog(folder.path() / "src", names, awkwardTexts());
  const auto setup = tremoline::tests::CliSetup{folder.path(), tremoline::tests::homeBelow(folder.path())};
  const auto run = tremoline::tests::runCli(
      setup, {"convert", catalog.string(), "--to", "captureone", "--out", (folder.path() / "out").string(), "--json"});
  ASSERT_EQ(run.status, 3) << run.err;
  ASSERT_TRUE(tremoline::core::isValidUTF8(run.out));
  const auto document = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(document.is_object()) << run.out;
  EXPECT_EQ(document["exitStatus"], 3);
  const auto& issues = document["issues"];
  ASSERT_TRUE(issues.is_array());
  const auto rows = tremoline::tests::csvRows(tremoline::tests::readText(folder.path() / "out" / "conversion.log.csv"));
  ASSERT_EQ(issues.size() + 1, rows.size());
  const char* columns[] = {"category", "issueType", "objectType", "catalogObject", "details", "name", "path"};
  std::size_t named = 0;
  for (std::size_t i = 0; i < issues.size(); ++i) {
    ASSERT_EQ(rows[i + 1].size(), 7u) << i;
    for (std::size_t c = 0; c < 7; ++c) {
      EXPECT_EQ(issues[i][columns[c]], tremoline::core::replacingInvalidUTF8(rows[i + 1][c])) << i << " " << columns[c];
    }
    for (const auto& name : awkwardTexts()) {
      if (!name.empty() && issues[i]["name"] == tremoline::core::replacingInvalidUTF8(name + ".jpg")) ++named;
    }
  }
  // Each photo's lost pick flag names it.
  EXPECT_GE(named, names.size());
}

}  // namespace
