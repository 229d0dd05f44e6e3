/*
 * Drives whole Lightroom exports over fake readers and looks at how they end, then tests a few
 * helpers of the export directly. An export test goes through runExport, which prepares a
 * coordinator, may cancel it, subscribes to the export and gathers states, errors and the result
 * in a Run. Tests then compare that record, and several open the written catalog with SQL to see
 * what reached the tables. The later tests skip the export and call the coordinator's task list,
 * the folder helper or the creator with hand-made input.
 */
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_folder_helper.h"
#include "kit/lightroom/tasks/lr_keyword_creation_task.h"
#include "kit/model/catalog_definitions.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/lrwriter/lightroom_catalog_invariants.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::FakeCatalog;
using testing::FakeReader;
using tests::TemporaryFolder;

// A reader whose summary has photo counts but no video counts.
class NoVideoCountReader final : public testing::FakeBareReader {
 public:
  // The fake catalog has one photo, so the missing video counts are the one thing that sets this
  // reader apart from a bare fake.
  NoVideoCountReader() : FakeBareReader(testing::makeFakeCatalog(1)) {}
  std::optional<CatalogInfo> getInfo() override {
    auto info = FakeBareReader::getInfo();
    // An empty summary is passed on as it is; only a summary that exists loses its video counts.
    if (info) info->videoCount.reset();
    return info;
  }
};

// What one export reported, in order of arrival. completions counts calls of the result callback,
// while completed is set by the stream's own completion handler, so a test can tell an export that
// delivered a result and then failed from one that ran to its normal end.
struct Run {
  std::vector<CatalogCreationState> states;
  std::vector<std::string> errors;
  int completions = 0;
  std::optional<CatalogCreatorResult> result;
  bool completed = false;
  // Held here so that the creator outlives the coordinator, which is a local of runExport.
  std::shared_ptr<LightroomCatalogCreator> creator;
};

// Turns an error into text that can be compared: the case number for a CatalogCreatorError, the
// message for another std::exception, so that an unexpected error shows its message in the failed
// comparison. An exception_ptr can only be looked into by throwing it again, and it must not be
// null, since rethrowing a null one is undefined.
std::string errorCase(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const CatalogCreatorError& e) {
    return std::to_string(static_cast<int>(e.which()));
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Prepares and exports through the coordinator; `onState` may cancel it.
Run runExport(const std::shared_ptr<CatalogHelper>& reader, const LightroomCatalogCreatorOptions& options,
              const std::function<void(ConversionCoordinator&, const CatalogCreationState&)>& onState = {},
              bool cancelFirst = false) {
  // The handlers below write into this local by reference and nothing here waits, so the export
  // has to be over when subscribe returns.
  Run run;
  run.creator = LightroomCatalogCreator::make(&options);
  ConversionCoordinator coordinator(reader, run.creator);
  {
    // Preparation has its own block, so its subscription is gone before the export starts. Both
    // handlers ignore what they get: a failure while preparing shows only through what the export
    // does next.
    auto s = coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {});
  }
  // The request falls between preparing and exporting, before a single export step has begun.
  if (cancelFirst) coordinator.cancel([] {});
  auto s =
      coordinator
          .exportCatalog([&](const CatalogCreatorResult& result) {
            ++run.completions;
            run.result = result;
          })
          .subscribe(
              [&](const CatalogCreationState& state) {
                // The state is recorded before onState sees it, so a state that triggers a cancel
                // is still part of the record.
                run.states.push_back(state);
                if (onState) onState(coordinator, state);
              },
              [&](std::exception_ptr error) { run.errors.push_back(errorCase(error)); }, [&] { run.completed = true; });
  return run;
}

// Gives the same text as errorCase does for a CatalogCreatorError of this case, which lets the
// tests compare plain strings.
std::string caseNumber(CatalogCreatorError::Case which) { return std::to_string(static_cast<int>(which)); }

