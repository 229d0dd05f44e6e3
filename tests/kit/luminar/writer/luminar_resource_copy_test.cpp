// The resource files edit states name: copied from the source catalog's own History/resources
// folder only, never overwritten, never outside the written catalog.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/creator/luminar_task_context.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/tasks/luminar_history_task.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Members are initialised in declaration order and lean on the ones above them: the paths need the
// folder, the reader needs the paths, and the coordinator needs the reader and the options. Moving
// a member up would make its initialiser read one that is not built yet. Destruction runs the
// other way, so the temporary folder goes last.
struct CopyRun {
  tests::TemporaryFolder folder;
  fs::path sourceResources = folder.path() / "Source" / "History" / "resources";
  fs::path destination = folder.path() / "Out" / "Converted";
  fs::path destinationResources = destination / "History" / "resources";
  std::shared_ptr<LuminarCatalogHelper> reader = [this] {
    // Both resource folders are made here, so a test can write a source file or list the
    // destination straight away.
    fs::create_directories(sourceResources);
    fs::create_directories(destinationResources);
    const std::string catalog = (folder.path() / "Source" / "Source.luminarai").string();
    // The catalog file lies in Source beside History, which makes sourceResources this catalog's
    // own folder. The fixture is closed before the reader opens the same file.
    tests::LuminarFixture(catalog, 124, 5).close();
    auto made = LuminarCatalogHelper::make(catalog, {});
    made->load(CatalogLoadingHint::standard);
    return made;
  }();
  LuminarCatalogCreatorOptions options{"Unused", (folder.path() / "unused").string()};
  ConversionCoordinator coordinator{reader, LuminarCatalogCreator::make(&options)};
  LuminarTaskContext context{CatalogType::luminarAI(), LuminarAppVersion::luminarAI, nullptr, destination.string(),
                             false};

  // The coordinator gets the same root as the context above; the path in the options is a
  // different folder.
  CopyRun() { coordinator.setDestinationRoot(destination.string()); }

  // The failure reason, or "" when the copy succeeded.
  std::string copy(const std::string& name, const fs::path& from) {
    // Each call builds a new task, so a repeated copy shares only the context, the coordinator and
    // what is already on disk.
    LuminarResourceCopyTask task(LuminarResourceToCopy{name, from.string()});
    try {
      const auto result = task.run(context, coordinator);
      // A null result and an unsuccessful one both give a non-empty text, so "" can only mean
      // success.
      return result && result->success() ? "" : "failed result";
    } catch (const CatalogCreatorError& error) {
      // Other exception types are not caught here and fail the calling test.
      return error.localizedDescription();
    }
  }
};

TEST(LuminarResourceCopy, ASourceResourceIsCopiedOnceAndNeverOverwritten) {
  CopyRun run;
  std::ofstream(run.sourceResources / "sky.jpg") << "first sky";
  // The two sources differ in text, so the final read shows which one the destination holds.
  std::ofstream(run.sourceResources / "other-sky.jpg") << "second sky";
  EXPECT_EQ(run.copy("sky.jpg", run.sourceResources / "sky.jpg"), "");
  EXPECT_EQ(tests::readText(run.destinationResources / "sky.jpg"), "first sky");
  // A second state naming the same resource finds it in place.
  EXPECT_EQ(run.copy("sky.jpg", run.sourceResources / "other-sky.jpg"), "");
  EXPECT_EQ(tests::readText(run.destinationResources / "sky.jpg"), "first sky");
}

// A copy stopped midway, by a kill or a full disk, leaves nothing under the resource's name: the
// next copy does not take a part of the texture for the whole.
TEST(LuminarResourceCopy, ACopyCutShortIsNeverTakenForTheResource) {
  // This is 262144 bytes, more than either limit below: a limit of 0 stops the copy before its
  // first byte, 100000 partway through.
  const std::string sky(256 * 1024, 's');
  for (const auto stop : {tests::WriteStop::killed, tests::WriteStop::failed}) {
    for (const rlim_t cutAt : {rlim_t{0}, rlim_t{100000}}) {
      SCOPED_TRACE(std::string(stop == tests::WriteStop::killed ? "killed" : "failed") + " at " +
                   std::to_string(cutAt));
      CopyRun run;
      std::ofstream(run.sourceResources / "sky.jpg", std::ios::binary) << sky;
      // copy() reports a failure as text, so the lambda turns it into an exception; otherwise a
      // failed copy would end like a finished one.
      const int status = tests::writeWithFileSizeLimit(cutAt, stop, [&] {
        if (!run.copy("sky.jpg", run.sourceResources / "sky.jpg").empty()) throw std::runtime_error("not copied");
      });
      ASSERT_TRUE(tests::stoppedAs(status, stop)) << status;
      // An empty folder passes too; a leftover is accepted only if its name starts with a dot, so
      // a partial "sky.jpg" fails.
      for (const auto& entry : fs::directory_iterator(run.destinationResources))
        EXPECT_EQ(entry.path().filename().string().front(), '.') << entry.path();
      // The same run is used again without the limit, so this copy meets whatever the stopped one
      // left.
      EXPECT_EQ(run.copy("sky.jpg", run.sourceResources / "sky.jpg"), "");
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing both long strings.
      EXPECT_TRUE(tests::readText(run.destinationResources / "sky.jpg") == sky) << "the copy is not whole";
      // What the stopped copy left under its hidden name went before the next copy.
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(run.destinationResources))
        names.push_back(entry.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{"sky.jpg"});
    }
  }
}

