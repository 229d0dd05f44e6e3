#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/util/text_encoding.h"
#include "support/cli_run.h"
#include "support/image_fixtures.h"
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

}  // namespace
