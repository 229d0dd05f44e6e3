// The keywords of a variant as Capture One keeps them in its metadata row: each keyword with its
// parents, parents first and each once, every entry numbered over the whole variant. Read back,
// the variant carries the parents too, as Capture One applies them, and the run names the photos
// that gain one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/model/keywords.h"
#include "support/kit/captureone/lightroom_into_captureone.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/listing/capability_losses.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

TEST(CaptureOneKeywordText, EachKeywordComesWithItsParentsNumberedOverTheVariant) {
  tests::TemporaryFolder folder;
  const std::string catalog = folder.file("Keywords.lrcat");
  const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";  // 東京
  const std::string cafe = "Cafe\xCC\x81";               // NFD
  {
    tests::LightroomFixture f(catalog);
    const auto root =
        f.addRootFolder((folder.path() / "Pictures").string() + "/", "Pictures", std::string("Pictures/"));
    const auto sub = f.addFolder(root, "2024/");
    std::map<std::string, std::int64_t> image;
    for (const char* uuid : {"P1", "P2", "P3", "P4", "P5"})
      image[uuid] = f.addMaster(uuid, sub, std::string("IMG_") + (uuid + 1));
    const auto animals = f.addKeyword("K1", std::string("Animals"), std::nullopt);
    const auto dogs = f.addKeyword("K2", std::string("Dogs"), animals);
    const auto cats = f.addKeyword("K3", std::string("Cats"), animals);
    const auto red = f.addKeyword("K4", std::string("Red"), std::nullopt);
    const auto people = f.addKeyword("K5", std::string("People"), std::nullopt);
    const auto smith = f.addKeyword("K6", std::string("Smith, John"), people);
    const auto europe = f.addKeyword("K7", std::string("Europe"), std::nullopt);
    const auto france = f.addKeyword("K8", std::string("France"), europe);
    const auto paris = f.addKeyword("K9", std::string("Paris"), france);
    const auto city = f.addKeyword("K10", tokyo, std::nullopt);
    const auto shop = f.addKeyword("K11", cafe, city);
    for (const auto keyword : {dogs, cats, red}) f.tagImage(image["P1"], keyword);
    // The parent carried beside its child.
    for (const auto keyword : {animals, dogs}) f.tagImage(image["P2"], keyword);
    for (const auto keyword : {smith, shop}) f.tagImage(image["P3"], keyword);
    // A child before its parent, two levels down.
    for (const auto keyword : {paris, france}) f.tagImage(image["P4"], keyword);
    tests::LightroomImageRow clip;
    clip.uuid = "CLIP";
    clip.rootFile = f.addFile(sub, "CLIP_1", "MOV");
    clip.fileFormat = "VIDEO";
    const auto video = f.addImage(clip);
    f.addVideoInfo(video, 4.5);
    f.tagImage(video, cats);
    f.close();
  }
  const auto outcome = tests::convertLightroomIntoCaptureOne(catalog, folder.path() / "out");
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath && outcome.result);

  struct Case {
    const char* uuid;
    std::optional<std::string> text;
    std::vector<std::string> readBack;
  };
  const std::vector<Case> cases{
      {"P1", "Animals||0,Animals|Dogs||1,Animals|Cats||2,Red||3", {"Animals", "Animals|Dogs", "Animals|Cats", "Red"}},
      {"P2", "Animals||0,Animals|Dogs||1", {"Animals", "Animals|Dogs"}},
      // The comma of a name is Capture One's "-", as in its keyword rows.
      {"P3",
       "People||0,People|Smith- John||1," + tokyo + "||2," + tokyo + "|" + cafe + "||3",
       {"People", "People|Smith- John", tokyo, tokyo + "|" + cafe}},
      {"P4", "Europe||0,Europe|France||1,Europe|France|Paris||2", {"Europe", "Europe|France", "Europe|France|Paris"}},
      {"P5", std::nullopt, {}},
      {"CLIP", "Animals||0,Animals|Cats||1", {"Animals", "Animals|Cats"}},
  };
  {
    core::db::Database db(*outcome.catalogPath);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.uuid);
      // Every layer's metadata row of the variant holds the one text.
      const auto rows = db.fetchAll(
          "SELECT DISTINCT m.ZCONTENT_KEYWORDS AS text FROM ZVARIANTMETADATA m JOIN ZVARIANTLAYER l ON "
          "l.ZMETADATA = m.Z_PK JOIN ZVARIANT v ON v.Z_PK = l.ZVARIANT WHERE v.ZVARIANTUUID = ?",
          {std::string(c.uuid)});
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows.front().get<std::string>("text"), c.text);
    }
  }

  auto written = CaptureOneCatalogHelper::make(fs::path(*outcome.catalogPath).parent_path().string(),
                                               CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                   CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  written->load(CatalogLoadingHint::standard);
  const auto manager = written->keywordManager();
  ASSERT_TRUE(manager);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uuid);
    // The video's variant is a video version of its own.
    std::shared_ptr<PhotoDefinition> version = written->version(c.uuid);
    if (!version) version = written->videoVersion(c.uuid);
    ASSERT_TRUE(version);
    std::vector<std::string> paths;
    for (const auto& keyword : written->keywords(version.get()).value_or(std::vector<CatalogKeyword>{}))
      paths.push_back(manager->path(keyword));
    EXPECT_EQ(paths, c.readBack);
  }

  // The photos that gain a parent, and only those, are named under the loss.
  const auto* loss =
      DestinationCapabilities::of(CatalogType::captureOne(), "v23")->loss(DestinationFeature::keywordHierarchy);
  ASSERT_TRUE(loss);
  auto named = testing::namesReportedLost(*outcome.result, *loss);
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"CLIP_1.MOV", "IMG_1.jpg", "IMG_3.jpg", "IMG_4.jpg"}));
}

