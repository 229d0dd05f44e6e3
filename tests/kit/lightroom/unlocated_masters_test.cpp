// A master row whose file, folder or root folder row is gone makes no master: each reading of the
// masters names it, with the file name the catalog still knows, and tells it from a file table
// that cannot be read at all.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/lightroom/lightroom_unlocated_masters.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using testing::UnlocatedLightroomMasters;

// Gathers the reader's issues about masters as "id: message" lines, in the order the reader lists
// them and with repeats kept, so a comparison with the expected list also catches a master named
// twice.
std::vector<std::string> masterIssues(const LightroomCatalogHelper& reader) {
  std::vector<std::string> issues;
  for (const auto& issue : reader.readingIssues()) {
    if (issue.objectType != CatalogObjectType::master) continue;
    // A missing folder or root folder row is expected under this same kind; only the message tells
    // the three apart. EXPECT rather than ASSERT, which cannot be used in a function that returns
    // a value.
    EXPECT_EQ(issue.kind, LightroomReadingIssue::Kind::missingFile) << issue.message;
    issues.push_back(issue.objectId + ": " + issue.message);
  }
  return issues;
}

// The order counts, as the lists are compared as vectors: file, folder, root folder. Without its
// file row a master is named by its id alone; the others by name or path, with the id in
// parentheses.
std::vector<std::string> expectedIssues(const UnlocatedLightroomMasters& c) {
  return {c.withoutFile + ": The master " + c.withoutFile + " has no file in the catalog: its file row 3 is missing",
          c.withoutFolder + ": The master " + c.withoutFolderName + " (" + c.withoutFolder +
              ") has no folder in the catalog: its folder row 3 is missing",
          c.withoutRoot + ": The master " + c.withoutRootPath + " (" + c.withoutRoot +
              ") has no root folder in the catalog: its root folder row 3 is missing"};
}

TEST(LightroomUnlocatedMasters, EveryReadingOfTheMastersNamesEachOneOnce) {
  struct Case {
    const char* reading;
    const char* damage;
    // How many masters the reading must still return, the three unlocated ones left out.
    std::size_t masters;
    std::function<std::size_t(LightroomCatalogHelper&, const UnlocatedLightroomMasters&)> read;
  };
  const auto whole = [](LightroomCatalogHelper& reader, const UnlocatedLightroomMasters&) {
    return reader.masters(nullptr).size();
  };
  const auto byPart = [](std::size_t perPart) {
    // Captures the size by value, since the lambda outlives this call.
    return [perPart](LightroomCatalogHelper& reader, const UnlocatedLightroomMasters&) {
      std::size_t masters = 0;
      EXPECT_TRUE(
          reader.forEachMasterChunk(nullptr, perPart, [&](MasterChunk& chunk) { masters += chunk.masters.size(); }));
      return masters;
    };
  };
  const Case cases[] = {
      {"whole, its rows beside read by key", "", 2, whole},
      {"whole, each table read in one scan", "DROP INDEX index_AgLibraryIPTC_image", 2, whole},
      {"some masters, each row asked alone", "", 1,
       [](LightroomCatalogHelper& reader, const UnlocatedLightroomMasters& c) {
         // Four ids are asked for and only the last has all its rows, so one master comes back
         // while the three issues stay the same.
         const std::set<std::string> asked = {c.withoutFile, c.withoutFolder, c.withoutRoot,
                                              "7F1A2C3E-4B5D-4A6E-8F70-91A2B3C4D5E6"};
         return reader.masters(nullptr, asked).size();
       }},
      {"parts of 1", "", 2, byPart(1)},
      {"parts of 2", "", 2, byPart(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reading);
    // Each case gets its own catalog and reader, so neither a dropped index nor issues already
    // gathered reach the next one.
    tests::TemporaryFolder folder;
    const auto catalog = testing::buildUnlocatedMastersLightroomCatalog(folder.path());
    // An empty string means no damage. The temporary database object is gone at the end of this
    // statement, before the reader is made.
    if (*c.damage) core::db::Database(catalog.catalog).execute(c.damage);
    const auto reader = LightroomCatalogHelper::make(catalog.catalog, {});
    ASSERT_TRUE(reader->load(CatalogLoadingHint::migration));
    // Reads before the issues are compared, as they are to include what this reading reports.
    EXPECT_EQ(c.read(*reader, catalog), c.masters);
    EXPECT_EQ(masterIssues(*reader), expectedIssues(catalog));
  }
}

}  // namespace
}  // namespace tremoline::kit