// GoogleTest builds a new fixture for each test, so each export writes into a temporary folder of
// its own.
class LightroomExportEdgeTest : public ::testing::Test {
 protected:
  // The catalog goes into an "out" folder below the temporary one, which keeps it apart from
  // source files a test puts beside it. Copying referenced masters is switched on, so originals
  // given by path end up in the output too.
  LightroomCatalogCreatorOptions options(LRLibraryVersion version = LRLibraryVersion::v12) const {
    LightroomCatalogCreatorOptions o("Edge", version, (folder.path() / "out").string());
    o._copyReferencedMasterFiles = true;
    return o;
  }
  // Repeats the catalog name and the "out" folder from options(); if one changes, the other must
  // follow, or the tests open the wrong path.
  std::string catalogPath() const { return (folder.path() / "out" / "Edge" / "Edge.lrcat").string(); }

  TemporaryFolder folder;
};

// The failure comes before a state is sent. The result callback still runs once, but the stream
// ends through its error handler, so completed stays false.
TEST_F(LightroomExportEdgeTest, ASummaryWithoutVideoCountsEndsWithOneErrorAndOneCompletion) {
  const auto run = runExport(std::make_shared<NoVideoCountReader>(), options());
  EXPECT_TRUE(run.states.empty());
  EXPECT_EQ(run.errors, std::vector<std::string>{caseNumber(CatalogCreatorError::Case::inconsistentState)});
  EXPECT_EQ(run.completions, 1);
  EXPECT_FALSE(run.completed);
}

// A cancel made this early is a quiet end: a single state at progress 0, a result marked as
// cancelled and no error. This differs from a cancel during the tasks, which reports the cancelled
// case.
TEST_F(LightroomExportEdgeTest, CancelledBeforeTheStepsCompletesOnceWithoutTasksOrError) {
  const auto run = runExport(std::make_shared<FakeReader>(testing::makeFakeCatalog(2)), options(), {}, true);
  ASSERT_EQ(run.states.size(), 1u);
  EXPECT_EQ(run.states.front().mainProgress, 0.0);
  EXPECT_TRUE(run.errors.empty());
  EXPECT_EQ(run.completions, 1);
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.result->isCancelled());
  // The catalog file is there with its tables, but neither of the two fake photos has a row.
  core::db::Database db(catalogPath());
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryFile").value(), 0);
}

TEST_F(LightroomExportEdgeTest, CancelledWhileTheTasksRunEndsWithTheEndStateThenTheCancelledError) {
  bool asked = false;
  const auto run = runExport(std::make_shared<FakeReader>(testing::makeFakeCatalog(3)), options(),
                             [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                               // The flag limits the request to the first state that carries the
                               // database message, even if later states repeat it.
                               if (!asked && state.message == coordinator.writingDBMessage()) {
                                 asked = true;
                                 coordinator.cancel([] {});
                               }
                             });
  // Shows that the moment for cancelling was reached at all; without it the expectations below
  // would fail for a reason that is hard to see.
  ASSERT_TRUE(asked);
  EXPECT_EQ(run.errors, std::vector<std::string>{caseNumber(CatalogCreatorError::Case::cancelled)});
  EXPECT_EQ(run.completions, 1);
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.result->isCancelled());
  EXPECT_FALSE(run.completed);
  ASSERT_FALSE(run.states.empty());
  // The last state stands at full progress although the work was cut short, so progress 1.0 alone
  // does not mean success.
  EXPECT_EQ(run.states.back().mainProgress, 1.0);
}

TEST_F(LightroomExportEdgeTest, UsageNotesStoreProviderAndCounterFollowTheOptions) {
  for (const auto version : {LRLibraryVersion::v12, LRLibraryVersion::v8}) {
    // Both versions use the catalog name "Edge", so each gets its own folder and cannot meet the
    // other's files.
    TemporaryFolder out;
    LightroomCatalogCreatorOptions o("Edge", version, out.path().string(), std::string("MY-STORE-PROVIDER"));
    const auto run = runExport(std::make_shared<FakeReader>(testing::makeFakeCatalog(2)), o);
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.completed);
    EXPECT_EQ(run.completions, 1);
    // The first number of the pair is the count of notes: one for v12 and two for v8.
    const auto notes = run.result->issueCounts(CatalogCreatorIssueCategory::catalogUsage).first;
    EXPECT_EQ(notes, version == LRLibraryVersion::v8 ? 2u : 1u) << name(version);
    const std::string path = (out.path() / "Edge" / "Edge.lrcat").string();
    core::db::Database db(path);
    EXPECT_EQ(db.fetchValue<std::string>("SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_storeProviderID'"),
              "MY-STORE-PROVIDER");
    // The counter covers every identifier, those drawn while the tasks ran included.
    EXPECT_EQ(testing::lightroomCatalogProblems(path), std::vector<std::string>{}) << name(version);
  }
}

