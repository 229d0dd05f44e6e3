// Copies through an opened destination folder: the folder is checked once, its copies take the
// names the path-by-path copy gives them, nothing is replaced, and the folder stays the one that
// was checked whatever is renamed or linked in its place.

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/conversion/conversion_coordinator.h"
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
    coordinator = std::make_unique<ConversionCoordinator>(std::make_shared<FakeReader>(makeFakeCatalog(1)), creator);
    fs::create_directories(root / "copies");
    fs::create_directories(outside);
    coordinator->setDestinationRoot(root.string());
  }

  // Copies `name` from the source into `folder`, through the opened folder or path by path.
  fs::path copy(const std::string& name, const fs::path& into, bool through, bool allowCollisions = false) {
    PathCopyItemTask task(source / name, into, allowCollisions, CatalogObjectType::master, std::nullopt);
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
    if (opened) { EXPECT_EQ(opened->path(), c.path.string()); }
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
      if (c.danglingLink) fs::create_symlink(d.outside / "nothing", into / "IMG_0001.JPG");
      if (c.danglingLink && !through) {
        // Path by path, a link to nothing passes for a free name and the copy then fails.
        EXPECT_THROW(d.copy("IMG_0001.JPG", into, through), FilePathError) << c.what;
        continue;
      }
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

}  // namespace
}  // namespace tremoline::kit
