// A Luminar AI catalog written into a new Luminar AI catalog and read back: every Luminar-only tool
// comes back with its settings, each stored parameter record as it was, its sky files copied, and
// one history state per tool. Every difference of the listings is listed with its reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/db/database.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "support/file_text.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_round_trip_losses.h"
#include "support/kit/luminar/luminar_state_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;

// A Luminar AI catalog on this machine's root volume: three images, one edited with develop
// settings, a crop and every Luminar-only tool (the skies' textures in the catalog's own
// resources), one with develop settings alone, one unedited; marks and an album.
struct AISource {
  std::string path;
  fs::path resources;
};

AISource buildLuminarAISource(const fs::path& folder) {
  const fs::path photos = folder / "Photos" / "\xE6\x9D\xB1\xE4\xBA\xAC";  // 東京
  fs::create_directories(photos);
  for (const char* name : {"IMG_0001.JPG", "Cafe\xCC\x81.jpg", "IMG_0003.JPG"}) std::ofstream(photos / name) << name;
  const fs::path catalogFolder = folder / "Source";
  const fs::path resources = catalogFolder / "History" / "resources";
  fs::create_directories(resources);
  std::ofstream(resources / "Sunset 1.jpg") << "a sunset sky";
  std::ofstream(resources / "bird.png") << "a bird";
  const std::string path = (catalogFolder / "Source.luminarai").string();
  tests::LuminarFixture fixture(path, 124, 5);
  const auto root = fixture.addVolume("VOL-ROOT", "/");
  const auto tokyo = fixture.addPath(root, photos.relative_path().string());
  auto exif = tests::LuminarFixture::filledExif();
  exif.camera_name_wide_ch = "X-T5";
  exif.camera_model_wide_ch = "X-T5";
  exif.date_time_int_64 = 1701542731;  // 2023-12-02 18:45:31 UTC
  const auto image = [&](const char* guid, const char* name, std::int64_t rating, std::int64_t color) {
    tests::LuminarImageRow recorded;
    recorded.exif = exif;
    recorded.guid = guid;
    recorded.creationDate = exif.date_time_int_64;
    recorded.fileName = name;
    recorded.pathId = tokyo;
    recorded.userAttributes->rating = rating;
    recorded.userAttributes->color = color;
    return fixture.addImage(recorded);
  };
  const auto first = image("IMG-1", "IMG_0001.JPG", 4, 1);
  const auto cafe = image("IMG-CAFE", "Cafe\xCC\x81.jpg", 2, 3);
  image("IMG-3", "IMG_0003.JPG", 0, 0);
  const auto album = fixture.addAlbum("Tokyo", 1.0);
  fixture.addToAlbum(album, first);
  fixture.addToAlbum(album, cafe);
  fixture.addState(first, "STATE-1-EDIT", false, true);
  fixture.addState(cafe, "STATE-CAFE-ORIGINAL", true, false);
  fixture.addState(cafe, "STATE-CAFE-EDIT", false, true);
  fixture.close();

  tests::LuminarStateSpec tone;
  tone.develop = {{"Exposure", 0.4}, {"Contrast", -10}};
  tests::writeLuminarAIState(catalogFolder.string(), "STATE-1-EDIT", tone);
  tests::LuminarStateSpec edit;
  edit.whiteBalancePreset = "Custom";
  edit.develop = {{"Exposure", 0.7}, {"Contrast", 15}, {"Temperature", 12}, {"Tint", -3}};
  edit.blacksWhites = {{"Whites", 8}, {"Blacks", -6}};
  edit.extendedColor = {{"Saturation", 20}, {"Vibrance", 10}};
  edit.clarity = 25;
  edit.crop = std::vector<double>{300, 200, 4800, 3200, 6000, 4000, 0.05};
  edit.toolLayers =
      tests::luminarAIToolLayers((resources / "Sunset 1.jpg").string(), (resources / "bird.png").string());
  tests::writeLuminarAIState(catalogFolder.string(), "STATE-CAFE-EDIT", edit);
  return {path, resources};
}

