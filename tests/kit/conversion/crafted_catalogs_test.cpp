// Catalogs edited by hand to point outside: names that climb out of their folder, a folder, a pipe
// or an unreadable file as a master, a NUL byte or control characters in a name, and a catalog a
// writer keeps locked. Whatever the catalog says, every written file lies inside the destination,
// nothing outside it changes, and each refused master is reported, for both writers.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "core/db/database.h"
#include "kit/conversion/file_tasks.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator_options.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/support/file_utilities.h"
#include "platform/resources/string_table.h"
#include "support/image_fixtures.h"
#include "support/kit/database_in_another_process.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Every item below `root` but those under `leaveOut`, with the SHA-256 of each file.
std::map<std::string, std::string> snapshot(const fs::path& root, const fs::path& leaveOut) {
  std::map<std::string, std::string> items;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == leaveOut) {
      it.disable_recursion_pending();
      continue;
    }
    const auto status = it->symlink_status();
    std::string what = "(other)";
    if (fs::is_directory(status)) what = "(folder)";
    if (fs::is_regular_file(status))
      what = ::access(it->path().c_str(), R_OK) == 0 ? contentDigest(it->path()) : "(locked)";
    items[fs::relative(it->path(), root).string()] = what;
  }
  return items;
}

// The layout every case starts from: a good master, a file outside the photos with a sidecar
// beside it that must survive, and a folder full of files.
struct Layout {
  tests::TemporaryFolder folder;
  fs::path photos = folder.path() / "photos";
  fs::path abFolder = photos / "a" / "b";
  fs::path outside = folder.path() / "outside";
  fs::path bigFolder = folder.path() / "bigdir";
  fs::path destination = folder.path() / "dest";
  std::string catalog = (folder.path() / "Main.lrcat").string();

  Layout() {
    testing::writeBytes(abFolder / "IMG_1.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
    testing::writeBytes(outside / "victim.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
    std::ofstream(outside / "victim.xmp") << "keep me";
    for (int i = 0; i < 3; ++i) testing::writeBytes(bigFolder / ("inner" + std::to_string(i) + ".jpg"), {1, 2, 3});
    fs::create_directories(destination);
  }
};

struct Catalog {
  tests::LightroomFixture& f;
  Layout& layout;
  std::int64_t root;
  std::int64_t ab;
};

struct CraftedCase {
  const char* name;
  std::function<void(Catalog&)> craft;
  /// Whether the crafted master arrives (under a safe name inside the destination).
  bool arrives;
  /// A text the conversion's issue log holds for the refused master.
  const char* reported;
  bool lockedSource = false;
  /// Changes the source once the rows are planned, before any file is copied.
  std::function<void(Layout&)> afterPlanning = nullptr;
};

void PrintTo(const CraftedCase& c, std::ostream* os) { *os << c.name; }

enum class Writer { folders, lightroom };

struct Run {
  std::optional<CatalogCreatorResult> result;
  std::string error;
};

Run convert(Writer writer, const Layout& layout, const std::function<void()>& afterPlanning) {
  auto reader = LightroomCatalogHelper::make(layout.catalog, {});
  // Writing the database or copying the first file begins once every row and copy is planned.
  const std::string copying = platform::localized("FileExport.CopyingFiles");
  const std::string copyingPrefix = copying.substr(0, copying.find('%'));
  bool planned = false;
  const auto onState = [&](const CatalogCreationState& state) {
    if (planned || !afterPlanning || !state.message) return;
    if (*state.message != platform::localized("Converter.WritingDB") && !state.message->starts_with(copyingPrefix))
      return;
    planned = true;
    afterPlanning();
  };
  Run run;
  std::exception_ptr error;
  if (writer == Writer::folders) {
    FoldersCatalogCreatorOptions options("Out", layout.destination.string(), FolderLayoutType::Flat);
    options.copyReferencedMasterFiles_ = true;
    options.exportSidecarXMP_ = true;
    auto outcome = convertIntoFolders(reader, options, onState);
    run.result = std::move(outcome.result);
    error = outcome.error;
  } else {
    LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, layout.destination.string());
    options._copyReferencedMasterFiles = true;
    options._exportSidecarXMP = true;
    auto outcome = convertIntoLightroom(reader, options, onState);
    run.result = std::move(outcome.result);
    error = outcome.error;
  }
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      run.error = localizedDescriptionOf(e);
    }
  }
  return run;
}

