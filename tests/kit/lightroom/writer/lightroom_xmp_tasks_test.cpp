/*
 * Exercises the two tasks that turn metadata into XMP: one writes a sidecar file for a master, the
 * other leaves a version's compact packet and harvested values with the coordinator. Where a
 * single task's result or exception matters, the tests call run() directly. Where the conversion
 * as a whole matters, they add the task to the coordinator and call runAll(), which turns a
 * failure into a counted issue. The sidecar tests also look at the folder on disk, since a sidecar
 * must be either complete or untouched and no temporary file may stay.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/file_tasks.h"
#include "kit/lightroom/tasks/lr_master_xmp_file_creation_task.h"
#include "kit/lightroom/tasks/lr_version_metadata_rows.h"
#include "kit/lightroom/tasks/lr_version_xmp_compute_task.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "support/file_size_limit.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/lightroom/lr_task_fixture.h"

namespace tremoline::kit {
namespace {

using testing::LRFixtureCatalog;
using testing::LRTaskBench;

// Reads in binary mode, so line ends arrive unchanged. A file that cannot be opened gives an empty
// string, so a check that some text is absent means little without one that other text is present.
std::string contents(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// M1 has a virtual copy before its master version; M2 has no master version; M3 has no metadata.
LRFixtureCatalog xmpCatalog() {
  LRFixtureCatalog catalog;
  catalog.masters = {{"M1", std::string("/P/IMG_0001.CR2"), std::string("master one")},
                     {"M2", std::string("/P/IMG_0002.CR2"), std::string("master two")},
                     {"M3", std::string("/P/IMG_0003.CR2"), std::nullopt}};
  // V1copy stands before V1, so a task that simply took the first version of M1 would write "the
  // virtual copy" and fail the test.
  catalog.versions = {{"V1copy", "M1", false, std::string("the virtual copy")},
                      {"V1", "M1", true, std::string("the master version")},
                      {"V2copy", "M2", false, std::string("another copy")},
                      {"V3", "M3", true, std::nullopt}};
  return catalog;
}

TEST(LightroomMasterXmpTask, CarriesTheMasterVersionElseTheMaster) {
  auto bench = LRTaskBench::over(xmpCatalog());
  const auto sidecar = bench->folder.file("IMG_0001.xmp");
  {
    std::ofstream old(sidecar);
    // The word "older" is searched for after the run: finding it would mean that the new packet
    // had been appended or laid over the old text.
    old << "an older, much longer sidecar that must not survive in any part";
  }
  LRMasterXmpFileCreationTask first("M1", sidecar);
  EXPECT_TRUE(first.run(*bench->context, *bench->coordinator)->success());
  const auto text = contents(sidecar);
  EXPECT_NE(text.find("the master version"), std::string::npos) << text;
  EXPECT_EQ(text.find("the virtual copy"), std::string::npos);
  EXPECT_EQ(text.find("older"), std::string::npos);
  EXPECT_NE(text.find('\n'), std::string::npos);  // the indented form

  // M2 has only a virtual copy. Its text "another copy" is passed over and the master's own
  // "master two" is written.
  LRMasterXmpFileCreationTask second("M2", bench->folder.file("IMG_0002.xmp"));
  second.run(*bench->context, *bench->coordinator);
  EXPECT_NE(contents(bench->folder.file("IMG_0002.xmp")).find("master two"), std::string::npos);

  // Nothing to say, an unknown master or no path: success and no file.
  for (const auto& [uuid, name] : {std::pair{"M3", "IMG_0003.xmp"}, std::pair{"M9", "IMG_0009.xmp"}}) {
    LRMasterXmpFileCreationTask task(uuid, bench->folder.file(name));
    EXPECT_TRUE(task.run(*bench->context, *bench->coordinator)->success());
    EXPECT_FALSE(std::filesystem::exists(bench->folder.file(name)));
  }
  // M1 does have metadata, so here the missing path alone is the reason that nothing is written.
  LRMasterXmpFileCreationTask pathless("M1", std::nullopt);
  EXPECT_TRUE(pathless.run(*bench->context, *bench->coordinator)->success());
  // No temporary file is left beside the sidecars.
  std::size_t files = 0;
  // The iterator lists hidden names as well, so a forgotten temporary file would raise the count
  // above the two sidecars, IMG_0001.xmp and IMG_0002.xmp.
  for (const auto& entry : std::filesystem::directory_iterator(bench->folder.path()))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u);
}

TEST(LightroomMasterXmpTask, AReaderWithoutVersionsGivesTheMastersOwnMetadata) {
  testing::FakeCatalog catalog;
  LRTaskBench bench(std::make_shared<testing::FakeBareReader>(catalog));
  // The master is registered by hand, because the task finds it through the coordinator by its
  // uuid. With no versions to ask for, the master's own metadata is what remains.
  bench.coordinator->registerMasterPhoto(
      "M1", testing::makeFixtureMaster({"M1", std::string("/P/IMG_0001.CR2"), std::string("only the master")}));
  LRMasterXmpFileCreationTask task("M1", bench.folder.file("IMG_0001.xmp"));
  task.run(*bench.context, *bench.coordinator);
  EXPECT_NE(contents(bench.folder.file("IMG_0001.xmp")).find("only the master"), std::string::npos);
}

TEST(LightroomMasterXmpTask, AWriteThatCannotBeMadeFailsAndALinkIsReplacedNotFollowed) {
  auto bench = LRTaskBench::over(xmpCatalog());
  // The task does not create missing folders, so the write fails with a system error that leaves
  // run().
  LRMasterXmpFileCreationTask missingFolder("M1", bench->folder.file("no-such-folder/IMG_0001.xmp"));
  EXPECT_THROW(missingFolder.run(*bench->context, *bench->coordinator), std::system_error);

  const auto outside = bench->folder.file("outside.txt");
  { std::ofstream(outside) << "keep me"; }
  const auto sidecar = bench->folder.file("IMG_0001.xmp");
  // The sidecar's name is a link to a file elsewhere. Writing through it would change outside.txt,
  // so the checks below want that file unchanged and an ordinary file in place of the link.
  std::filesystem::create_symlink(outside, sidecar);
  LRMasterXmpFileCreationTask task("M1", sidecar);
  task.run(*bench->context, *bench->coordinator);
  EXPECT_EQ(contents(outside), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(sidecar));
  EXPECT_NE(contents(sidecar).find("the master version"), std::string::npos);

  // Through the runner the failure is an issue of the conversion, and the run goes on.
  bench->coordinator->addTask(std::make_shared<LRMasterXmpFileCreationTask>(missingFolder),
                              CoordinatorTaskType::coreTask);
  // The sidecar task is listed among the file tasks although it was added as a core task.
  EXPECT_EQ(bench->coordinator->fileTasks().size(), 1u);
  // The same task that threw above when run directly now adds one taskFailed issue, and runAll()
  // returns normally.
  const auto result = bench->runAll();
  EXPECT_EQ(result.issueCount(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed()),
            1u);
}

// A sidecar write killed midway keeps the earlier sidecar whole and leaves only the hidden name of
// an unfinished copy, which the next copy into the folder takes away.
TEST(LightroomMasterXmpTask, AWriteKilledMidwayLeavesNothingTheNextRunKeeps) {
  namespace fs = std::filesystem;
  auto bench = LRTaskBench::over(xmpCatalog());
  const fs::path folder = bench->folder.file("Masters");
  fs::create_directories(folder);
  const fs::path sidecar = folder / "IMG_0001.xmp";
  { std::ofstream(sidecar) << "the earlier sidecar"; }
  LRMasterXmpFileCreationTask task("M1", sidecar.string());
  // The limit of 100 is less than the sidecar needs, so the write is cut off partway. It is killed
  // while the test lives on, and the returned status tells how it ended. Without that proof the
  // checks below would say nothing about an interrupted write.
  const int status = tests::writeWithFileSizeLimit(100, tests::WriteStop::killed,
                                                   [&] { task.run(*bench->context, *bench->coordinator); });
  ASSERT_TRUE(tests::stoppedAs(status, tests::WriteStop::killed)) << status;
  // The new text does not go into the sidecar in place, so the earlier content survives the
  // interrupted write in full.
  EXPECT_EQ(contents(sidecar), "the earlier sidecar");
  const fs::path master = bench->folder.file("IMG_0002.CR2");
  { std::ofstream(master) << "raw"; }
  // The copy goes into the same folder as the interrupted write, since that is the folder it
  // tidies.
  FileManagerCopyItemTask copy(master.string(), (folder / "IMG_0002.CR2").string());
  ASSERT_TRUE(copy.run(*bench->context, *bench->coordinator)->success());
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  // The whole set of names is compared, hidden ones included, so any remnant of the killed write
  // would show as a third name.
  EXPECT_EQ(names, (std::set<std::string>{"IMG_0001.xmp", "IMG_0002.CR2"}));
}

TEST(LightroomVersionXmpTask, LeavesTheContainerAndTheCompactPacket) {
  auto bench = LRTaskBench::over(xmpCatalog());
  // V1 has metadata and V3 has none; both must finish without an issue.
  for (const char* uuid : {"V1", "V3"})
    bench->coordinator->addTask(std::make_shared<LRVersionXMPComputeTask>(uuid), CoordinatorTaskType::preTask);
  // Both tasks land in the queue of pre-tasks that may run at the same time.
  ASSERT_EQ(bench->coordinator->concurrentPreTasks().size(), 2u);
  const auto result = bench->runAll();
  EXPECT_EQ(result.issueCategoryCount(), 0u);

  // The answer has two levels: the optional tells whether the task left an entry, and the pointer
  // inside tells whether there was metadata. V1 has both, V3 has an entry holding null, and V9 has
  // no entry.
  const auto values = lightroomVersionHarvestedValues(*bench->coordinator, "V1");
  ASSERT_TRUE(values && *values);
  const auto xmp = lightroomVersionCompactXMP(*bench->coordinator, "V1");
  ASSERT_TRUE(xmp);
  EXPECT_EQ(xmp->find_first_of("\n\t"), std::string::npos);
  EXPECT_NE(xmp->find("the master version"), std::string::npos);
  // A second container is built straight from the version's definition as the yardstick: the
  // stored packet must equal its compact XMP, and the harvested values must match its rating and
  // its IPTC and EXIF parts.
  const auto container =
      MetaUtilities::makeMetaContainer(*bench->coordinator->version("V1"), false, std::nullopt, std::nullopt);
  ASSERT_TRUE(container);
  EXPECT_EQ(*xmp, container->buildXMPString(true));
  EXPECT_EQ((*values)->rating, container->rating);
  EXPECT_EQ((*values)->hasIptc, container->iptc.has_value());
  EXPECT_EQ((*values)->hasExif, container->exif.has_value());

  // No metadata: an empty container entry and no packet.
  const auto none = lightroomVersionHarvestedValues(*bench->coordinator, "V3");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, nullptr);
  EXPECT_EQ(lightroomVersionCompactXMP(*bench->coordinator, "V3"), std::nullopt);

  LRVersionXMPComputeTask unknown("V9");
  EXPECT_EQ(unknown.debugDescription(), "LRVersionXMPCompute for uuid 'V9'");
  try {
    // Run directly, so that the exception reaches the test instead of being counted as an issue.
    unknown.run(*bench->context, *bench->coordinator);
    FAIL() << "an unknown version must fail";
  } catch (const CatalogCreatorError& error) {
    EXPECT_EQ(error.which(), CatalogCreatorError::Case::cannotCreateXMP);
    EXPECT_EQ(error.reason(), "versionDefinition cannot be retrieved from V9");
  }
  // A failed task leaves no entry at all, which keeps an unknown version distinct from V3, whose
  // entry is present but empty.
  EXPECT_EQ(lightroomVersionHarvestedValues(*bench->coordinator, "V9"), std::nullopt);
}

}  // namespace
}  // namespace tremoline::kit
