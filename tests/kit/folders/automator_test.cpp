/*
 * Moves images and their sidecars to the trash on real files in a temporary folder, and checks the
 * trash itself. TrashTree points XDG_DATA_HOME into that folder, so deleted files land in
 * data/Trash and can be examined there. A reader supplies master and version uuids, the automator
 * turns them into files to move, and the tests compare the disk, the progress reports and the
 * returned report or error. Sidecars move before masters, and several expected values rest on that
 * order. The variable belongs to the whole process, so overlapping TrashTrees would redirect each
 * other's trash.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "kit/folders/finder_catalog_automator.h"
#include "kit/folders/finder_catalog_helper.h"
#include "platform/observable/async_stream.h"
#include "platform/trash/trash.h"
#include "support/file_text.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// A sample tree, its snapshot store, and a home trash of the test's own.
struct TrashTree {
  // Declared first because root and data are built from its path; it is also destroyed last, after
  // the destructor body has put the environment back.
  tests::TemporaryFolder folder;
  fs::path root = folder.path() / "Photos";
  fs::path data = folder.path() / "data";
  // Held as a copy, since the pointer from getenv may become invalid once setenv changes the
  // variable. hadData tells an unset variable from an empty one.
  std::string previousData;
  bool hadData = false;
  TrashTree() {
    testing::buildSampleFolderTree(root);
    if (const char* value = std::getenv("XDG_DATA_HOME")) {
      hadData = true;
      previousData = value;
    }
    setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  ~TrashTree() {
    if (hadData) {
      setenv("XDG_DATA_HOME", previousData.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  // Gives a new reader on each call, all over the same store folder, so a snapshot saved through
  // one can be found by the next.
  std::shared_ptr<FinderCatalogHelper> reader() {
    auto reader = FinderCatalogHelper::make(root.string(), {});
    reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>((data / "store").string()));
    return reader;
  }
  // Compares bare file names, without their folder, and returns the first match; an unknown name
  // gives an empty string.
  std::string masterUuid(FinderCatalogHelper& reader, const std::string& name) {
    for (const auto& master : reader.masters(nullptr)) {
      if (master->fileName() == name) return master->uuid();
    }
    return {};
  }
  fs::path trash() const { return data / "Trash"; }
};

TEST(FolderAutomator, MovesAMasterAndItsSidecarsToTheTrash) {
  TrashTree tree;
  auto reader = tree.reader();
  reader->load(CatalogLoadingHint::standard);
  const std::string uuid = tree.masterUuid(*reader, "b.jpg");
  auto automator = FinderCatalogAutomator::make(tree.root.string());
  ASSERT_TRUE(automator);
  EXPECT_EQ(automator->supportedFeatures(), std::set<AutomationFeatures>{AutomationFeatures::DeleteVersions});
  std::vector<std::pair<double, double>> reports;
  EXPECT_EQ(automator->applyDeletion(reader, {uuid}, {uuid}, true,
                                     [&](double done, double total) { reports.emplace_back(done, total); }),
            tree.root.string());
  EXPECT_FALSE(fs::exists(tree.root / "2021" / "b.jpg"));
  EXPECT_FALSE(fs::exists(tree.root / "2021" / "b.xmp"));
  EXPECT_TRUE(fs::exists(tree.root / "2021" / "a.jpg"));
  ASSERT_TRUE(fs::exists(tree.trash() / "files" / "b.jpg"));
  ASSERT_TRUE(fs::exists(tree.trash() / "files" / "b.xmp"));
  const std::string info = tests::readText(tree.trash() / "info" / "b.jpg.trashinfo");
  // With position 0, rfind can match at the start alone, so the text must begin with this prefix.
  // The date itself varies from run to run and is not compared.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + (tree.root / "2021" / "b.jpg").string() + "\nDeletionDate=", 0), 0u)
      << info;
  // One master makes the total 1: reading it reaches 0.6, and the other 0.4 goes to moving, 0.8
  // with the sidecar gone and 1 with the master gone.
  const std::vector<std::pair<double, double>> expected{{0, 1}, {0.6, 1}, {0.8, 1}, {1, 1}};
  EXPECT_EQ(reports, expected);
}

TEST(FolderAutomator, KeepsMasterFilesWhenAskedToAndAfterAPartialLoad) {
  TrashTree tree;
  std::string uuid;
  {
    auto first = tree.reader();
    first->load(CatalogLoadingHint::standard);
    uuid = tree.masterUuid(*first, "a.jpg");
    // The second reader takes its uuids from this snapshot; without it, the uuid kept here would
    // mean nothing to that reader.
    first->saveIntegritySnapshot();
  }
  auto automator = FinderCatalogAutomator::make(tree.root.string());
  // Nothing listed, nothing moved.
  auto reader = tree.reader();
  // This reader has not been loaded yet, so applyDeletion has to load what it needs by itself.
  automator->applyDeletion(reader, {uuid}, {}, false, {});
  EXPECT_TRUE(fs::exists(tree.root / "2021" / "a.jpg"));
  EXPECT_TRUE(fs::exists(tree.root / "2021" / "a.on1"));
  // The reader was loaded through the snapshot for that one master only.
  EXPECT_TRUE(reader->isPartiallyLoaded());
  EXPECT_EQ(reader->masterIds(), std::set<std::string>{uuid});
  // A snapshot saved now would hold one master in place of the whole tree, so saving is refused.
  EXPECT_THROW(reader->saveIntegritySnapshot(), CatalogError);

  // The image's one version is the photo its ON1 sidecar holds.
  auto versions = reader->versions(*reader->master(uuid));
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->size(), 1u);
  EXPECT_EQ(versions->front()->uuid(), "P1");
  automator->applyDeletion(reader, {uuid}, {"P1"}, true, {});
  EXPECT_FALSE(fs::exists(tree.root / "2021" / "a.jpg"));
  EXPECT_FALSE(fs::exists(tree.root / "2021" / "a.on1"));
  EXPECT_FALSE(reader->isPartiallyLoaded());
}

TEST(FolderAutomator, AFailedMoveIsReportedAndTheMasterStays) {
  TrashTree tree;
  auto reader = tree.reader();
  reader->load(CatalogLoadingHint::standard);
  const std::string uuid = tree.masterUuid(*reader, "b.jpg");
  fs::create_directories(tree.data);
  // With a plain file at data/Trash, no folders can be created below it, so a move to the trash
  // must fail.
  testing::writeText(tree.trash(), "a file where the trash folder should be");
  auto automator = FinderCatalogAutomator::make(tree.root.string());
  try {
    automator->applyDeletion(reader, {uuid}, {uuid}, true, {});
    // FAIL returns from the test, so the checks below the try block run only if the exception
    // came.
    FAIL() << "the deletion reported success";
  } catch (const CatalogAutomatorError& error) {
    EXPECT_EQ(error.errorCase(), CatalogAutomatorError::Case::DeleteInCatalogError);
    // The sidecar's turn comes before the master's, so the error names b.xmp.
    EXPECT_NE(error.text().find("b.xmp"), std::string::npos) << error.text();
  }
  EXPECT_TRUE(fs::exists(tree.root / "2021" / "b.jpg"));
  EXPECT_TRUE(fs::exists(tree.root / "2021" / "b.xmp"));

  // Through the completion variant the failure arrives as the result.
  std::optional<AutomatorResult> result;
  FinderCatalogAutomator onStack(tree.root.string());
  // The callback fills a local that is read on the next line, so it has to run before
  // applyDeletion returns.
  onStack.applyDeletion(reader, {uuid}, {uuid}, true, {}, [&](AutomatorResult r) { result = std::move(r); });
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<CatalogAutomatorError>(*result));
}

// Says go for the first `allowed` questions, then stop.
class StopAfter final : public core::HasCancellation {
 public:
  explicit StopAfter(int allowed) : allowed_(allowed) {}
  // Compares the count from before this question: with allowed_ 1, the first call tests 0 >= 1 and
  // goes on, the second 1 >= 1 and stops. Later calls keep saying stop, so a spent token cannot
  // serve a second run.
  bool isCancelled() const override { return asked_++ >= allowed_; }

 private:
  int allowed_;
  // Mutable because isCancelled is const, atomic so that questions from several threads are
  // counted without a data race.
  mutable std::atomic<int> asked_{0};
};

TEST(FolderAutomator, ACancelledDeletionReportsWhatWasMovedAndWhatStays) {
  TrashTree tree;
  auto reader = tree.reader();
  reader->load(CatalogLoadingHint::standard);
  std::vector<std::string> masters, versions;
  for (const auto& name : {"a.jpg", "b.jpg", "IMG_1.JPG"}) {
    const std::string uuid = tree.masterUuid(*reader, name);
    auto master = reader->master(uuid);
    ASSERT_TRUE(master) << name;
    auto list = reader->versions(*master);
    ASSERT_TRUE(list) << name;
    masters.push_back(uuid);
    for (const auto& version : *list) versions.push_back(version->uuid());
  }
  auto automator = FinderCatalogAutomator::make(tree.root.string());
  // The plan to compare the outcome with: first holds the sidecars, second the master files.
  // Asking for it moves nothing.
  const auto wanted = automator->getFilesToDelete(*reader, masters, versions, true, {});
  ASSERT_EQ(wanted.first.size(), 3u);
  ASSERT_EQ(wanted.second.size(), 3u);

  // Three masters read, then one sidecar moved before the stop.
  StopAfter token(3 + 1);
  std::vector<std::pair<double, double>> reports;
  const auto report = automator->applyCancellableDeletion(
      reader, masters, versions, true, [&](double done, double total) { reports.emplace_back(done, total); }, &token);
  EXPECT_TRUE(report.cancelled);
  EXPECT_TRUE(report.failures.empty());
  EXPECT_TRUE(report.missing.empty());
  ASSERT_EQ(report.moved.size(), 1u);
  EXPECT_TRUE(wanted.first.count(report.moved.front())) << "a sidecar goes first: " << report.moved.front();
  EXPECT_FALSE(fs::exists(report.moved.front()));
  // Every other file stays where it was, masters included.
  ASSERT_EQ(report.notMoved.size(), 5u);
  for (const auto& path : report.notMoved) EXPECT_TRUE(fs::exists(path)) << path;
  for (const auto& path : wanted.second) {
    EXPECT_NE(std::find(report.notMoved.begin(), report.notMoved.end(), path), report.notMoved.end()) << path;
  }
  // No report says the deletion ended.
  const std::vector<std::pair<double, double>> expected{{0, 3}, {0.6, 3}, {1.2, 3}, {1.8, 3}};
  ASSERT_EQ(reports.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Needs a tolerance because 3 * 0.6 in doubles gives 1.7999999999999998, not 1.8.
    EXPECT_NEAR(reports[i].first, expected[i].first, 1e-9) << i;
    EXPECT_EQ(reports[i].second, expected[i].second) << i;
  }
}

TEST(FolderAutomator, CancellingWhileMastersAreReadMovesNothing) {
  TrashTree tree;
  auto reader = tree.reader();
  reader->load(CatalogLoadingHint::standard);
  const std::string a = tree.masterUuid(*reader, "a.jpg");
  const std::string b = tree.masterUuid(*reader, "b.jpg");
  auto automator = FinderCatalogAutomator::make(tree.root.string());
  // The first master is read and the second question stops the call. No file has moved by then, so
  // it ends in an exception and not in a report.
  StopAfter token(1);
  EXPECT_THROW(automator->applyCancellableDeletion(reader, {a, b}, {"P1", b}, true, {}, &token),
               platform::CancellationError);
  EXPECT_TRUE(fs::exists(tree.root / "2021" / "a.on1"));
  EXPECT_TRUE(fs::exists(tree.root / "2021" / "b.xmp"));
  EXPECT_TRUE(fs::exists(tree.root / "2021" / "b.jpg"));

  // Without a stop the same call moves everything and says so.
  const auto report = automator->applyCancellableDeletion(reader, {a, b}, {"P1", b}, true, {}, nullptr);
  EXPECT_FALSE(report.cancelled);
  EXPECT_EQ(report.moved.size(), 4u);
  EXPECT_TRUE(report.notMoved.empty());
  EXPECT_FALSE(fs::exists(tree.root / "2021" / "a.jpg"));
}

TEST(FolderAutomator, AFileAlreadyGoneIsNeitherMovedNorLeft) {
  TrashTree tree;
  auto reader = tree.reader();
  reader->load(CatalogLoadingHint::standard);
  const std::string b = tree.masterUuid(*reader, "b.jpg");
  // Removed after the load, so the reader still lists the sidecar and the deletion meets a file
  // that is gone.
  fs::remove(tree.root / "2021" / "b.xmp");
  auto automator = FinderCatalogAutomator::make(tree.root.string());
  const auto report = automator->applyCancellableDeletion(reader, {b}, {b}, true, {}, nullptr);
  // An absent sidecar is no failure and does not hold back its master, which is moved all the
  // same.
  EXPECT_EQ(report.missing, std::vector<std::string>{(tree.root / "2021" / "b.xmp").string()});
  EXPECT_EQ(report.moved, std::vector<std::string>{(tree.root / "2021" / "b.jpg").string()});
  EXPECT_TRUE(report.notMoved.empty());
}

TEST(FolderAutomator, NoAutomatorForAMissingPath) {
  EXPECT_FALSE(FinderCatalogAutomator::make("/nonexistent/folder/catalog"));
}

TEST(Trash, NamesDoNotCollideAndAMissingFileIsSaidToBeMissing) {
  TrashTree tree;
  testing::writeText(tree.folder.path() / "one" / "x.txt", "1");
  testing::writeText(tree.folder.path() / "two" / "x.txt", "2");
  auto first = platform::Trash::trashItem((tree.folder.path() / "one" / "x.txt").string());
  auto second = platform::Trash::trashItem((tree.folder.path() / "two" / "x.txt").string());
  ASSERT_TRUE(first.succeeded()) << first.error;
  ASSERT_TRUE(second.succeeded()) << second.error;
  EXPECT_NE(*first.trashedPath, *second.trashedPath);
  EXPECT_EQ(tests::readText(*second.trashedPath), "2");
  // The second x.txt finds its name taken and becomes x.2.txt, the number going before the
  // extension; its info file follows the new name.
  EXPECT_TRUE(fs::exists(tree.trash() / "info" / "x.2.txt.trashinfo"));
  auto missing = platform::Trash::trashItem((tree.folder.path() / "none").string());
  EXPECT_FALSE(missing.succeeded());
  EXPECT_TRUE(missing.missing);
}

}  // namespace
}  // namespace tremoline::kit