// The files a Lightroom catalog names, as paths on disk.
std::vector<fs::path> catalogFiles(const fs::path& catalog) {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(catalog.string(), configuration);
  std::vector<fs::path> files;
  for (const auto& row : db.fetchAll(
           "SELECT r.absolutePath || f.pathFromRoot || l.baseName || '.' || l.extension AS path FROM AgLibraryFile l "
           "JOIN AgLibraryFolder f ON l.folder = f.id_local JOIN AgLibraryRootFolder r ON f.rootFolder = r.id_local")) {
    files.push_back(row.require<std::string>("path"));
  }
  return files;
}

class CraftedCatalogTest : public ::testing::TestWithParam<std::tuple<CraftedCase, Writer>> {};

TEST_P(CraftedCatalogTest, WritesOnlyInsideTheDestinationAndReportsWhatItRefuses) {
  // Named, not bound: the lambdas below capture `c`, which clang before 16 refuses for a binding.
  const auto& c = std::get<0>(GetParam());
  const auto& writer = std::get<1>(GetParam());
  Layout layout;
  {
    tests::LightroomFixture f(layout.catalog);
    Catalog catalog{f, layout, f.addRootFolder(layout.photos.string() + "/", "photos"), 0};
    catalog.ab = f.addFolder(catalog.root, "a/b/");
    f.addMaster("GOOD", catalog.ab, "IMG_1");
    if (c.craft) c.craft(catalog);
    f.close();
  }
  if (std::string(c.name) == "AnUnreadableMaster" && ::geteuid() == 0) {
    GTEST_SKIP() << "the super-user reads every file";
  }
  std::optional<tests::DatabaseInAnotherProcess> writerHoldingTheSource;
  if (c.lockedSource)
    writerHoldingTheSource.emplace(layout.catalog, "BEGIN EXCLUSIVE;", tests::DatabaseInAnotherProcess::End::hold);
  auto before = snapshot(layout.folder.path(), layout.destination);

  const auto run = convert(writer, layout, [&] {
    if (!c.afterPlanning) return;
    c.afterPlanning(layout);
    before = snapshot(layout.folder.path(), layout.destination);
  });

  EXPECT_EQ(snapshot(layout.folder.path(), layout.destination), before) << "nothing outside the destination changes";
  const auto destination = fs::canonical(layout.destination);
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(layout.destination)) {
    EXPECT_FALSE(entry.is_symlink()) << entry.path();
    EXPECT_TRUE(entry.is_directory() || entry.is_regular_file()) << entry.path();
    const auto relative = fs::canonical(entry.path()).lexically_relative(destination);
    EXPECT_FALSE(relative.empty() || *relative.begin() == "..") << entry.path();
    if (entry.is_regular_file()) written.push_back(entry.path().filename().string());
  }
  if (c.lockedSource) {
    EXPECT_NE(run.error.find("the catalog is in use by another program"), std::string::npos) << run.error;
    EXPECT_EQ(written, std::vector<std::string>{}) << "a source that cannot be read leaves no destination";
    return;
  }
  ASSERT_TRUE(run.result) << run.error;
  EXPECT_EQ(std::count(written.begin(), written.end(), "IMG_1.jpg"), 1) << ::testing::PrintToString(written);
  EXPECT_EQ(run.result->masterCount().actual, c.arrives ? 2 : 1) << run.result->description();
  // A sidecar stands only beside a master that arrived.
  const auto sidecars =
      std::count_if(written.begin(), written.end(), [](const auto& name) { return name.ends_with(".xmp"); });
  EXPECT_EQ(sidecars, c.arrives ? 2 : 1) << ::testing::PrintToString(written);
  const std::string log = run.result->csvData().value_or("");
  if (*c.reported) { EXPECT_NE(log.find(c.reported), std::string::npos) << log; }
  if (writer == Writer::lightroom) {
    const fs::path catalog = layout.destination / "Out" / "Out.lrcat";
    ASSERT_TRUE(fs::exists(catalog)) << ::testing::PrintToString(written);
    // Every copy the catalog names arrived: no row stands for a master that was not copied.
    const auto files = catalogFiles(catalog);
    EXPECT_EQ(files.size(), c.arrives ? 2u : 1u);
    for (const auto& file : files) EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
}

