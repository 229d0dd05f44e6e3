// Copies through an opened destination folder: the folder is checked once, its copies take the
// names the path-by-path copy gives them, nothing is replaced, and the folder stays the one that
// was checked whatever is renamed or linked in its place. A copy cut short by a kill never stands
// under its name.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_space.h"
#include "kit/conversion/file_tasks.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::FakeReader;
using testing::makeFakeCatalog;
using testing::TempFolder;
using testing::TestCreator;

class PlainContext final : public CoordinatorTaskContext {
 public:
  std::string description() const override { return "PlainContext"; }
};

// A coordinator whose destination is "<folder>/dest", with a source folder and a folder outside.
struct Destination {
  TempFolder folder;
  std::shared_ptr<TestCreator> creator = std::make_shared<TestCreator>(testing::testCreatorOptions(folder));
  std::unique_ptr<ConversionCoordinator> coordinator;
  PlainContext context;
  fs::path root = folder / "dest";
  fs::path source = folder / "src";
  fs::path outside = folder / "outside";

  Destination() {
    nextRun();
    fs::create_directories(root / "copies");
    fs::create_directories(outside);
  }

  // A new run into the same destination.
  void nextRun() {
    coordinator = std::make_unique<ConversionCoordinator>(std::make_shared<FakeReader>(makeFakeCatalog(1)), creator);
    coordinator->setDestinationRoot(root.string());
  }

  // Copies `name` from the source into `folder`, through the opened folder or path by path; as a
  // merge does, when `merging`: a file of the name with the same bytes is taken as the copy.
  fs::path copy(const std::string& name, const fs::path& into, bool through, bool allowCollisions = false,
                bool merging = false) {
    PathCopyItemTask task(source / name, into, allowCollisions, CatalogObjectType::master, std::nullopt);
    if (merging) task.reuseIdenticalFile([](const std::string&, ConversionCoordinator&) { return true; });
    if (through) {
      auto opened = DestinationFolder::open(into.string(), *coordinator);
      EXPECT_TRUE(opened);
      task.writeThrough(opened);
    }
    task.run(context, *coordinator);
    return coordinator->collision(standardizedFilePath((source / name).string())).value_or((into / name).string());
  }
};

TEST(DestinationFolder, OpensOnlyFoldersThatLieInsideTheDestination) {
  Destination d;
  fs::create_directory_symlink(d.outside, d.root / "out");
  fs::create_directory_symlink(d.root / "copies", d.root / "alias");
  testing::writeFile(d.root / "file", "not a folder");
  struct Case {
    fs::path path;
    bool opens;
  };
  const std::vector<Case> cases = {
      {d.root / "copies", true},   {d.root, true},           {d.root / "alias", true},
      {d.root / "out", false},     {d.outside, false},       {d.root / "copies" / ".." / ".." / "outside", false},
      {d.root / "missing", false}, {d.root / "file", false}, {"", false},
  };
  for (const auto& c : cases) {
    const auto opened = DestinationFolder::open(c.path.string(), *d.coordinator);
    EXPECT_EQ(opened != nullptr, c.opens) << c.path;
    if (opened) {
      EXPECT_EQ(opened->path(), c.path.string());
    }
  }
}