TEST(LuminarResourceCopy, LuminarsOwnCopyStandsInForATextureRecordedElsewhere) {
  // Luminar records where the user picked the texture and keeps its copy under its own name.
  CopyRun run;
  const std::string name = "MIPLResource_%-%SkyTextures%-%Sunset 1.jpg";
  std::ofstream(run.sourceResources / name) << "kept sky";
  // The picked file exists and holds other text, so reading "kept sky" below proves that the
  // resource's name decided the source, not the recorded path.
  const fs::path picked = run.folder.path() / "Pictures" / "Sunset 1.jpg";
  fs::create_directories(picked.parent_path());
  std::ofstream(picked) << "picked sky";
  EXPECT_EQ(run.copy(name, picked), "");
  EXPECT_EQ(tests::readText(run.destinationResources / name), "kept sky");
  // Without Luminar's copy the file outside is never taken.
  EXPECT_NE(run.copy("MIPLResource_%-%SkyTextures%-%Other.jpg", picked), "");
  std::string why;
  // The path given here is an existing resource, which leaves the name ".." as the ground for
  // refusal.
  EXPECT_FALSE(luminarResourceSource(*run.reader, {"..", (run.sourceResources / name).string()}, &why));
  EXPECT_NE(why.find("is no file name"), std::string::npos);
}

TEST(LuminarResourceCopy, OnlyRegularFilesOfTheSourceResourcesAreCopied) {
  CopyRun run;
  const fs::path outside = run.folder.path() / "secret.txt";
  std::ofstream(outside) << "not a resource";
  // The link itself lies inside the resources folder and only its target is outside, so looking at
  // the link's own path would not be enough to refuse it.
  fs::create_symlink(outside, run.sourceResources / "link.jpg");
  fs::create_directories(run.sourceResources / "folder.jpg");
  // The rows with a bad name point at this valid file, so only their names can get them refused.
  std::ofstream(run.sourceResources / "sky.jpg") << "sky";
  const struct {
    const char* what;
    std::string name;
    fs::path from;
  } refused[] = {
      {"a file outside the resources", "secret.txt", outside},
      {"a way out through ..", "escape.jpg", run.sourceResources / ".." / ".." / "secret.txt"},
      {"a link leading outside", "link.jpg", run.sourceResources / "link.jpg"},
      {"a folder", "folder.jpg", run.sourceResources / "folder.jpg"},
      {"a missing file", "gone.jpg", run.sourceResources / "gone.jpg"},
      {"a name with a folder", "../sky.jpg", run.sourceResources / "sky.jpg"},
      {"a name that climbs", "..", run.sourceResources / "sky.jpg"},
      {"a tilde is no home", "tilde.jpg", fs::path("~/sky.jpg")},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const auto reason = run.copy(c.name, c.from);
    // The reason must quote the name, so neither a successful copy's "" nor the plain "failed
    // result" passes.
    EXPECT_NE(reason.find("Failed to write the resource '" + c.name + "'"), std::string::npos) << reason;
  }
  std::vector<std::string> copied;
  for (const auto& item : fs::directory_iterator(run.destinationResources)) copied.push_back(item.path().string());
  EXPECT_TRUE(copied.empty());
  // This is where "../sky.jpg" would land, one level above resources, which the listing above does
  // not cover.
  EXPECT_FALSE(fs::exists(run.destination / "History" / "sky.jpg"));
}

TEST(LuminarResourceCopy, AHistoryWithoutResourcesHasNoFollowUps) {
  CopyRun run;
  LuminarImageHistoryTask task("/x/a.jpg", nullptr, nullptr);
  EXPECT_FALSE(task.secondaryDatabaseTasks(run.coordinator));
  LuminarResourceCopyTask copy(LuminarResourceToCopy{"sky.jpg", "/x"});
  CoordinatorTaskContext* other = nullptr;
  // A context of another type, passed through the base reference that run() takes. The mismatch is
  // expected back as a failed result with a reason, not as an exception.
  struct Other final : CoordinatorTaskContext {
    std::string description() const override { return "other"; }
  } wrong;
  other = &wrong;
  const auto result = copy.run(*other, run.coordinator);
  // The lines below dereference the result, so a null one has to end the test here.
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->failureReason(), "Internal error [wrong Context]");
}

}  // namespace
}  // namespace tremoline::kit
