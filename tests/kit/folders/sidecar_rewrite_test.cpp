// Sidecars the folder writer writes again in one run: replaced whole, and nothing left beside the
// photo that passes for a sidecar when the run is killed midway.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/file_tasks.h"
#include "kit/folders/folders_catalog_creator.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// The names `write` creates or renames into `folder`, in order.
std::vector<std::string> namesMadeIn(const fs::path& folder, const std::function<void()>& write) {
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  EXPECT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  write();
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0) names.emplace_back(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  return names;
}

std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class PlainTaskContext final : public CoordinatorTaskContext {
 public:
  std::string description() const override { return "PlainTaskContext"; }
};

// A sidecar the run wrote and writes again (both "IMG_1.xmp" and "IMG_1.JPG.xmp" already its own)
// is replaced whole, through the hidden name of an unfinished copy: a run killed during the rewrite
// leaves nothing that a user or another program takes for a sidecar, and the next run into the
// folder removes what it left.
TEST(FolderWriterSidecars, ARewriteGoesThroughANameAKilledRunMayLeave) {
  for (const bool through : {true, false}) {
    SCOPED_TRACE(through ? "through the folder" : "path by path");
    testing::TempFolder folder;
    const fs::path source = folder / "src" / "IMG_1.JPG";
    testing::writeFile(source, "jpeg bytes");
    auto catalog = testing::makeFakeCatalog(1);
    catalog.masters[0].masterPath = source.string();
    // Without versions: the master's own values make its sidecar.
    auto reader = std::make_shared<testing::FakeBareReader>(catalog);
    ConversionCoordinator coordinator(reader,
                                      std::make_shared<testing::TestCreator>(testing::testCreatorOptions(folder)));
    const fs::path root = folder / "dest";
    const fs::path into = root / "2019";
    fs::create_directories(into);
    coordinator.setDestinationRoot(root.string());
    coordinator.registerMaster(std::make_shared<testing::FakeMaster>(catalog.masters[0]));
    PlainTaskContext context;
    PathCopyItemTask(source, into, false, CatalogObjectType::master, std::nullopt).run(context, coordinator);
    FoldersMasterXMPCreationTask sidecar(source.string(), "M1", into.string());
    if (through) sidecar.writeThrough(DestinationFolder::open(into.string(), coordinator));
    sidecar.run(context, coordinator);
    sidecar.run(context, coordinator);
    ASSERT_TRUE(fs::exists(into / "IMG_1.xmp"));
    const std::string written = testing::readFile(into / "IMG_1.JPG.xmp");
    ASSERT_FALSE(written.empty());
    // Every name the rewrite makes in the folder, if only for a moment, is one a killed run may leave.
    const std::vector<std::string> made = namesMadeIn(into, [&] { sidecar.run(context, coordinator); });
    ASSERT_FALSE(made.empty());
    for (const auto& name : made) {
      if (name != "IMG_1.JPG.xmp") {
        EXPECT_TRUE(isUnfinishedCopyName(name)) << name;
      }
    }
    EXPECT_EQ(testing::readFile(into / "IMG_1.JPG.xmp"), written);
    EXPECT_EQ(listing(into), (std::set<std::string>{"IMG_1.JPG", "IMG_1.JPG.xmp", "IMG_1.xmp"}));
  }
}

}  // namespace
}  // namespace tremoline::kit
