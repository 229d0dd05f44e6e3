// A Luminar 4 catalog written into a new Luminar 4 catalog and read back: the command line refuses
// a kind into itself, so the reader and the writer are called directly. Every difference of the
// listings is listed with its reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "platform/plist/plist_value.h"
#include "support/file_text.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_neo_state_fixture.h"
#include "support/kit/luminar/luminar_round_trip_losses.h"
#include "support/kit/luminar/luminar_state_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;

// A Luminar 4 catalog on this machine's root volume: three images with their files, one of them
// edited (tone, white balance, colour, clarity, a crop and a Luminar-only tool), flags, labels,
// ratings and an album.
std::string buildLuminar4Source(const fs::path& folder) {
  const fs::path photos = folder / "Photos" / "\xE6\x9D\xB1\xE4\xBA\xAC";  // 東京
  fs::create_directories(photos);
  // The first file holds the camera values its row records, but for the maker's name; the others none.
  tremoline::testing::CameraExif camera;
  camera.make = "FUJIFILM";
  camera.model = "X-T5";
  camera.lens = "XF35mmF1.4 R";
  camera.fNumber = 5.6;
  camera.shutterDivisor = 250;
  camera.focalLength = 35;
  camera.iso = 400;
  tremoline::testing::writeBytes(photos / "IMG_0001.JPG", tremoline::testing::cameraJpeg(camera));
  for (const char* name : {"Cafe\xCC\x81.jpg", "IMG_0003.JPG"}) std::ofstream(photos / name) << name;
  const fs::path catalogFolder = folder / "Source";
  fs::create_directories(catalogFolder);
  const std::string path = (catalogFolder / "Source.luminar").string();
  tests::LuminarFixture fixture(path);
  const auto root = fixture.addVolume("VOL-ROOT", "/");
  const auto tokyo = fixture.addPath(root, photos.relative_path().string());

  // Filled EXIF rows, as Luminar leaves them once it has read the files.
  auto exif = tests::LuminarFixture::filledExif();
  exif.camera_name_wide_ch = "X-T5";
  exif.camera_model_wide_ch = "X-T5";
  exif.lens_pretty_name_wide_ch = "XF35mmF1.4 R";
  exif.number = 5.6;
  exif.shutter_speed = 0.004;
  exif.iso_speed = 400;
  exif.focal_len = 35;
  exif.date_time_int_64 = 1701542731;  // 2023-12-02 18:45:31 UTC
  tests::LuminarImageRow first;
  first.exif = exif;
  first.guid = "IMG-1";
  first.creationDate = exif.date_time_int_64;
  first.fileName = "IMG_0001.JPG";
  first.pathId = tokyo;
  first.userAttributes->marker = 1;
  first.userAttributes->color = 1;
  first.userAttributes->rating = 4;
  const auto firstId = fixture.addImage(first);
  tests::LuminarImageRow cafe;
  cafe.exif = exif;
  cafe.guid = "IMG-CAFE";
  cafe.creationDate = exif.date_time_int_64;
  cafe.fileName = "Cafe\xCC\x81.jpg";
  cafe.pathId = tokyo;
  cafe.importDate = 1610000000;
  cafe.importIndex = 2;
  cafe.userAttributes->rating = 2;
  cafe.userAttributes->color = 3;
  const auto cafeId = fixture.addImage(cafe);
  tests::LuminarImageRow third;
  third.exif = exif;
  third.exif->date_time_int_64 = 1701600000;
  third.guid = "IMG-3";
  third.creationDate = third.exif->date_time_int_64;
  third.fileName = "IMG_0003.JPG";
  third.pathId = tokyo;
  third.userAttributes->marker = 2;
  fixture.addImage(third);

  const auto album = fixture.addAlbum("Tokyo", 1.0);
  fixture.addToAlbum(album, firstId);
  fixture.addToAlbum(album, cafeId);

  fixture.addState(firstId, "STATE-1-ORIGINAL", true, true);
  fixture.addState(cafeId, "STATE-CAFE-ORIGINAL", true, false);
  fixture.addState(cafeId, "STATE-CAFE-EDIT", false, true);
  fixture.close();
  tests::LuminarStateSpec edit;
  edit.whiteBalancePreset = "Custom";
  edit.develop = {{"Exposure", 0.7}, {"Contrast", 15}, {"Temperature", 12}, {"Tint", -3}};
  edit.blacksWhites = {{"Whites", 8}, {"Blacks", -6}};
  edit.extendedColor = {{"Saturation", 20}, {"Vibrance", 10}};
  edit.clarity = 25;
  edit.otherLayers = {"AIStructureEffect"};
  edit.crop = std::vector<double>{300, 200, 4800, 3200, 6000, 4000, 0.05};
  tests::writeLuminar4State(catalogFolder.string(), "STATE-CAFE-EDIT", edit);
  return path;
}

