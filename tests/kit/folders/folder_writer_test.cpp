#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/util/path_string_helpers.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/metadata/metadata_types.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "platform/resources/string_table.h"
#include "support/file_text.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<FinderCatalogHelper> sampleReader(const fs::path& root) {
  return FinderCatalogHelper::make(root.string(), {});
}

TEST(FolderWriter, LayoutsPlaceItemsByDateAndProject) {
  std::tm local{};
  local.tm_year = 2019 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 3;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const auto date = std::chrono::system_clock::from_time_t(std::mktime(&local));
  using V = std::vector<std::string>;
  EXPECT_EQ(folderComponents(FolderLayoutType::Flat, "Trip", date), V{});
  EXPECT_EQ(folderComponents(FolderLayoutType::YearMonth, "Trip", date), (V{"2019", "05"}));
  EXPECT_EQ(folderComponents(FolderLayoutType::YearMonthDay, "Trip", date), (V{"2019", "05", "03"}));
  EXPECT_EQ(folderComponents(FolderLayoutType::ProjectYearMonth, "Trip", date), (V{"Trip", "2019", "05"}));
  EXPECT_EQ(folderComponents(FolderLayoutType::ProjectYearMonthDay, "Trip", date), (V{"Trip", "2019", "05", "03"}));
  EXPECT_EQ(folderComponents(FolderLayoutType::Project, "Trip", date), V{"Trip"});
  EXPECT_EQ(folderComponents(FolderLayoutType::YearYearMonthDay, "Trip", date), (V{"2019", "2019-05-03"}));
  EXPECT_EQ(folderComponents(FolderLayoutType::YearMonthDay, std::nullopt, std::nullopt), V{"Undated"});
  EXPECT_EQ(folderComponents(FolderLayoutType::ProjectYearMonth, std::nullopt, date), (V{"2019", "05"}));
  // Names from a source never become extra levels or climb out of the tree.
  EXPECT_EQ(folderComponents(FolderLayoutType::Project, "../a/b", std::nullopt), V{".._a_b"});
  EXPECT_EQ(folderComponents(FolderLayoutType::Project, "..", std::nullopt), V{"_"});
  EXPECT_EQ(shortName(FolderLayoutType::YearYearMonthDay), "YYYY/YYYY-MM-DD");
  EXPECT_EQ(folderLayoutTypeFromName("year-month-day"), FolderLayoutType::YearMonthDay);
  EXPECT_DOUBLE_EQ(overallProgress(FoldersCreatorProgressSteps::mastersAndVersions, 0.5), 0.175);
  EXPECT_DOUBLE_EQ(overallProgress(FoldersCreatorProgressSteps::filePreparationOperations, 1.0), 0.5);

  FoldersCatalogCreatorOptions options("Out", "/tmp/x/");
  EXPECT_TRUE(options.separateImageAndVideoMasterHierarchies);
  EXPECT_FALSE(options.exportSidecarXMP() || options.copyReferencedMasterFiles() || options.ignoreVideos() ||
               options.shouldTransferDevelopSettings() || options.adjustDevelopSettingsUsingML());
  EXPECT_EQ(options.masterFolderPath(), "/tmp/x/Out/Masters");
  options.separateImageAndVideoMasterHierarchies = false;
  EXPECT_EQ(options.videoFolderPath(), options.masterFolderPath());
}

// A photo taken in the last moment of a day before 1970 is filed under that day, not the next.
TEST(FolderWriter, AFractionOfASecondBefore1970KeepsItsDaysFolder) {
  tests::ScopedTimeZone zone("Europe/London");
  using V = std::vector<std::string>;
  for (const auto& [text, folders] : std::vector<std::pair<std::string, V>>{
           {"1969-12-31T23:59:59.5", {"1969", "12", "31"}},
           {"1955-06-30T23:59:59.999", {"1955", "06", "30"}},
           {"2040-12-31T23:59:59.5", {"2040", "12", "31"}},
       }) {
    const auto date = recordedDateFromText(text).value().date;
    EXPECT_EQ(folderComponents(FolderLayoutType::YearMonthDay, std::nullopt, date), folders) << text;
  }
}

// A name the catalog keeps without an image extension of its own ("Mr. Smith", "v1.2") is given
// the file's, as a copy that no reader takes for a photo would be lost in the tree.
TEST(FolderWriter, ACopysNameKeepsAnImageExtension) {
  struct Case {
    const char* source;
    const char* original;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{{"/p/a.jpg", "IMG_1", "IMG_1.jpg"},
                                         {"/p/a.jpg", "IMG_1.JPG", "IMG_1.JPG"},
                                         {"/p/a.jpg", "Mr. Smith", "Mr. Smith.jpg"},
                                         {"/p/a.heic", "v1.2", "v1.2.heic"}}) {
    EXPECT_EQ(copyFileName(c.source, std::string(c.original)), std::string(c.name));
  }
}

// Project folders of names a Mac or a PC takes for one ("Trip" and "trip", a composed and a
// decomposed "Café") are one folder once the tree is opened there: the photos in them keep names of
// their own, so that none replaces another.
TEST(FolderWriter, ProjectFoldersAMacTakesForOneKeepTheirPhotosApart) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  const std::string composed = "Caf\xC3\xA9", decomposed = "Cafe\xCC\x81";
  int n = 0;
  for (const std::string& project : {std::string("Trip"), std::string("trip"), composed, decomposed}) {
    // Different bytes each, so that no copy can be taken for another's.
    testing::writeBytes(source / project / "IMG_1.jpg",
                        testing::datedJpeg("2019:06:2" + std::to_string(++n) + " 10:00:00", std::nullopt));
  }
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Project);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  auto outcome = convertIntoFolders(sampleReader(source), options);
  ASSERT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result->masterCount().actual, 4);

  const fs::path tree = folder.path() / "dest" / "Out" / "Masters";
  const auto listing = ::testing::PrintToString(testing::treeListing(tree));
  // Every path of the tree as such a file system compares it: four photos and four sidecars.
  std::map<std::string, std::vector<std::string>> byKey;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), tree).string();
    byKey[core::fileSystemNameKey(relative)].push_back(relative);
  }
  for (const auto& [key, names] : byKey) EXPECT_EQ(names.size(), 1u) << key << " in " << listing;
  EXPECT_EQ(byKey.size(), 8u) << listing;
}