TEST_F(LightroomExportEdgeTest, SourceNamesBecomeSafeFileNamesThatKeepTheFileExtension) {
  const fs::path files = folder.path() / "files";
  fs::create_directories(files);
  // The sources must exist on disk because the export copies them.
  std::ofstream(files / "a.jpg") << "a";
  std::ofstream(files / "b.jpg") << "b";
  std::ofstream(files / "c.jpg") << "c";
  FakeCatalog catalog;
  // Three traps in one catalog. The first name would climb two folders up if used as a path, and
  // the other two differ only in case, which would collide on a file system that ignores case.
  // None of the names has an extension, so ".jpg" has to come from the source path.
  catalog.masters = {{"M1", "../../escape", (files / "a.jpg").string()},
                     {"M2", "Sunset", (files / "b.jpg").string()},
                     {"M3", "sunset", (files / "c.jpg").string()}};
  catalog.versions = {{"V1", "M1"}, {"V2", "M2"}, {"V3", "M3"}};
  const auto run = runExport(std::make_shared<FakeReader>(catalog), options());
  ASSERT_TRUE(run.result);
  EXPECT_EQ(testing::lightroomCatalogProblems(catalogPath()), std::vector<std::string>{});
  const fs::path masters = folder.path() / "out" / "Masters";
  std::vector<std::string> copies;
  // Walks the whole output and not just Masters, so that a copy placed beside that folder is found
  // too. For such a file, say out/x.jpg, the path relative to Masters is "../x.jpg", and the check
  // of the components fails.
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".jpg") continue;
    const auto relative = entry.path().lexically_relative(masters);
    // Compares whole path components, so ".._.._escape.jpg" passes: its dots are part of one file
    // name once the slashes have become underscores.
    for (const auto& component : relative) EXPECT_NE(component, "..") << entry.path();
    copies.push_back(relative.string());
  }
  // Directory iteration has no fixed order. Sorted by bytes, the dot comes before "1", and "1"
  // before the capital S.
  std::sort(copies.begin(), copies.end());
  // The second sunset moves into a numbered subfolder and keeps its name, instead of being renamed
  // or overwriting the first.
  EXPECT_EQ(copies, (std::vector<std::string>{".._.._escape.jpg", "1/sunset.jpg", "Sunset.jpg"}));
  core::db::Database db(catalogPath());
  std::vector<std::string> names;
  for (const auto& row : db.fetchAll("SELECT originalFilename FROM AgLibraryFile ORDER BY originalFilename"))
    names.push_back(row.require<std::string>("originalFilename"));
  // The table holds the bare file names, so the subfolder "1" does not show here.
  EXPECT_EQ(names, (std::vector<std::string>{".._.._escape.jpg", "Sunset.jpg", "sunset.jpg"}));
}

TEST_F(LightroomExportEdgeTest, AReaderWithoutKeywordsGetsTheRootAndTheThreeMigrationKeywords) {
  const auto run = runExport(std::make_shared<FakeReader>(testing::makeFakeCatalog(1)), options());
  ASSERT_TRUE(run.result);
  core::db::Database db(catalogPath());
  std::vector<std::string> names;
  // The root keyword has no name in the table, so coalesce gives it a label that can be compared
  // and that sorts before the letters.
  for (const auto& row : db.fetchAll("SELECT coalesce(name, '<root>') AS name FROM AgLibraryKeyword ORDER BY name"))
    names.push_back(row.require<std::string>("name"));
  EXPECT_EQ(names,
            (std::vector<std::string>{"<root>", "Has a migrated preview", "Migrated preview", "Missing LR preview"}));
}

