// Each smart album of a source either arrives with its rule and its folder, or the run's report
// names it: the report never names one the destination kept, nor keeps quiet about one it lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_source_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

CatalogHelperConfiguration withoutFiles() {
  return CatalogHelperConfiguration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
}

std::shared_ptr<CatalogHelper> lightroomAt(const std::string& path) {
  auto reader = LightroomCatalogHelper::make(path, withoutFiles());
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

std::shared_ptr<CatalogHelper> captureOneAt(const std::string& package) {
  auto reader = CaptureOneCatalogHelper::make(package, withoutFiles());
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

// A smart album as a user sees it: its name, its rule and the name of the folder or set it stands in.
using Smart = std::tuple<std::string, std::string, std::string>;

std::string parentName(CatalogHelper& reader, const std::optional<std::string>& parent) {
  if (!parent) return {};
  if (auto* folders = capability<HasOrganizationFolders>(&reader))
    if (const auto folder = folders->folder(*parent)) return folder->name();
  if (auto* projects = capability<HasProjects>(&reader))
    if (const auto project = projects->project(*parent)) return project->name();
  return "?" + *parent;
}

std::set<Smart> smartAlbumsOf(CatalogHelper& reader) {
  std::set<Smart> albums;
  if (auto* smart = capability<HasSmartAlbums>(&reader))
    for (const auto& album : smart->smartAlbums())
      if (album) albums.insert({album->name(), album->queryString(), parentName(reader, album->parentUuid())});
  return albums;
}

struct Written {
  std::optional<CatalogCreatorResult> result;
  std::shared_ptr<CatalogHelper> readBack;
};

struct Road {
  std::string name;
  std::function<std::string(const fs::path&)> writeSource;
  std::function<std::shared_ptr<CatalogHelper>(const std::string&)> readSource;
  CatalogType destination;
  std::string generation;
  std::function<Written(const std::shared_ptr<CatalogHelper>&, const fs::path&)> convert;
  std::set<std::string> reported;
};

Written intoLightroom(const std::shared_ptr<CatalogHelper>& source, const fs::path& out) {
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, out.string());
  const auto outcome = convertIntoLightroom(source, options);
  EXPECT_FALSE(outcome.error);
  if (!outcome.catalogPath) return {outcome.result, nullptr};
  return {outcome.result, lightroomAt(*outcome.catalogPath)};
}

Written intoCaptureOne(const std::shared_ptr<CatalogHelper>& source, const fs::path& out) {
  CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, out.string());
  const auto outcome = convertIntoCaptureOne(source, options);
  EXPECT_FALSE(outcome.error);
  if (!outcome.catalogPath) return {outcome.result, nullptr};
  return {outcome.result, captureOneAt(fs::path(*outcome.catalogPath).parent_path().string())};
}

TEST(SmartAlbumReport, EverySmartAlbumArrivesWithItsRuleAndFolderOrIsNamed) {
  const auto lightroomSource = [](const fs::path& at) { return testing::buildFullLightroomCatalog(at); };
  const auto captureOneSource = [](const fs::path& at) {
    return tremoline::testing::writeSmartAlbumsCaptureOneCatalog(at).string();
  };
  const std::string kyoto = "\xE4\xBA\xAC\xE9\x83\xBD";
  const std::vector<Road> roads{
      {"Lightroom into Lightroom", lightroomSource, lightroomAt, CatalogType::lightroom(), "", intoLightroom, {}},
      // A new catalog has Lightroom's own smart collections already: those the user moved stay where
      // the user put them.
      {"Lightroom's own smart collections into Lightroom",
       [](const fs::path& at) { return testing::buildLightroomSmartCollectionsCatalog(at); },
       lightroomAt,
       CatalogType::lightroom(),
       "",
       intoLightroom,
       {}},
      {"Lightroom into Capture One",
       lightroomSource,
       lightroomAt,
       CatalogType::captureOne(),
       "v23",
       intoCaptureOne,
       {"Picked"}},
      {"Capture One into Capture One",
       captureOneSource,
       captureOneAt,
       CatalogType::captureOne(),
       "v23",
       intoCaptureOne,
       {}},
      {"Capture One into Lightroom",
       captureOneSource,
       captureOneAt,
       CatalogType::lightroom(),
       "",
       intoLightroom,
       {"Five stars", kyoto, "Any of two"}},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    tests::TemporaryFolder folder;
    const auto path = road.writeSource(folder.path() / "source");
    const auto written = road.convert(road.readSource(path), folder.path() / "out");
    ASSERT_TRUE(written.result && written.readBack);

    const auto* loss =
        DestinationCapabilities::of(road.destination, road.generation)->loss(DestinationFeature::smartAlbums);
    ASSERT_TRUE(loss);
    std::set<std::string> reported;
    for (const auto& object :
         written.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                      CatalogCreatorIssueSubCategory::lossInDestination(loss->text())))
      reported.insert(object.displayName());
    EXPECT_EQ(reported, road.reported);

    const auto before = smartAlbumsOf(*road.readSource(path));
    ASSERT_FALSE(before.empty());
    const auto after = smartAlbumsOf(*written.readBack);
    for (const auto& album : before) {
      const auto& [name, query, parent] = album;
      if (reported.count(name))
        EXPECT_FALSE(after.count(album)) << name << " is named yet kept";
      else
        EXPECT_TRUE(after.count(album)) << name << " in '" << parent << "' is neither kept nor named";
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