// A RAW+JPEG pair shares a stem: the first run gives one "IMG_1.xmp" and the other the sidecar of
// its whole name. A merge run into that tree again finds both copies with their sidecars and adds
// nothing.
TEST(FolderWriter, AMergeRunAgainKeepsAPairWhoseSidecarsHaveTheirWholeNames) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  testing::writeBytes(source / "IMG_1.CR2", testing::datedJpeg("2019:06:21 10:00:00", std::nullopt));
  testing::writeBytes(source / "IMG_1.JPG", testing::datedJpeg("2019:06:22 10:00:00", std::nullopt));
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  options.mergeIdenticalFiles_ = true;
  const fs::path tree = folder.path() / "dest" / "Out" / "Masters";
  ASSERT_TRUE(convertIntoFolders(sampleReader(source), options).result);
  const auto first = testing::treeListing(tree);
  ASSERT_EQ(first.size(), 4u) << ::testing::PrintToString(first);

  auto again = convertIntoFolders(sampleReader(source), options);
  ASSERT_TRUE(again.result);
  EXPECT_FALSE(again.error);
  EXPECT_EQ(testing::treeListing(tree), first);
  EXPECT_EQ(again.result->issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u);
  for (const auto& issue : again.result->issueRows(CatalogCreatorResult::issueLogCategories()))
    EXPECT_EQ(issue.details.find("copied as"), std::string::npos) << issue.catalogObject << ": " << issue.details;
}

// A merge into a tree whose names are taken by links (out of the tree, or to nothing): no link is an
// earlier copy or a free name, and each photo gets the next free name instead of failing, whether
// copies are made several at a time or one by one beside their previews.
TEST(FolderWriter, AMergePassesOverNamesTakenByLinks) {
  for (const auto previews : {PreviewImportType::Never, PreviewImportType::Always}) {
    SCOPED_TRACE(static_cast<int>(previews));
    tests::TemporaryFolder folder;
    const fs::path source = folder.path() / "Photos";
    const auto jpeg = testing::datedJpeg("2019:06:21 10:00:00", std::nullopt);
    testing::writeBytes(source / "IMG_1.JPG", jpeg);
    testing::writeBytes(source / "IMG_2.JPG", testing::datedJpeg("2019:06:22 10:00:00", std::nullopt));
    testing::writeBytes(source / "IMG_3.JPG", testing::datedJpeg("2019:06:23 10:00:00", std::nullopt));
    const fs::path masters = folder.path() / "dest" / "Out" / "Masters";
    testing::writeText(masters / "IMG_1.JPG", "another photo");
    const fs::path outside = folder.path() / "Elsewhere" / "IMG_11.JPG";
    testing::writeBytes(outside, jpeg);
    fs::create_symlink(outside, masters / "IMG_11.JPG");
    fs::create_symlink(outside, masters / "IMG_2.JPG");
    fs::create_symlink(folder.path() / "nothing.jpg", masters / "IMG_3.JPG");
    FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Flat);
    options.copyReferencedMasterFiles_ = true;
    options.mergeIdenticalFiles_ = true;
    options.previewImportType_ = previews;
    const auto outcome = convertIntoFolders(sampleReader(source), options);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->masterCount().actual, 3) << outcome.result->csvData().value_or("");
    EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u);
    for (const auto& [copy, original] : std::map<std::string, std::string>{
             {"IMG_12.JPG", "IMG_1.JPG"}, {"IMG_21.JPG", "IMG_2.JPG"}, {"IMG_31.JPG", "IMG_3.JPG"}})
      EXPECT_TRUE(tests::readText(masters / copy) == tests::readText(source / original)) << copy;
    for (const char* link : {"IMG_11.JPG", "IMG_2.JPG", "IMG_3.JPG"}) EXPECT_TRUE(fs::is_symlink(masters / link));
    EXPECT_TRUE(tests::readText(outside) == std::string(jpeg.begin(), jpeg.end()));
    EXPECT_EQ(tests::readText(masters / "IMG_1.JPG"), "another photo");
  }
}

TEST(FolderWriter, ConvertsATreeIntoALayoutWithSidecarsAndReadsItBack) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  testing::buildSampleFolderTree(source);
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::YearMonth);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  auto outcome = convertIntoFolders(sampleReader(source), options);
  ASSERT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result->masterCount().actual, 6);

  const fs::path out = folder.path() / "dest" / "Out";
  const std::vector<std::string> expected = {
      "Masters/",
      "Masters/2019/",
      "Masters/2019/01/",
      "Masters/2019/01/c.jpg",
      "Masters/2019/01/c.xmp",
      "Masters/2020/",
      "Masters/2020/05/",
      "Masters/2020/05/IMG_1.JPG",
      "Masters/2020/05/IMG_1.xmp",
      "Masters/2021/",
      "Masters/2021/03/",
      "Masters/2021/03/a.jpg",
      "Masters/2021/03/a.xmp",
      "Masters/2021/03/b.jpg",
      "Masters/2021/03/b.xmp",
      "Masters/Undated/",
      "Masters/Undated/IMG_1.CR2",
      "Masters/Undated/IMG_1.xmp",
      "Masters/Undated/undated.jpg",
      "Masters/Undated/undated.xmp",
      "Videos/",
      "Videos/Undated/",
      "Videos/Undated/clip.mp4",
      "Videos/Undated/clip.xmp",
  };
  auto listing = testing::treeListing(out);
  listing.erase(std::remove_if(listing.begin(), listing.end(),
                               [](const std::string& p) { return p.find("conversion") != std::string::npos; }),
                listing.end());
  EXPECT_EQ(listing, expected);

  auto sidecar = readXMPSideCar((out / "Masters/2021/03/b.xmp").string());
  ASSERT_TRUE(sidecar);
  EXPECT_EQ(sidecar->rating, 4);
  EXPECT_EQ(sidecar->title, "Beach");

  // Our own reader reads the written tree back.
  auto back = sampleReader(out);
  back->load(CatalogLoadingHint::standard);
  bool found = false;
  for (const auto& master : back->masters(nullptr)) {
    if (master->fileName() != "b.jpg") continue;
    found = true;
    EXPECT_EQ(master->metadata()->starRating(), 4);
    EXPECT_EQ(master->metadata()->title(), "Beach");
    EXPECT_TRUE(master->captureDate());
  }
  EXPECT_TRUE(found);
}

