// Reading a catalog leaves the user's folder as it was: the same files with the same bytes and no
// new one, whether Lightroom holds the catalog (its ".lock"), a crash left a journal or a log, or
// another program is writing it right now.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/support/file_utilities.h"
#include "support/image_fixtures.h"
#include "support/kit/database_in_another_process.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::DatabaseInAnotherProcess;
using End = DatabaseInAnotherProcess::End;

// Every file of the folder with the SHA-256 of its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder, const std::string& leaveOut = {}) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (!leaveOut.empty() && name.ends_with(leaveOut)) {
      files[name] = "(present)";
      continue;
    }
    files[name] = entry.is_regular_file() ? contentDigest(entry.path()) : "(folder)";
  }
  return files;
}

enum class Mode { rollback, wal };

// One master "IMG_1.jpg"; a script of another program renames it, so what the reader sees tells
// whether it read the committed state.
struct InUseCase {
  const char* name;
  Mode mode;
  const char* script;
  End end;
  /// What the reader must see as the master's file name; empty when the load must fail.
  const char* expectedName;
  /// Beside the catalog before reading: Lightroom's lock file, or "-shm" removed after the crash.
  bool lockFile = false;
  bool removeSharedMemory = false;
  /// A live program's shared memory is its working memory: only its presence is compared.
  bool liveSharedMemory = false;
};

void PrintTo(const InUseCase& c, std::ostream* os) { *os << c.name; }

class CatalogInUseTest : public ::testing::TestWithParam<InUseCase> {};

TEST_P(CatalogInUseTest, TheCatalogsFolderStaysByteIdenticalWithNoNewFile) {
  const auto& c = GetParam();
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  testing::writeBytes(photos / "IMG_1.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  const fs::path catalogFolder = folder.path() / "Catalog";
  fs::create_directories(catalogFolder);
  const std::string catalog = (catalogFolder / "Main.lrcat").string();
  {
    tests::LightroomFixture f(catalog);
    f.addMaster("M1", f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), ""), "IMG_1");
    // Pages enough that a transaction spills to the file before its commit.
    f.db().execute("CREATE TABLE Filler (b BLOB)");
    for (int i = 0; i < 64; ++i) f.db().execute("INSERT INTO Filler VALUES (randomblob(4000))");
    if (c.mode == Mode::wal) f.db().fetchAll("PRAGMA journal_mode = WAL");
    f.close();
  }
  if (c.lockFile) std::ofstream(catalog + ".lock") << "Lightroom holds this catalog";
  DatabaseInAnotherProcess other(catalog, c.script, c.end);
  if (c.removeSharedMemory) fs::remove(catalog + "-shm");
  const auto before = snapshot(catalogFolder, c.liveSharedMemory ? "-shm" : "");

  auto reader = LightroomCatalogHelper::make(catalog, {});
  ASSERT_TRUE(reader);
  if (*c.expectedName == '\0') {
    try {
      reader->load(CatalogLoadingHint::standard);
      ADD_FAILURE() << "a catalog a writer keeps locked is read";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find("the catalog is in use by another program"), std::string::npos)
          << error.what();
      EXPECT_NE(std::string(error.what()).find(catalog), std::string::npos) << "the message names the catalog";
    }
  } else {
    reader->load(CatalogLoadingHint::standard);
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters.front()->fileName(), std::string(c.expectedName));
    reader->unLoad();
  }
  EXPECT_EQ(snapshot(catalogFolder, c.liveSharedMemory ? "-shm" : ""), before);
  other.release();
}

constexpr const char* kRename = "UPDATE AgLibraryFile SET baseName = 'Renamed', originalFilename = 'Renamed.jpg';";
constexpr const char* kRenameInTransaction =
    "PRAGMA cache_size = 1; BEGIN; UPDATE AgLibraryFile SET baseName = 'Renamed', originalFilename = 'Renamed.jpg'; "
    "UPDATE Filler SET b = randomblob(4000);";
constexpr const char* kNothing = "SELECT 1;";
constexpr const char* kLockForGood = "BEGIN EXCLUSIVE;";

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogInUseTest,
    ::testing::Values(
        InUseCase{"LightroomsLockFile", Mode::rollback, kNothing, End::vanish, "IMG_1", true},
        InUseCase{"AJournalLeftByACrash", Mode::rollback, kRenameInTransaction, End::vanish, "IMG_1"},
        InUseCase{"ALogAndSharedMemoryLeftByACrash", Mode::wal, "PRAGMA wal_autocheckpoint = 0;", End::vanish, "IMG_1"},
        InUseCase{"ALogWithCommittedChangesLeftByACrash", Mode::wal,
                  "PRAGMA wal_autocheckpoint = 0; UPDATE AgLibraryFile SET baseName = 'Renamed', originalFilename = "
                  "'Renamed.jpg';",
                  End::vanish, "Renamed"},
        InUseCase{"ALogWithoutSharedMemory", Mode::wal,
                  "PRAGMA wal_autocheckpoint = 0; UPDATE AgLibraryFile SET baseName = 'Renamed', originalFilename = "
                  "'Renamed.jpg';",
                  End::vanish, "Renamed", false, true},
        InUseCase{"AProgramWithTheLogOpen", Mode::wal,
                  "PRAGMA wal_autocheckpoint = 0; UPDATE AgLibraryFile SET baseName = 'Renamed', originalFilename = "
                  "'Renamed.jpg'; BEGIN; UPDATE Filler SET b = zeroblob(10);",
                  End::hold, "Renamed", true, false, true},
        InUseCase{"AWriterHoldingTheLock", Mode::rollback, kLockForGood, End::hold, ""},
        InUseCase{"AWriterWithAnOpenTransaction", Mode::rollback, kRenameInTransaction, End::hold, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A writer that finishes while the reader waits: the backup waits for it and reads its commit.
TEST(CatalogInUse, TheBackupWaitsForAWriterThatFinishes) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  testing::writeBytes(photos / "IMG_1.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  const std::string catalog = folder.file("Main.lrcat");
  {
    tests::LightroomFixture f(catalog);
    f.addMaster("M1", f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), ""), "IMG_1");
    f.close();
  }
  DatabaseInAnotherProcess other(catalog, std::string("BEGIN EXCLUSIVE; ") + kRename, End::hold);
  std::thread finisher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    other.release();
  });
  auto reader = LightroomCatalogHelper::make(catalog, {});
  ASSERT_TRUE(reader);
  EXPECT_NO_THROW(reader->load(CatalogLoadingHint::standard));
  finisher.join();
  const auto masters = reader->masters(nullptr);
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_EQ(masters.front()->fileName(), std::string("Renamed"));
}

}  // namespace
}  // namespace tremoline::kit
