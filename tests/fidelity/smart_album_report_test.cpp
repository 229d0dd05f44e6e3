// Each smart album of a source either arrives with its rule and its folder, or the run's report
// names it: the report never names one the destination kept, nor keeps quiet about one it lost.
// A rule kept as it was but selecting other photos in the new catalog is named too.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/metadata/xml_element.h"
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

// The keyword criteria of a Capture One rule, as the rule's XML gives them.
std::vector<std::string> keywordCriteria(const std::string& rule) {
  std::vector<std::string> found;
  const auto root = XMLElement::parse(rule);
  if (!root) return found;
  std::vector<const XMLElement*> pending{&*root};
  while (!pending.empty()) {
    const auto* element = pending.back();
    pending.pop_back();
    for (const auto& child : element->children) pending.push_back(&child);
    const auto* key = element->child("Key");
    const auto* criterion = element->child("Criterion");
    if (element->name == "Condition" && key && key->text == "IB_S_CONTENT_KEYWORDS" && criterion)
      found.push_back(criterion->text.value_or(""));
  }
  return found;
}

// A new Capture One catalog spells a keyword holding a comma or an angle bracket otherwise: a smart
// album of such a keyword finds it under its new spelling, as it found it in the source, and a rule
// that names no such keyword arrives as it was.
TEST(SmartAlbumReport, ACaptureOneSmartAlbumFindsItsKeywordUnderItsNewSpelling) {
  tests::TemporaryFolder folder;
  const auto path = tremoline::testing::writeRenamedKeywordsCaptureOneCatalog(folder.path() / "source").string();
  const auto source = captureOneAt(path);
  const auto written = intoCaptureOne(source, folder.path() / "out");
  ASSERT_TRUE(written.result && written.readBack);
  const auto* loss =
      DestinationCapabilities::of(CatalogType::captureOne(), "v23")->loss(DestinationFeature::smartAlbums);
  ASSERT_TRUE(loss);
  EXPECT_TRUE(written.result
                  ->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                 CatalogCreatorIssueSubCategory::lossInDestination(loss->text()))
                  .empty());

  std::set<std::string> carried;
  auto* keywords = capability<HasKeywords>(written.readBack.get());
  auto* versions = capability<HasVersions>(written.readBack.get());
  ASSERT_TRUE(keywords && versions);
  for (const auto& version : versions->versions(CancellationToken{}))
    if (const auto found = keywords->keywords(version.get()))
      for (const auto& keyword : *found) carried.insert(keyword.name.value_or(""));
  std::map<std::string, std::string> rules;
  for (const auto& album : capability<HasSmartAlbums>(written.readBack.get())->smartAlbums())
    rules[album->name()] = album->queryString();
  for (const char* name : {"Lisbon", "Drafts"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(rules.count(name));
    const auto criteria = keywordCriteria(rules[name]);
    ASSERT_EQ(criteria.size(), 1u) << rules[name];
    EXPECT_TRUE(carried.count(criteria[0]))
        << "the rule looks for \"" << criteria[0] << "\", which the photo does not carry";
  }
  for (const auto& album : capability<HasSmartAlbums>(source.get())->smartAlbums())
    if (album->name() == "Five stars") {
      EXPECT_EQ(rules["Five stars"], album->queryString());
    }
}

// Where each photo of a Lightroom catalog lies: its folder's path and its file name, by image uuid.
std::map<std::string, std::pair<std::string, std::string>> placesOf(const std::string& catalog) {
  std::map<std::string, std::pair<std::string, std::string>> places;
  core::db::Database db(catalog);
  for (const auto& row :
       db.fetchAll("SELECT i.id_global AS uuid, r.absolutePath || fo.pathFromRoot AS folder, f.baseName AS name "
                   "FROM Adobe_images i JOIN AgLibraryFile f ON f.id_local = i.rootFile JOIN AgLibraryFolder fo ON "
                   "fo.id_local = f.folder JOIN AgLibraryRootFolder r ON r.id_local = fo.rootFolder"))
    places[row.require<std::string>("uuid")] = {row.require<std::string>("folder"), row.require<std::string>("name")};
  return places;
}

// The photos a one-criterion rule on the folder or the file name selects, Lightroom's "contains" and
// "contains none" read as a plain search for the value; none for a rule of another criterion.
std::optional<std::set<std::string>> placeRuleSelects(
    const std::string& rule, const std::map<std::string, std::pair<std::string, std::string>>& places) {
  std::smatch criteria, operation, value;
  if (!std::regex_search(rule, criteria, std::regex("criteria = \"(folder|filename)\"")) ||
      !std::regex_search(rule, operation, std::regex("operation = \"([a-zA-Z]+)\"")) ||
      !std::regex_search(rule, value, std::regex("value = \"([^\"]*)\"")))
    return std::nullopt;
  std::set<std::string> selected;
  for (const auto& [uuid, place] : places) {
    const auto& text = criteria[1] == "folder" ? place.first : place.second;
    const bool contains = text.find(value[1].str()) != std::string::npos;
    if (contains == (operation[1] != "noneOf")) selected.insert(uuid);
  }
  return selected;
}

// Copied into a new layout, a photo lies in another folder: a smart collection whose rule names a
// folder arrives with its rule, and the report names it wherever the rule no longer selects the
// photos it selected; one whose photos are where they were, or whose rule names none, is not named.
TEST(SmartAlbumReport, ALightroomRuleOnWhereAPhotoLiesIsNamedWhereTheCopiesLieElsewhere) {
  struct Run {
    const char* name;
    bool copy;
    FolderLayoutType layout;
  };
  for (const auto& run : std::vector<Run>{{"referenced", false, FolderLayoutType::Flat},
                                          {"copied flat", true, FolderLayoutType::Flat},
                                          {"copied by year and month", true, FolderLayoutType::YearMonth},
                                          {"copied by project", true, FolderLayoutType::Project}}) {
    SCOPED_TRACE(run.name);
    tests::TemporaryFolder folder;
    const auto source = testing::buildLightroomPlaceRulesCatalog(folder.path() / "source");
    LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
    options._copyReferencedMasterFiles = run.copy;
    options._folderLayout = run.layout;
    const auto outcome = convertIntoLightroom(lightroomAt(source), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);

    std::set<std::string> reported;
    for (const auto& loss : DestinationCapabilities::of(options)->losses)
      if (loss.feature == DestinationFeature::smartAlbums)
        for (const auto& object :
             outcome.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                          CatalogCreatorIssueSubCategory::lossInDestination(loss.text())))
          reported.insert(object.displayName());

    const auto before = placesOf(source);
    const auto after = placesOf(*outcome.catalogPath);
    ASSERT_EQ(after.size(), before.size());
    std::map<std::string, std::string> written;
    for (const auto& album : capability<HasSmartAlbums>(lightroomAt(*outcome.catalogPath).get())->smartAlbums())
      written[album->name()] = album->queryString();
    for (const auto& album : capability<HasSmartAlbums>(lightroomAt(source).get())->smartAlbums()) {
      SCOPED_TRACE(album->name());
      ASSERT_TRUE(written.count(album->name()));
      EXPECT_EQ(written[album->name()], album->queryString());
      const auto was = placeRuleSelects(album->queryString(), before);
      const bool differs = was && *was != placeRuleSelects(album->queryString(), after);
      EXPECT_EQ(reported.count(album->name()) == 1, differs);
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
