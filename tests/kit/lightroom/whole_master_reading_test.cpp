// A reading of all the masters reads the rows beside them a few thousand masters at a time: what it
// reports of a damaged catalog must be what one reading of each table reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using tests::LightroomFixture;

// More masters than one batch of rows beside: the first and the last batches differ.
constexpr int kMasters = 9000;

std::string uuidOf(int number) {
  std::string digits = std::to_string(number);
  return "M" + std::string(5 - digits.size(), '0') + digits;
}

TEST(LightroomWholeMasterReading, ATableThatCannotBeReadFailsOnlyTheFirstMasterThatAsksForIt) {
  struct Case {
    const char* damage;
    std::size_t masters;
    const char* failedStatement;
  };
  const Case cases[] = {
      {"", kMasters, nullptr},
      // The masters all lose their file: only the first is told why.
      {"DROP TABLE AgLibraryFile", 0, "while running `SELECT * FROM \"AgLibraryFile\"`"},
      // Without the index on image, each table is read in one scan: the same masters, the same error.
      {"DROP INDEX index_AgLibraryIPTC_image", kMasters, nullptr},
      {"DROP INDEX index_AgLibraryIPTC_image; DROP TABLE AgLibraryFile", 0,
       "while running `SELECT * FROM \"AgLibraryFile\"`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    tests::TemporaryFolder folder;
    const auto path = folder.file("Many.lrcat");
    {
      LightroomFixture f(path);
      f.db().execute("BEGIN");
      const auto root = f.addFolder(f.addRootFolder("/Volumes/Offline Disk/Pictures/", "Pictures"), "");
      for (int i = 0; i < kMasters; ++i) {
        const int number = static_cast<int>((static_cast<long>(i) * 1447) % kMasters);
        f.addIptc(f.addMaster(uuidOf(number), root, "IMG_" + std::to_string(number)), "caption", std::nullopt);
      }
      if (*c.damage) f.db().execute(c.damage);
      f.db().execute("COMMIT");
      f.close();
    }
    const auto reader = LightroomCatalogHelper::make(path, {});
    ASSERT_TRUE(reader->load(CatalogLoadingHint::migration));
    const auto masters = reader->masters(nullptr);
    EXPECT_EQ(masters.size(), c.masters);
    for (const auto& master : masters) ASSERT_EQ(master->caption(), "caption") << master->uuid();
    std::vector<std::string> issues;
    for (const auto& issue : reader->readingIssues()) {
      if (issue.objectType == CatalogObjectType::master) issues.push_back(issue.objectId + ": " + issue.message);
    }
    if (!c.failedStatement) {
      EXPECT_TRUE(issues.empty());
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << issues.front();
    EXPECT_EQ(issues.front().rfind(uuidOf(0) + ": ", 0), 0u) << issues.front();
    EXPECT_NE(issues.front().find(c.failedStatement), std::string::npos) << issues.front();
  }
}

}  // namespace
}  // namespace tremoline::kit