TEST(LightroomCoordinatorRouting, PreTasksRunBeforeEverythingListedEarlierInReverseOrder) {
  // The list of tasks is all that is used here, so neither photos nor a creator are needed.
  ConversionCoordinator coordinator(std::make_shared<FakeReader>(testing::makeFakeCatalog(0)), nullptr);
  auto core = std::make_shared<LRKeywordCreationTask>(nullptr);
  auto a = std::make_shared<LRKeywordCreationTask>(nullptr);
  auto b = std::make_shared<LRKeywordCreationTask>(nullptr);
  // Each pre-task goes to the front of the list: [core], then [a, core], then [b, a, core]. The
  // three tasks are of one class, so the checks compare pointers.
  coordinator.addTask(core, CoordinatorTaskType::coreTask);
  coordinator.addTask(a, CoordinatorTaskType::preTask);
  coordinator.addTask(b, CoordinatorTaskType::preTask);
  ASSERT_EQ(coordinator.coreTasks().size(), 3u);
  EXPECT_EQ(coordinator.coreTasks()[0], b);
  EXPECT_EQ(coordinator.coreTasks()[1], a);
  EXPECT_EQ(coordinator.coreTasks()[2], core);
}

// A master that only names a file and a capture date, for placing.
class PlacedFile final : public MasterCatalogObject {
 public:
  // The import and project answers stay empty, which leaves the capture date as the only thing a
  // folder can be derived from.
  PlacedFile(std::string name, Date date) : name_(std::move(name)), date_(date) {}
  std::optional<std::string> fileName() const override { return name_; }
  std::optional<Date> captureDate() const override { return date_; }
  std::optional<std::string> importUuid() const override { return std::nullopt; }
  std::optional<std::string> projectName() const override { return std::nullopt; }

 private:
  std::string name_;
  Date date_;
};

// Noon keeps the date well away from midnight, so a small shift of the clock cannot move it to
// another day. The tm structure counts years from 1900 and months from 0, so 3 May 2021 becomes
// 121, 4 and 3; tm_isdst = -1 lets mktime find out whether summer time applies.
Date localNoon(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(LightroomFolderHelper, DeclaresANewFolderThenItsMissingAncestorsThenCreatesIt) {
  auto generator = std::make_shared<AdobeLREntityGenerator>(100);
  const auto root = generator->makeEntity("/out/Masters", std::string("MasterFolder"));
  LightroomFolderHelper helper(root, "/out/Masters", generator, FolderLayoutType::YearMonthDay);
  const auto rootLocation = std::make_shared<ExportLocation>(
      std::make_shared<GenericEntity>(generator->makeEntity("LibraryFolderForRootMasterFolder")));
  // Starting at an index lets a later check describe just the tasks added since an earlier one.
  const auto describe = [](const std::vector<std::shared_ptr<CoordinatorTask>>& tasks, std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < tasks.size(); ++i) out.push_back(tasks[i]->debugDescription());
    return out;
  };
  const auto first = helper.location(PlacedFile("a.jpg", localNoon(2021, 5, 3)), rootLocation);
  ASSERT_TRUE(first);
  // The ancestors follow the new folder from the top down, and one disk task covers the whole
  // chain. Declared paths end with a slash, the path on disk does not.
  EXPECT_EQ(describe(helper.tasks(), 0),
            (std::vector<std::string>{"LRDeclareLibraryFolderTask for path 2021/5/3/",
                                      "LRDeclareLibraryFolderTask for path 2021/",
                                      "LRDeclareLibraryFolderTask for path 2021/5/",
                                      "FileManagerCreateFolderTask for path: /out/Masters/2021/5/3"}));
  EXPECT_EQ(helper.absolutePath(first), "/out/Masters/2021/5/3");
  helper.location(PlacedFile("b.jpg", localNoon(2021, 5, 3)), rootLocation);
  EXPECT_EQ(helper.tasks().size(), 4u) << "a second file in the same folder adds nothing";
  // The year and the month were declared with the first file, so a new day adds two tasks: its own
  // declaration and its folder on disk.
  helper.location(PlacedFile("c.jpg", localNoon(2021, 5, 4)), rootLocation);
  EXPECT_EQ(describe(helper.tasks(), 4),
            (std::vector<std::string>{"LRDeclareLibraryFolderTask for path 2021/5/4/",
                                      "FileManagerCreateFolderTask for path: /out/Masters/2021/5/4"}));
}

