// A Lightroom catalog made on other machines (a Windows drive, a Windows share, a Mac home folder),
// converted here by the program itself: its photos found beside it with no map, or through
// --path-map when the catalog travelled alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "platform/volumes/volume_service.h"
#include "support/cli_run.h"
#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline {
namespace {

namespace fs = std::filesystem;

struct Run {
  int status = -1;
  std::string output;
};

// The program's stdout and its exit status; its stderr goes to the test's log.
Run tremoline(const std::vector<std::string>& arguments) {
  tests::TemporaryFolder folder;
  const auto run = tests::runCli({folder.path(), tests::stateBelow(folder.path())}, arguments);
  std::cerr << run.err;
  return {run.status, run.out};
}

std::vector<fs::path> filesUnder(const fs::path& root, const std::string& extension) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == extension) found.push_back(it->path());
  }
  return found;
}

// Three root folders as Lightroom records them on the machines that made them, each with a
// catalog-relative path; the photos lie beside the catalog as those relative paths say.
struct OtherMachineCatalog {
  tests::TemporaryFolder folder;
  fs::path base = folder.path();
  fs::path catalog = base / "Catalogs" / "Travel" / "Travel.lrcat";
  // The same catalog copied alone: its relative paths lead nowhere.
  fs::path alone = base / "Elsewhere" / "Travel.lrcat";
  std::vector<fs::path> photos = {base / "Pictures" / "2020" / "Harbour.jpg", base / "NAS" / "Family" / "Party.jpg",
                                  base / "Mac Photos" / "Beach.jpg"};

  OtherMachineCatalog() {
    for (const auto& photo : photos) {
      testing::writeBytes(photo, testing::datedJpeg(std::string("2020:07:14 10:00:00"), std::nullopt));
    }
    testing::writeText(base / "NAS" / "Family" / "Party.mov", "not really a video");
    fs::create_directories(catalog.parent_path());
    tests::LightroomFixture f(catalog.string());
    f.setVariable("Adobe_storeProviderID", std::string("OTHER-MACHINE-CATALOG"));
    const auto windows = f.addRootFolder("C:/Users/anna/Pictures/", "Pictures", std::string("../../Pictures/"));
    f.addMaster("M-WIN", f.addFolder(windows, "2020/"), "Harbour");
    const auto share = f.addRootFolder("//nas/photos/", "photos", std::string("../../NAS/"));
    const auto family = f.addFolder(share, "Family/");
    f.addMaster("M-UNC", family, "Party");
    tests::LightroomImageRow video;
    video.uuid = "VID-UNC";
    video.fileFormat = "VIDEO";
    video.rootFile = f.addFile(family, "Party", "mov");
    f.addVideoInfo(f.addImage(video), 12.0);
    const auto mac = f.addRootFolder("/Users/anna/Mac Photos/", "Mac Photos", std::string("../../Mac Photos/"));
    f.addMaster("M-MAC", f.addFolder(mac, ""), "Beach");
    f.close();
    fs::create_directories(alone.parent_path());
    fs::copy_file(catalog, alone);
  }

  // Explicit maps for the three roots, spelled as a user might: another drive-letter case, a share
  // with backslashes, trailing slashes or none.
  std::vector<std::string> maps() const {
    return {"--path-map", "c:/Users/anna/Pictures=" + (base / "Pictures").string() + "/",
            "--path-map", "\\\\nas\\photos\\=" + (base / "NAS").string(),
            "--path-map", "/Users/anna/Mac Photos/=" + (base / "Mac Photos").string()};
  }
};

