// Reading a large Luminar 4 catalog: load, every master, every version with its edit state read
// (a tenth of the images carry one). No image file is touched: the catalog's volume is not
// mounted here. Run one size per process for an exact peak-memory figure.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/support/lightroom_bench_catalog.h"
#include "core/db/database.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_state_fixture.h"

namespace {

using namespace tremoline;
namespace fs = std::filesystem;

/// Generates the catalog once into the benchmark cache: `count` images, every tenth edited.
std::string luminarBenchCatalog(std::int64_t count) {
  const char* cache = std::getenv("TREMOLINE_BENCH_CACHE");
  const auto folder =
      fs::path(cache ? cache : fs::temp_directory_path().string()) / ("luminar-bench-" + std::to_string(count));
  const auto path = (folder / "Bench.luminar").string();
  if (fs::exists(path)) return path;
  fs::create_directories(folder);
  tests::LuminarFixture fixture(path);
  auto& db = fixture.db();
  db.execute("BEGIN");
  const auto volume = fixture.addVolume("VOL-BENCH", "/Volumes/Bench Disk");
  std::vector<std::int64_t> folders;
  for (int i = 0; i < 100; ++i) folders.push_back(fixture.addPath(volume, "Photos/" + std::to_string(2000 + i)));
  tests::LuminarStateSpec edit;
  edit.develop = {{"Exposure", 0.5}, {"Contrast", 10}, {"Temperature", 5}, {"Tint", 2}};
  edit.blacksWhites = {{"Whites", 5}, {"Blacks", -5}};
  edit.clarity = 20;
  edit.crop = std::vector<double>{100, 100, 5000, 3000, 6000, 4000, 0.02};
  for (std::int64_t i = 0; i < count; ++i) {
    kit::LuminarImages image;
    image._id_int_64 = i + 1;
    image.guid_wide_ch = "IMG-" + std::to_string(i);
    image.path_wide_ch = "IMG_" + std::to_string(i) + (i % 3 == 0 ? ".CR2" : ".JPG");
    image.width = 6000;
    image.height = 4000;
    image.file_size_int_64 = 20'000'000;
    image.import_date_int_64 = 1600000000 + i / 500;
    image.creation_date_int_64 = 1500000000 + i * 60;
    kit::insertLuminarRecord(db, image);
    kit::insertLuminarRecord(db, kit::LuminarPathsImages{folders[static_cast<std::size_t>(i % 100)], i + 1});
    kit::LuminarImageUserAttributes attributes;
    attributes._id_int_64 = i + 1;
    attributes._out_id_int_64 = i + 1;
    attributes.rating = i % 6;
    attributes.marker = i % 3;
    kit::insertLuminarRecord(db, attributes);
    auto exif = tests::LuminarFixture::filledExif();
    exif._id_int_64 = i + 1;
    exif._out_id_int_64 = i + 1;
    exif.camera_maker_wide_ch = "Canon";
    exif.date_time_int_64 = 1500000000 + i * 60;
    kit::insertLuminarRecord(db, exif);
    if (i % 10 == 0) {
      const auto guid = "STATE-" + std::to_string(i);
      kit::insertLuminarRecord(db, kit::LuminarHistoryState{i + 1, false, "Edit", "", guid, "", 1, "", false});
      kit::insertLuminarRecord(db, kit::LuminarHistoryStateProxy{i + 1, i + 1, i + 1, true});
      tests::writeLuminar4State(folder.string(), guid, edit);
    }
  }
  db.execute("COMMIT");
  fixture.close();
  return path;
}

void BM_LuminarReadCatalog(benchmark::State& state) {
  const auto path = luminarBenchCatalog(state.range(0));
  std::size_t masters = 0, versions = 0, edited = 0;
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double loadSeconds = 0, masterSeconds = 0, versionSeconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto reader = kit::LuminarCatalogHelper::make(path, {});
    if (!reader || !reader->load(kit::CatalogLoadingHint::migration)) {
      state.SkipWithError("the catalog does not load");
      return;
    }
    loadSeconds = since(start);
    start = Clock::now();
    const auto masterList = reader->masters(nullptr);
    masterSeconds = since(start);
    start = Clock::now();
    const auto versionList = reader->versions(nullptr);
    versionSeconds = since(start);
    masters = masterList.size();
    versions = versionList.size();
    edited = 0;
    for (const auto& version : versionList) {
      const auto* luminar = dynamic_cast<const kit::LuminarVersionDefinition*>(version.get());
      if (luminar && luminar->_adjustments && luminar->_adjustments->developAdjustment()) ++edited;
    }
  }
  if (masters != static_cast<std::size_t>(state.range(0)) || versions != masters ||
      edited != static_cast<std::size_t>((state.range(0) + 9) / 10)) {
    state.SkipWithError(("read " + std::to_string(masters) + " masters, " + std::to_string(versions) + " versions, " +
                         std::to_string(edited) + " edited")
                            .c_str());
    return;
  }
  state.counters["load_s"] = loadSeconds;
  state.counters["masters_s"] = masterSeconds;
  state.counters["versions_s"] = versionSeconds;
  state.counters["edited"] = static_cast<double>(edited);
  state.counters["peak_MiB"] = static_cast<double>(bench::peakResidentBytes()) / 1048576.0;
}

BENCHMARK(BM_LuminarReadCatalog)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
