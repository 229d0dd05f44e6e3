/*
 * Exports fake photo libraries into temporary folders and then inspects what came out: the SQLite
 * catalog, the copied files, the progress states, the errors and the issue report. In the export
 * cases, rows built by hand form a FakeCatalog, a reader serves it, and runExport prepares a
 * creator, drives a ConversionCoordinator and gathers the outcome in a Run. A run that finishes
 * leaves its catalog under the final name, while a cancelled or failed one leaves it under the
 * working name, so the name a case opens is itself part of the check. Other cases call a folder
 * helper, a creator method or the copy removal task directly, without an export.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_folder_helper.h"
#include "kit/lightroom/tasks/lr_keyword_creation_task.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/organizable_helper.h"
#include "kit/model/version_preview.h"
#include "kit/reader/written_photos.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/preview_fakes.h"
#include "support/kit/lightroom/lightroom_catalog_invariants.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::FakeCatalog;
using testing::FakeMasterRow;
using testing::FakeReader;
using testing::FakeVersionRow;

// Every other field keeps the default of FakeMasterRow. The path is where the export looks for the
// source, so a case that expects a copy has to write that file before it runs.
FakeMasterRow masterRow(std::string uuid, std::string name, std::string path) {
  FakeMasterRow row;
  row.uuid = std::move(uuid);
  row.fileName = std::move(name);
  row.masterPath = std::move(path);
  return row;
}

// The link to the photo is the master's uuid as plain text; it has to match the uuid of a
// masterRow in the same catalog for the version to belong to it.
FakeVersionRow versionRow(std::string uuid, std::string master) {
  FakeVersionRow row;
  row.uuid = std::move(uuid);
  row.masterUuid = std::move(master);
  return row;
}

using tests::TemporaryFolder;

// Everything one export reported, kept apart by channel so that a case can tell how a run ended. A
// failed run still delivers its result: completions is then 1 while completed stays false and
// errors holds one entry.
struct Run {
  std::vector<CatalogCreationState> states;
  std::vector<std::string> errors;
  std::vector<std::string> errorTexts;
  // A count rather than a flag, so that a result delivered twice shows up as 2.
  int completions = 0;
  std::optional<CatalogCreatorResult> result;
  // Set by the completion handler of the state stream, which a run that ends in an error does not
  // reach.
  bool completed = false;
  // Shared with the coordinator, which is local to runExport, so the creator outlives it.
  std::shared_ptr<LightroomCatalogCreator> creator;
};

// Gives an error a form that EXPECT_EQ can compare and print: the number of the case for a
// CatalogCreatorError, the message for another standard exception. Handlers are tried in order, so
// the specific one stands first. The pointer must not be null, since rethrowing a null
// exception_ptr is undefined.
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
              bool cancelFirst = false, const std::function<void(const std::string&)>& prepared = {}) {
  // The callbacks below hold this local by reference, and it is returned as soon as subscribe
  // comes back. That works because the whole export runs inside subscribe; one that went on
  // afterwards would write into a dead object.
  Run run;
  run.creator = LightroomCatalogCreator::make(&options);
  ConversionCoordinator coordinator(reader, run.creator);
  {
    // Progress and errors of the preparation are dropped, so only what the export reports reaches
    // the Run. The braces end this subscription before the export's begins.
    auto s = coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {});
  }
  // The hook runs between the two phases, when the database has been named but the export has
  // written nothing yet. If the creator names no database the hook is skipped without a word.
  if (prepared && run.creator->databaseURL()) prepared(*run.creator->databaseURL());
  // Cancelling before the subscription means that the export meets the request before its first
  // step.
  if (cancelFirst) coordinator.cancel([] {});
  auto s = coordinator
               .exportCatalog([&](CatalogCreatorResult&& result) {
                 // This handler runs for cancelled and failed exports as well as for finished
                 // ones.
                 ++run.completions;
                 run.result = std::move(result);
               })
               .subscribe(
                   [&](const CatalogCreationState& state) {
                     // The state is stored before the hook sees it, so a hook that cancels leaves
                     // the state it reacted to in the list, ahead of what the cancel brings about.
                     run.states.push_back(state);
                     if (onState) onState(coordinator, state);
                   },
                   [&](std::exception_ptr error) {
                     run.errors.push_back(errorCase(error));
                     // The error is thrown a second time because the description belongs to
                     // KitError alone. Other kinds add nothing here, so errorTexts can be shorter
                     // than errors; the cases that read it check its size first.
                     try {
                       std::rethrow_exception(error);
                     } catch (const KitError& e) {
                       run.errorTexts.push_back(e.localizedDescription());
                     } catch (...) {
                     }
                   },
                   [&] { run.completed = true; });
  return run;
}

// Formats the number exactly as errorCase does, which is what makes expected and reported errors
// comparable as strings.
std::string caseNumber(CatalogCreatorError::Case which) { return std::to_string(static_cast<int>(which)); }

// Base of the export cases. Gtest builds a new object for each test, so each one has its own
// temporary folder and no catalog is carried over from another case.
class LightroomExportEdgeTest : public ::testing::Test {
 protected:
  LightroomCatalogCreatorOptions options(LRLibraryVersion version = LRLibraryVersion::v12) const {
    LightroomCatalogCreatorOptions o("Edge", version, (folder.path() / "out").string());
    // With copying on, the photos land under "out/Masters", where cases look for them. It also
    // lets readers that name no root folder have their masters placed.
    o._copyReferencedMasterFiles = true;
    return o;
  }
  // The creator makes a folder named after the catalog and puts the catalog file inside it. "Edge"
  // here has to stay equal to the name given in options().
  std::string catalogPath() const { return (folder.path() / "out" / "Edge" / "Edge.lrcat").string(); }
  // An unfinished run leaves its catalog under the working name only.
  std::string partialCatalogPath() const { return catalogPath() + ".partial"; }

  TemporaryFolder folder;
};

TEST_F(LightroomExportEdgeTest, ASummaryWithoutVideoCountsEndsWithOneErrorAndOneCompletion) {
  const auto run = runExport(std::make_shared<testing::NoVideoCountReader>(), options());
  // The failure comes before the first state is sent, so there is not even a state at progress
  // zero.
  EXPECT_TRUE(run.states.empty());
  EXPECT_EQ(run.errors, std::vector<std::string>{caseNumber(CatalogCreatorError::Case::inconsistentState)});
  // A caller waiting for the result is released on this path too: one result and one error, but no
  // regular completion.
  EXPECT_EQ(run.completions, 1);
  EXPECT_FALSE(run.completed);
}

TEST_F(LightroomExportEdgeTest, AReaderWithoutMastersVersionsOrVideosStillConverts) {
  const auto run = runExport(std::make_shared<testing::FakeBareReader>(testing::makeFakeCatalog(0)), options());
  EXPECT_TRUE(run.errors.empty());
  EXPECT_TRUE(run.completed);
  EXPECT_EQ(run.completions, 1);
  // Opening the final name is itself a check, because an export that did not finish leaves only
  // the ".partial" name.
  core::db::Database db(catalogPath());
  // No master list, so no root folder is declared for the masters (the videos folder still is).
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryRootFolder WHERE name = 'Masters'"), 0);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryRootFolder WHERE name = 'Videos'"), 1);
  // The import collection is made exactly once even when there is no photo to put in it.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryCollection WHERE name = 'Tremoline Import'"), 1);
}

TEST_F(LightroomExportEdgeTest, CancelledBeforeTheStepsCompletesOnceWithoutTasksOrError) {
  // The empty braces stand for no state hook; the final true asks for the cancel before the export
  // is subscribed to.
  const auto run = runExport(std::make_shared<FakeReader>(testing::makeFakeCatalog(2)), options(), {}, true);
  // One state at progress zero and nothing after it: the run stops before any task is started.
  // Compare the next case, where a cancel during the tasks brings an end state and an error.
  ASSERT_EQ(run.states.size(), 1u);
  EXPECT_EQ(run.states.front().mainProgress, 0.0);
  // Here the cancel is told by the result alone. No error is raised, because no task was
  // interrupted.
  EXPECT_TRUE(run.errors.empty());
  EXPECT_EQ(run.completions, 1);
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.result->isCancelled());
  EXPECT_EQ(run.result->issueCounts(CatalogCreatorIssueCategory::taskError).second, 1u)
      << "the incomplete destination is reported";
  EXPECT_FALSE(fs::exists(catalogPath())) << "nothing looks like a finished catalog";
  // The prepared catalog exists with its tables, under the working name, and holds no file row.
  core::db::Database db(partialCatalogPath());
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryFile").value(), 0);
}

TEST_F(LightroomExportEdgeTest, CancelledWhileTheTasksRunEndsWithTheEndStateThenTheCancelledError) {
  // The hook runs for every state, and the writing message can come more than once; this flag
  // limits the cancel to the first.
  bool asked = false;
  const auto run = runExport(std::make_shared<FakeReader>(testing::makeFakeCatalog(3)), options(),
                             [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                               // The message marks the moment when tasks are writing to the
                               // database, so the cancel lands in the middle of the work rather
                               // than before it.
                               if (!asked && state.message == coordinator.writingDBMessage()) {
                                 asked = true;
                                 coordinator.cancel([] {});
                               }
                             });
  // If no state carried the message, nothing was cancelled and the checks below would be about an
  // ordinary run, so the test stops here.
  ASSERT_TRUE(asked);
  EXPECT_EQ(run.errors, std::vector<std::string>{caseNumber(CatalogCreatorError::Case::cancelled)});
  EXPECT_EQ(run.completions, 1);
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.result->isCancelled());
  EXPECT_FALSE(run.completed);
  ASSERT_FALSE(run.states.empty());
  // The end state carries full progress after a cancel as well, so a progress of 1.0 says that the
  // run is over and not that it succeeded.
  EXPECT_EQ(run.states.back().mainProgress, 1.0);
  // The incomplete catalog left behind has its indexes, triggers and journal back all the same.
  std::vector<std::string> schemaProblems;
  EXPECT_FALSE(fs::exists(catalogPath())) << "nothing looks like a finished catalog";
  // A catalog cut short may have other problems, such as gaps in its content, and these are let
  // through. Only the ones about what the export sets aside while writing are kept, told apart by
  // the prefix of their text.
  for (const auto& problem : testing::lightroomCatalogProblems(partialCatalogPath()))
    if (problem.starts_with("index ") || problem.starts_with("trigger ") || problem.starts_with("journal "))
      schemaProblems.push_back(problem);
  EXPECT_EQ(schemaProblems, std::vector<std::string>{});
}

TEST_F(LightroomExportEdgeTest, ACatalogThatCannotBeCompletedFailsKeepsItsWorkingNameAndStillCompletes) {
  // An index the export sets aside and cannot build again over the rows it wrote ("V1" is no JSON).
  const auto breakIndexes = [](const std::string& catalog) {
    // SQLite evaluates the expression for the rows present when an index is built. Without a row
    // that breaks json() the statement succeeds here; when the export builds the index again, the
    // stored id "V1" makes json() raise an error. The connection closes with this scope, before
    // the export starts.
    core::db::Database db(catalog);
    db.execute("CREATE INDEX index_Adobe_images_broken ON Adobe_images(json(id_global))");
  };
  auto catalog = testing::makeFakeCatalog(2);
  // Each master gets a file that exists, because a master whose file is missing is left out of the
  // catalog. With no image row the index could be built again and nothing would fail. The
  // temporary stream closes at the end of its statement, so the text is on disk before the export
  // reads it.
  for (auto& master : catalog.masters) {
    master.masterPath = (folder.path() / master.fileName).string();
    std::ofstream(*master.masterPath) << "not much of a photo";
  }
  const auto run = runExport(std::make_shared<FakeReader>(catalog), options(), {}, false, breakIndexes);
  // The run closes the catalog itself, so its failure is the run's.
  EXPECT_EQ(run.errors, std::vector<std::string>{caseNumber(CatalogCreatorError::Case::cannotRunCreationSequence)});
  ASSERT_EQ(run.errorTexts.size(), 1u);
  // The message has to lead the user to the file left behind, so it must contain the working name
  // and not just the name of the catalog.
  EXPECT_NE(run.errorTexts.front().find(partialCatalogPath()), std::string::npos) << run.errorTexts.front();
  EXPECT_EQ(run.completions, 1);
  EXPECT_FALSE(run.completed);
  ASSERT_FALSE(run.states.empty());
  // As after a cancel, the failed run still sends its end state.
  EXPECT_EQ(run.states.back().mainProgress, 1.0);
  EXPECT_FALSE(fs::exists(catalogPath())) << "nothing looks like a finished catalog";
  EXPECT_TRUE(fs::exists(partialCatalogPath()));
}

TEST_F(LightroomExportEdgeTest, UsageNotesStoreProviderAndCounterFollowTheOptions) {
  for (const auto version : {LRLibraryVersion::v12, LRLibraryVersion::v8}) {
    // Both rounds name their catalog "Edge", so each needs an output folder of its own.
    TemporaryFolder out;
    // The fourth argument is the store provider, which the query below finds again in the
    // variables table. Copying is left at its default here, unlike in options().
    LightroomCatalogCreatorOptions o("Edge", version, out.path().string(), std::string("MY-STORE-PROVIDER"));
    const auto run = runExport(std::make_shared<FakeReader>(testing::makeFakeCatalog(2)), o);
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.completed);
    EXPECT_EQ(run.completions, 1);
    const auto notes = run.result->issueCounts(CatalogCreatorIssueCategory::catalogUsage).first;
    // Version 8 brings one usage note more than version 12: two against one.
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
  std::ofstream(files / "a.jpg") << "a";
  std::ofstream(files / "b.jpg") << "b";
  std::ofstream(files / "c.jpg") << "c";
  FakeCatalog catalog;
  // The slashes of "../../escape" become underscores and the source's extension is added, giving
  // ".._.._escape.jpg". "Sunset" becomes "Sunset.jpg". "sunset" would clash with it on a disk that
  // ignores case, so it keeps its spelling and moves to a numbered subfolder, as "1/sunset.jpg".
  catalog.masters = {masterRow("M1", "../../escape", (files / "a.jpg").string()),
                     masterRow("M2", "Sunset", (files / "b.jpg").string()),
                     masterRow("M3", "sunset", (files / "c.jpg").string())};
  catalog.versions = {versionRow("V1", "M1"), versionRow("V2", "M2"), versionRow("V3", "M3")};
  const auto run = runExport(std::make_shared<FakeReader>(catalog), options());
  ASSERT_TRUE(run.result);
  EXPECT_EQ(testing::lightroomCatalogProblems(catalogPath()), std::vector<std::string>{});
  const fs::path masters = folder.path() / "out" / "Masters";
  std::vector<std::string> copies;
  // The search covers the whole output folder and not just "Masters". A copy that landed beside
  // "Masters" would get a relative path with a ".." in it and fail the check on the components.
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".jpg") continue;
    const auto relative = entry.path().lexically_relative(masters);
    for (const auto& component : relative) EXPECT_NE(component, "..") << entry.path();
    copies.push_back(relative.string());
  }
  // The order in which a directory is walked is unspecified, so the list is sorted. In byte order
  // the dot comes before the digit and the digit before the capital.
  std::sort(copies.begin(), copies.end());
  EXPECT_EQ(copies, (std::vector<std::string>{".._.._escape.jpg", "1/sunset.jpg", "Sunset.jpg"}));
  core::db::Database db(catalogPath());
  std::vector<std::string> names;
  for (const auto& row : db.fetchAll("SELECT originalFilename FROM AgLibraryFile ORDER BY originalFilename"))
    names.push_back(row.require<std::string>("originalFilename"));
  // The catalog stores the bare name: the numbered subfolder belongs to the folder and not to the
  // file, so both spellings of sunset appear here without a path.
  EXPECT_EQ(names, (std::vector<std::string>{".._.._escape.jpg", "Sunset.jpg", "sunset.jpg"}));
}

// Photos keeps "wedding.jpg" as "<uuid>.jpeg": the copy is named as the photographer named it.
TEST_F(LightroomExportEdgeTest, ACopyKeepsTheOriginalNameAndGetsAnExtensionOnlyWhenItHasNone) {
  const fs::path files = folder.path() / "files";
  fs::create_directories(files);
  // The name the library shows, the name of the file on disk and the name the copy must get.
  struct Case {
    std::string original, file, copy;
  };
  // An extension in the original name wins even where the file on disk has another, so
  // "wedding.jpg" does not turn into ".jpeg". The dot in "Mr. Smith" starts no extension, so
  // ".heic" is added from the file. The two IMG_1997 photos share a stem but not an extension, and
  // both stay directly in "Masters".
  const std::vector<Case> cases = {
      {"wedding.jpg", "1EB2B765-2D7C-4E0E-9B8A-2C1D3E4F5A6B.jpeg", "wedding.jpg"},
      {"IMG_1997.JPG", "5C0D8F1E-7A2B-4C3D-8E9F-0A1B2C3D4E5F.jpeg", "IMG_1997.JPG"},
      {"IMG_1997.cr2", "6D1E9A2F-8B3C-4D4E-9FA0-1B2C3D4E5F60.cr2", "IMG_1997.cr2"},
      {"Mr. Smith", "7E2FAB30-9C4D-4E5F-A0B1-2C3D4E5F6071.heic", "Mr. Smith.heic"},
      {"clip", "8F30BC41-AD5E-4F60-B1C2-3D4E5F607182.png", "clip.png"},
  };
  FakeCatalog catalog;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::ofstream(files / cases[i].file) << cases[i].file;
    // The index ties the rows together: master "M0" is the first case and version "V0" belongs to
    // it.
    catalog.masters.push_back(masterRow("M" + std::to_string(i), cases[i].original, (files / cases[i].file).string()));
    catalog.versions.push_back(versionRow("V" + std::to_string(i), "M" + std::to_string(i)));
  }
  const auto run = runExport(std::make_shared<FakeReader>(catalog), options());
  ASSERT_TRUE(run.result);
  core::db::Database db(catalogPath());
  std::vector<std::string> names, expected;
  for (const auto& row : db.fetchAll("SELECT originalFilename FROM AgLibraryFile ORDER BY originalFilename"))
    names.push_back(row.require<std::string>("originalFilename"));
  for (const auto& c : cases) {
    expected.push_back(c.copy);
    // The copy must sit directly in "Masters"; one that was moved to a numbered subfolder because
    // of a clash would fail here.
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "out" / "Masters" / c.copy)) << c.copy;
  }
  // The query returns the names sorted while this list was filled in the order of the cases, so it
  // is sorted before the two are compared.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST_F(LightroomExportEdgeTest, AReaderWithoutKeywordsGetsTheRootAndTheThreeMigrationKeywords) {
  const auto run = runExport(std::make_shared<FakeReader>(testing::makeFakeCatalog(1)), options());
  ASSERT_TRUE(run.result);
  core::db::Database db(catalogPath());
  std::vector<std::string> names;
  // The root keyword is the row without a name. The ORDER BY refers to the alias, so the root
  // sorts as "<root>", ahead of the letters.
  for (const auto& row : db.fetchAll("SELECT coalesce(name, '<root>') AS name FROM AgLibraryKeyword ORDER BY name"))
    names.push_back(row.require<std::string>("name"));
  // The three migration keywords are there although this run has no preview to migrate, so later
  // steps can rely on finding them.
  EXPECT_EQ(names,
            (std::vector<std::string>{"<root>", "Has a migrated preview", "Migrated preview", "Missing LR preview"}));
}

TEST(LightroomCoordinatorRouting, PreTasksRunBeforeEverythingListedEarlierInReverseOrder) {
  // The coordinator needs no creator for this, and the tasks are built on null as well: they are
  // compared by address and not run.
  ConversionCoordinator coordinator(std::make_shared<FakeReader>(testing::makeFakeCatalog(0)), nullptr);
  auto core = std::make_shared<LRKeywordCreationTask>(nullptr);
  auto a = std::make_shared<LRKeywordCreationTask>(nullptr);
  auto b = std::make_shared<LRKeywordCreationTask>(nullptr);
  // A core task goes to the end of the list and a pre-task to its front. The list grows from
  // [core] to [a, core] and then to [b, a, core], which is why the pre-task added last runs first.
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
  PlacedFile(std::string name, Date date) : name_(std::move(name)), date_(date) {}
  std::optional<std::string> fileName() const override { return name_; }
  std::optional<Date> captureDate() const override { return date_; }
  // Without an import or a project to group by, the helper can place the file by nothing but its
  // name and its date.
  std::optional<std::string> importUuid() const override { return std::nullopt; }
  std::optional<std::string> projectName() const override { return std::nullopt; }

 private:
  std::string name_;
  Date date_;
};

// A moment whose calendar day is certain in local time. Noon lies far from midnight, so a shift of
// an hour or two cannot move the file to a neighbouring day folder.
Date localNoon(int year, int month, int day) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from zero, so 2021, 5, 3 is stored as 121, 4, 3.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  // Minus one leaves it to mktime to find out whether daylight saving time applies on that day.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(LightroomFolderHelper, DeclaresANewFolderThenItsMissingAncestorsThenCreatesIt) {
  auto generator = std::make_shared<AdobeLREntityGenerator>(100);
  const auto root = generator->makeEntity("/out/Masters", std::string("MasterFolder"));
  // The helper collects tasks instead of touching disk or database, so "/out/Masters" does not
  // have to exist. All calls below go to the same helper, because what is checked is what it
  // remembers between them.
  LightroomFolderHelper helper(root, "/out/Masters", generator, FolderLayoutType::YearMonthDay);
  const auto rootLocation = std::make_shared<ExportLocation>(
      std::make_shared<GenericEntity>(generator->makeEntity("LibraryFolderForRootMasterFolder")));
  // Lists the tasks from a given index on. The helper's list only grows in this test, so starting
  // at its earlier size shows what the last call added.
  const auto describe = [](const std::vector<std::shared_ptr<CoordinatorTask>>& tasks, std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < tasks.size(); ++i) out.push_back(tasks[i]->debugDescription());
    return out;
  };
  const auto first = helper.location(PlacedFile("a.jpg", localNoon(2021, 5, 3)), rootLocation);
  ASSERT_TRUE(first);
  // The folder of the file is declared first, then the ancestors that are not known yet, from the
  // top down. One file system task with the full path stands last and covers all the levels.
  EXPECT_EQ(describe(helper.tasks(), 0),
            (std::vector<std::string>{"LRDeclareLibraryFolderTask for path 2021/05/03/",
                                      "LRDeclareLibraryFolderTask for path 2021/",
                                      "LRDeclareLibraryFolderTask for path 2021/05/",
                                      "FileManagerCreateFolderTask for path: /out/Masters/2021/05/03"}));
  EXPECT_EQ(helper.absolutePath(first), "/out/Masters/2021/05/03");
  helper.location(PlacedFile("b.jpg", localNoon(2021, 5, 3)), rootLocation);
  EXPECT_EQ(helper.tasks().size(), 4u) << "a second file in the same folder adds nothing";
  helper.location(PlacedFile("c.jpg", localNoon(2021, 5, 4)), rootLocation);
  // The year and the month were declared by the first call, so the new day needs two tasks: its
  // own declaration and the folder on disk.
  EXPECT_EQ(describe(helper.tasks(), 4),
            (std::vector<std::string>{"LRDeclareLibraryFolderTask for path 2021/05/04/",
                                      "FileManagerCreateFolderTask for path: /out/Masters/2021/05/04"}));
}

TEST(LightroomPersonKeywords, NamesDifferingInCaseAreOnePersonAndKeywordsNeverStandForPeople) {
  TemporaryFolder out;
  LightroomCatalogCreatorOptions options("People", LRLibraryVersion::v12, out.path().string());
  auto creator = LightroomCatalogCreator::make(&options);
  creator->prepare();
  auto root = CatalogKeywordTreeNode::syntheticRoot();
  // The last argument is what matters here: "Bob" has no type and is an ordinary keyword, while
  // "Carol" is already a person.
  CatalogKeyword word(7, "WORD", std::string("Bob"), std::nullopt, std::string("bob"), true, std::nullopt);
  CatalogKeyword known(8, "KNOWN", std::string("Carol"), std::nullopt, std::string("carol"), true,
                       CatalogKeywordType::person);
  root->addChildren({CatalogKeywordTreeNode::make(word), CatalogKeywordTreeNode::make(known)});
  // The spellings are chosen to meet each rule once. "Anna" and "anna" are folded into one entry,
  // "Bob" meets a keyword of the same name that is no person, and "carol" meets a person spelled
  // with a capital.
  creator->_addPersonKeywords({{"U1", "Anna"}, {"U2", "anna"}, {"U3", "Bob"}, {"U4", "carol"}}, root);
  const auto faces = root->node("--Faces--");
  // The new people are gathered under a node of their own, so it must exist before its children
  // are read.
  ASSERT_TRUE(faces);
  std::vector<std::string> people;
  for (const auto& child : faces->children()) {
    ASSERT_EQ(child->value()->type, CatalogKeywordType::person);
    // Pairing name and uuid shows which of two spellings was kept and that its uuid was kept along
    // with it.
    people.push_back(*child->value()->name + "=" + child->value()->_uuid);
  }
  // The last spelling of Anna wins; Bob gets a person keyword beside the ordinary one; Carol is
  // already a person of the tree.
  EXPECT_EQ(people, (std::vector<std::string>{"anna=U2", "Bob=U3"}));
  // The ordinary keyword is neither turned into a person nor replaced: it is still found from the
  // root and still has no type.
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
    // Anything under "/Vol/" gets the same root folder, even a path that does not lie below
    // "/Vol/Photos". So "/Vol/Other/a.jpg" has a root that is not its ancestor, while
    // "/elsewhere/a.jpg" has none at all; both must end without a relative path. Calling rfind
    // with position 0 tests for a prefix.
    std::optional<MasterRootFolder> masterRootFolder(const std::string& path) override {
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
  // The answer is the path without its root and without the file name.
  // "/Vol/Photos/2020/Trip/a.jpg" gives "2020/Trip/", and a file lying directly in the root gives
  // "/" and not an empty string.
  for (const auto& c : std::vector<Case>{{"/Vol/Photos/2020/Trip/a.jpg", std::string("2020/Trip/")},
                                         {"/Vol/Photos/a.jpg", std::string("/")},
                                         {"/Vol/Other/a.jpg", std::nullopt},
                                         {"/elsewhere/a.jpg", std::nullopt}}) {
    EXPECT_EQ(creator->_extractRelativePathFrom(c.path, coordinator, false), c.relative) << c.path;
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Adds to the export fixture what the cases about photos need: source files that really exist, and
// a quick way to read one column of the finished catalog.
class LightroomMastersStepTest : public LightroomExportEdgeTest {
 protected:
  // Writes a small source file and returns its path. The text is the name and not image data,
  // which is enough for an export that copies files. The stream is a temporary, so the file is
  // complete when the path is returned. Parents are created first, so the name may contain a
  // folder.
  fs::path file(const std::string& name) {
    const fs::path path = folder.path() / "files" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << name;
    return path;
  }
  // The query has to name its column "v". Values are read as text, so a count is compared with a
  // string such as "2". It opens the final catalog name and is therefore of use only after a run
  // that finished.
  std::vector<std::string> column(const std::string& sql) {
    core::db::Database db(catalogPath());
    std::vector<std::string> out;
    for (const auto& row : db.fetchAll(sql)) out.push_back(row.require<std::string>("v"));
    return out;
  }
};

TEST_F(LightroomMastersStepTest, ExcludedFormatsAndMissingFilesOnAnOnlineVolumeAreIssuesNotRows) {
  FakeCatalog catalog;
  // Each row takes another way: a.jpg exists and is converted, doc.pdf exists but its format is
  // left out, gone.jpg was never written although its volume is there, and away.jpg lies on a
  // volume that is not mounted.
  catalog.masters = {masterRow("M1", "a.jpg", file("a.jpg").string()),
                     masterRow("M2", "doc.pdf", file("doc.pdf").string()),
                     masterRow("M3", "gone.jpg", (folder.path() / "files" / "gone.jpg").string()),
                     masterRow("M4", "away.jpg", "/Volumes/Offline Disk/away.jpg")};
  catalog.versions = {versionRow("V1", "M1"), versionRow("V2", "M2"), versionRow("V3", "M3"), versionRow("V4", "M4")};
  const auto run = runExport(std::make_shared<FakeReader>(catalog), options());
  ASSERT_TRUE(run.result);
  EXPECT_EQ(column("SELECT originalFilename AS v FROM AgLibraryFile"), std::vector<std::string>{"a.jpg"});
  // The versions go with their masters: of the four versions only the one whose master has a file
  // row becomes an image.
  EXPECT_EQ(column("SELECT id_global AS v FROM Adobe_images"), std::vector<std::string>{"V1"});
  // The subcategory carries the extension in capitals, although the file is called "doc.pdf".
  const auto pdf = run.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                            CatalogCreatorIssueSubCategory::unsupportedMasterFormat("PDF"));
  ASSERT_EQ(pdf.size(), 1u);
  EXPECT_EQ(pdf.front().name, "doc.pdf");
  const auto missing =
      run.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                               CatalogCreatorIssueSubCategory::missingDataInDestination(
                                   "The master file is missing from its location on an online volume"));
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing.front().kind, CatalogObjectProxy::Case::fileOnDisk);
  // On a volume that is not mounted the master stays referenced: this reader names no root folder
  // for it, so it has no library folder.
  const auto unplaced = run.result->issueObjects(
      CatalogCreatorIssueCategory::catalogContent,
      CatalogCreatorIssueSubCategory::missingDataInDestination(
          "The folder that should hold this file in Lightroom could not be defined, so the file cannot be referenced"));
  ASSERT_EQ(unplaced.size(), 1u);
  EXPECT_EQ(unplaced.front().name, "away.jpg");
}

TEST_F(LightroomMastersStepTest, OneMasterVersionPerMasterAndMissingPreviewsMarked) {
  FakeCatalog catalog;
  catalog.masters = {masterRow("M1", "a.jpg", file("a.jpg").string())};
  // The fake marks every version as the master version: only the first one becomes it.
  catalog.versions = {versionRow("V1", "M1"), versionRow("V2", "M1"), versionRow("V3", "M1")};
  auto o = options();
  // With previews wanted and a reader that has none to give, each version counts as lacking its
  // preview.
  o._previewImportType = PreviewImportType::Always;
  const auto run = runExport(std::make_shared<FakeReader>(catalog), o);
  ASSERT_TRUE(run.result);
  // An image without a master image is the master version itself; the two others refer to one and
  // are virtual copies of the same file.
  EXPECT_EQ(column("SELECT id_global AS v FROM Adobe_images WHERE masterImage IS NULL"),
            std::vector<std::string>{"V1"});
  EXPECT_EQ(column("SELECT count(*) AS v FROM Adobe_images WHERE masterImage IS NOT NULL"),
            std::vector<std::string>{"2"});
  // A reader without previews: every version is marked as missing its preview.
  EXPECT_EQ(column("SELECT count(*) AS v FROM AgLibraryKeywordImage ki JOIN AgLibraryKeyword k ON k.id_local = "
                   "ki.tag WHERE k.name = 'Missing LR preview'"),
            std::vector<std::string>{"3"});
}

TEST_F(LightroomMastersStepTest, MastersAndVersionsShareTheFirstPartOfTheProgress) {
  FakeCatalog catalog;
  for (int i = 1; i <= 4; ++i) {
    const std::string n = std::to_string(i);
    catalog.masters.push_back(masterRow("M" + n, "f" + n + ".jpg", file("f" + n + ".jpg").string()));
    catalog.versions.push_back(versionRow("V" + n, "M" + n));
  }
  const auto run = runExport(std::make_shared<FakeReader>(catalog), options());
  std::vector<double> masters, versions;
  std::vector<std::uint8_t> completions;
  for (const auto& state : run.states) {
    // The fields of a state are optional and a state carries just those it changes, so the lists
    // hold only the states that speak of masters, versions or completion.
    if (state.masterProgress) masters.push_back(*state.masterProgress);
    if (state.versionProgress) versions.push_back(*state.versionProgress);
    if (state.completionStatus) completions.push_back(state.completionStatus->rawValue);
  }
  // A state is sent as each master is reached, with the share of masters already behind it: 0/4,
  // 1/4, 2/4 and 3/4, scaled by 0.35. The value 0.35 itself is therefore not in the list. The
  // doubles are compared exactly, so even a different order of the arithmetic in the export could
  // fail this.
  EXPECT_EQ(masters, (std::vector<double>{0.0, 0.25 * 0.35, 0.5 * 0.35, 0.75 * 0.35}));
  // Both progress values advance together, although masters and versions are counted apart.
  EXPECT_EQ(versions, masters);
  EXPECT_EQ(completions, (std::vector<std::uint8_t>{3, 4, 8, 16}));
  ASSERT_FALSE(run.states.empty());
  EXPECT_EQ(run.states.front().mainProgress, 0.0);
  EXPECT_EQ(run.states.back().mainProgress, 1.0);
}

// A part is written before the next is planned; a cancel while a later part is planned stops the
// run there, with the parts before it written and nothing of the later ones.
TEST_F(LightroomMastersStepTest, CancelledWhileALaterPartIsPlannedKeepsOnlyThePartsWritten) {
  FakeCatalog catalog;
  for (int i = 1; i <= 4; ++i) {
    const std::string n = std::to_string(i);
    catalog.masters.push_back(masterRow("M" + n, "f" + n + ".jpg", file("f" + n + ".jpg").string()));
    catalog.versions.push_back(versionRow("V" + n, "M" + n));
  }
  auto o = options();
  // One master per part, so the four masters make four parts and each is written before the one
  // after it is planned.
  o._mastersPerPart = 1;
  // Opens a connection of its own at each call, so that during the run it sees what has been
  // written to the file so far and not what the export still holds in memory.
  const auto written = [&] {
    core::db::Database db(partialCatalogPath());
    std::vector<std::string> versions;
    for (const auto& row : db.fetchAll("SELECT id_global FROM Adobe_images ORDER BY 1"))
      versions.push_back(row.require<std::string>(0));
    return versions;
  };
  std::vector<std::string> writtenWhenThirdPlanned;
  const auto run = runExport(std::make_shared<FakeReader>(catalog), o,
                             [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                               // An optional without a value is unequal to any number, so states
                               // without master progress are skipped. Of four masters the third is
                               // reached at 2/4, scaled by 0.35. The second condition keeps the
                               // hook from cancelling again.
                               if (state.masterProgress != 0.5 * 0.35 || coordinator.isCancelled()) return;
                               writtenWhenThirdPlanned = written();
                               coordinator.cancel([] {});
                             });
  // Read from inside the hook, this shows the order: the first two parts are in the file before
  // the third is planned.
  EXPECT_EQ(writtenWhenThirdPlanned, (std::vector<std::string>{"V1", "V2"}));
  EXPECT_EQ(run.errors, std::vector<std::string>{caseNumber(CatalogCreatorError::Case::cancelled)});
  EXPECT_EQ(run.completions, 1);
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.result->isCancelled());
  EXPECT_FALSE(fs::exists(catalogPath())) << "nothing looks like a finished catalog";
  // The same two versions after the end: the cancel neither takes back finished parts nor lets the
  // third one through.
  EXPECT_EQ(written(), (std::vector<std::string>{"V1", "V2"}));
}

// A reader that lets written photos go, recording what it is asked to hold and to let go, in
// order, and whether a hold ran on the thread that writes.
class HoldingReader final : public testing::FakeForwardingReader, public LetsWrittenPhotosGo {
 public:
  explicit HoldingReader(const FakeCatalog& catalog) : FakeForwardingReader(catalog) {}

  void holdPhotosForWriting(const std::vector<std::string>& uuids) override {
    // The label tells where the call came from. The first hold is expected on the thread that runs
    // the export and the later ones on another.
    record("hold", uuids, std::this_thread::get_id() == writer_ ? " on the writing thread" : " beside");
  }
  void letWrittenPhotosGo(const std::vector<std::string>& uuids) override { record("go", uuids, ""); }
  // Returns a copy made under the lock, so the caller can go through it while calls may still be
  // coming in.
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void record(const std::string& what, const std::vector<std::string>& uuids, const std::string& where) {
    std::string event = what;
    for (const auto& uuid : uuids) event += " " + uuid;
    // The text is put together before the lock is taken, so the lock covers just the append. It is
    // needed because holds arrive from another thread than the one that lets photos go.
    std::lock_guard lock(mutex_);
    events_.push_back(event + where);
  }

  // The thread that builds the reader is taken as the writing one. The reader must therefore be
  // built on the thread that calls runExport, as the cases below do.
  const std::thread::id writer_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// The next part's photos are made beside the writing of the part before, and that part is let go
// only once they are: every master is held before it is planned, and none is let go unwritten.
TEST_F(LightroomMastersStepTest, EachPartIsHeldBesideTheWritingOfThePartBefore) {
  FakeCatalog catalog;
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    catalog.masters.push_back(masterRow("M" + n, "f" + n + ".jpg", file("f" + n + ".jpg").string()));
    catalog.versions.push_back(versionRow("V" + n, "M" + n));
  }
  auto o = options();
  // Five masters in parts of two give M1 M2, M3 M4 and M5 alone, so the last part is a short one.
  o._mastersPerPart = 2;
  const auto reader = std::make_shared<HoldingReader>(catalog);
  const auto run = runExport(reader, o);
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.completed);
  // The first part has no writing to run beside, so it is held on the writing thread. "go M1 M2"
  // comes after the hold of M3 M4, and "go M3 M4" after that of M5. The last part is not let go at
  // all: no part follows it.
  EXPECT_EQ(reader->events(), (std::vector<std::string>{"hold M1 M2 on the writing thread", "hold M3 M4 beside",
                                                        "go M1 M2", "hold M5 beside", "go M3 M4"}));
  core::db::Database db(catalogPath());
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_images"), 5);
}

// A master left out as missing from its online volume is asked for no more: it goes with the
// part's written masters rather than staying held for the rest of the run.
TEST_F(LightroomMastersStepTest, AMasterMissingFromItsOnlineVolumeGoesWithItsPart) {
  FakeCatalog catalog;
  // M2 points to a file that was never written, in a folder whose volume is there. Together with
  // M1 it fills the first part, and M3 makes up the second.
  catalog.masters = {masterRow("M1", "f1.jpg", file("f1.jpg").string()),
                     masterRow("M2", "gone.jpg", (folder.path() / "files" / "gone.jpg").string()),
                     masterRow("M3", "f3.jpg", file("f3.jpg").string())};
  catalog.versions = {versionRow("V1", "M1"), versionRow("V2", "M2"), versionRow("V3", "M3")};
  auto o = options();
  o._mastersPerPart = 2;
  const auto reader = std::make_shared<HoldingReader>(catalog);
  const auto run = runExport(reader, o);
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.completed);
  // M2 is named in the first "go" although it got no image, so letting go follows the members of
  // the part and not the rows that were written.
  EXPECT_EQ(reader->events(),
            (std::vector<std::string>{"hold M1 M2 on the writing thread", "hold M3 beside", "go M1 M2"}));
  EXPECT_EQ(column("SELECT id_global AS v FROM Adobe_images ORDER BY 1"), (std::vector<std::string>{"V1", "V3"}));
}

// The planning of each part and the writing of the one before share one bar: it only moves forward.
TEST_F(LightroomMastersStepTest, TheMainProgressOnlyMovesForwardAcrossTheParts) {
  FakeCatalog catalog;
  for (int i = 1; i <= 6; ++i) {
    const std::string n = std::to_string(i);
    catalog.masters.push_back(masterRow("M" + n, "f" + n + ".jpg", file("f" + n + ".jpg").string()));
    catalog.versions.push_back(versionRow("V" + n, "M" + n));
    // Each even master gets a second version, so six masters have nine versions. The parts then
    // differ in their number of images, which would reveal a bar that counts in the wrong unit.
    if (i % 2 == 0) catalog.versions.push_back(versionRow("V" + n + "b", "M" + n));
  }
  // The sizes give six parts of one master, two uneven parts of four and two, and a single part
  // that holds them all.
  for (const std::size_t mastersPerPart : {std::size_t{1}, std::size_t{4}, std::size_t{512}}) {
    SCOPED_TRACE(mastersPerPart);
    TemporaryFolder out;
    // Each round writes a catalog called "Edge", so each gets its own folder and cannot meet the
    // catalog of the round before.
    LightroomCatalogCreatorOptions o("Edge", LRLibraryVersion::v12, out.path().string());
    o._copyReferencedMasterFiles = true;
    o._mastersPerPart = mastersPerPart;
    const auto run = runExport(std::make_shared<FakeReader>(catalog), o);
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.completed);
    std::vector<double> main;
    for (const auto& state : run.states)
      if (state.mainProgress) main.push_back(*state.mainProgress);
    ASSERT_FALSE(main.empty());
    EXPECT_EQ(main.front(), 0.0);
    EXPECT_EQ(main.back(), 1.0);
    // Equal neighbours are allowed, a step back is not. The assertion ends the test at the first
    // one and says where it happened.
    for (std::size_t k = 1; k < main.size(); ++k)
      ASSERT_GE(main[k], main[k - 1]) << "the bar moved back at state " << k << " of " << main.size();
    // Every master moves it once planned and again once written.
    EXPECT_GT(std::set<double>(main.begin(), main.end()).size(), catalog.masters.size());
    core::db::Database db((out.path() / "Edge" / "Edge.lrcat").string());
    // Six masters plus the three extra versions make nine images, whatever the size of the parts.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_images"), 9);
  }
}

// A part that cannot be planned ends the run with one error naming what failed; the parts written
// before it stay in the catalog under its working name.
TEST_F(LightroomMastersStepTest, APlanningFailureInALaterPartFailsTheRunOnceNamingWhatFailed) {
  FakeCatalog catalog;
  for (int i = 1; i <= 4; ++i) {
    const std::string n = std::to_string(i);
    catalog.masters.push_back(masterRow("M" + n, "f" + n + ".jpg", file("f" + n + ".jpg").string()));
    catalog.versions.push_back(versionRow("V" + n, "M" + n));
  }
  // Makes the fake fail when the versions of M3 are read. With one master per part this strikes
  // while the third part is planned, after the first two have been written.
  catalog.unreadableVersionsOf = "M3";
  auto o = options();
  o._mastersPerPart = 1;
  const auto run = runExport(std::make_shared<FakeReader>(catalog), o);
  EXPECT_EQ(run.errors, std::vector<std::string>{caseNumber(CatalogCreatorError::Case::cannotRunCreationSequence)});
  ASSERT_EQ(run.errorTexts.size(), 1u);
  const std::string& text = run.errorTexts.front();
  // The message names the photo by its file name, which a user can look up, and keeps SQLite's own
  // words for the cause.
  EXPECT_NE(text.find("'f3.jpg'"), std::string::npos) << text;
  EXPECT_NE(text.find("database disk image is malformed"), std::string::npos) << text;
  // The error's own words, told once.
  const std::string wrapped = CatalogCreatorError::cannotRunCreationSequence("").localizedDescription().substr(0, 24);
  // Needed before the comparison below: for a marker that does not occur at all, find and rfind
  // return the same value and would look like a single occurrence.
  ASSERT_NE(text.find(wrapped), std::string::npos) << text;
  EXPECT_EQ(text.find(wrapped), text.rfind(wrapped)) << "wrapped twice: " << text;
  EXPECT_EQ(run.completions, 1);
  EXPECT_FALSE(run.completed);
  ASSERT_TRUE(run.result);
  // A failure must not be mistaken for a cancel: both leave the working name and an error, and the
  // result is what tells them apart.
  EXPECT_FALSE(run.result->isCancelled());
  EXPECT_FALSE(fs::exists(catalogPath())) << "nothing looks like a finished catalog";
  ASSERT_TRUE(fs::exists(partialCatalogPath()));
  core::db::Database db(partialCatalogPath());
  std::vector<std::string> versions;
  for (const auto& row : db.fetchAll("SELECT id_global FROM Adobe_images ORDER BY 1"))
    versions.push_back(row.require<std::string>(0));
  EXPECT_EQ(versions, (std::vector<std::string>{"V1", "V2"}));
}

TEST_F(LightroomMastersStepTest, GeneratedCollectionsFollowTheOptionsAndAlbumsTheStructure) {
  FakeCatalog catalog;
  // The type of the library has a say in how its structure is laid out, so it is set rather than
  // left at the default.
  catalog.type = CatalogType::aperture();
  catalog.masters = {masterRow("M1", "a.jpg", file("a.jpg").string())};
  catalog.versions = {versionRow("V1", "M1")};
  // A single album without a parent, holding the one version.
  catalog.albums = {{"A1", "Holiday", std::nullopt, {"V1"}}};
  // The options of one round, followed by what they must lead to: the number of reported structure
  // issues and the name of the set that the album ends up in.
  struct Case {
    LibraryStructureExportType structure;
    bool ignoreVideos;
    PreviewImportType previews;
    std::size_t extras;
    std::string albumParent;
  };
  // Keeping the original structure while leaving out videos and previews gives four reported
  // extras and puts the album in "All Albums". Separating albums from projects, with videos and
  // previews kept, gives six and puts it in "Albums".
  for (const auto& c : std::vector<Case>{
           {LibraryStructureExportType::SameAsOriginal, true, PreviewImportType::Never, 4, "All Albums"},
           {LibraryStructureExportType::SeparateAlbumsAndProjects, false, PreviewImportType::Always, 6, "Albums"}}) {
    TemporaryFolder out;
    LightroomCatalogCreatorOptions o("Edge", LRLibraryVersion::v12, out.path().string());
    o._copyReferencedMasterFiles = true;
    o.libraryStructureExportType = c.structure;
    o._ignoreVideos = c.ignoreVideos;
    o._previewImportType = c.previews;
    const auto run = runExport(std::make_shared<FakeReader>(catalog), o);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->issueCounts(CatalogCreatorIssueCategory::catalogStructure).second, c.extras);
    core::db::Database db((out.path() / "Edge" / "Edge.lrcat").string());
    // The table is joined to itself to get the name of the parent, since a collection stores only
    // its parent's id.
    EXPECT_EQ(db.fetchValue<std::string>("SELECT p.name FROM AgLibraryCollection c JOIN AgLibraryCollection p ON "
                                         "p.id_local = c.parent WHERE c.name = 'Holiday'"),
              c.albumParent);
    // The album must also hold its photo: a collection in the right place but empty would pass the
    // check above.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryCollectionImage i JOIN AgLibraryCollection c "
                                          "ON c.id_local = i.collection WHERE c.name = 'Holiday'"),
              1);
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// One item that can pass for an album, a project or a folder, so the reader below can build its
// whole tree from a single class. The bases are virtual, so a base that the roles have in common
// exists once and one set of answers serves them all.
class TreeItem final : public virtual AlbumDefinition,
                       public virtual ProjectDefinition,
                       public virtual OrganizationFolder {
 public:
  TreeItem(std::string uuid, std::string name, std::optional<std::string> parent, OrganizableRootType root,
           std::set<std::string> versions = {})
      : uuid_(std::move(uuid)),
        name_(std::move(name)),
        parent_(std::move(parent)),
        root_(root),
        versions_(std::move(versions)) {}
  std::string uuid() const override { return uuid_; }
  std::optional<std::string> parentUuid() const override { return parent_; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return std::nullopt; }
  OrganizableRootType typeOfRoot() const override { return root_; }
  std::set<std::string> versionsUuids() const override { return versions_; }

 private:
  std::string uuid_, name_;
  std::optional<std::string> parent_;
  OrganizableRootType root_;
  std::set<std::string> versions_;
};

// An Aperture-like library: folder 2020 holds project Trip, which holds album Best; plus an empty
// folder Empty at the top holding the empty folder Inner, which comes first and names no root.
class ProjectReader final : public testing::FakeBareReader,
                            public virtual HasVersions,
                            public virtual HasAlbums,
                            public virtual HasProjects,
                            public virtual HasOrganizationFolders,
                            public OrganizableHelper {
 public:
  /// `root` is the root every item names: a Photos library's items name none.
  explicit ProjectReader(const FakeCatalog& catalog, OrganizableRootType root = OrganizableRootType::projects)
      : FakeBareReader(catalog), inner_(std::make_shared<FakeReader>(catalog)) {
    // Items refer to their parent by uuid and not by pointer. "PTRIP" names "F2020", and "ABEST"
    // names "PTRIP", which gives the path 2020, Trip, Best.
    folder_ = std::make_shared<TreeItem>("F2020", "2020", std::nullopt, root);
    empty_ = std::make_shared<TreeItem>("FEMPTY", "Empty", std::nullopt, root);
    // This folder keeps the unset root whatever the caller asks for. The side it belongs to can
    // then be learned only from its parent, "FEMPTY".
    nested_ = std::make_shared<TreeItem>("FINNER", "Inner", "FEMPTY", OrganizableRootType::unset);
    project_ = std::make_shared<TreeItem>("PTRIP", "Trip", "F2020", root, std::set<std::string>{"V1"});
    album_ = std::make_shared<TreeItem>("ABEST", "Best", "PTRIP", root, std::set<std::string>{"V1"});
    // The helper can look items up only after they are registered, so this comes last, when all
    // five exist.
    registerOrganizables({folder_, empty_, nested_, project_, album_});
  }

  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  // No root folder is named, so a master can be given a library folder only if it is copied. The
  // cases using this reader take their options from options(), where copying is on.
  std::vector<MasterRootFolder> masterRootFolders() override { return {}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string&) override { return std::nullopt; }
  // Photos and versions are left to an ordinary fake reader over the same catalog; this class adds
  // nothing but the tree of folders, project and album.
  std::set<std::string> masterIds() override { return inner_->masterIds(); }
  std::vector<MasterDefinitionPtr> masters(CancellationToken c) override { return inner_->masters(c); }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string& id) override { return inner_->master(id); }
  std::set<std::string> versionIds() override { return inner_->versionIds(); }
  std::vector<VersionDefinitionPtr> versions(CancellationToken c) override { return inner_->versions(c); }
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& m) override {
    return inner_->versions(m);
  }
  using HasVersions::versions;
  VersionDefinitionPtr version(const std::string& id) override { return inner_->version(id); }
  bool hasVersion(const std::string& id) override { return inner_->hasVersion(id); }

  std::set<std::string> albumIds() override { return {"ABEST"}; }
  std::vector<AlbumDefinitionPtr> albums() override { return {album_}; }
  AlbumDefinitionPtr album(const std::string& id) override { return id == "ABEST" ? album_ : nullptr; }
  std::optional<bool> isRootAlbum(const std::string&) override { return false; }
  std::set<std::string> projectIds() override { return {"PTRIP"}; }
  std::vector<ProjectDefinitionPtr> projects() override { return {project_}; }
  ProjectDefinitionPtr project(const std::string& id) override { return id == "PTRIP" ? project_ : nullptr; }
  // The project stands in for an album holding its own photos. The same object can be returned
  // because TreeItem is both.
  AlbumDefinitionPtr syntheticAlbum(const std::string& id) override { return id == "PTRIP" ? project_ : nullptr; }
  std::optional<bool> isRootProject(const std::string&) override { return false; }
  // "FINNER" is listed before its parent "FEMPTY" on purpose: the export must not count on meeting
  // a parent before its children.
  std::vector<std::string> folderIds() override { return {"F2020", "FINNER", "FEMPTY"}; }
  OrganizationFolderPtr folder(const std::string& id) override {
    if (id == "F2020") return folder_;
    if (id == "FEMPTY") return empty_;
    if (id == "FINNER") return nested_;
    return nullptr;
  }
  // The two folders without a parent are the roots; "FINNER" and unknown ids are not.
  std::optional<bool> isRootFolder(const std::string& id) override { return id == "F2020" || id == "FEMPTY"; }

 private:
  std::shared_ptr<FakeReader> inner_;
  std::shared_ptr<TreeItem> folder_, empty_, nested_, project_, album_;
};

// Each collection's parent, "(set)" after a set's.
std::map<std::string, std::string> collectionParents(const std::string& catalog) {
  // The result is keyed by name, so two collections of the same name would leave just the later
  // row. It suits libraries whose names are unique; collectionPaths serves the others.
  core::db::Database db(catalog);
  std::map<std::string, std::string> parents;
  for (const auto& row : db.fetchAll("SELECT c.name AS name, coalesce(p.name, '-') AS parent, c.creationId AS kind "
                                     "FROM AgLibraryCollection c LEFT JOIN AgLibraryCollection p ON p.id_local = "
                                     "c.parent")) {
    // The suffix describes the collection itself and not its parent: "2020 (set)" for Trip means
    // that Trip is a set lying in 2020. A collection at the top gets "-" as its parent.
    parents[row.require<std::string>("name")] =
        row.require<std::string>("parent") +
        (row.require<std::string>("kind") == "com.adobe.ag.library.group" ? " (set)" : "");
  }
  return parents;
}

// A Photos library's folders name no root: an empty one stands beside the folders holding albums,
// in "All Albums", not among the projects.
TEST_F(LightroomMastersStepTest, APhotosLibrarysEmptyFolderStandsBesideItsOtherFolders) {
  FakeCatalog catalog;
  catalog.type = CatalogType::newApplePhotos();
  catalog.masters = {masterRow("M1", "a.jpg", file("a.jpg").string())};
  catalog.versions = {versionRow("V1", "M1")};
  const auto run = runExport(std::make_shared<ProjectReader>(catalog, OrganizableRootType::unset), options());
  ASSERT_TRUE(run.result);
  // Not const, because the lookups use operator[]. A name that is not there yields an empty
  // string, so the comparison fails and no exception is thrown.
  auto parents = collectionParents(catalogPath());
  EXPECT_EQ(parents["2020"], "All Albums (set)");
  EXPECT_EQ(parents["Empty"], "All Albums (set)");
  EXPECT_EQ(parents["Inner"], "Empty (set)");
  EXPECT_EQ(parents["Best"], "Trip");
}

TEST_F(LightroomMastersStepTest, AProjectWithAlbumsBecomesASetWithItsContentCollection) {
  FakeCatalog catalog;
  catalog.type = CatalogType::aperture();
  catalog.masters = {masterRow("M1", "a.jpg", file("a.jpg").string())};
  catalog.versions = {versionRow("V1", "M1")};
  const auto run = runExport(std::make_shared<ProjectReader>(catalog), options());
  ASSERT_TRUE(run.result);
  core::db::Database db(catalogPath());
  std::map<std::string, std::string> parents;
  for (const auto& row : db.fetchAll("SELECT c.name AS name, coalesce(p.name, '-') AS parent, c.creationId AS kind "
                                     "FROM AgLibraryCollection c LEFT JOIN AgLibraryCollection p ON p.id_local = "
                                     "c.parent")) {
    parents[row.require<std::string>("name")] =
        row.require<std::string>("parent") +
        (row.require<std::string>("kind") == "com.adobe.ag.library.group" ? " (set)" : "");
  }
  // No parent and a set: this is the top of the tree.
  EXPECT_EQ(parents["All Projects"], "- (set)");
  EXPECT_EQ(parents["2020"], "All Projects (set)");
  EXPECT_EQ(parents["Trip"], "2020 (set)");
  EXPECT_EQ(parents["Best"], "Trip");
  // A Lightroom collection set cannot hold photos. Trip becomes a set because of its album, so its
  // own photos need a collection beside that album.
  EXPECT_EQ(parents["Trip (Content)"], "Trip");
  EXPECT_EQ(parents["Empty"], "All Projects (set)");
  EXPECT_EQ(parents["Inner"], "Empty (set)");
  // The map above would hide a second "2020" by overwriting the first, so the rows are counted.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryCollection WHERE name = '2020'"), 1);
}

// Every collection and set as its path from the top, a set's path ending in "/".
std::multiset<std::string> collectionPaths(const std::string& catalog) {
  core::db::Database db(catalog);
  // All rows are read first and kept by id, because a child may come before its parent and its
  // path cannot be built until both are known.
  std::map<std::int64_t, std::pair<std::string, std::optional<std::int64_t>>> rows;
  std::set<std::int64_t> sets;
  for (const auto& row : db.fetchAll("SELECT id_local, name, parent, creationId FROM AgLibraryCollection")) {
    const auto id = row.require<std::int64_t>("id_local");
    rows[id] = {row.require<std::string>("name"), row.get<std::int64_t>("parent")};
    if (row.require<std::string>("creationId") == "com.adobe.ag.library.group") sets.insert(id);
  }
  std::multiset<std::string> paths;
  for (const auto& [id, row] : rows) {
    std::string path = row.first + (sets.count(id) ? "/" : "");
    // Climbs from parent to parent and puts each name in front: Best becomes "Trip/Best", then
    // "2020/Trip/Best", then "Albums/2020/Trip/Best". It ends at a row without a parent, or at a
    // parent id that has no row.
    for (auto parent = row.second; parent && rows.count(*parent); parent = rows[*parent].second)
      path = rows[*parent].first + "/" + path;
    // A multiset keeps equal paths apart, so that a count of exactly 1 proves there is no
    // duplicate.
    paths.insert(path);
  }
  return paths;
}

// Separating albums from projects keeps the folders each sits in: albums under "Albums", projects
// under "Projects", and a folder holding neither under the one its top folder belongs to.
TEST_F(LightroomMastersStepTest, SeparateAlbumsAndProjectsKeepTheFoldersOfEach) {
  FakeCatalog catalog;
  catalog.masters = {masterRow("M1", "a.jpg", file("a.jpg").string())};
  catalog.versions = {versionRow("V1", "M1")};
  struct Case {
    CatalogType type;
    OrganizableRootType root;
    std::string emptyFolderSide;
  };
  // The two kinds of library differ in the root their items name. Where it is "projects" the empty
  // folder belongs under "Projects"; where it is unset the folder goes under "Albums".
  for (const auto& c : {Case{CatalogType::aperture(), OrganizableRootType::projects, "Projects/"},
                        Case{CatalogType::newApplePhotos(), OrganizableRootType::unset, "Albums/"}}) {
    SCOPED_TRACE(c.emptyFolderSide);
    TemporaryFolder out;
    auto o = options();
    // Moves the output of options() to a folder of this round, since both rounds write the same
    // catalog name.
    o._outputFolderPath = out.path().string();
    o.libraryStructureExportType = LibraryStructureExportType::SeparateAlbumsAndProjects;
    // Set before the reader is built from the catalog, so that the reader gets the type of this
    // round.
    catalog.type = c.type;
    const auto run = runExport(std::make_shared<ProjectReader>(catalog, c.root), o);
    ASSERT_TRUE(run.result);
    const auto written = (out.path() / "Edge" / "Edge.lrcat").string();
    EXPECT_EQ(testing::lightroomCatalogProblems(written), std::vector<std::string>{});
    const auto paths = collectionPaths(written);
    // The folder 2020 appears on both sides. Under "Albums" Trip is a set on the way to Best,
    // while under "Projects" it is a plain collection and has no slash at the end. The empty
    // folders are looked for on the one side given by the case.
    for (const std::string& expected : {std::string("Albums/2020/Trip/Best"), std::string("Projects/2020/Trip"),
                                        c.emptyFolderSide + "Empty/", c.emptyFolderSide + "Empty/Inner/"})
      EXPECT_EQ(paths.count(expected), 1u) << expected;
    EXPECT_EQ(paths.count("Best"), 0u);
    EXPECT_EQ(paths.count("Albums/Best"), 0u) << "an album keeps its folders";
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

using testing::PreviewingMaster;
using testing::PreviewReader;

TEST_F(LightroomMastersStepTest, PreviewsBecomeVersionsOfTheirOwnAndMissingOnesAreMarked) {
  FakeCatalog catalog;
  catalog.masters = {masterRow("M1", "a.jpg", file("a.jpg").string())};
  // Two versions of one photo, of which V1 gets the preview and V2 has none, so both outcomes can
  // be checked in a single run.
  catalog.versions = {versionRow("V1", "M1"), versionRow("V2", "M1")};
  const auto master = std::make_shared<PreviewingMaster>(catalog.masters.front());
  auto o = options();
  o._previewImportType = PreviewImportType::Always;
  // The suffix goes between stem and extension, so "V1-full.jpg" becomes "V1-full-preview.jpg".
  o._previewFileNameSuffix = "-preview";
  const auto run = runExport(std::make_shared<PreviewReader>(catalog, master, file("V1-full.jpg").string()), o);
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(fs::exists(folder.path() / "out" / "Previews" / "V1-full-preview.jpg"));
  // The preview has a file row of its own beside that of the original; the sorting puts the
  // capital V before the small a.
  EXPECT_EQ(column("SELECT originalFilename AS v FROM AgLibraryFile ORDER BY originalFilename"),
            (std::vector<std::string>{"V1-full-preview.jpg", "a.jpg"}));
  // The preview is a version of its own, in the migrated-previews collection and marked.
  const auto tagged = [&](const std::string& keyword) {
    // Goes from the keyword by way of the link table to the images, and gives back their global
    // ids, which for converted versions are the ids of the source.
    return column(
        "SELECT i.id_global AS v FROM AgLibraryKeywordImage ki JOIN AgLibraryKeyword k ON k.id_local = "
        "ki.tag JOIN Adobe_images i ON i.id_local = ki.image WHERE k.name = '" +
        keyword + "' ORDER BY v");
  };
  EXPECT_EQ(tagged("Has a migrated preview"), std::vector<std::string>{"V1"});
  EXPECT_EQ(tagged("Missing LR preview"), std::vector<std::string>{"V2"});
  // The id of the preview's image is not one of the source's ids, so there is no fixed value to
  // expect. Instead the image found by its keyword must be the very one that the collection holds.
  const auto previews = tagged("Migrated preview");
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(column("SELECT i.id_global AS v FROM AgLibraryCollectionImage ci JOIN AgLibraryCollection c ON "
                   "c.id_local = ci.collection JOIN Adobe_images i ON i.id_local = ci.image WHERE c.name LIKE "
                   "'Migrated Previews%'"),
            previews);
}

TEST_F(LightroomMastersStepTest, APreviewWhoseFileIsGoneCostsOnlyThePreview) {
  FakeCatalog catalog;
  catalog.masters = {masterRow("M1", "a.jpg", file("a.jpg").string())};
  catalog.versions = {versionRow("V1", "M1"), versionRow("V2", "M1")};
  const auto master = std::make_shared<PreviewingMaster>(catalog.masters.front());
  auto o = options();
  o._previewImportType = PreviewImportType::Always;
  // Only the path is made up here; neither the file nor its folder is ever created.
  const auto gone = (folder.path() / "files" / "Previews" / "V1-full.jpg").string();
  const auto run = runExport(std::make_shared<PreviewReader>(catalog, master, gone), o);
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.errors.empty());
  // The photo and its two versions count as converted in full, so a lost preview does not lower
  // their numbers.
  EXPECT_EQ(run.result->masterCount().actual, 1);
  EXPECT_EQ(run.result->versionCount().actual, 2);
  // No file row may point to a preview that was not copied, so only the original is listed.
  EXPECT_EQ(column("SELECT originalFilename AS v FROM AgLibraryFile"), std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(column("SELECT id_global AS v FROM Adobe_images ORDER BY v"), (std::vector<std::string>{"V1", "V2"}));
  EXPECT_EQ(run.result->previewsCount(), 0);
  EXPECT_FALSE(fs::exists(folder.path() / "out" / "Previews" / "V1-full.jpg"));
  // The loss must not appear as a failed task as well, since it is already reported under the
  // content of the catalog.
  EXPECT_TRUE(
      run.result->issueObjects(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed())
          .empty());
  // The loss names the preview, and the version is marked as missing its preview.
  const auto lost =
      run.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                               CatalogCreatorIssueSubCategory::missingDataInDestination("No item to copy at " + gone));
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost.front().kind, CatalogObjectProxy::Case::preview);
  // V2 never had a preview, while V1 lost its own when the copy could not be made. In the catalog
  // the two cases look the same.
  EXPECT_EQ(
      column("SELECT i.id_global AS v FROM AgLibraryKeywordImage ki JOIN AgLibraryKeyword k ON k.id_local = "
             "ki.tag JOIN Adobe_images i ON i.id_local = ki.image WHERE k.name = 'Missing LR preview' ORDER BY v"),
      (std::vector<std::string>{"V1", "V2"}));
}

}  // namespace
}  // namespace tremoline::kit

#include <chrono>

#include "kit/lightroom/tasks/lr_unarrived_copy_removal_task.h"
#include "support/kit/lightroom/lr_task_fixture.h"
#include "support/sqlite_steps.h"

namespace tremoline::kit {
namespace {

// A third of a large run's copies do not arrive (a disk went away while copying): their file rows,
// images, virtual copies and every row hanging on them go, in one pass per table; the others and
// their rows stay, and the counts given back are the missing ones'.
TEST(LightroomUnarrivedCopies, AThirdOfManyCopiesMissingTakeTheirRowsBackInOnePass) {
  auto bench = testing::LRTaskBench::over({});
  constexpr std::int64_t kFiles = 6000;
  // Every kind of row has its own range of ids: file 7 is 1000007, its image 2000007 and its
  // virtual copy 3000007. The number of files must stay below a million or the ranges would run
  // into each other.
  constexpr std::int64_t kFile = 1000000, kImage = 2000000, kCopy = 3000000;
  LRUnarrivedCopyRemovalTask task;
  bench->creator->openDatabases().main->write([&](core::db::Database& db) {
    for (std::int64_t i = 0; i < kFiles; ++i) {
      const std::string n = std::to_string(i);
      db.execute(
          "INSERT INTO AgLibraryFile (id_local, id_global, baseName, extension, folder, idx_filename, "
          "lc_idx_filename, originalFilename) VALUES (?, ?, ?, 'jpg', 0, ?, ?, ?)",
          {kFile + i, "F-" + n, "IMG_" + n, "IMG_" + n + ".jpg", "img_" + n + ".jpg", "IMG_" + n + ".jpg"});
      db.execute("INSERT INTO Adobe_images (id_local, id_global, rootFile) VALUES (?, ?, ?)",
                 {kImage + i, "I-" + n, kFile + i});
      // The import and the metadata rows hang on the image id. They are there so that the removal
      // has something to clean up in tables beyond files and images.
      db.execute("INSERT INTO AgLibraryImportImage (image, import) VALUES (?, 1)", {kImage + i});
      db.execute("INSERT INTO AgHarvestedExifMetadata (image) VALUES (?)", {kImage + i});
      // Every second file gets a copy, so 6000 files have 9000 images in all.
      if (i % 2 == 0) {
        // A virtual copy on the same file.
        db.execute("INSERT INTO Adobe_images (id_local, id_global, rootFile, masterImage) VALUES (?, ?, ?, ?)",
                   {kCopy + i, "C-" + n, kFile + i, kImage + i});
        db.execute("INSERT INTO AgLibraryImportImage (image, import) VALUES (?, 1)", {kCopy + i});
      }
    }
  });
  std::int64_t missingImages = 0, missingFiles = 0;
  for (std::int64_t i = 0; i < kFiles; ++i) {
    const std::string path = (bench->folder.path() / ("IMG_" + std::to_string(i) + ".jpg")).string();
    task.add({kFile + i, path, false, true, PackedUuidText("M-" + std::to_string(i))});
    // The files whose number divides by three are not noted as written, which is how the task
    // learns that they did not arrive. That makes 2000 of the 6000.
    if (i % 3 != 0) {
      bench->coordinator->noteWrittenFile(path);
    } else {
      ++missingFiles;
      // An even file takes its virtual copy with it. Half of the 2000 are even, so 1000 lose two
      // images and 1000 lose one, which makes 3000.
      missingImages += i % 2 == 0 ? 2 : 1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const auto result = bench->run(task);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(result && result->success());
  // The increments are negative, because these photos were added to the totals when their rows
  // were planned and have to be taken off again.
  EXPECT_EQ(result->masterIncrement(), -missingFiles);
  EXPECT_EQ(result->versionIncrement(), -missingImages);
  EXPECT_EQ(result->videoMasterIncrement(), 0);
  EXPECT_EQ(bench->count("AgLibraryFile"), kFiles - missingFiles);
  // No image may be left pointing to a file row that is gone, which would be a photo without a
  // file in Lightroom.
  EXPECT_EQ(bench->value<std::int64_t>("SELECT count(*) FROM Adobe_images WHERE rootFile NOT IN (SELECT id_local FROM "
                                       "AgLibraryFile)"),
            0);
  // Counting from the first image id leaves out any row outside the ranges of this test. Of 9000
  // images 6000 remain.
  EXPECT_EQ(bench->value<std::int64_t>("SELECT count(*) FROM Adobe_images WHERE id_local >= ?", {kImage}),
            kFiles + kFiles / 2 - missingImages);
  for (const char* table : {"AgLibraryImportImage", "AgHarvestedExifMetadata"}) {
    EXPECT_EQ(bench->value<std::int64_t>(std::string("SELECT count(*) FROM ") + table +
                                         " WHERE image NOT IN (SELECT id_local FROM Adobe_images)"),
              0)
        << table;
  }
  EXPECT_EQ(bench->count("AgLibraryImportImage"), kFiles + kFiles / 2 - missingImages);
  // Their masters are not converted: the report lists no loss of them.
  std::set<std::string> dropped;
  // The dropped masters are gathered as text in a set, so the spot checks below can look at both
  // ends: 0 and 5997 are the first and last multiples of three, while 1 did arrive.
  for (const auto& uuid : bench->coordinator->droppedMasters()) dropped.insert(uuid.text());
  EXPECT_EQ(static_cast<std::int64_t>(dropped.size()), missingFiles);
  EXPECT_TRUE(dropped.count("M-0") && dropped.count("M-5997") && !dropped.count("M-1")) << dropped.size();
  // One statement per table over all 2,000 missing copies, not one per copy: well under a second
  // where the copy-by-copy removal took minutes on large catalogs.
  EXPECT_LT(seconds, 3.0);
}

// The clean-up runs while the export has the image table's ordinary indexes set aside, over every
// file row of the run and every RAW+JPEG pair whose raw did not arrive: its work grows with the
// rows, not with their square (a statement per file row scanning the images took hours on a large
// referenced catalog).
TEST(LightroomUnarrivedCopies, CleanUpWorkGrowsLinearlyWithTheIndexesSetAside) {
  // Builds a catalog with the given number of files, runs the clean-up, checks the outcome and
  // returns how many thousand SQLite steps it took. Steps do not depend on how fast or busy the
  // machine is, as a time would.
  const auto work = [](std::int64_t files) {
    auto bench = testing::LRTaskBench::over({});
    LRUnarrivedCopyRemovalTask task;
    std::int64_t steps = 0;
    bench->creator->openDatabases().main->write([&](core::db::Database& db) {
      // Puts the table in the state the task meets during an export, where a lookup of images by
      // file has no index to use.
      db.execute("DROP INDEX IF EXISTS index_Adobe_images_rootFile");
      for (std::int64_t i = 0; i < files; ++i) {
        const std::string n = std::to_string(i);
        db.execute(
            "INSERT INTO AgLibraryFile (id_local, id_global, baseName, extension, folder, idx_filename, "
            "lc_idx_filename, originalFilename) VALUES (?, ?, ?, 'jpg', 0, ?, ?, ?)",
            {1000000 + i, "F-" + n, "IMG_" + n, "IMG_" + n + ".jpg", "img_" + n + ".jpg", "IMG_" + n + ".jpg"});
        // Every tenth file row lost its image (its task failed): that row goes too.
        if (i % 10 != 0)
          db.execute("INSERT INTO Adobe_images (id_local, id_global, rootFile) VALUES (?, ?, ?)",
                     {2000000 + i, "I-" + n, 1000000 + i});
        // Each file row is registered, with or without an image, because the task has to find out
        // for itself which of them lost theirs.
        task.addFileRow(1000000 + i);
        const std::string path = (bench->folder.path() / ("IMG_" + n + ".jpg")).string();
        task.add({1000000 + i, path, false, true, PackedUuidText("M-" + n)});
        if (i % 3 != 0) {
          // Three outcomes follow from the number. A file not divisible by three arrived. One
          // divisible by three but not by ten has a JPEG beside it that did arrive. One divisible
          // by thirty has neither an image nor a JPEG.
          bench->coordinator->noteWrittenFile(path);
        } else if (i % 10 != 0) {
          // A raw that did not arrive beside its JPEG, which did: the photo moves to the JPEG.
          db.execute(
              "INSERT INTO AgLibraryFile (id_local, id_global, baseName, extension, folder, idx_filename, "
              "lc_idx_filename, originalFilename, sidecarExtensions) VALUES (?, ?, ?, 'jpg', 0, ?, ?, ?, 'JPG')",
              {5000000 + i, "J-" + n, "IMG_" + n, "IMG_" + n + ".JPEG", "img_" + n + ".jpeg", "IMG_" + n + ".JPEG"});
          const std::string jpeg = (bench->folder.path() / ("IMG_" + n + ".JPEG")).string();
          task.add({5000000 + i, jpeg, false, false, PackedUuidText("J-" + n)});
          bench->coordinator->noteWrittenFile(jpeg);
          // The pair ties the raw's file row to the JPEG's; without it the task would see two
          // unrelated files and drop the photo with its raw.
          task.addPair({1000000 + i, 5000000 + i, "JPG"});
        }
      }
      // Only the run of the task is measured, so the inserts above do not blur the comparison. It
      // runs on the same connection that made the rows.
      steps = tremoline::testing::sqliteKilosteps(db, [&] { task.run(db, *bench->context, *bench->coordinator); });
    });
    // The divisions round up, since counting starts at zero. For 1500 files there are 500
    // multiples of three and 50 of thirty, which leaves 450 photos that move to their JPEG.
    const std::int64_t jpegs = (files + 2) / 3 - (files + 29) / 30;
    // Rows go for a copy that did not arrive or for a lost image. The multiples of thirty are in
    // both groups and so were taken off twice, hence the term that adds them back. For 1500 files:
    // 1500 - 500 - 150 + 50 + 450 = 1350.
    EXPECT_EQ(bench->count("AgLibraryFile"), files - (files + 2) / 3 - (files + 9) / 10 + (files + 29) / 30 + jpegs);
    EXPECT_EQ(bench->value<std::int64_t>("SELECT count(*) FROM Adobe_images WHERE rootFile NOT IN (SELECT id_local "
                                         "FROM AgLibraryFile)"),
              0);
    // Image 2000003 starts on file 1000003 and must end on the JPEG's row 5000003, a distance of
    // 3000000. An image that was not moved has a distance of -1000000 and is not counted.
    EXPECT_EQ(bench->value<std::int64_t>("SELECT count(*) FROM Adobe_images WHERE rootFile - id_local = 3000000 AND "
                                         "fileFormat = 'JPG'"),
              jpegs);
    // Once the JPEG is the photo's own file it is no longer a sidecar, so the mark that was
    // inserted as 'JPG' must be empty.
    EXPECT_EQ(bench->value<std::int64_t>("SELECT count(*) FROM AgLibraryFile WHERE id_local >= 5000000 AND "
                                         "sidecarExtensions = ''"),
              jpegs);
    // A raw whose JPEG arrived is converted on it; only a raw that arrived without one is left out.
    std::vector<std::string> dropped;
    for (const auto& uuid : bench->coordinator->droppedMasters()) dropped.push_back(uuid.text());
    std::sort(dropped.begin(), dropped.end());
    std::vector<std::string> expected;
    // Only the multiples of thirty are dropped. A file such as number 10 loses its row for want of
    // an image, but it did arrive and is not listed as a dropped master.
    for (std::int64_t i = 0; i < files; i += 30) expected.push_back("M-" + std::to_string(i));
    // Both lists are sorted as text, where "M-120" comes before "M-30", so the order in which they
    // were filled does not matter.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dropped, expected);
    return steps;
  };
  const auto small = work(1500), large = work(6000);
  // Four times the rows: about four times the work (a little more for sorting), not sixteen.
  EXPECT_LT(static_cast<double>(large), 6.0 * static_cast<double>(std::max<std::int64_t>(small, 1)))
      << small << " then " << large << " thousand steps";
}

// A stack whose top did not arrive is topped by the next member, in a folder or in a collection:
// Lightroom shows a stack by its image at position 1, which the stack's data row names; the data
// row named the image taken back, and no member stood at position 1.
TEST(LightroomUnarrivedCopies, AStackWhoseTopDidNotArriveIsToppedByTheNext) {
  auto bench = testing::LRTaskBench::over({});
  LRUnarrivedCopyRemovalTask task;
  bench->creator->openDatabases().main->write([&](core::db::Database& db) {
    for (std::int64_t i = 1; i <= 3; ++i) {
      const std::string n = std::to_string(i);
      // Files 1001 to 1003 carry images 2001 to 2003, so the last digit tells which photo an id
      // belongs to.
      db.execute(
          "INSERT INTO AgLibraryFile (id_local, id_global, baseName, extension, folder, idx_filename, "
          "lc_idx_filename, originalFilename) VALUES (?, ?, ?, 'jpg', 0, ?, ?, ?)",
          {1000 + i, "F-" + n, "IMG_" + n, "IMG_" + n + ".jpg", "img_" + n + ".jpg", "IMG_" + n + ".jpg"});
      db.execute("INSERT INTO Adobe_images (id_local, id_global, rootFile) VALUES (?, ?, ?)",
                 {2000 + i, "I-" + n, 1000 + i});
    }
    db.execute("INSERT INTO AgLibraryFolderStack (id_local, id_global, collapsed, text) VALUES (3000, 'S', 1, '')");
    db.execute(
        "INSERT INTO AgLibraryCollectionStack (id_local, id_global, collapsed, collection, text) VALUES "
        "(4000, 'CS', 1, 77, '')");
    // The collection stack's data row starts with a count of 0 and names no parent. The checks at
    // the end want both values in place for the two members that remain.
    db.execute("INSERT INTO AgLibraryCollectionStackData (stack, collection, stackCount) VALUES (4000, 77, 0)");
    // The top first, then the others, as the writer numbers them.
    for (const std::int64_t i : {1, 2, 3}) {
      db.execute("INSERT INTO AgLibraryFolderStackImage (collapsed, image, position, stack) VALUES (1, ?, ?, 3000)",
                 {2000 + i, i});
      db.execute(
          "INSERT INTO AgLibraryCollectionStackImage (collapsed, collection, image, position, stack) VALUES "
          "(1, 77, ?, ?, 4000)",
          {2000 + i, i});
    }
  });
  for (std::int64_t i = 1; i <= 3; ++i) {
    const std::string path = (bench->folder.path() / ("IMG_" + std::to_string(i) + ".jpg")).string();
    task.add({1000 + i, path, false, true, PackedUuidText("M-" + std::to_string(i))});
    // Only the first copy is not noted as written, and that is the image at position 1 of both
    // stacks.
    if (i != 1) bench->coordinator->noteWrittenFile(path);
  }
  const auto result = bench->run(task);
  ASSERT_TRUE(result && result->success());
  // The folder stack and the collection stack live in separate tables with the same columns, so
  // one set of checks serves both.
  for (const auto& [images, data] : {std::pair{"AgLibraryFolderStackImage", "AgLibraryFolderStackData"},
                                     std::pair{"AgLibraryCollectionStackImage", "AgLibraryCollectionStackData"}}) {
    SCOPED_TRACE(images);
    std::vector<std::pair<std::int64_t, std::int64_t>> members;
    // The cast gives whole numbers whatever type the position is stored with, since the rows are
    // read as integers.
    const std::string query =
        std::string("SELECT image, CAST(position AS INTEGER) FROM ") + images + " ORDER BY position";
    for (const auto& row :
         bench->creator->openDatabases().main->read([&](core::db::Database& db) { return db.fetchAll(query); }))
      members.emplace_back(row.require<std::int64_t>(0), row.require<std::int64_t>(1));
    // Image 2001 is gone, 2002 moves from position 2 to 1 and 2003 from 3 to 2, so the numbering
    // has no gap at the top.
    EXPECT_EQ(members, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2002, 1}, {2003, 2}}));
    // The data row has to follow the members: it names the new top, 2002, as parent and counts the
    // two images that are left.
    EXPECT_EQ(bench->value<std::int64_t>(std::string("SELECT stackParent FROM ") + data), 2002);
    EXPECT_EQ(bench->value<std::int64_t>(std::string("SELECT stackCount FROM ") + data), 2);
  }
}

}  // namespace
}  // namespace tremoline::kit
