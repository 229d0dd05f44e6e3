// Reading a large generated Apple Photos library, against a plain scan of the same rows with the
// columns the reader reads. Prints both and their ratio (target: at most 10×).
//
//   photos_reader_bench [ASSETS] [FOLDER]   FOLDER keeps the generated library for later runs

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "core/db/database.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/photos/photos_queries.h"
#include "support/kit/photos/photos_library_fixture.h"

int main(int argc, char** argv) {
  using namespace tremoline;
  namespace fs = std::filesystem;
  const std::int64_t assets = argc > 1 ? std::atoll(argv[1]) : 100'000;
  const bool kept = argc > 2;
  const auto folder = kept ? fs::path(argv[2]) / std::to_string(assets)
                           : fs::temp_directory_path() / ("tremoline-photos-bench-" + std::to_string(::getpid()));
  auto package = folder / "Large.photoslibrary";
  if (!kept || !fs::exists(package / "database" / "Photos.sqlite")) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    package = testing::buildLargePhotosLibrary(folder, assets);
  }
  const auto database = (package / "database" / "Photos.sqlite").string();

  // The names of the numbered keyword join table, as the reader finds them.
  kit::CatalogHelperConfiguration configuration;
  configuration.add(
      kit::CatalogHelperConfigurationOption(kit::CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk));
  configuration.add(
      kit::CatalogHelperConfigurationOption(kit::CatalogHelperConfigurationOption::Case::skipReadRawDataFromDisk));
  std::string keywordLinks;
  {
    auto reader = kit::NewApplePhotosCatalogHelper::make(package.string(), configuration);
    reader->load(kit::CatalogLoadingHint::standard);
    const auto& schema = reader->schema();
    if (schema.keywordTable)
      keywordLinks = kit::photos_detail::keywordLinksQuery(*schema.keywordTable, *schema.keywordAttributesColumn,
                                                           *schema.keywordColumn);
  }
  ::malloc_trim(0);

  using Clock = std::chrono::steady_clock;
  using Duration = Clock::duration;
  // Each side's best of a few runs: one run of either is easily doubled by another process here.
  constexpr int kRuns = 3;
  Duration scan = Duration::max(), read = Duration::max(), load = {}, lists = {}, freeing = {};
  std::int64_t scanned = 0;
  std::size_t versions = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto scanStart = Clock::now();
    scanned = 0;
    {
      // Every row the reader steps through for the assets, each decoded: the assets and the rows
      // beside them (camera data, edited IPTC, keyword links).
      core::db::Database db(database);
      db.forEachRow(kit::photos_detail::assetsQuery(0, "ZHASADJUSTMENTS", false, false), {},
                    [&](const core::db::Row& row) { scanned += row.get<std::int64_t>(0).value_or(0) > 0; });
      const auto count = [&](const core::db::Row& row) { scanned += row.columnCount() < 0; };
      if (db.hasTable("ZEXTENDEDATTRIBUTES")) db.forEachRow(kit::photos_detail::kExtendedAttributes, {}, count);
      if (db.hasTable("ZEDITEDIPTCATTRIBUTES")) db.forEachRow(kit::photos_detail::kEditedIPTCAttributes, {}, count);
      if (!keywordLinks.empty()) db.forEachRow(keywordLinks, {}, count);
    }
    scan = std::min(scan, Clock::now() - scanStart);

    const auto readStart = Clock::now();
    Clock::time_point loaded, listed;
    {
      // The library's own rows only: the generated masters do not exist, so no file is read.
      auto reader = kit::NewApplePhotosCatalogHelper::make(package.string(), configuration);
      reader->load(kit::CatalogLoadingHint::standard);
      loaded = Clock::now();
      versions = reader->versions(nullptr).size();
      listed = Clock::now();
    }
    const auto end = Clock::now();
    // The next run starts on fresh memory, as a new process would: first touches are a real cost.
    ::malloc_trim(0);
    if (end - readStart < read) {
      read = end - readStart;
      load = loaded - readStart;
      lists = listed - loaded;
      freeing = end - listed;
    }
  }
  if (!kept) fs::remove_all(folder);

  const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  std::cout << assets << " assets (" << scanned << " scanned, " << versions << " versions), best of " << kRuns
            << ": plain scan " << ms(scan) << " ms, reader " << ms(read) << " ms (load " << ms(load) << ", lists "
            << ms(lists) << ", freeing " << ms(freeing) << "), ratio "
            << static_cast<double>(ms(read)) / std::max<long>(1, ms(scan)) << "×\n";
  return versions == static_cast<std::size_t>(assets) ? 0 : 1;
}
