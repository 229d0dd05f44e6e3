// Reading a large library stays within a small multiple of a plain scan of the same rows.

#include <gtest/gtest.h>

#include <chrono>

#include "core/db/database.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/photos/photos_queries.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

TEST(PhotosSpeedTest, ReadsALargeLibraryWithinTenTimesAPlainScan) {
  tests::TemporaryFolder folder;
  constexpr std::int64_t kAssets = 100'000;
  const auto package = testing::buildLargePhotosLibrary(folder.path(), kAssets);
  const auto database = (package / "database" / "Photos.sqlite").string();

  using Clock = std::chrono::steady_clock;
  const auto scanStart = Clock::now();
  std::int64_t scanned = 0;
  {
    core::db::Database db(database);
    // The rows the reader reads, with the columns it reads, and nothing done with them.
    db.forEachRow(photos_detail::assetsQuery(0, "ZHASADJUSTMENTS", false), {},
                  [&](const core::db::Row& row) { scanned += row.get<std::int64_t>(0).value_or(0) > 0; });
  }
  const auto scan = Clock::now() - scanStart;
  ASSERT_EQ(scanned, kAssets);

  const auto readStart = Clock::now();
  auto reader = NewApplePhotosCatalogHelper::make(package.string(), CatalogHelperConfiguration{});
  reader->load(CatalogLoadingHint::standard);
  const auto loaded = Clock::now() - readStart;
  const auto versions = reader->versions(nullptr);
  const auto read = Clock::now() - readStart;
  ASSERT_EQ(versions.size(), static_cast<std::size_t>(kAssets));
  EXPECT_EQ(reader->keywords(versions.front().get())->size() <= 1, true);

  const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  // A floor of 50 ms keeps a very fast scan from making the bound meaningless on a loaded machine.
  EXPECT_LE(ms(read), 10 * std::max<std::int64_t>(ms(scan), 50))
      << "scan " << ms(scan) << " ms, read " << ms(read) << " ms";
  std::cout << "plain scan " << ms(scan) << " ms, reader " << ms(read) << " ms (load " << ms(loaded) << " ms)\n";
}

}  // namespace
}  // namespace tremoline::kit