// Whatever characters a name has, the copy of a master and its sidecar share one base name: the
// name the copy is given, made safe, and renamed when it is taken; the report names each copy under
// another name than its own. A path holding control characters is refused as a master (it may be a
// cut or forged path), with neither copy nor sidecar.
TEST(FolderWriter, AMasterAndItsSidecarKeepOneBaseName) {
  struct Case {
    std::string source;   // the master's file name in the source tree
    std::string copy;     // the copy's name in the destination
    std::string sidecar;  // its sidecar's name
  };
  const std::vector<Case> cases = {
      {"back\\slash.jpg", "back_slash.jpg", "back_slash.xmp"},
      {"bell\x07.jpg", "", ""},
      {"tab\there.jpg", "", ""},
      {"\xE6\x9D\xB1\xE4\xBA\xAC \xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC.JPG",
       "\xE6\x9D\xB1\xE4\xBA\xAC \xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC.JPG",
       "\xE6\x9D\xB1\xE4\xBA\xAC \xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC.xmp"},
      {"Cafe\xCC\x81.jpg", "Cafe\xCC\x81.jpg", "Cafe\xCC\x81.xmp"},  // decomposed, as macOS writes it
      {"Gar\xE7on.jpg", "Gar\xE7on.jpg", "Gar\xE7on.xmp"},           // a Latin-1 name on disk
      {"archive.2021.v2.jpg", "archive.2021.v2.jpg", "archive.2021.v2.xmp"},
      {"trailing space .jpg", "trailing space .jpg", "trailing space .xmp"},
      {"sub/IMG_7.jpg", "IMG_7.jpg", "IMG_7.xmp"},
      {"other/IMG_7.jpg", "IMG_71.jpg", "IMG_71.xmp"},  // a taken name: the copy's new name
  };
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  for (const auto& c : cases) testing::writeBytes(source / c.source, testing::datedJpeg("2021:07:04 10:00:00", 1));
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(sampleReader(source), options);
  ASSERT_TRUE(outcome.result);
  const auto refused = std::count_if(cases.begin(), cases.end(), [](const Case& c) { return c.copy.empty(); });
  EXPECT_EQ(outcome.result->masterCount().actual, static_cast<int>(cases.size() - refused));

  std::set<std::string> expected;
  for (const auto& c : cases) {
    if (!c.copy.empty()) expected.insert({c.copy, c.sidecar});
  }
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder.path() / "dest" / "Out" / "Masters"))
    written.insert(entry.path().filename().string());
  EXPECT_EQ(written, expected);
  // Each copy under another name than its own is named, with the name it was given.
  std::set<std::string> renames, expectedRenames;
  for (const auto& issue : outcome.result->issueRows(CatalogCreatorResult::issueLogCategories()))
    if (issue.details.find("copied as") != std::string::npos)
      renames.insert(issue.catalogObject + ": " + issue.details);
  for (const auto& c : cases) {
    const auto own = fs::path(c.source).filename().string();
    if (c.copy.empty() || c.copy == own) continue;
    expectedRenames.insert(
        own + ": " + (own.find('\\') != std::string::npos ? unusableNameCopyText(c.copy) : renamedCopyText(c.copy)));
  }
  EXPECT_EQ(renames, expectedRenames);
}

TEST(FolderWriter, ASecondRunPicksFreeNamesAndSidecarsFollowThem) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  testing::buildSampleFolderTree(source);
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  options.ignoreVideos_ = true;
  ASSERT_TRUE(convertIntoFolders(sampleReader(source), options).result);
  const auto first = testing::treeListing(folder.path() / "dest" / "Out");
  ASSERT_TRUE(convertIntoFolders(sampleReader(source), options).result);
  const fs::path masters = folder.path() / "dest" / "Out" / "Masters";
  EXPECT_TRUE(fs::exists(masters / "a.jpg"));
  EXPECT_TRUE(fs::exists(masters / "a1.jpg"));
  EXPECT_TRUE(fs::exists(masters / "a1.xmp"));
  EXPECT_EQ(tests::readText(masters / "a.jpg"), tests::readText(source / "2021" / "a.jpg"));
  auto renamed = readXMPSideCar((masters / "b1.xmp").string());
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->rating, 4);
}

TEST(FolderWriter, RunningTwiceIntoFreshFoldersGivesIdenticalOutputs) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  testing::buildSampleFolderTree(source);
  std::vector<std::vector<std::string>> listings;
  std::vector<std::string> sidecars;
  for (const char* name : {"One", "Two"}) {
    FoldersCatalogCreatorOptions options(name, (folder.path() / "dest").string(), FolderLayoutType::YearYearMonthDay);
    options.copyReferencedMasterFiles_ = true;
    options.exportSidecarXMP_ = true;
    ASSERT_TRUE(convertIntoFolders(sampleReader(source), options).result);
    auto listing = testing::treeListing(folder.path() / "dest" / name);
    listing.erase(std::remove_if(listing.begin(), listing.end(),
                                 [](const std::string& p) { return p.find("conversion") != std::string::npos; }),
                  listing.end());
    listings.push_back(listing);
    sidecars.push_back(tests::readText(folder.path() / "dest" / name / "Masters" / "2021" / "2021-03-07" / "b.xmp"));
  }
  EXPECT_EQ(listings[0], listings[1]);
  EXPECT_EQ(sidecars[0], sidecars[1]);
}

TEST(FolderWriter, CancellingMidRunReportsACancelledResult) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  testing::buildSampleFolderTree(source);
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string());
  options.copyReferencedMasterFiles_ = true;
  int states = 0;
  auto outcome = convertIntoFolders(
      sampleReader(source), options, [&](const CatalogCreationState&) { ++states; }, [&] { return states > 4; });
  ASSERT_TRUE(outcome.result);
  EXPECT_TRUE(outcome.result->isCancelled());
  EXPECT_TRUE(outcome.error);
}

// A tree holds only copies: with referenced files kept where they are, a tree read as a catalog (every
// file referenced) gives an empty tree, and the report names each master and video left out, and why.
TEST(FolderWriter, ReferencedFilesKeptWhereTheyAreAreNamedInTheReport) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  testing::buildSampleFolderTree(source);
  const auto leftOut = [](const CatalogCreatorResult& result, const char* key) {
    std::multiset<std::string> names;
    for (const auto& item : result.issueObjects(
             CatalogCreatorIssueCategory::catalogContent,
             CatalogCreatorIssueSubCategory::missingDataInDestination(platform::localized(key))))
      names.insert(item.displayName());
    return names;
  };
  for (const bool copies : {false, true}) {
    SCOPED_TRACE(copies ? "copied" : "kept where they are");
    FoldersCatalogCreatorOptions options("Out", (folder.path() / (copies ? "copied" : "kept")).string());
    options.copyReferencedMasterFiles_ = copies;
    auto outcome = convertIntoFolders(sampleReader(source), options);
    ASSERT_TRUE(outcome.result);
    const auto masters = leftOut(*outcome.result, "CatalogCreator.Message.Folders.ReferencedMasterLeftOut");
    const auto videos = leftOut(*outcome.result, "CatalogCreator.Message.Folders.ReferencedVideoLeftOut");
    if (copies) {
      EXPECT_EQ(outcome.result->masterCount().actual, 6);
      EXPECT_TRUE(masters.empty());
      EXPECT_TRUE(videos.empty());
      continue;
    }
    EXPECT_EQ(outcome.result->masterCount().actual, 0);
    EXPECT_EQ(masters.size(), 6u);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "undated.jpg"}) EXPECT_EQ(masters.count(name), 1u) << name;
    EXPECT_EQ(videos, std::multiset<std::string>{"clip.mp4"});
    EXPECT_FALSE(fs::exists(folder.path() / "kept" / "Out" / "Masters" / "2021" / "03" / "a.jpg"));
  }
}