std::map<std::string, VersionDefinitionPtr> versionsByName(LuminarCatalogHelper& reader) {
  std::map<std::string, VersionDefinitionPtr> found;
  for (const auto& version : reader.versions(nullptr)) found[version->versionName().value_or("?")] = version;
  return found;
}

const LuminarImageAdjustmentStack* luminarStack(const VersionDefinition& version) {
  return dynamic_cast<const LuminarImageAdjustmentStack*>(version.adjustments().get());
}

// The tool settings, field by field, as the reader keeps them. A sky's texture is the copy in the
// written catalog's `resources`.
void expectSameTool(const LuminarNativeAdjustment& expected, const LuminarNativeAdjustment& actual,
                    const fs::path& resources) {
  const auto copy = [&]() -> std::optional<std::string> {
    const auto files = expected.resourcesToCopy();
    if (!files || files->empty()) return std::nullopt;
    return (resources / files->front().name).string();
  }();
  EXPECT_EQ(actual.type(), expected.type());
  EXPECT_EQ(actual.isEnabled(), expected.isEnabled());
  EXPECT_EQ(actual.hasMask(), expected.hasMask());
  auto description = expected.description();
  if (const auto path = expected.text("texturePath"); path && copy)
    description.replace(description.find(*path), path->size(), *copy);
  EXPECT_EQ(actual.description(), description);
  if (const auto* tool = expected.tool()) {
    for (const auto& field : tool->fields) {
      EXPECT_EQ(actual.number(field.name), expected.number(field.name)) << field.name;
      EXPECT_EQ(actual.flag(field.name), expected.flag(field.name)) << field.name;
      EXPECT_EQ(actual.text(field.name), field.name == "texturePath" ? copy : expected.text(field.name)) << field.name;
      EXPECT_EQ(actual.list(field.name), expected.list(field.name)) << field.name;
    }
  } else {
    EXPECT_EQ(actual.number("temperature"), expected.number("temperature"));
    EXPECT_EQ(actual.number("tint"), expected.number("tint"));
  }
  // Every record the source stored comes back whole: values no field mirrors, the presentation.
  for (const auto& [where, record] : expected.storedParameters()) {
    const auto* back = actual.storedParameter(where.first, where.second);
    ASSERT_TRUE(back) << where.first << " " << where.second;
    if (record.optionalDataAsStringDictionary) {
      // The texture map names the copy: the file's name, the source's path as Luminar AI's cached
      // name, the copy's path.
      auto rest = *back;
      rest.optionalDataAsStringDictionary = record.optionalDataAsStringDictionary;
      EXPECT_EQ(rest, record) << where.first << " " << where.second;
      const auto& map = *record.optionalDataAsStringDictionary;
      EXPECT_EQ(back->optionalDataAsStringDictionary,
                (std::map<std::string, std::string>{
                    {"MPParameterOptionalDataOrigFileNameKey", map.at("MPParameterOptionalDataOrigFileNameKey")},
                    {"MPCachedFileNameOptionalDataKey", map.at("MPParameterOptionalDataPathKey")},
                    {"MPParameterOptionalDataPathKey", copy.value_or("")}}));
      continue;
    }
    EXPECT_EQ(*back, record) << where.first << " " << where.second;
  }
}