TEST(LightroomPersonKeywords, NamesDifferingInCaseAreOnePersonAndKeywordsNeverStandForPeople) {
  TemporaryFolder out;
  LightroomCatalogCreatorOptions options("People", LRLibraryVersion::v12, out.path().string());
  auto creator = LightroomCatalogCreator::make(&options);
  creator->prepare();
  auto root = CatalogKeywordTreeNode::syntheticRoot();
  // An ordinary keyword without a type, against the next one, which is already marked as a person.
  CatalogKeyword word(7, "WORD", std::string("Bob"), std::nullopt, std::string("bob"), true, std::nullopt);
  CatalogKeyword known(8, "KNOWN", std::string("Carol"), std::nullopt, std::string("carol"), true,
                       CatalogKeywordType::person);
  root->addChildren({CatalogKeywordTreeNode::make(word), CatalogKeywordTreeNode::make(known)});
  // Four people meet both rules: U1 and U2 differ only in case, U3 shares its name with an
  // ordinary keyword, and U4 matches the person Carol despite the small c.
  creator->_addPersonKeywords({{"U1", "Anna"}, {"U2", "anna"}, {"U3", "Bob"}, {"U4", "carol"}}, root);
  const auto faces = root->node("--Faces--");
  ASSERT_TRUE(faces);
  std::vector<std::string> people;
  for (const auto& child : faces->children()) {
    ASSERT_EQ(child->value()->type, CatalogKeywordType::person);
    people.push_back(*child->value()->name + "=" + child->value()->_uuid);
  }
  // The last spelling of Anna wins; Bob gets a person keyword beside the ordinary one; Carol is
  // already a person of the tree.
  EXPECT_EQ(people, (std::vector<std::string>{"anna=U2", "Bob=U3"}));
  // The ordinary keyword must not have been turned into a person along the way.
  EXPECT_EQ(root->node("Bob")->value()->type, std::nullopt);
}

TEST(LightroomRelativePaths, FolderOfAFileBelowItsRootEndsWithASlash) {
  struct Case {
    std::string path;
    std::optional<std::string> relative;
  };
  // The fake reader knows no root folders: a reader with one is needed for the other answers.
  class RootReader final : public testing::FakeBareReader, public virtual HasMasters {
   public:
    RootReader() : FakeBareReader(FakeCatalog{}) {}
    std::vector<std::string> masterFolders() override { return {}; }
    std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
    std::vector<MasterRootFolder> masterRootFolders() override { return {{"/Vol/Photos"}}; }
    std::optional<MasterRootFolder> masterRootFolder(const std::string& path) override {
      // Answers with the same root for whatever lies below /Vol/, so "/Vol/Other/a.jpg" gets a
      // root it is not in. The creator has to compare the paths itself and may not rely on having
      // been given a root.
      if (path.rfind("/Vol/", 0) == 0) return MasterRootFolder{"/Vol/Photos"};
      return std::nullopt;
    }
    std::set<std::string> masterIds() override { return {}; }
    std::vector<MasterDefinitionPtr> masters(CancellationToken) override { return {}; }
    using HasMasters::masters;
    FilesSize masterFilesSize() override { return {}; }
    MasterDefinitionPtr master(const std::string&) override { return nullptr; }
  };
  ConversionCoordinator coordinator(std::make_shared<RootReader>(), nullptr);
  TemporaryFolder out;
  LightroomCatalogCreatorOptions options("Paths", LRLibraryVersion::v12, out.path().string());
  auto creator = LightroomCatalogCreator::make(&options);
  // Taking the root and the file name off "/Vol/Photos/2020/Trip/a.jpg" leaves "2020/Trip/". A
  // file directly in the root gives "/" and not an empty string, and a file outside its root, or
  // without one, gives no value.
  for (const auto& c : std::vector<Case>{{"/Vol/Photos/2020/Trip/a.jpg", std::string("2020/Trip/")},
                                         {"/Vol/Photos/a.jpg", std::string("/")},
                                         {"/Vol/Other/a.jpg", std::nullopt},
                                         {"/elsewhere/a.jpg", std::nullopt}}) {
    EXPECT_EQ(creator->_extractRelativePathFrom(c.path, coordinator, false), c.relative) << c.path;
  }
}

}  // namespace
}  // namespace tremoline::kit
