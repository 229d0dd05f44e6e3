/*
 * Decodes small JSON files from a temporary folder into a struct through its from_json hook, then
 * feeds in bad input. Decoding takes either a path or an already parsed value. Broken, too deep or
 * wrongly typed content must surface as MetaJSONError, while a missing file gives
 * std::system_error.
 */
#include "kit/metadata/meta_json.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/kit/metadata/metadata_fixtures.h"

namespace tremoline::kit {
namespace {

struct Face {
  std::string name;
  double x = 0;
};
void from_json(const nlohmann::json& json, Face& face) {  // NOLINT(readability-identifier-naming): nlohmann hook
  json.at("name").get_to(face.name);
  json.at("x").get_to(face.x);
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(MetaJSON, DecodesFilesAndValues) {
  test::MetadataTempFolder folder;
  std::string path = folder.file("faces.json");
  writeText(path, R"([{"name":"Ann","x":0.25},{"name":"Bob","x":1}])");
  auto faces = MetaJSON::decode<std::vector<Face>>(path);
  ASSERT_EQ(faces.size(), 2U);
  EXPECT_EQ(faces[1].name, "Bob");
  EXPECT_DOUBLE_EQ(faces[0].x, 0.25);
  auto one = MetaJSON::decode<Face>(MetaJSON::json(path)[0]);
  EXPECT_EQ(one.name, "Ann");
}

TEST(MetaJSON, ErrorsNameTheSource) {
  test::MetadataTempFolder folder;
  struct Case {
    std::string name, text;
  };
  // The three texts fail at different stages: cut off in mid-object, 300 arrays deep, and
  // well-formed but with a number where Face wants a string.
  for (const Case& c :
       {Case{"broken.json", "{\"name\":"}, Case{"deep.json", std::string(300, '[') + std::string(300, ']')},
        Case{"wrong.json", R"({"name":3,"x":1})"}}) {
    std::string path = folder.file(c.name);
    writeText(path, c.text);
    try {
      // The result is dropped because returning at all is the failure; another exception type
      // would escape the catch and fail the test too.
      MetaJSON::decode<Face>(path);
      FAIL() << c.name;
    } catch (const MetaJSONError& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
  // Nesting within the bound parses.
  std::string nested = std::string(100, '[') + std::string(100, ']');
  EXPECT_NO_THROW(MetaJSON::json(std::vector<uint8_t>(nested.begin(), nested.end())));
  EXPECT_THROW(MetaJSON::json(folder.file("missing.json")), std::system_error);
}

}  // namespace
}  // namespace tremoline::kit