// A tree at the destination before a run: a folder with a file of the user's, empty folders, and
// the set of folders there were, which a run must keep.
struct ExistingTree {
  tests::TemporaryFolder folder;
  fs::path source = folder.path() / "Photos";
  fs::path tree = folder.path() / "dest" / "Out";
  fs::path masters = tree / "Masters";
  std::set<fs::path> before;

  ExistingTree() {
    testing::buildSampleFolderTree(source);
    fs::create_directories(masters / "2021");
    std::ofstream(masters / "2021" / "keep.txt") << "mine";
    fs::create_directories(masters / "2020");  // empty, but not the run's
    fs::create_directories(tree / "Empty");
    for (const auto& entry : fs::recursive_directory_iterator(tree))
      if (entry.is_directory()) before.insert(entry.path());
  }

  FoldersCatalogCreatorOptions options() const {
    FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::YearMonthDay);
    options.copyReferencedMasterFiles_ = true;
    options.mergeIdenticalFiles_ = true;
    return options;
  }

  // Checks that every folder of before and the user's file are there and that no folder the run
  // made is empty; says whether the run kept a folder of its own.
  bool keptAMadeFolder() const {
    for (const auto& path : before) EXPECT_TRUE(fs::is_directory(path)) << path;
    EXPECT_TRUE(fs::exists(masters / "2021" / "keep.txt"));
    bool kept = false;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
      if (!entry.is_directory() || before.count(entry.path())) continue;
      EXPECT_FALSE(fs::is_empty(entry.path())) << entry.path() << " was made by the run and left empty";
      kept = true;
    }
    return kept;
  }
};

// Into a tree that is there already, a cancelled run takes away the folders it made that stayed
// empty, and keeps every folder that was there before and every folder with something in it.
TEST(FolderWriter, ACancelledRunIntoAnExistingTreeRemovesOnlyTheEmptyFoldersItMade) {
  enum class Stop { onceAFolderIsMade, onceAFileIsCopied };
  for (const auto stop : {Stop::onceAFolderIsMade, Stop::onceAFileIsCopied}) {
    SCOPED_TRACE(stop == Stop::onceAFolderIsMade ? "once a folder is made" : "once a file is copied");
    const ExistingTree existing;
    const auto& masters = existing.masters;
    const auto cancel = [&] {
      if (stop == Stop::onceAFolderIsMade) return fs::exists(masters / "2019");
      std::error_code error;
      for (fs::recursive_directory_iterator it(masters, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".jpg" || it->path().extension() == ".JPG") return true;
      return false;
    };
    auto outcome = convertIntoFolders(sampleReader(existing.source), existing.options(), {}, cancel);
    ASSERT_TRUE(outcome.result);
    ASSERT_TRUE(outcome.result->isCancelled());
    EXPECT_EQ(existing.keptAMadeFolder(), stop == Stop::onceAFileIsCopied) << "the folder of a copied file stays";
  }
}

// A run into an existing tree whose copies fail (the files went away once the run had started)
// completes with its failures and leaves no empty folder of its own behind.
TEST(FolderWriter, AFailedRunIntoAnExistingTreeRemovesOnlyTheEmptyFoldersItMade) {
  const ExistingTree existing;
  const auto& source = existing.source;
  bool removed = false;
  const auto onState = [&](const CatalogCreationState&) {
    if (removed || !fs::exists(existing.masters / "2019")) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(source))
      if (entry.is_regular_file()) files.push_back(entry.path());
    for (const auto& file : files) fs::remove(file);
    removed = true;
  };
  auto outcome = convertIntoFolders(sampleReader(source), existing.options(), onState);
  ASSERT_TRUE(removed);
  ASSERT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.result->isCancelled());
  EXPECT_GT(outcome.result->issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u)
      << outcome.result->csvData().value_or("");
  existing.keptAMadeFolder();
}

