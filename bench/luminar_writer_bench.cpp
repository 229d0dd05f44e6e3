// Converting a large generated Lightroom Classic catalog into a new Luminar 4 catalog, as
// `tremoline convert --to luminar4 --reference` does. The generated catalog records its masters on
// two Mac volumes; the run maps them onto a local folder of hard links to one small file, so every
// master is found and referenced where it is, and none is copied. Run one size per process for an
// exact peak-memory figure.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/support/lightroom_bench_run.h"
#include "bench/support/stand_in_masters.h"
#include "core/db/database.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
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

void BM_LightroomConvertToLuminar4(benchmark::State& state) {
  const auto input = bench::lightroomBenchInput(state);
  if (!input) return;
  const std::string& source = input->path;
  const fs::path masters = fs::path(source).parent_path() / "luminar-masters";
  bench::placeStandInMasters(source, masters.string());
  bench::mapOntoStandIns(masters.string());
  std::string pattern = (fs::path(source).parent_path() / "luminar-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("cannot create the output folder");
    return;
  }
  const fs::path output = pattern;
  std::int64_t written = -1;
  std::string failure;
  double convertSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto reader = kit::CatalogHelperFactory::getCatalogHelper(source, kit::CatalogHelperConfiguration{});
    kit::LuminarCatalogCreatorOptions options("Converted", output.string());
    options._copyReferencedMasterFiles = false;
    const auto outcome = kit::convertIntoLuminar(reader, options);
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
      written = countRows(*outcome.catalogPath, "SELECT count(*) FROM images");
    }
  }
  std::error_code ignored;
  fs::remove_all(output, ignored);
  if (!failure.empty()) {
    state.SkipWithError(("the conversion failed: " + failure).c_str());
    return;
  }
  state.counters["convert_s"] = convertSeconds;
  state.counters["images"] = static_cast<double>(written);
  state.counters["source_images"] = static_cast<double>(input->facts.images);
  bench::countPeakMemory(state);
}

BENCHMARK(BM_LightroomConvertToLuminar4)->Apply(bench::lightroomBenchSizes);

}  // namespace

BENCHMARK_MAIN();