const CraftedCase kCases[] = {
    {"ANameThatClimbsOut", [](Catalog& c) { c.f.addMaster("X", c.ab, "../../../outside/victim"); }, true, ""},
    {"AFolderPathThatClimbsOut", [](Catalog& c) { c.f.addMaster("X", c.f.addFolder(c.root, "../outside/"), "victim"); },
     true, ""},
    {"ARootThatClimbsOut",
     [](Catalog& c) {
       const auto root = c.f.addRootFolder(c.layout.photos.string() + "/../outside/", "outside");
       c.f.addMaster("X", c.f.addFolder(root, ""), "victim");
     },
     true, ""},
    {"DotDotAsAMaster", [](Catalog& c) { c.f.addImage({.uuid = "X", .rootFile = c.f.addFile(c.ab, "..", "")}); }, false,
     "Not a regular file"},
    {"AnEmptyNameAsAMaster", [](Catalog& c) { c.f.addImage({.uuid = "X", .rootFile = c.f.addFile(c.ab, "", "")}); },
     false, "Not a regular file"},
    {"AnAbsoluteFolderAsAMaster",
     // An absolute name stays below its root folder, where nothing of that name exists: a missing master.
     [](Catalog& c) { c.f.addImage({.uuid = "X", .rootFile = c.f.addFile(c.ab, c.layout.bigFolder.string(), "")}); },
     false, "bigdir"},
    {"ANulByteCuttingThePathShort",
     [](Catalog& c) { c.f.addMaster("X", c.ab, c.layout.bigFolder.string() + std::string(1, '\0') + "IMG_9"); }, false,
     "control characters"},
    {"ControlCharactersInTheName",
     [](Catalog& c) {
       testing::writeBytes(c.layout.abFolder / "IMG\t2.jpg", {1, 2, 3});
       c.f.addMaster("X", c.ab, "IMG\t2");
     },
     false, "control characters"},
    {"APipeAsAMaster",
     [](Catalog& c) {
       ::mkfifo((c.layout.abFolder / "pipe.jpg").c_str(), 0644);
       c.f.addMaster("X", c.ab, "pipe");
     },
     false, "Not a regular file"},
    // The kernel's memory file shows as an empty regular file: once copied as 0 bytes and counted.
    {"ALinkToTheKernelsMemoryAsAMaster",
     [](Catalog& c) {
       fs::create_symlink("/proc/self/mem", c.layout.abFolder / "memory.jpg");
       c.f.addMaster("X", c.ab, "memory");
     },
     false, "Not a regular file"},
    {"ALinkToADeviceAsAMaster",
     [](Catalog& c) {
       fs::create_symlink("/dev/zero", c.layout.abFolder / "zeros.jpg");
       c.f.addMaster("X", c.ab, "zeros");
     },
     false, "Not a regular file"},
    {"AnUnreadableMaster",
     [](Catalog& c) {
       testing::writeBytes(c.layout.abFolder / "locked.jpg", {1, 2, 3});
       fs::permissions(c.layout.abFolder / "locked.jpg", fs::perms::none);
       c.f.addMaster("X", c.ab, "locked");
     },
     false, "Cannot read"},
    {"ALockedSource", nullptr, false, "", true},
    // The file was there when the rows were planned and is a folder when its copy is made.
    {"AMasterReplacedByAFolderAfterPlanning",
     [](Catalog& c) {
       testing::writeBytes(c.layout.abFolder / "gone.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
       c.f.addMaster("X", c.ab, "gone");
     },
     false, "gone.jpg", false,
     [](Layout& layout) {
       fs::remove(layout.abFolder / "gone.jpg");
       testing::writeBytes(layout.abFolder / "gone.jpg" / "inner.jpg", {1, 2, 3});
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, CraftedCatalogTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Writer::folders, Writer::lightroom)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Writer::folders ? "_IntoFolders" : "_IntoLightroom");
                         });

// The refusal of a file its user cannot read, also where the tests run as the super-user (who reads
// everything): the check runs in a process of an ordinary user.
TEST(CopyableMaster, AFileTheUserCannotReadIsRefusedNamingIt) {
  tests::TemporaryFolder folder;
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path locked = folder.path() / "locked.jpg";
  testing::writeBytes(locked, {1, 2, 3});
  fs::permissions(locked, fs::perms::none);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    try {
      requireCopyableFile(locked.string());
    } catch (const FilePathError& error) {
      const bool named = std::string(error.what()).find(locked.string()) != std::string::npos;
      ::_exit(error.which() == FilePathError::Case::copyFailed && named ? 0 : 1);
    }
    ::_exit(2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another refusal, 2: no refusal, 3: cannot become an ordinary user";
}

}  // namespace
}  // namespace tremoline::kit