struct Case {
  std::string name;
  bool travelledAlone;
  std::string rule;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

class OtherMachineCatalogTest : public ::testing::TestWithParam<Case> {};

TEST_P(OtherMachineCatalogTest, EveryMasterIsFoundAndConvertedIntoEachDestination) {
  const Case& c = GetParam();
  OtherMachineCatalog source;
  const std::string catalog = (c.travelledAlone ? source.alone : source.catalog).string();
  const auto withMaps = [&](std::vector<std::string> arguments) {
    if (c.travelledAlone) {
      for (const auto& map : source.maps()) arguments.push_back(map);
    }
    return arguments;
  };

  const auto dump = tremoline(withMaps({"dump", catalog, "--masters", "--videos"}));
  ASSERT_EQ(dump.status, 0) << dump.output;
  for (const std::string uuid : {"M-WIN", "M-UNC", "M-MAC", "VID-UNC"}) {
    const auto line = dump.output.find("uuid=" + uuid);
    ASSERT_NE(line, std::string::npos) << dump.output;
    const auto end = dump.output.find('\n', line);
    EXPECT_NE(dump.output.substr(line, end - line).find("resolvedBy=" + c.rule), std::string::npos) << dump.output;
  }
  const auto info = tremoline(withMaps({"info", catalog}));
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.output.find("reachable masters: 3 of 3\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("reachable videos: 1 of 1\n"), std::string::npos) << info.output;
  EXPECT_EQ(info.output.find("offline"), std::string::npos) << info.output;

  struct Destination {
    std::string name;
    std::vector<std::string> arguments;
  } destinations[] = {
      {"folders", {"--to", "folders"}},
      {"lightroom-referenced", {"--to", "lightroom", "--reference"}},
      {"lightroom-copied", {"--to", "lightroom", "--copy"}},
  };
  for (const auto& destination : destinations) {
    SCOPED_TRACE(destination.name);
    const fs::path out = source.base / ("out-" + destination.name);
    if (destination.name == "folders") {
      std::vector<std::string> arguments{"convert", catalog, "--out", out.string(), "--json"};
      arguments.insert(arguments.end(), destination.arguments.begin(), destination.arguments.end());
      const auto run = tremoline(withMaps(arguments));
      // The stand-in video holds no capture time of its own: a tree without sidecars loses the
      // catalog's, and the run says so (exit 3), for that video alone.
      ASSERT_EQ(run.status, 3) << run.output;
      const auto result = nlohmann::json::parse(run.output, nullptr, false);
      ASSERT_FALSE(result.is_discarded()) << run.output;
      EXPECT_EQ(result["lostCount"], 1) << run.output;
      EXPECT_EQ(result["lost"][0]["first"], nlohmann::json::array({"Party.mov"})) << run.output;
      EXPECT_EQ(result["writerCounts"][0]["what"], "masters") << run.output;
      EXPECT_EQ(result["writerCounts"][0]["actual"], 3) << run.output;
      EXPECT_EQ(result["writerCounts"][2]["what"], "videos") << run.output;
      EXPECT_EQ(result["writerCounts"][2]["actual"], 1) << run.output;
      EXPECT_EQ(filesUnder(out, ".jpg").size(), 3u);
      continue;
    }
    // The command line offers no Lightroom into Lightroom; the kit converts it with the same maps.
    auto& volumes = kit::catalogVolumeService();
    if (c.travelledAlone) {
      const auto maps = source.maps();
      for (std::size_t i = 1; i < maps.size(); i += 2) ASSERT_TRUE(volumes.addPathMappingText(maps[i]));
    }
    kit::LightroomCatalogCreatorOptions options("Travel", kit::LRLibraryVersion::v12, out.string());
    options._copyReferencedMasterFiles = destination.name == "lightroom-copied";
    const auto outcome = kit::convertIntoLightroom(kit::CatalogHelperFactory::getCatalogHelper(catalog, {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->masterCount().actual, 3);
    EXPECT_EQ(outcome.result->videoCount().actual, 1);

    // The written catalog, read back: every master a file, referenced where it is or copied inside --out.
    const auto written = filesUnder(out, ".lrcat");
    ASSERT_EQ(written.size(), 1u);
    auto reader = kit::CatalogHelperFactory::getCatalogHelper(written.front().string(), {});
    ASSERT_TRUE(reader && reader->load(kit::CatalogLoadingHint::standard));
    auto* masters = kit::capability<kit::HasMasters>(reader);
    ASSERT_TRUE(masters);
    const auto list = masters->masters(nullptr);
    ASSERT_EQ(list.size(), 3u);
    for (const auto& master : list) {
      const auto path = master->masterPath();
      ASSERT_TRUE(path);
      EXPECT_TRUE(fs::is_regular_file(*path)) << *path;
      const bool inside = path->rfind(out.string() + "/", 0) == 0;
      EXPECT_EQ(inside, destination.name == "lightroom-copied") << *path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, OtherMachineCatalogTest,
                         ::testing::Values(Case{"beside", false, "catalog-relative"}, Case{"mapped", true, "path-map"}),
                         [](const auto& info) { return info.param.name; });

// A map whose drive letter the catalog writes in the other case still applies, and the user is told;
// one whose folder names differ in case applies as well.
TEST(OtherMachineCatalog, ADriveLetterInTheOtherCaseIsNamedAndStillMapped) {
  OtherMachineCatalog source;
  const auto checked = [&](const std::vector<std::string>& maps) {
    std::vector<std::string> arguments{"check", source.alone.string(), "--to", "folders"};
    arguments.insert(arguments.end(), maps.begin(), maps.end());
    return tests::runCli({source.base, tests::stateBelow(source.base)}, arguments);
  };
  auto maps = source.maps();
  const auto lower = checked(maps);
  EXPECT_NE(lower.out.find("reachable masters: 3 of 3\n"), std::string::npos) << lower.out << lower.err;
  EXPECT_NE(lower.err.find("warning: --path-map c:/Users/anna/Pictures=" + (source.base / "Pictures").string() +
                           ": the catalog writes the drive c: as \"C:\""),
            std::string::npos)
      << lower.err;
  maps[1] = "C:/Users/anna/Pictures=" + (source.base / "Pictures").string();
  const auto upper = checked(maps);
  EXPECT_NE(upper.out.find("reachable masters: 3 of 3\n"), std::string::npos) << upper.out << upper.err;
  EXPECT_EQ(upper.err.find("the catalog writes the drive"), std::string::npos) << upper.err;
  // Windows compares its folder names without case too.
  maps[1] = "C:/users/ANNA/pictures=" + (source.base / "Pictures").string();
  const auto folders = checked(maps);
  EXPECT_NE(folders.out.find("reachable masters: 3 of 3\n"), std::string::npos) << folders.out << folders.err;
}

// A catalog that travelled alone: info says which roots are offline and the map that would find them.
TEST(OtherMachineCatalog, InfoNamesTheOfflineRootsAndTheMapForEach) {
  OtherMachineCatalog source;
  const auto info = tremoline({"info", source.alone.string()});
  EXPECT_EQ(info.status, 0);
  for (const std::string line : {
           "reachable masters: 0 of 3\n",
           "reachable videos: 0 of 1\n",
           "1 of 1 videos are offline under //nas/photos/ \u2014 add --path-map \"//nas/photos/=/mnt/photos/\"\n",
           "1 of 3 photos are offline under C:/Users/anna/Pictures/ \u2014 add --path-map "
           "\"C:/Users/anna/Pictures/=/mnt/pictures/\"\n",
           "1 of 3 photos are offline under //nas/photos/ \u2014 add --path-map \"//nas/photos/=/mnt/photos/\"\n",
           "1 of 3 photos are offline under /Users/anna/Mac Photos/ \u2014 add --path-map "
           "\"/Users/anna/Mac Photos/=/mnt/mac photos/\"\n",
       }) {
    EXPECT_NE(info.output.find(line), std::string::npos) << line << "\nin\n" << info.output;
  }
  // One root mapped, two still offline.
  const auto partly = tremoline(
      {"info", source.alone.string(), "--path-map", "C:/Users/anna/Pictures/=" + (source.base / "Pictures").string()});
  EXPECT_NE(partly.output.find("reachable masters: 1 of 3\n"), std::string::npos) << partly.output;
  EXPECT_EQ(partly.output.find("under C:/"), std::string::npos) << partly.output;
  // The same as fields of the JSON summary.
  const auto json = tremoline({"info", source.alone.string(), "--json", "--path-map",
                               "C:/Users/anna/Pictures/=" + (source.base / "Pictures").string()});
  EXPECT_EQ(json.status, 0);
  const auto summary = nlohmann::json::parse(json.output, nullptr, false);
  ASSERT_FALSE(summary.is_discarded()) << json.output;
  const auto& masters = summary["reachableMasters"];
  EXPECT_EQ(masters["reachable"], 1) << json.output;
  EXPECT_EQ(masters["total"], 3) << json.output;
  std::vector<std::string> flags;
  for (const auto& root : masters["offlineRoots"]) {
    EXPECT_EQ(root["offline"], 1) << json.output;
    EXPECT_EQ(root["option"], "--path-map") << json.output;
    flags.push_back(root["flag"]);
  }
  std::sort(flags.begin(), flags.end());
  EXPECT_EQ(flags, (std::vector<std::string>{"--path-map \"//nas/photos/=/mnt/photos/\"",
                                             "--path-map \"/Users/anna/Mac Photos/=/mnt/mac photos/\""}))
      << json.output;
  EXPECT_EQ(summary["reachableVideos"]["reachable"], 0) << json.output;
  EXPECT_EQ(summary["reachableVideos"]["offlineRoots"][0]["folder"], "//nas/photos/") << json.output;
}

// A Capture One catalog made on Windows records its referenced folders with a drive or share alone:
// info names each root the map would find, and a map's drive letter in the other case is told.
TEST(OtherMachineCatalog, ACaptureOneCatalogOfWindowsRootsNamesThemAsLightroomsAre) {
  tests::TemporaryFolder folder;
  testing::CaptureOneFixture f(folder.path(), "Win", 1600);
  struct Folder {
    std::string winRoot, relative, file;
  } folders[] = {
      {"C:", "Users\\anna\\Pictures", "Harbour.jpg"},
      {"\\\\nas\\photos\\", "Family", "Party.jpg"},
  };
  for (const auto& [winRoot, relative, file] : folders) {
    const auto location = f.addLocation(std::nullopt, relative, false, std::string("D"));
    f.db().execute("UPDATE ZPATHLOCATION SET ZWINROOT = ? WHERE Z_PK = ?", {winRoot, location});
    testing::C1Image image;
    image.fileName = file;
    image.location = location;
    f.addVariant(f.addImage(image), testing::C1Variant{"V-" + file});
  }
  f.close();
  const std::string catalog = f.documentPath().string();
  const auto info = tests::runCli({folder.path(), tests::stateBelow(folder.path())}, {"info", catalog});
  EXPECT_EQ(info.status, 0) << info.err;
  for (const std::string line : {
           "reachable masters: 0 of 2\n",
           "1 of 2 photos are offline under C:/Users/anna/Pictures/ \u2014 add --path-map "
           "\"C:/Users/anna/Pictures/=/mnt/pictures/\"\n",
           "1 of 2 photos are offline under //nas/photos/Family/ \u2014 add --path-map "
           "\"//nas/photos/Family/=/mnt/family/\"\n",
       }) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\nin\n" << info.out;
  }
  const auto pictures = folder.path() / "Pictures";
  testing::writeBytes(pictures / "Harbour.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  const auto checked =
      tests::runCli({folder.path(), tests::stateBelow(folder.path())},
                    {"check", catalog, "--to", "folders", "--path-map", "c:/Users/anna/Pictures=" + pictures.string()});
  EXPECT_NE(checked.err.find("reachable masters: 1 of 2\n"), std::string::npos) << checked.err;
  EXPECT_NE(checked.err.find("the catalog writes the drive c: as \"C:\""), std::string::npos) << checked.err;
}

}  // namespace
}  // namespace tremoline