// What a Luminar 4 catalog written by us does not keep of a Luminar 4 catalog, each with its reason.
std::vector<AllowedLoss> selfLosses() {
  auto losses = testing::luminarIntoLuminarLosses();
  losses.push_back({"versions", "unsupportedAdjustments",
                    "the history is rebuilt from the neutral develop settings: a Luminar-only tool (here AI "
                    "Structure) is not written again"});
  return losses;
}

TEST(LuminarSelfRoundTrip, ALuminar4CatalogWrittenIntoLuminar4ReadsBackTheSame) {
  tests::TemporaryFolder folder;
  const auto source = buildLuminar4Source(folder.path());
  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options.appVersion = LuminarAppVersion::luminar4;
  const auto outcome = convertIntoLuminar(tests::luminarReader(source), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const auto written = tests::luminarReader(*outcome.catalogPath);
  ASSERT_TRUE(written);
  testing::expectSameContent(tests::luminarReader(source), written, selfLosses(), {},
                             testing::cameraValuesTheRunNames(*outcome.result, CatalogType::luminar4()));
}

// A Luminar 4 catalog whose two edited images carry skies: a sky replacement beside develop settings,
// and an augmented sky alone. Luminar keeps each texture's copy in History/resources under its own
// name; the recorded path is where the user picked it, on another machine.
std::string buildSkySource(const fs::path& folder) {
  const fs::path photos = folder / "Photos" / "Bergen";
  fs::create_directories(photos);
  for (const char* name : {"IMG_0101.JPG", "IMG_0102.JPG"}) std::ofstream(photos / name) << name;
  const fs::path catalogFolder = folder / "Skies";
  fs::create_directories(catalogFolder / "History" / "resources");
  std::ofstream(catalogFolder / "History" / "resources" / "MIPLResource_%-%SkyTextures%-%Sunset 1.jpg") << "sunset";
  std::ofstream(catalogFolder / "History" / "resources" / "MIPLResource_%-%SkySFX%-%Screen%-%\xE9\x9B\xB2.png")
      << "cloud";
  const std::string path = (catalogFolder / "Skies.luminar").string();
  tests::LuminarFixture fixture(path);
  const auto root = fixture.addVolume("VOL-ROOT", "/");
  const auto bergen = fixture.addPath(root, photos.relative_path().string());
  std::vector<std::int64_t> ids;
  for (const char* name : {"IMG_0101.JPG", "IMG_0102.JPG"}) {
    tests::LuminarImageRow image;
    image.exif = tests::LuminarFixture::filledExif();
    image.guid = std::string("IMG-") + name;
    image.creationDate = image.exif->date_time_int_64;
    image.fileName = name;
    image.pathId = bergen;
    ids.push_back(fixture.addImage(image));
  }
  fixture.addState(ids[0], "STATE-SKY-ORIGINAL", true, false);
  fixture.addState(ids[0], "STATE-SKY-EDIT", false, true);
  fixture.addState(ids[1], "STATE-OBJECT-ORIGINAL", true, false);
  fixture.addState(ids[1], "STATE-OBJECT-EDIT", false, true);
  fixture.close();
  const auto texture = [](const std::string& name, const std::string& recorded) {
    return platform::PlistDict{{"OptionalDataType", 6},
                               {"OptionalData", platform::PlistDict{{"MPParameterOptionalDataOrigFileNameKey", name},
                                                                    {"MPParameterOptionalDataPathKey", recorded}}},
                               {"Value", 0.0}};
  };
  tests::LuminarStateSpec sky;
  sky.develop = {{"Exposure", 0.4}};
  sky.toolLayers = {tests::luminarToolLayer(
      "SkyReplacementAdjustmentLayer", {{"MIPLSkyReplacementEffect",
                                         {{"Texture", texture("Sunset 1", "/Users/hana/Pictures/Skies/Sunset 1.jpg")},
                                          {"Horizon", tests::luminarValue(35)},
                                          {"SkyGlobal", tests::luminarValue(-20)},
                                          {"Relighting", tests::luminarValue(15.5)}}}})};
  tests::writeLuminar4State(catalogFolder.string(), "STATE-SKY-EDIT", sky);
  tests::LuminarStateSpec object;
  object.toolLayers = {
      tests::luminarToolLayer("AugmentedSkyEffect",
                              {{"MIPLAugmentedSkyEffect",
                                {{"Texture", texture("\xE9\x9B\xB2", "C:/Users/Hana/Pictures/\xE9\x9B\xB2.png")},
                                 {"FlipH", tests::luminarValue(10)},
                                 {"Amount", tests::luminarValue(70)},
                                 {"tlx", tests::luminarValue(0.125)}}}},
                              false)};
  tests::writeLuminar4State(catalogFolder.string(), "STATE-OBJECT-EDIT", object);
  return path;
}

// The sky of each version, by its master's file name.
std::map<std::string, std::shared_ptr<const LuminarNativeAdjustment>> skiesOf(LuminarCatalogHelper& reader) {
  std::map<std::string, std::shared_ptr<const LuminarNativeAdjustment>> skies;
  for (const auto& version : reader.versions(CancellationToken{})) {
    const auto* stack = dynamic_cast<const LuminarImageAdjustmentStack*>(version->adjustments().get());
    if (!stack || !stack->nativeAdjustments) continue;
    for (const auto layer :
         {LayerStateIdentifier::SkyReplacementAiAdjustmentLayer, LayerStateIdentifier::AugmentedSkyAiAdjustmentLayer}) {
      if (const auto found = stack->nativeAdjustments->find(layer); found != stack->nativeAdjustments->end())
        skies[version->versionName().value_or("?")] = found->second;
    }
  }
  return skies;
}

// The texture map of a sky's stored "Texture" record.
std::map<std::string, std::string> textureMap(const LuminarNativeAdjustment& sky) {
  const auto& effect = sky.tool()->effects.front();
  const auto* record = sky.storedParameter(effect, "Texture");
  if (!record || !record->optionalDataAsStringDictionary) return {};
  return *record->optionalDataAsStringDictionary;
}

TEST(LuminarSelfRoundTrip, SkiesComeBackWithTheirTexturesAcrossTwoConversions) {
  tests::TemporaryFolder folder;
  std::string source = buildSkySource(folder.path());
  const auto original = skiesOf(*tests::luminarReader(source));
  ASSERT_EQ(original.size(), 2u);
  for (const char* round : {"First", "Second"}) {
    SCOPED_TRACE(round);
    LuminarCatalogCreatorOptions options(round, (folder.path() / round).string());
    options.appVersion = LuminarAppVersion::luminar4;
    const auto outcome = convertIntoLuminar(tests::luminarReader(source), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    const auto written = tests::luminarReader(*outcome.catalogPath);
    ASSERT_TRUE(written);
    // Both hold their skies as Luminar-only tools; the listing shows no difference of edits.
    testing::expectSameContent(tests::luminarReader(source), written, testing::luminarIntoLuminarLosses(), {},
                               testing::cameraValuesTheRunNames(*outcome.result, CatalogType::luminar4()));
    const fs::path resources = fs::path(*outcome.catalogPath).parent_path() / "History" / "resources";
    const auto back = skiesOf(*written);
    ASSERT_EQ(back.size(), 2u);
    for (const auto& [file, before] : original) {
      ASSERT_TRUE(back.count(file)) << file;
      const auto& after = *back.at(file);
      EXPECT_EQ(after.type(), before->type());
      EXPECT_EQ(after.isEnabled(), before->isEnabled()) << file;
      EXPECT_EQ(after.text("textureName"), before->text("textureName"));
      for (const auto& field : before->tool()->fields) {
        // Luminar writes its own fixed values for these two.
        if (field.name == "fixClouds" || field.name == "preserveColor") continue;
        EXPECT_EQ(after.number(field.name), before->number(field.name)) << file << " " << field.name;
        EXPECT_EQ(after.flag(field.name), before->flag(field.name)) << file << " " << field.name;
      }
      // The texture is the copy in the written catalog, under the same name, with the same bytes.
      const auto name = before->resourcesToCopy()->front().name;
      EXPECT_EQ(after.resourcesToCopy()->front().name, name);
      EXPECT_EQ(after.text("texturePath"), (resources / name).string());
      EXPECT_EQ(tests::readText(resources / name), name.find("SkyTextures") != std::string::npos ? "sunset" : "cloud");
      // Luminar 4 finds the texture by its copy's name, in every round.
      EXPECT_EQ(textureMap(after)["MPCachedFileNameOptionalDataKey"], name);
    }
    // The next round starts from what this one wrote.
    source = *outcome.catalogPath;
  }
}

// What the skies of `written` hold against those of `original`: the same tool, switch, texture name
// and settings; the texture is the copy in the written catalog, with the same bytes.
void expectSkiesCameBack(const std::map<std::string, std::shared_ptr<const LuminarNativeAdjustment>>& original,
                         LuminarCatalogHelper& written, const fs::path& resources,
                         const std::map<std::string, std::string>& contents) {
  const auto back = skiesOf(written);
  ASSERT_EQ(back.size(), original.size());
  for (const auto& [file, before] : original) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(back.count(file));
    const auto& after = *back.at(file);
    EXPECT_EQ(after.type(), before->type());
    EXPECT_EQ(after.appVersion(), LuminarAppVersion::luminarAI);
    EXPECT_EQ(after.isEnabled(), before->isEnabled());
    EXPECT_EQ(after.text("textureName"), before->text("textureName"));
    for (const auto& field : before->tool()->fields) {
      if (field.name == "fixClouds" || field.name == "preserveColor") continue;
      EXPECT_EQ(after.number(field.name), before->number(field.name)) << field.name;
      EXPECT_EQ(after.flag(field.name), before->flag(field.name)) << field.name;
    }
    const auto name = before->resourcesToCopy()->front().name;
    EXPECT_EQ(after.resourcesToCopy()->front().name, name);
    EXPECT_EQ(after.text("texturePath"), (resources / name).string());
    EXPECT_EQ(tests::readText(resources / name), contents.at(name));
    // The three entries of the sky builder: Luminar 4's cached name is its copy's name, the later
    // generations' the source's path.
    const auto path = before->text("texturePath").value_or("");
    EXPECT_EQ(
        textureMap(after),
        (std::map<std::string, std::string>{
            {"MPParameterOptionalDataOrigFileNameKey", *before->text("textureName")},
            {"MPCachedFileNameOptionalDataKey", before->appVersion() == LuminarAppVersion::luminar4 ? name : path},
            {"MPParameterOptionalDataPathKey", (resources / name).string()}}));
  }
}

TEST(LuminarSelfRoundTrip, SkiesComeIntoLuminarAIFromLuminar4AndAgainFromLuminarAI) {
  tests::TemporaryFolder folder;
  std::string source = buildSkySource(folder.path());
  const std::map<std::string, std::string> contents{{"MIPLResource_%-%SkyTextures%-%Sunset 1.jpg", "sunset"},
                                                    {"MIPLResource_%-%SkySFX%-%Screen%-%\xE9\x9B\xB2.png", "cloud"}};
  for (const char* round : {"FromLuminar4", "FromLuminarAI"}) {
    SCOPED_TRACE(round);
    const auto original = skiesOf(*tests::luminarReader(source));
    ASSERT_EQ(original.size(), 2u);
    LuminarCatalogCreatorOptions options(round, (folder.path() / round).string());
    options.appVersion = LuminarAppVersion::luminarAI;
    const auto outcome = convertIntoLuminar(tests::luminarReader(source), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    const auto written = tests::luminarReader(*outcome.catalogPath);
    ASSERT_TRUE(written);
    const fs::path resources = fs::path(*outcome.catalogPath).parent_path() / "History" / "resources";
    expectSkiesCameBack(original, *written, resources, contents);
    // Nothing of the written catalog points back into the source's folder.
    for (const auto& [file, sky] : skiesOf(*written))
      EXPECT_EQ(sky->text("texturePath")->rfind(fs::path(source).parent_path().string(), 0), std::string::npos);
    source = *outcome.catalogPath;
  }
}

// A Luminar Neo catalog whose edited image has a sky replacement naming, by one text, its texture in
// the catalog's own resources, and a second image whose augmented sky names a file that is no longer
// there: that sky cannot come along.
TEST(LuminarSelfRoundTrip, ANeoSkyComesIntoLuminarAIWithItsTexture) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos" / "Troms\xC3\xB8";
  fs::create_directories(photos);
  for (const char* name : {"IMG_0201.JPG", "IMG_0202.JPG"}) std::ofstream(photos / name) << name;
  const fs::path catalogFolder = folder.path() / "Neo";
  const fs::path sourceResources = catalogFolder / "History" / "resources";
  fs::create_directories(sourceResources);
  std::ofstream(sourceResources / "Aurora 2.jpg") << "aurora";
  const std::string path = (catalogFolder / "Nord.luminarneo").string();
  {
    tests::LuminarFixture fixture(path);
    const auto root = fixture.addVolume("VOL-ROOT", "/");
    const auto troms = fixture.addPath(root, photos.relative_path().string());
    const char* states[] = {"5F1C.json", "7A2D.json"};
    int index = 0;
    for (const char* name : {"IMG_0201.JPG", "IMG_0202.JPG"}) {
      tests::LuminarImageRow image;
      image.guid = std::string("IMG-") + name;
      image.fileName = name;
      image.pathId = troms;
      fixture.addState(fixture.addImage(image), states[index++], false, true);
    }
  }
  const auto neoState = [&](const char* name, tests::LuminarNeoToolSpec sky) {
    tests::LuminarNeoToolSpec develop;
    develop.name = "DefaultEffects";
    develop.effects["MIPLDevelopCommonEffectID"] = {{"Exposure", "0.5"}};
    tests::LuminarNeoStateSpec recipe;
    recipe.tools = {develop, std::move(sky)};
    tests::writeLuminarNeoState(catalogFolder.string(), name, tests::luminarNeoStateJson(recipe));
  };
  tests::LuminarNeoToolSpec replacement;
  replacement.name = "SkyReplacementAdjustmentLayer";
  replacement.effects["MIPLSkyReplacementEffect"] = {{"Horizon", "35"}, {"SkyGlobal", "-20"}};
  replacement.texts["MIPLSkyReplacementEffect"] = {{"Texture", (sourceResources / "Aurora 2.jpg").string()}};
  neoState("5F1C.json", replacement);
  tests::LuminarNeoToolSpec object;
  object.name = "AugmentedSkyEffect";
  object.effects["MIPLAugmentedSkyEffect"] = {{"Amount", "70"}};
  object.texts["MIPLAugmentedSkyEffect"] = {{"Texture", "C:/Users/Hana/Pictures/Moon.png"}};
  neoState("7A2D.json", object);

  const auto original = skiesOf(*tests::luminarReader(path));
  ASSERT_EQ(original.size(), 2u);
  LuminarCatalogCreatorOptions options("FromNeo", (folder.path() / "FromNeo").string());
  options.appVersion = LuminarAppVersion::luminarAI;
  const auto outcome = convertIntoLuminar(tests::luminarReader(path), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const auto written = tests::luminarReader(*outcome.catalogPath);
  ASSERT_TRUE(written);
  const fs::path resources = fs::path(*outcome.catalogPath).parent_path() / "History" / "resources";
  auto copyable = original;
  std::erase_if(copyable, [](const auto& entry) { return entry.second->text("textureName") == "Moon.png"; });
  ASSERT_EQ(copyable.size(), 1u);
  expectSkiesCameBack(copyable, *written, resources, {{"MIPLResource_%-%SkyTextures%-%Aurora 2.jpg", "aurora"}});
  // The sky whose texture is gone is not written, and no file is made up for it.
  EXPECT_FALSE(fs::exists(resources / "MIPLResource_%-%SkySFX%-%Screen%-%Moon.png"));
}

}  // namespace
}  // namespace tremoline::kit