// The tree's own name may be a link to an empty folder on another disk, made there for the run: the
// run writes into that folder and keeps the link, and leaves nothing under a working name.
TEST(FolderWriter, AnEmptyTreeFolderReachedByALinkGetsTheTreeAndKeepsTheLink) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  testing::buildSampleFolderTree(source);
  const fs::path elsewhere = folder.path() / "other disk" / "Out";
  fs::create_directories(elsewhere);
  fs::create_directories(folder.path() / "dest");
  fs::create_directory_symlink(elsewhere, folder.path() / "dest" / "Out");
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string());
  options.copyReferencedMasterFiles_ = true;
  auto outcome = convertIntoFolders(sampleReader(source), options);
  ASSERT_TRUE(outcome.result);
  if (outcome.error) {
    try {
      std::rethrow_exception(outcome.error);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  EXPECT_EQ(outcome.result->masterCount().actual, 6);
  EXPECT_TRUE(fs::is_symlink(folder.path() / "dest" / "Out"));
  EXPECT_TRUE(fs::is_directory(elsewhere / "Masters"));
  EXPECT_EQ(partialCatalogsIn((folder.path() / "dest").string()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Every layout against the sample tree: where each file lands, in the reader's order.
TEST(FolderWriter, EveryLayoutGivesItsExpectedListing) {
  struct Item {
    const char* file;
    std::vector<std::string> folders[7];  // by layout raw value
  };
  using V = std::vector<std::string>;
  const std::vector<Item> items = {
      {"undated.jpg",
       {V{}, V{"Undated"}, V{"Undated"}, V{"Photos", "Undated"}, V{"Photos", "Undated"}, V{"Photos"}, V{"Undated"}}},
      {"a.jpg",
       {V{}, V{"2021", "03"}, V{"2021", "03", "07"}, V{"2021", "2021", "03"}, V{"2021", "2021", "03", "07"}, V{"2021"},
        V{"2021", "2021-03-07"}}},
      {"b.jpg",
       {V{}, V{"2021", "03"}, V{"2021", "03", "07"}, V{"2021", "2021", "03"}, V{"2021", "2021", "03", "07"}, V{"2021"},
        V{"2021", "2021-03-07"}}},
      {"c.jpg",
       {V{}, V{"2019", "01"}, V{"2019", "01", "02"}, V{"corrupt", "2019", "01"}, V{"corrupt", "2019", "01", "02"},
        V{"corrupt"}, V{"2019", "2019-01-02"}}},
      {"IMG_1.CR2",
       {V{}, V{"Undated"}, V{"Undated"}, V{"pair", "Undated"}, V{"pair", "Undated"}, V{"pair"}, V{"Undated"}}},
      {"IMG_1.JPG",
       {V{}, V{"2020", "05"}, V{"2020", "05", "03"}, V{"pair", "2020", "05"}, V{"pair", "2020", "05", "03"}, V{"pair"},
        V{"2020", "2020-05-03"}}},
  };
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  testing::buildSampleFolderTree(source);
  for (int raw = 0; raw <= 6; ++raw) {
    const auto layout = static_cast<FolderLayoutType>(raw);
    const std::string name = "Out" + std::to_string(raw);
    FoldersCatalogCreatorOptions options(name, (folder.path() / "dest").string(), layout);
    options.copyReferencedMasterFiles_ = true;
    options.exportSidecarXMP_ = true;
    options.ignoreVideos_ = true;
    ASSERT_TRUE(convertIntoFolders(sampleReader(source), options).result) << shortName(layout);

    std::set<std::string> expected{"Masters/"};
    for (const auto& item : items) {
      std::string path = "Masters/";
      for (const auto& component : item.folders[raw]) {
        path += component + "/";
        expected.insert(path);
      }
      expected.insert(path + item.file);
      // A second file with the same base name in one folder keeps its full name in its sidecar.
      const std::string stem = fs::path(item.file).stem().string();
      expected.insert(expected.count(path + stem + ".xmp") ? path + item.file + ".xmp" : path + stem + ".xmp");
    }
    auto listing = testing::treeListing(folder.path() / "dest" / name);
    EXPECT_EQ(std::set<std::string>(listing.begin(), listing.end()), expected) << shortName(layout);

    // What each sidecar says does not depend on the layout.
    std::map<std::string, std::string> sidecarOf;  // file name -> sidecar path below the output
    std::set<std::string> taken;
    for (const auto& item : items) {
      std::string path = "Masters/";
      for (const auto& component : item.folders[raw]) path += component + "/";
      const std::string stem = path + fs::path(item.file).stem().string() + ".xmp";
      sidecarOf[item.file] = taken.insert(stem).second ? stem : path + item.file + ".xmp";
    }
    const fs::path out = folder.path() / "dest" / name;
    auto b = readXMPSideCar((out / sidecarOf["b.jpg"]).string());
    ASSERT_TRUE(b) << shortName(layout);
    EXPECT_EQ(b->rating, 4);
    EXPECT_EQ(b->title, "Beach");
    EXPECT_EQ(b->label, "Red");
    EXPECT_EQ(b->keywords, (std::vector<std::string>{"Travel|Paris", "Sea"}));
    auto a = readXMPSideCar((out / sidecarOf["a.jpg"]).string());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->rating, 5);
    EXPECT_EQ(a->caption, "From ON1");
    EXPECT_EQ(a->keywords, std::vector<std::string>{"Family|Kids"});
    auto jpeg = readXMPSideCar((out / sidecarOf["IMG_1.JPG"]).string());
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->rating, 3);
    EXPECT_EQ(jpeg->title, "From DxO");
    auto undated = readXMPSideCar((out / sidecarOf["undated.jpg"]).string());
    ASSERT_TRUE(undated);
    EXPECT_FALSE(undated->rating);
    EXPECT_FALSE(undated->captureDateText);

    // A second run of the same layout writes the same files with the same bytes.
    FoldersCatalogCreatorOptions again(name + "-again", (folder.path() / "dest").string(), layout);
    again.copyReferencedMasterFiles_ = true;
    again.exportSidecarXMP_ = true;
    again.ignoreVideos_ = true;
    ASSERT_TRUE(convertIntoFolders(sampleReader(source), again).result);
    const fs::path outAgain = folder.path() / "dest" / (name + "-again");
    EXPECT_EQ(testing::treeListing(outAgain), listing) << shortName(layout);
    for (const auto& entry : listing) {
      if (fs::is_regular_file(out / entry)) {
        EXPECT_EQ(tests::readText(outAgain / entry), tests::readText(out / entry)) << shortName(layout) << " " << entry;
      }
    }
  }
}

}  // namespace
}  // namespace tremoline::kit

#include "kit/adjustments/secondary_adjustments.h"
#include "kit/sidecars/sidecar_adjustment_stacks.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {
namespace {

// A stack whose develop and local groups a test sets.
class GradedStack final : public SideCarAdjustmentStack {
 public:
  GradedStack() : SideCarAdjustmentStack(false, false, std::nullopt) {}
  std::string debugDescription() const override { return "GradedStack"; }
  std::string description() const override { return "GradedStack"; }
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override { return develop; }
  std::optional<GradientBasedCorrections> gradientBasedCorrections() const override { return gradients; }
  std::optional<PhotoDevelopmentAdjustment> develop;
  std::optional<GradientBasedCorrections> gradients;
};

TEST(FolderWriter, GradesHowMuchOfTheEditsAFolderTreeKeeps) {
  using Q = AdjustmentConversionQuality;
  GradedStack empty;
  EXPECT_EQ(folderConversionQuality(empty), Q::exact);

  GradedStack vignette;
  vignette.develop = PhotoDevelopmentAdjustment(CatalogType::dxo());
  vignette.develop->vignetting = CreativeVignetting{};
  vignette.develop->vignetting->isEnabled = true;
  vignette.develop->vignetting->amount = 0.0;
  EXPECT_EQ(folderConversionQuality(vignette), Q::exact);
  vignette.develop->vignetting->amount = 0.2;
  EXPECT_EQ(folderConversionQuality(vignette), Q::approximate);
  vignette.gradients = GradientBasedCorrections{};
  vignette.gradients->isEnabled = true;
  vignette.gradients->gradientCount = 1;
  EXPECT_EQ(folderConversionQuality(vignette), Q::withLosses);

  GradedStack effects;
  effects.develop = PhotoDevelopmentAdjustment(CatalogType::dxo());
  effects.develop->effects.isEnabled = true;
  effects.develop->effects.clarity = 0.0;
  effects.develop->effects.texture = 15.0;
  EXPECT_EQ(folderConversionQuality(effects), Q::approximate);

  GradedStack sharpening;
  sharpening.develop = PhotoDevelopmentAdjustment(CatalogType::dxo());
  sharpening.develop->details.isEnabled = true;
  sharpening.develop->details.sharpening = 40.0;
  sharpening.develop->details.isDefaultSharpeningForApp = true;
  EXPECT_EQ(folderConversionQuality(sharpening), Q::exact);
  sharpening.develop->details.isDefaultSharpeningForApp = false;
  EXPECT_EQ(folderConversionQuality(sharpening), Q::withLosses);

  // ON1 edits cannot be expressed at all; DxO's own edits are native but supported.
  EXPECT_EQ(folderConversionQuality(On1ImageAdjustmentStack(std::string("a.CR2"))), Q::withLosses);
}

TEST(FolderWriter, PreviewsAreAskedOfReadersThatKeepThem) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  testing::buildSampleFolderTree(source);
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string());
  options.copyReferencedMasterFiles_ = true;
  options.previewImportType_ = PreviewImportType::Always;
  auto outcome = convertIntoFolders(sampleReader(source), options);
  ASSERT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.error);
  // The folder reader keeps no rendered previews: the previews folder stays empty, nothing counts.
  EXPECT_TRUE(fs::is_directory(folder.path() / "dest" / "Out" / "Previews"));
  EXPECT_TRUE(fs::is_empty(folder.path() / "dest" / "Out" / "Previews"));
  EXPECT_EQ(outcome.result->previewsCount(), 0);
  // A reader that keeps previews gets the closing count, here that none came.
  const auto none = CatalogCreatorIssueSubCategory::message("No previews were exported");
  EXPECT_EQ(outcome.result->issueCount(CatalogCreatorIssueCategory::catalogContent, none), 1u);

  // The folder writer says so even of a run that asked for no previews.
  FoldersCatalogCreatorOptions without("Without", (folder.path() / "dest").string());
  without.copyReferencedMasterFiles_ = true;
  outcome = convertIntoFolders(sampleReader(source), without);
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(outcome.result->issueCount(CatalogCreatorIssueCategory::catalogContent, none), 1u);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Which source file each copy in the masters folder is, by content, and the sidecar names.
struct FlatOutcome {
  std::map<std::string, std::string> copies;  // copy name → source path relative to the tree
  std::vector<std::string> sidecars;
};