// Lightroom names a face by the link of its region to a person keyword, whether or not the photo
// carries that keyword itself; Capture One keeps no regions, so the photo of a named face carries
// its person as a keyword either way, with the parents Capture One applies. A face nobody confirmed
// names no one.
TEST(CaptureOneKeywordText, APhotoCarriesThePersonOfEachNamedFace) {
  tests::TemporaryFolder folder;
  const std::string catalog = folder.file("Kenji.lrcat");
  const std::string yamada = "\u5C71\u7530 \u592A\u90CE";
  {
    tests::LightroomFixture f(catalog);
    const auto root =
        f.addRootFolder((folder.path() / "Pictures").string() + "/", "Pictures", std::string("Pictures/"));
    const auto sub = f.addFolder(root, "");
    std::map<std::string, std::int64_t> image;
    for (const char* uuid : {"P1", "P2", "P3", "P4"})
      image[uuid] = f.addMaster(uuid, sub, std::string("IMG_") + (uuid + 1));
    const auto person = f.addKeyword("K-YAMADA", yamada, std::nullopt, std::string("person"));
    const auto jose = f.addKeyword("K-JOSE", std::string("Jose\u0301"),
                                   f.addKeyword("K-PEOPLE", "People", std::nullopt), std::string("person"));
    const auto red = f.addKeyword("K-RED", std::string("Red"), std::nullopt);
    f.tagImage(image["P1"], person);
    f.linkFace(f.addFace(image["P1"], 0.1, 0.2, 0.3, 0.2, 0.1, 0.6, 0.3, 0.6, "AB"), person, 1);
    f.tagImage(image["P2"], red);
    f.linkFace(f.addFace(image["P2"], 0.1, 0.2, 0.3, 0.2, 0.1, 0.6, 0.3, 0.6, "AB"), person, 1);
    f.linkFace(f.addFace(image["P2"], 0.5, 0.2, 0.7, 0.2, 0.5, 0.6, 0.7, 0.6, "AB"), jose, 1);
    f.linkFace(f.addFace(image["P3"], 0.1, 0.2, 0.3, 0.2, 0.1, 0.6, 0.3, 0.6, "AB"), jose, 0);
    f.tagImage(image["P4"], red);
    f.close();
  }
  const auto outcome = tests::convertLightroomIntoCaptureOne(catalog, folder.path() / "out");
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath && outcome.result);

  auto written = CaptureOneCatalogHelper::make(fs::path(*outcome.catalogPath).parent_path().string(),
                                               CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                   CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  written->load(CatalogLoadingHint::standard);
  const auto manager = written->keywordManager();
  ASSERT_TRUE(manager);
  std::map<std::string, std::vector<std::string>> paths;
  for (const char* uuid : {"P1", "P2", "P3", "P4"}) {
    const auto version = written->version(uuid);
    ASSERT_TRUE(version) << uuid;
    for (const auto& keyword : written->keywords(version.get()).value_or(std::vector<CatalogKeyword>{}))
      paths[uuid].push_back(manager->path(keyword));
    std::sort(paths[uuid].begin(), paths[uuid].end());
  }
  EXPECT_EQ(
      paths,
      (std::map<std::string, std::vector<std::string>>{
          {"P1", {yamada}}, {"P2", {"People", "People|Jose\u0301", "Red", yamada}}, {"P3", {}}, {"P4", {"Red"}}}));

  // A person below another keyword brings its parent along: the run names the photo that gains it.
  const auto* loss =
      DestinationCapabilities::of(CatalogType::captureOne(), "v23")->loss(DestinationFeature::keywordHierarchy);
  ASSERT_TRUE(loss);
  EXPECT_EQ(testing::namesReportedLost(*outcome.result, *loss), std::vector<std::string>{"IMG_2.jpg"});
}

}  // namespace
}  // namespace tremoline::kit
