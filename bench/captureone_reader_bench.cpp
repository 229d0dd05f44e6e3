// Reading a large generated Capture One catalog (every master and every variant with its layers and
// metadata), against a raw scan of the same rows with SQLite. The catalog is made once per size and
// kept in the benchmark cache folder. No image file is touched (the volume is not mounted here).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/db/database.h"
#include "core/db/statement.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/captureone_queries.h"
#include "kit/captureone/captureone_records.h"
#include "support/kit/captureone/captureone_fixture.h"

namespace {

using namespace tremoline;
namespace fs = std::filesystem;
using namespace kit::captureone_detail;

// The environment variable wins over the system temp directory, so the generated catalogs can be
// kept where they outlive a cleanup of temporary files.
fs::path cacheFolder() {
  if (const char* cache = std::getenv("TREMOLINE_BENCH_CACHE")) return cache;
  return fs::temp_directory_path() / "tremoline-captureone-bench";
}

// Images with two variants each; each variant has a default and a combined layer with metadata.
fs::path benchCatalog(std::int64_t variants) {
  // The size is part of the folder name, so the catalogs for 10000 and 100000 variants sit side by
  // side as c1-10000 and c1-100000. Nothing else is part of it: after a change to the rows below,
  // a finished folder is still reused until it is deleted.
  const auto folder = cacheFolder() / ("c1-" + std::to_string(variants));
  const auto package = folder / "Bench.cocatalog";
  // The marker is written last, so a database without it was left by an interrupted run. Both must
  // exist; otherwise the folder is wiped and built from nothing.
  if (fs::exists(package / "Bench.cocatalogdb") && fs::exists(folder / "complete")) return package;
  fs::remove_all(folder);
  {
    // The fixture lives in its own scope, so it is destroyed before the marker declares the
    // catalog complete.
    testing::CaptureOneFixture fixture(folder, "Bench", 1600);
    auto& db = fixture.db();
    // One transaction spans all the inserts. Outside it SQLite would commit each one separately,
    // and 100000 variants mean 50000 images, 200000 metadata rows and 200000 layers besides.
    db.execute("BEGIN");
    const auto location = fixture.addLocation("/Volumes/Bench", "/Photos", false, "Bench");
    // These keys run on across images and are never reset, which keeps them unique in their
    // tables.
    std::int64_t layerKey = 0, metadataKey = 0, variantKey = 0;
    // Integer division drops an odd remainder: 10001 would give 5000 images and 10000 variants,
    // and the benchmark's count check would then fail. Sizes must be even.
    for (std::int64_t image = 1; image <= variants / 2; ++image) {
      ZIMAGE row;
      row.Z_ENT = 12;
      row.Z_PK = image;
      row.ZIMAGEUUID = "IMG-" + std::to_string(image);
      row.ZDISPLAYNAME = "IMG_" + std::to_string(image);
      row.ZIMAGEFILENAME = "IMG_" + std::to_string(image) + ".JPG";
      row.ZIMAGELOCATION = location;
      row.ZISTRASHED = false;
      row.ZEXP_FORMAT = "JPEG";
      row.ZWIDTH = 6000;
      row.ZHEIGHT = 4000;
      row.ZEXP_DATE = 1600000000.0 + static_cast<double>(image) * 60;
      row.ZCAMERA_MAKE = "Canon";
      row.ZCAMERA_MODEL = "Canon EOS R5";
      row.ZISO = 100;
      row.insert(db);
      for (int n = 1; n <= 2; ++n) {
        ZVARIANT variant;
        variant.Z_ENT = 15;
        variant.Z_PK = ++variantKey;
        variant.ZINDEX = 127 * n;
        variant.ZVARIANTUUID = "V-" + std::to_string(variant.Z_PK);
        variant.ZIMAGE = image;
        for (const std::int64_t entity : {18, 20}) {
          ZVARIANTMETADATA metadata;
          metadata.Z_ENT = 13;
          metadata.Z_PK = ++metadataKey;
          // The metadata row goes in before its layer, so it names the key the layer is about to
          // take. Both counters advance once per pass, so metadata 1 points to layer 1 and layer 1
          // points back to metadata 1.
          metadata.ZLAYER = layerKey + 1;
          metadata.ZBASIC_RATING = image % 6;
          metadata.ZSTATUS_TITLE = "Title " + std::to_string(image);
          metadata.ZCONTENT_DESCRIPTION = "A caption of some length for image " + std::to_string(image);
          metadata.ZCOLOR_TAG_INDEX = image % 8;
          metadata.insert(db);
          ZVARIANTLAYER layer;
          layer.Z_ENT = entity;
          layer.Z_PK = ++layerKey;
          layer.ZVARIANT = variant.Z_PK;
          layer.ZMETADATA = metadata.Z_PK;
          layer.ZROTATION = 0.0;
          layer.ZEXPOSURE = 0.3;
          layer.ZWHITEBALANCE = "1.000000;1.000000;1.000000";
          layer.insert(db);
        }
        variant.insert(db);
      }
    }
    db.execute("COMMIT");
  }
  // The temporary stream is flushed and closed at the end of this statement, before the path is
  // returned.
  std::ofstream(folder / "complete") << "done";
  return package;
}

// Steps through the rows the reader needs, reading every column, without building anything.
void rawScan(const fs::path& database) {
  core::db::Database db(database.string());
  for (const auto& sql : {std::string(sqlText(CaptureOneSQLQuery::MasterPhotoQuery)), variantLayerInfoQuery(false)}) {
    auto statement = db.prepare(sql);
    while (statement.step()) {
      const auto row = statement.row();
      benchmark::DoNotOptimize(row.columnCount());
    }
  }
}

void BM_CaptureOneReadCatalog(benchmark::State& state) {
  const auto variants = state.range(0);
  const auto package = benchCatalog(variants);
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double rawSeconds = 0, readSeconds = 0;
  std::size_t versions = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    // The scan runs inside the benchmark loop, so the library's own time covers scan and reader
    // together; the counters tell them apart.
    rawScan(package / "Bench.cocatalogdb");
    rawSeconds = since(start);
    start = Clock::now();
    kit::CatalogHelperConfiguration configuration;
    configuration.add(
        kit::CatalogHelperConfigurationOption(kit::CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk));
    configuration.add(
        kit::CatalogHelperConfigurationOption(kit::CatalogHelperConfigurationOption::Case::skipReadRawDataFromDisk));
    auto reader = kit::CaptureOneCatalogHelper::make(package.string(), configuration);
    if (!reader || !reader->load(kit::CatalogLoadingHint::failable)) {
      state.SkipWithError("the catalog does not load");
      return;
    }
    const auto masters = reader->masters(nullptr);
    versions = reader->versions(nullptr).size();
    // Taken while the reader and the master list are still alive, so their destruction is not
    // counted. The version list was a temporary and its release is included.
    readSeconds = since(start);
    benchmark::DoNotOptimize(masters.data());
  }
  // A reader that lost rows would look fast, so no figures are published unless each generated
  // variant came back.
  if (versions != static_cast<std::size_t>(variants)) {
    state.SkipWithError(("read " + std::to_string(versions) + " versions").c_str());
    return;
  }
  state.counters["raw_scan_s"] = rawSeconds;
  state.counters["reader_s"] = readSeconds;
  state.counters["ratio"] = readSeconds / rawSeconds;
}

BENCHMARK(BM_CaptureOneReadCatalog)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