FlatOutcome convertFlat(const fs::path& source, const fs::path& destination, PreviewImportType previews) {
  FoldersCatalogCreatorOptions options("Out", destination.string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  options.previewImportType_ = previews;
  auto outcome = convertIntoFolders(FinderCatalogHelper::make(source.string(), {}), options);
  EXPECT_TRUE(outcome.result && !outcome.error);
  std::map<std::string, std::string> sources;
  for (const auto& item : fs::recursive_directory_iterator(source)) {
    if (item.is_regular_file()) sources[tests::readText(item.path())] = fs::relative(item.path(), source).string();
  }
  FlatOutcome flat;
  for (const auto& item : fs::directory_iterator(destination / "Out" / "Masters")) {
    const std::string name = item.path().filename().string();
    if (item.path().extension() == ".xmp") {
      flat.sidecars.push_back(name);
    } else {
      flat.copies[name] = sources[tests::readText(item.path())];
    }
  }
  std::sort(flat.sidecars.begin(), flat.sidecars.end());
  return flat;
}

TEST(FolderWriter, CopiesMadeSeveralAtATimeGetTheNamesOfThePlainOrder) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  // Names that meet in one flat folder, names their renamings reach, names in other letter cases.
  int minute = 0;
  const auto put = [&](const std::string& path) {
    char date[32];
    std::snprintf(date, sizeof date, "2021:05:01 10:%02d:00", minute++);
    testing::writeBytes(source / path, testing::datedJpeg(date, std::nullopt));
  };
  for (const std::string folderName : {"a", "b", "c"}) {
    for (const auto& name : std::vector<std::string>{"IMG_1.jpg", "IMG_11.jpg", "IMG_1.JPG", "IMG_1.cr2.jpg",
                                                     "only_" + folderName + ".jpg"})
      put(folderName + "/" + name);
  }
  put("IMG_111.jpg");
  put("IMG_12.jpg");
  // Listed after the renamed copies that take its name.
  put("z/IMG_13.jpg");
  for (int i = 0; i < 40; ++i) put("many/P" + std::to_string(i) + ".jpg");

  const auto together = convertFlat(source, folder.path() / "together", PreviewImportType::Never);
  // With previews the copies run one by one in their order: the same names.
  const auto inOrder = convertFlat(source, folder.path() / "inOrder", PreviewImportType::Always);
  EXPECT_EQ(together.copies, inOrder.copies);
  EXPECT_EQ(together.sidecars, inOrder.sidecars);
  ASSERT_EQ(together.copies.size(), 58u);
  // Names in other letter cases are one name on a Mac or a PC: they are renamed as well.
  const std::map<std::string, std::string> renamed = {
      {"IMG_1.JPG", "a/IMG_1.JPG"},          {"IMG_11.jpg", "a/IMG_1.jpg"},       {"IMG_13.JPG", "b/IMG_1.JPG"},
      {"IMG_14.jpg", "b/IMG_1.jpg"},         {"IMG_15.JPG", "c/IMG_1.JPG"},       {"IMG_16.jpg", "c/IMG_1.jpg"},
      {"IMG_111.jpg", "IMG_111.jpg"},        {"IMG_112.jpg", "a/IMG_11.jpg"},     {"IMG_113.jpg", "b/IMG_11.jpg"},
      {"IMG_114.jpg", "c/IMG_11.jpg"},       {"IMG_12.jpg", "IMG_12.jpg"},        {"IMG_131.jpg", "z/IMG_13.jpg"},
      {"IMG_1.cr21.jpg", "b/IMG_1.cr2.jpg"}, {"IMG_1.cr22.jpg", "c/IMG_1.cr2.jpg"},
  };
  for (const auto& [name, from] : renamed) EXPECT_EQ(together.copies.at(name), from) << name;
  EXPECT_EQ(together.sidecars.size(), 58u);

  // Into the same folder again: every name is taken, so every copy is renamed, as in order.
  const auto again = convertFlat(source, folder.path() / "together", PreviewImportType::Never);
  const auto againInOrder = convertFlat(source, folder.path() / "inOrder", PreviewImportType::Always);
  EXPECT_EQ(again.copies, againInOrder.copies);
  EXPECT_EQ(again.copies.size(), 116u);
}

// Past the number of folders the writer keeps open at once, the copies still land where the
// copies made one by one in their order land, names and sidecars alike.
TEST(FolderWriter, CopiesIntoManyDayFoldersGetTheNamesOfThePlainOrder) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  for (int day = 0; day < 100; ++day) {
    char date[32];
    std::snprintf(date, sizeof date, "2021:%02d:%02d 10:00:00", 1 + day / 25, 1 + day % 25);
    // Two files of one name in one day folder meet; the third has its name to itself.
    for (const std::string& path : {"a/IMG_" + std::to_string(day) + ".jpg", "b/IMG_" + std::to_string(day) + ".jpg",
                                    "c/only_" + std::to_string(day) + ".jpg"})
      testing::writeBytes(source / path, testing::datedJpeg(date, std::nullopt));
  }
  const auto listing = [&](const fs::path& destination, PreviewImportType previews) {
    FoldersCatalogCreatorOptions options("Out", destination.string(), FolderLayoutType::YearMonthDay);
    options.copyReferencedMasterFiles_ = true;
    options.exportSidecarXMP_ = true;
    options.previewImportType_ = previews;
    const auto outcome = convertIntoFolders(FinderCatalogHelper::make(source.string(), {}), options);
    EXPECT_TRUE(outcome.result && !outcome.error);
    std::set<std::string> files;
    const fs::path masters = destination / "Out" / "Masters";
    for (const auto& item : fs::recursive_directory_iterator(masters))
      if (item.is_regular_file()) files.insert(fs::relative(item.path(), masters).string());
    return files;
  };
  const auto together = listing(folder.path() / "together", PreviewImportType::Never);
  EXPECT_EQ(together.size(), 600u);
  EXPECT_TRUE(together.count("2021/04/25/IMG_991.jpg") && together.count("2021/04/25/IMG_991.xmp"));
  EXPECT_EQ(together, listing(folder.path() / "inOrder", PreviewImportType::Always));
}

