// Whether a Capture One catalog needs a new synchronisation, and what changed.

#include <gtest/gtest.h>

#include "core/db/database.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/captureone_queries.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using Date = std::chrono::system_clock::time_point;

constexpr double kImported = 1625475600.0;  // the golden catalog's import time

std::shared_ptr<CaptureOneCatalogHelper> load(const fs::path& package, CatalogLoadingHint hint) {
  auto reader = CaptureOneCatalogHelper::make(package.string(), {});
  EXPECT_TRUE(reader && reader->load(hint));
  return reader;
}

TEST(CaptureOneChangeDetectionTest, CounterStatements) {
  EXPECT_EQ(captureone_detail::kChangeCountersQuery.size(), 134u);
  EXPECT_EQ(captureone_detail::kChangeCountersQuery_v1600.size(), 287u);
}

TEST(CaptureOneChangeDetectionTest, FingerprintAndEvents) {
  tests::TemporaryFolder folder;
  const auto package = testing::writeGoldenCaptureOneCatalog(folder.path(), 1600, false);
  auto reader = load(package, CatalogLoadingHint::standard);
  EXPECT_EQ(reader->changeDetectionCapabilities().rawValue, 191u);
  const auto stored = reader->fingerPrint();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->albumsHash->size(), 65u);
  EXPECT_EQ(stored->structureHash->size(), 131u);
  EXPECT_EQ(stored->folderCount, 1);
  EXPECT_TRUE(stored->counter("countOfImageInCollectionPK"));
  const Date after(std::chrono::seconds(static_cast<std::int64_t>(kImported) + 1));
  const Date atImport(std::chrono::seconds(static_cast<std::int64_t>(kImported)));
  EXPECT_FALSE(reader->needsSync(after, stored).needsSync);
  EXPECT_TRUE(reader->needsSync(atImport, stored).needsSync);
  EXPECT_TRUE(reader->needsSync(atImport, nullptr).needsSync);
  EXPECT_EQ(reader->addedMasters(atImport, stored)->size(), 2u);
  EXPECT_TRUE(reader->addedMasters(after, stored)->empty());
  EXPECT_FALSE(reader->hasModifiedStructure(after, stored));
}

TEST(CaptureOneChangeDetectionTest, OldDatabasesCountCollectionsOnly) {
  tests::TemporaryFolder folder;
  const auto package = testing::writeGoldenCaptureOneCatalog(folder.path(), 1500, false);
  const auto fingerprint = load(package, CatalogLoadingHint::standard)->fingerPrint();
  ASSERT_TRUE(fingerprint && fingerprint->counters);
  EXPECT_EQ(fingerprint->counters->size(), 2u);
  EXPECT_TRUE(fingerprint->counter("lastCollectionPK"));
}

TEST(CaptureOneChangeDetectionTest, TheFingerprintSeesChangesAfterTheFirstSummary) {
  tests::TemporaryFolder folder;
  const auto package = testing::writeGoldenCaptureOneCatalog(folder.path(), 1600, false);
  auto reader = load(package, CatalogLoadingHint::failable);
  reader->getInfo();
  const auto before = reader->fingerPrint();
  {
    core::db::Database db((package / "Golden.cocatalogdb").string());
    db.execute("UPDATE ZIMAGE SET ZISTRASHED = 0 WHERE ZIMAGEFILENAME = 'trashed.jpg'");
    db.execute("INSERT INTO ZVARIANT (Z_ENT, Z_PK, ZINDEX, ZVARIANTUUID, ZIMAGE) VALUES (15, 99, 254, 'NEW', 1)");
  }
  auto reopened = load(package, CatalogLoadingHint::failable);
  const auto after = reopened->fingerPrint();
  EXPECT_NE(after->versionCount, before->versionCount);
  reopened->getInfo();
  EXPECT_EQ(reopened->fingerPrint()->versionCount, after->versionCount);
}

TEST(CaptureOneChangeDetectionTest, AFailedCountIsNoNoChange) {
  tests::TemporaryFolder folder;
  const auto package = testing::writeGoldenCaptureOneCatalog(folder.path(), 1600, false);
  auto reader = load(package, CatalogLoadingHint::forceCopy);
  const auto stored = reader->fingerPrint();
  ASSERT_TRUE(reader->databaseUrl());
  {
    core::db::Database copy(*reader->databaseUrl());
    copy.execute("ALTER TABLE ZVARIANT RENAME COLUMN ZRAWMETADATAMODIFICATIONDATE TO ZGONE");
  }
  const Date after(std::chrono::seconds(static_cast<std::int64_t>(kImported) + 1));
  EXPECT_THROW(reader->needsSync(after, stored), CatalogHelperChangeError);
}

}  // namespace
}  // namespace tremoline::kit