TEST(DestinationFolder, CopiesThroughItTakeTheNamesOfTheCopyPathByPath) {
  struct Case {
    std::string what;
    std::vector<std::string> present;  // files already in the folder
    bool danglingLink;                 // a link to nothing at the copy's own name
    std::string expected;              // the copy's name
  };
  const std::vector<Case> cases = {
      {"a free name", {}, false, "IMG_0001.JPG"},
      {"a taken name", {"IMG_0001.JPG"}, false, "IMG_00011.JPG"},
      {"its first renaming taken too", {"IMG_0001.JPG", "IMG_00011.JPG"}, false, "IMG_00012.JPG"},
      {"a link to nothing at the name", {}, true, "IMG_00011.JPG"},
  };
  for (const auto& c : cases) {
    Destination d;
    testing::writeFile(d.source / "IMG_0001.JPG", "new");
    for (const bool through : {true, false}) {
      const fs::path into = d.root / (through ? "through" : "byPath");
      fs::create_directories(into);
      for (const auto& name : c.present) testing::writeFile(into / name, "old " + name);
      // Both ways, a link to nothing holds its name: the copy takes the next.
      if (c.danglingLink) fs::create_symlink(d.outside / "nothing", into / "IMG_0001.JPG");
      EXPECT_EQ(fs::path(d.copy("IMG_0001.JPG", into, through)).filename(), c.expected) << c.what;
      EXPECT_EQ(testing::readFile(into / c.expected), "new") << c.what;
      for (const auto& name : c.present) EXPECT_EQ(testing::readFile(into / name), "old " + name) << c.what;
      EXPECT_TRUE(d.coordinator->wasWrittenByRun((into / c.expected).string())) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(d.outside)) << c.what;
  }
}

TEST(DestinationFolder, FailedCopiesThroughItReplaceNothingAndNameTheFiles) {
  Destination d;
  const fs::path into = d.root / "copies";
  testing::writeFile(d.source / "IMG_1.JPG", "new");
  testing::writeFile(into / "IMG_1.JPG", "old");
  try {
    d.copy("IMG_1.JPG", into, true, /*allowCollisions=*/true);
    ADD_FAILURE() << "an existing file was replaced";
  } catch (const FilePathError& error) {
    EXPECT_EQ(error.which(), FilePathError::Case::alreadyExists);
    EXPECT_NE(std::string(error.what()).find((into / "IMG_1.JPG").string()), std::string::npos) << error.what();
  }
  EXPECT_EQ(testing::readFile(into / "IMG_1.JPG"), "old");
  try {
    d.copy("missing.JPG", into, true);
    ADD_FAILURE() << "a missing source was copied";
  } catch (const FilePathError& error) {
    EXPECT_EQ(error.which(), FilePathError::Case::doesNotExist);
  }
  fs::create_directories(d.source / "folder.JPG");
  EXPECT_THROW(d.copy("folder.JPG", into, true), FilePathError);
  EXPECT_FALSE(fs::exists(into / "missing.JPG"));
  EXPECT_FALSE(fs::exists(into / "folder.JPG"));
}

TEST(DestinationFolder, StaysTheFolderThatWasCheckedWhenALinkTakesItsPlace) {
  Destination d;
  testing::writeFile(d.source / "IMG_1.JPG", "new");
  const fs::path into = d.root / "copies";
  auto opened = DestinationFolder::open(into.string(), *d.coordinator);
  ASSERT_TRUE(opened);
  // The checked folder moves away and a link to a folder outside takes its name.
  fs::rename(into, d.root / "moved");
  fs::create_directory_symlink(d.outside, into);
  PathCopyItemTask task(d.source / "IMG_1.JPG", into, false, CatalogObjectType::master, std::nullopt);
  task.writeThrough(opened);
  task.run(d.context, *d.coordinator);
  EXPECT_EQ(testing::readFile(d.root / "moved" / "IMG_1.JPG"), "new");
  EXPECT_TRUE(fs::is_empty(d.outside));
  // Path by path, the same copy is refused.
  PathCopyItemTask byPath(d.source / "IMG_1.JPG", into, false, CatalogObjectType::master, std::nullopt);
  EXPECT_THROW(byPath.run(d.context, *d.coordinator), KitError);
  EXPECT_TRUE(fs::is_empty(d.outside));
}

// The names in `folder`.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Runs `copy` in a child process that the system kills (SIGXFSZ) once it has written `bytes` bytes
// into a file, as a kill or a power cut stops a run midway through a copy.
void killedAfterWriting(rlim_t bytes, const std::function<void()>& copy) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit noCore{0, 0};
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      copy();
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the copy was not cut short: " << status;
}