TEST(LuminarSelfRoundTrip, ALuminarAICatalogWrittenIntoLuminarAIKeepsEveryTool) {
  tests::TemporaryFolder folder;
  const auto source = buildLuminarAISource(folder.path());
  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options.appVersion = LuminarAppVersion::luminarAI;
  const auto outcome = convertIntoLuminar(tests::luminarReader(source.path), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const auto sourceReader = tests::luminarReader(source.path);
  const auto written = tests::luminarReader(*outcome.catalogPath);
  ASSERT_TRUE(sourceReader && written);
  testing::expectSameContent(sourceReader, written, testing::luminarIntoLuminarLosses(), {},
                             testing::cameraValuesTheRunNames(*outcome.result, CatalogType::luminarAI()));

  // The tools, version by version.
  const auto before = versionsByName(*sourceReader);
  const auto after = versionsByName(*written);
  ASSERT_EQ(before.size(), after.size());
  std::size_t tools = 0;
  const fs::path copied = fs::path(*outcome.catalogPath).parent_path() / "History" / "resources";
  for (const auto& [name, version] : before) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(after.count(name));
    const auto* expected = luminarStack(*version);
    const auto* actual = luminarStack(*after.at(name));
    ASSERT_TRUE(expected && actual);
    ASSERT_EQ(actual->nativeAdjustments.has_value(), expected->nativeAdjustments.has_value());
    if (!expected->nativeAdjustments) continue;
    ASSERT_EQ(actual->nativeAdjustments->size(), expected->nativeAdjustments->size());
    for (const auto& [identifier, value] : *expected->nativeAdjustments) {
      SCOPED_TRACE(std::string(rawValue(identifier)));
      const auto found = actual->nativeAdjustments->find(identifier);
      ASSERT_NE(found, actual->nativeAdjustments->end());
      expectSameTool(*value, *found->second, copied);
      if (value->tool()) ++tools;
    }
    // The same tools; the writer lays them out in its own fixed order.
    auto layers = actual->nativeLayers, expectedLayers = expected->nativeLayers;
    std::sort(layers.begin(), layers.end());
    std::sort(expectedLayers.begin(), expectedLayers.end());
    EXPECT_EQ(layers, expectedLayers);
  }
  // Every Luminar-only tool of Luminar AI was there to come back.
  EXPECT_EQ(tools, 17u);

  // The skies' files are copied under the names their states give them.
  EXPECT_EQ(tests::readText(copied / "MIPLResource_%-%SkyTextures%-%Sunset 1.jpg"), "a sunset sky");
  EXPECT_EQ(tests::readText(copied / "MIPLResource_%-%SkySFX%-%Screen%-%bird.png"), "a bird");

  // The edited image's history: the crop, the develop settings, then one state per tool, each adding
  // its tool; only the last is current.
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(*outcome.catalogPath, configuration);
  std::vector<std::string> names;
  std::vector<bool> current;
  std::vector<std::string> data;
  const auto rows = db.fetchAll(
      "SELECT s.name_wide_ch, p.current, s.data_wide_ch FROM img_history_states s "
      "JOIN image_history_state_proxy p ON p._state_id_int_64 = s._id_int_64 "
      "JOIN images i ON i._id_int_64 = p._image_id_int_64 WHERE i.path_wide_ch LIKE ? ORDER BY s._id_int_64",
      {std::string("%Cafe%")});
  for (const auto& row : rows) {
    names.push_back(row.get<std::string>(0).value_or(""));
    current.push_back(row.get<std::int64_t>(1).value_or(0) != 0);
    data.push_back(row.get<std::string>(2).value_or(""));
  }
  const std::vector<std::string> expectedNames{"Original",      "Crop: Apply", "Tremoline Import", "Landscape",
                                               "Denoise",       "Sunrays",     "Details Enhancer", "Matte Look",
                                               "Film Grain",    "Glow",        "Mystical",         "Dramatic",
                                               "Supercontrast", "High Key",    "Enhance AI",       "Structure AI",
                                               "Sky AI",        "Skin AI",     "Face AI",          "Augmented Sky AI"};
  EXPECT_EQ(names, expectedNames);
  ASSERT_EQ(current.size(), expectedNames.size());
  for (std::size_t i = 0; i < current.size(); ++i) EXPECT_EQ(current[i], i + 1 == current.size()) << names[i];
  EXPECT_EQ(data[2], "");
  EXPECT_EQ(data.back(), "by Tremoline");
}

}  // namespace
}  // namespace tremoline::kit