// A Live Photo's motion takes the name its still was given: a still renamed for a name taken in the
// flat folder keeps its motion, and the still that took the name gets no other one's.
TEST(FolderWriter, ALivePhotosMotionFollowsItsStillsRenamedCopy) {
  tests::TemporaryFolder folder;
  const fs::path source = folder.path() / "Photos";
  testing::writeBytes(source / "a" / "IMG_0001.JPG", testing::datedJpeg("2021:05:01 10:00:00", std::nullopt));
  testing::writeBytes(source / "b" / "IMG_0001.JPG", testing::datedJpeg("2021:05:01 11:00:00", std::nullopt));
  ASSERT_TRUE(test::writeRotatedMP4((source / "b" / "IMG_0001.MOV").string(), 32, 24, 0, 30));
  const auto flat = convertFlat(source, folder.path() / "out", PreviewImportType::Never);
  ASSERT_EQ(flat.copies.size(), 3u) << ::testing::PrintToString(flat.copies);
  std::map<std::string, std::string> stemOfSource;
  for (const auto& [name, from] : flat.copies) stemOfSource[from] = fs::path(name).stem().string();
  EXPECT_EQ(stemOfSource.at("b/IMG_0001.MOV"), stemOfSource.at("b/IMG_0001.JPG"));
  EXPECT_NE(stemOfSource.at("b/IMG_0001.MOV"), stemOfSource.at("a/IMG_0001.JPG"));
  // The motion's sidecar is named after the motion's copy, beside the still's.
  EXPECT_EQ(flat.sidecars, (std::vector<std::string>{"IMG_0001.xmp", "IMG_00011.MOV.xmp", "IMG_00011.xmp"}));
}

}  // namespace
}  // namespace tremoline::kit

#include <stdlib.h>
#include <sys/stat.h>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_previews_fixture.h"