TEST(DestinationFolder, ACopyKilledMidwayLeavesNothingUnderItsNameAndTheNextMergeCopiesItWhole) {
  const std::string bytes(256 * 1024, 'x');
  for (const bool through : {true, false}) {
    for (const rlim_t cutAt : {rlim_t{0}, rlim_t{100000}}) {
      SCOPED_TRACE(std::string(through ? "through the folder" : "path by path") + ", cut at " + std::to_string(cutAt));
      Destination d;
      testing::writeFile(d.source / "IMG_1.JPG", bytes);
      const fs::path into = d.root / "copies";
      // A hidden file of the user's that only looks like ours stays.
      testing::writeFile(into / ".tremoline-copy-notes.txt", "mine");
      killedAfterWriting(cutAt, [&] { d.copy("IMG_1.JPG", into, through); });
      // Only hidden names are left: nothing that a user or a merge takes for the copy.
      for (const auto& name : namesIn(into)) EXPECT_EQ(name.front(), '.') << name;
      // The next run merges into the folder: one whole copy under the name, nothing of the killed one.
      d.nextRun();
      EXPECT_EQ(fs::path(d.copy("IMG_1.JPG", into, through, false, /*merging=*/true)).filename(), "IMG_1.JPG");
      EXPECT_TRUE(testing::readFile(into / "IMG_1.JPG") == bytes) << "the copy is not whole";
      EXPECT_EQ(namesIn(into), (std::set<std::string>{".tremoline-copy-notes.txt", "IMG_1.JPG"}));
      // A merge after that keeps the whole copy it finds.
      d.nextRun();
      d.copy("IMG_1.JPG", into, through, false, /*merging=*/true);
      EXPECT_TRUE(d.coordinator->wasReused((into / "IMG_1.JPG").string()));
      EXPECT_EQ(namesIn(into), (std::set<std::string>{".tremoline-copy-notes.txt", "IMG_1.JPG"}));
    }
  }
}

// A file that takes the copy's name while the copy is under way (another program writing into the
// folder) is never replaced: the copy takes the next free name, or fails naming the file.
TEST(DestinationFolder, AFileThatTakesTheNameDuringTheCopyIsKept) {
  struct Case {
    bool through;
    bool allowCollisions;
    std::optional<std::string> copiedAs;  // none: the copy fails
  };
  const std::vector<Case> cases = {
      {true, false, "IMG_11.JPG"}, {true, true, std::nullopt}, {false, false, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.through ? "through" : "by path") + (c.allowCollisions ? ", collisions allowed" : ""));
    Destination d;
    testing::writeFile(d.source / "IMG_1.JPG", "new");
    const fs::path into = d.root / "copies";
    setCopyFaultForTesting([&](const std::string& target) {
      if (fs::path(target).filename() == "IMG_1.JPG") testing::writeFile(target, "theirs");
      return 0;
    });
    if (c.copiedAs) {
      EXPECT_EQ(fs::path(d.copy("IMG_1.JPG", into, c.through, c.allowCollisions)).filename(), *c.copiedAs);
      EXPECT_EQ(testing::readFile(into / *c.copiedAs), "new");
    } else {
      try {
        d.copy("IMG_1.JPG", into, c.through, c.allowCollisions);
        ADD_FAILURE() << "no failure";
      } catch (const FilePathError& error) {
        EXPECT_EQ(error.which(), FilePathError::Case::alreadyExists);
        EXPECT_NE(std::string(error.what()).find((into / "IMG_1.JPG").string()), std::string::npos) << error.what();
      }
    }
    setCopyFaultForTesting({});
    EXPECT_EQ(testing::readFile(into / "IMG_1.JPG"), "theirs");
    std::set<std::string> expected{"IMG_1.JPG"};
    if (c.copiedAs) expected.insert(*c.copiedAs);
    EXPECT_EQ(namesIn(into), expected);
  }
}

}  // namespace
}  // namespace tremoline::kit
