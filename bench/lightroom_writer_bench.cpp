// Converting a large Lightroom Classic catalog into a new one, as `tremoline convert --to
// lightroom` does: the new catalog references the masters where they are (no copies), so no image
// file is touched. Run one size per process for an exact peak-memory figure. The floor, measured
// right after in the same process, is SQLite copying the same main rows into an empty catalog.
// With TREMOLINE_BENCH_KEEP set to a folder that does not exist, the written catalog folder is moved
// there instead of removed, so that the output of two builds can be compared.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/lightroom_bench_run.h"
#include "bench/support/lightroom_floors.h"
#include "core/db/database.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"

namespace {

using namespace tremoline;
namespace fs = std::filesystem;

std::int64_t countRows(const std::string& catalog, const char* sql) {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(catalog, configuration);
  return db.fetchValue<std::int64_t>(sql).value_or(-1);
}

void BM_LightroomConvertToLightroom(benchmark::State& state) {
  const auto input = bench::lightroomBenchInput(state);
  if (!input) return;
  const std::string& source = input->path;
  const auto& facts = input->facts;
  // The new catalog goes into a private folder beside the cached ones, removed after the run.
  std::string pattern = (fs::path(source).parent_path() / "convert-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("cannot create the output folder");
    return;
  }
  const fs::path output = pattern;
  std::int64_t written = -1, issues = 0;
  std::string failure;
  double convertSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto reader = kit::CatalogHelperFactory::getCatalogHelper(source, kit::CatalogHelperConfiguration{});
    kit::LightroomCatalogCreatorOptions options("Converted", kit::LRLibraryVersion::v12, output.string());
    const auto outcome = kit::convertIntoLightroom(reader, options);
    if (outcome.error) {
      try {
        std::rethrow_exception(outcome.error);
      } catch (const std::exception& error) {
        failure = error.what();
      }
    } else if (!outcome.result || !outcome.catalogPath) {
      failure = "the conversion ended without a catalog";
    } else {
      convertSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      written = countRows(*outcome.catalogPath, "SELECT count(*) FROM Adobe_images");
      issues = static_cast<std::int64_t>(outcome.result->issueCategoryCount());
    }
  }
  bench::FloorTiming floor;
  std::string floorFailure;
  if (failure.empty()) {
    try {
      floor = bench::insertSelectCopy(source, (output / "floor.lrcat").string());
    } catch (const std::exception& error) {
      floorFailure = error.what();
    }
  }
  std::error_code ignored;
  fs::remove(output / "floor.lrcat", ignored);
  bool kept = false;
  if (const char* keep = std::getenv("TREMOLINE_BENCH_KEEP"); keep && *keep) {
    fs::rename(output, keep, ignored);
    kept = !ignored;
  }
  if (!kept) fs::remove_all(output, ignored);
  if (!failure.empty()) {
    state.SkipWithError(("the conversion failed: " + failure).c_str());
    return;
  }
  if (!floorFailure.empty()) {
    state.SkipWithError(("the floor copy failed: " + floorFailure).c_str());
    return;
  }
  if (written != facts.images) {
    state.SkipWithError(
        ("the new catalog holds " + std::to_string(written) + " images of " + std::to_string(facts.images)).c_str());
    return;
  }
  state.counters["convert_s"] = convertSeconds;
  state.counters["floor_s"] = floor.seconds;
  state.counters["ratio"] = floor.seconds > 0 ? convertSeconds / floor.seconds : 0;
  state.counters["images"] = static_cast<double>(written);
  state.counters["issue_categories"] = static_cast<double>(issues);
  bench::countPeakMemory(state);
  state.counters["images_per_s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LightroomConvertToLightroom)->Apply(bench::lightroomBenchSizes);
// A small size for profilers that run many times slower (callgrind); `--benchmark_filter=/images:5000/`.
BENCHMARK(BM_LightroomConvertToLightroom)
    ->ArgName("images")
    ->Arg(5000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