namespace tremoline::kit {
namespace {

// A preview handed out by the Lightroom reader lies in its private folder (owner-only, named by a
// uuid): its copy in the tree is named after its master with the preview's own extension, and
// anyone who may read the masters' copies may read it.
TEST(FolderWriter, APreviewGetsItsFormatsExtensionAndTheModeOfTheMastersCopies) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  fs::create_directories(photos);
  std::ofstream(photos / "edited.jpg") << "edited";
  ::chmod((photos / "edited.jpg").c_str(), 0644);
  const std::string source = (folder.path() / "Source.lrcat").string();
  std::int64_t edited = 0;
  {
    tests::LightroomFixture f(source);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    edited = f.addMaster("EDITED", f.addFolder(root, ""), "edited");
    f.addDevelopSettings(edited, tests::LightroomFixture::developText("Exposure2012 = 0.5"));
    f.close();
  }
  {
    tests::LightroomPreviewsFixture previews(source);
    previews.addPyramidWithLevels(edited, "8D3A61F2", "d1", {120, 240});
    previews.writePyramidFile(
        "8D3A61F2", "d1",
        {tests::LightroomPreviewsFixture::jpeg(12, 8), tests::LightroomPreviewsFixture::jpeg(24, 16)});
    previews.close();
  }
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string());
  options.copyReferencedMasterFiles_ = true;
  options.previewImportType_ = PreviewImportType::Always;
  options.previewImportQuality_ = PreviewImportQuality::AnySize;
  // The reader writes the previews it hands out into the temporary folder: this test's own.
  const char* previous = std::getenv("TMPDIR");
  const std::string kept = previous ? previous : "";
  fs::create_directories(folder.path() / "tmp");
  setenv("TMPDIR", (folder.path() / "tmp").c_str(), 1);
  const mode_t mask = ::umask(022);
  auto reader = LightroomCatalogHelper::make(
      source, CatalogHelperConfiguration{
                  CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  const auto outcome = convertIntoFolders(reader, options);
  ::umask(mask);
  if (previous)
    setenv("TMPDIR", kept.c_str(), 1);
  else
    unsetenv("TMPDIR");
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(outcome.result->previewsCount(), 1) << outcome.result->csvData().value_or("");
  std::vector<fs::path> files;
  for (const auto& item : fs::recursive_directory_iterator(folder.path() / "dest" / "Out" / "Previews"))
    if (item.is_regular_file()) files.push_back(item.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), "edited.jpg");
  struct stat info {};
  ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace tremoline::kit

#include "core/db/database.h"
#include "kit/metadata/xml_element.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/face_capabilities.h"
#include "support/kit/lightroom/lightroom_face_links.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/photos/photos_library_fixture.h"

namespace tremoline::kit {
namespace {

struct WrittenRegion {
  std::string name;
  double x = 0, y = 0;
  bool dimensions = false;
};

// The regions of a sidecar, as an MWG reader finds them below its descriptions.
// An XMP real, which has a decimal point whatever the locale.
double decimal(const std::string& text) {
  double value = std::nan("");
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::vector<WrittenRegion> regionsOf(const std::string& xmp) {
  std::vector<WrittenRegion> found;
  const auto root = XMLElement::parse(xmp);
  if (!root) return found;
  const auto* rdf = root->child("rdf:RDF");
  if (!rdf) return found;
  for (const auto& description : rdf->children) {
    const auto* regions = description.child("mwg-rs:Regions");
    if (!regions) continue;
    const bool dimensions = regions->child("mwg-rs:AppliedToDimensions") != nullptr;
    const auto* list = regions->child("mwg-rs:RegionList");
    const auto* bag = list ? list->child("rdf:Bag") : nullptr;
    if (!bag) continue;
    for (const auto& item : bag->children) {
      WrittenRegion region;
      region.dimensions = dimensions;
      if (const auto* name = item.child("mwg-rs:Name")) region.name = name->text.value_or("");
      if (const auto* area = item.child("mwg-rs:Area")) {
        region.x = decimal(area->attributes.at("stArea:x"));
        region.y = decimal(area->attributes.at("stArea:y"));
      }
      found.push_back(region);
    }
  }
  return found;
}

// Photos' faces (centres measured from the bottom left) land in the sidecars as MWG regions of
// their people, measured from the top left, beside the names PersonInImage lists.
TEST(FolderWriter, DetectedFacesBecomeMWGRegionsOfTheirPeople) {
  tests::TemporaryFolder folder;
  const auto photos = tremoline::testing::buildPhotosSampleLibrary(
      folder.path() / "photos", tremoline::testing::currentPhotosGenerations().back());
  auto source = CatalogHelperFactory::getCatalogHelper(photos.package.string(), {});
  ASSERT_TRUE(source);
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string());
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(source, options);
  ASSERT_TRUE(outcome.result);
  // The source's own reading: each person's name once per face.
  std::multiset<std::string> expected;
  for (const auto& person : capability<HasPeople>(source.get())->people())
    for (std::size_t i = 0; i < capability<HasFaces>(source.get())->detectedFaces(person->uuid()).size(); ++i)
      expected.insert(person->name());
  ASSERT_EQ(expected.size(), 3u);
  std::map<std::string, std::vector<WrittenRegion>> bySidecar;
  for (const auto& item : fs::recursive_directory_iterator(folder.path() / "dest" / "Out"))
    if (item.is_regular_file() && item.path().extension() == ".xmp")
      if (auto regions = regionsOf(tests::readText(item.path())); !regions.empty())
        bySidecar[item.path().stem().string()] = std::move(regions);
  std::multiset<std::string> names;
  for (const auto& [file, regions] : bySidecar)
    for (const auto& region : regions) {
      names.insert(region.name);
      EXPECT_TRUE(region.dimensions) << file;
    }
  EXPECT_EQ(names, expected);
  // The people the sidecars show are counted as converted: the report does not call them lost.
  EXPECT_EQ(outcome.result->facesCount().expected, 2);
  EXPECT_EQ(outcome.result->facesCount().actual, 2);
  // The harbour's face: centre (0.25, 0.25) from the bottom left.
  const auto harbour = bySidecar.find("IMG_1002");
  ASSERT_NE(harbour, bySidecar.end()) << ::testing::PrintToString(names);
  ASSERT_EQ(harbour->second.size(), 1u);
  EXPECT_NEAR(harbour->second[0].x, 0.25, 1e-6);
  EXPECT_NEAR(harbour->second[0].y, 0.75, 1e-6);
}

// Lightroom names a face by the link of its region to a person keyword, whether or not the photo
// carries that keyword itself: each region keeps its person's name in the sidecar, and the tree
// reads the face back as that person's.
TEST(FolderWriter, ALightroomFaceKeepsItsPersonsNameWithoutThePhotosKeyword) {
  tests::TemporaryFolder folder;
  const std::string catalog = testing::buildFacesWithoutKeywordsLightroomCatalog(folder.path());
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Flat);
  options.exportSidecarXMP_ = true;
  options.copyReferencedMasterFiles_ = true;
  ASSERT_TRUE(convertIntoFolders(CatalogHelperFactory::getCatalogHelper(catalog, {}), options).result);
  std::map<std::string, std::vector<std::string>> written, readBack;
  for (const auto& item : fs::recursive_directory_iterator(folder.path() / "dest" / "Out"))
    if (item.is_regular_file() && item.path().extension() == ".xmp")
      for (const auto& region : regionsOf(tests::readText(item.path())))
        written[item.path().stem().string()].push_back(region.name);
  const std::map<std::string, std::vector<std::string>> expected{
      {"IMG_1", {"\u5C71\u7530 \u592A\u90CE"}}, {"IMG_2", {"\u5C71\u7530 \u592A\u90CE"}}, {"IMG_3", {"Jose\u0301"}}};
  EXPECT_EQ(written, expected);

  auto tree = FinderCatalogHelper::make((folder.path() / "dest" / "Out").string(), {});
  ASSERT_TRUE(tree);
  tree->load(CatalogLoadingHint::standard);
  std::vector<std::pair<std::string, std::string>> faces;
  for (const auto& master : tree->masters(CancellationToken{}))
    for (const auto& face : tree->detectedFaces(*master))
      faces.emplace_back(fs::path(master->fileName().value_or("")).stem().string(), face->faceUuid());
  // The people are known once the masters' regions are read.
  std::map<std::string, std::string> names;
  for (const auto& person : tree->people()) names[person->uuid()] = person->name();
  for (const auto& [file, person] : faces) readBack[file].push_back(names[person]);
  EXPECT_EQ(readBack, expected);
}

// A face Photos found at the edge of the frame has its square partly outside the photo. The tree's
// sidecar keeps the region as written; read back, the region is still Anna's, or the reading names
// the region it leaves out.
TEST(FolderWriter, ARegionCrossingThePhotosEdgeReadsBackOrIsNamed) {
  tests::TemporaryFolder folder;
  const auto shape = tremoline::testing::currentPhotosGenerations().back();
  const auto photos = tremoline::testing::buildPhotosSampleLibrary(folder.path() / "photos", shape);
  {
    core::db::Database db(photos.database.string());
    // The harbour's face (Anna's): its centre near the right edge, its square beyond it by 0.01.
    db.execute("UPDATE ZDETECTEDFACE SET ZCENTERX = 0.96, ZSIZE = 0.1 WHERE ZUUID = 'F2'");
  }
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string());
  options.exportSidecarXMP_ = true;
  ASSERT_TRUE(convertIntoFolders(CatalogHelperFactory::getCatalogHelper(photos.package.string(), {}), options).result);
  std::optional<fs::path> sidecar;
  for (const auto& item : fs::recursive_directory_iterator(folder.path() / "dest" / "Out"))
    if (item.path().extension() == ".xmp" && item.path().stem() == "IMG_1002") sidecar = item.path();
  ASSERT_TRUE(sidecar);
  const auto written = regionsOf(tests::readText(*sidecar));
  ASSERT_EQ(written.size(), 1u) << "the fixture's region is written";

  auto tree = FinderCatalogHelper::make((folder.path() / "dest" / "Out").string(), {});
  ASSERT_TRUE(tree);
  tree->load(CatalogLoadingHint::standard);
  int annasRegions = 0;
  for (const auto& master : tree->masters(CancellationToken{}))
    if (master->fileName() && fs::path(*master->fileName()).stem() == "IMG_1002")
      for (const auto& face : tree->detectedFaces(*master))
        for (const auto& person : tree->people())
          if (person->uuid() == face->faceUuid() && person->name() == "Anna") ++annasRegions;
  bool named = false;
  for (const auto& loss : tree->readingLosses()) named = named || loss.message.find("IMG_1002") != std::string::npos;
  EXPECT_TRUE(annasRegions == 1 || named) << "Anna's region was left out of the reading without a word";
}

}  // namespace
}  // namespace tremoline::kit
