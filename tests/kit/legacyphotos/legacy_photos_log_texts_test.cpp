// The Legacy Photos reader's own log lines for a library whose tables cannot be read once it is
// loaded: the read that fails names the library and what it was building.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/db/database.h"
#include "kit/legacyphotos/apple_photos_catalog_helper.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using platform::LogLevel;

TEST(LegacyPhotosLogTexts, ReadsThatFailAreLoggedInTheReadersWords) {
  const struct {
    const char* name;
    const char* table;
    std::function<void(ApplePhotosCatalogHelper&)> ask;
    LogLevel level;
    const char* line;
  } cases[] = {
      {"masters", "RKMaster", [](ApplePhotosCatalogHelper& r) { EXPECT_TRUE(r.masters(nullptr).empty()); },
       LogLevel::error, "The following error was thrown when building the list of masters in catalog "},
      {"versions", "RKVersion", [](ApplePhotosCatalogHelper& r) { EXPECT_TRUE(r.versions(nullptr).empty()); },
       LogLevel::error, "The following error was thrown when building the list of versions in catalog "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    auto reader = ApplePhotosCatalogHelper::make(tests::writeTripLegacyPhotosLibrary(folder.path().string()),
                                                 CatalogHelperConfiguration{});
    ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard) && reader->databaseUrl());
    // The reader works on its own copy of the database: the damage goes there.
    core::db::Database(*reader->databaseUrl())
        .execute(std::string("ALTER TABLE ") + c.table + " RENAME TO " + c.table + "_GONE");
    ::tremoline::testing::CapturedKitLog log;
    c.ask(*reader);
    EXPECT_TRUE(log.has(c.level, c.line + reader->catalogFileName() + ": no such table: " + c.table)) << log.all();
  }
}

}  // namespace
}  // namespace tremoline::kit
