// Converting a large Lightroom Classic catalog into a new Capture One catalog, as `tremoline convert
// --to captureone` does by default: the masters are referenced where they are, so no image file is
// touched. Run one size per process for an exact peak-memory figure.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/support/lightroom_bench_run.h"
#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/reader/catalog_helper_factory.h"

namespace {

using namespace tremoline;
namespace fs = std::filesystem;

// Opens the finished catalog read-only, so counting cannot alter it. A query without a value gives
// -1, which no real row count can equal.
std::int64_t countRows(const std::string& catalog, const char* sql) {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(catalog, configuration);
  return db.fetchValue<std::int64_t>(sql).value_or(-1);
}

void BM_LightroomConvertToCaptureOne(benchmark::State& state) {
  const auto input = bench::lightroomBenchInput(state);
  if (!input) return;
  const std::string& source = input->path;
  // mkdtemp replaces the six X characters in place, so the string must be mutable, and the output
  // path is taken from it only afterwards.
  std::string pattern = (fs::path(source).parent_path() / "convert-c1-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("cannot create the output folder");
    return;
  }
  const fs::path output = pattern;
  // Starting at -1 keeps a run that never reached the counting from passing as an empty catalog.
  std::int64_t written = -1, variants = -1;
  std::string failure;
  double convertSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto reader = kit::CatalogHelperFactory::getCatalogHelper(source, kit::CatalogHelperConfiguration{});
    kit::CaptureOneCatalogCreatorOptions options("Converted", kit::CaptureOneLibraryVersion::v23, output.string());
    const auto outcome = kit::convertIntoCaptureOne(reader, options);
    if (outcome.error) {
      try {
        // The outcome carries the error as an exception pointer, and rethrowing it is the way to
        // reach its message. The text is only stored here, so that the output folder is removed
        // before the failure is reported.
        std::rethrow_exception(outcome.error);
      } catch (const std::exception& error) {
        failure = error.what();
      }
    } else if (!outcome.result || !outcome.catalogPath) {
      failure = "the conversion ended without a catalog";
    } else {
      // The clock is read before the two count queries, so convert_s covers only opening the
      // source and converting it.
      convertSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      written = countRows(*outcome.catalogPath, "SELECT count(*) FROM ZIMAGE");
      variants = countRows(*outcome.catalogPath, "SELECT count(*) FROM ZVARIANT");
    }
  }
  std::error_code ignored;
  // Cleanup comes before the checks below, so their early returns leave no catalog behind. The
  // error code overload keeps a failed removal from throwing and hiding the result.
  fs::remove_all(output, ignored);
  if (!failure.empty()) {
    state.SkipWithError(("the conversion failed: " + failure).c_str());
    return;
  }
  // Each master becomes an image, each of its versions a variant.
  if (written != input->facts.masters || variants != input->facts.images) {
    state.SkipWithError(("the new catalog holds " + std::to_string(written) + " images and " +
                         std::to_string(variants) + " variants of " + std::to_string(input->facts.masters) + " and " +
                         std::to_string(input->facts.images))
                            .c_str());
    return;
  }
  state.counters["convert_s"] = convertSeconds;
  state.counters["images"] = static_cast<double>(written);
  state.counters["variants"] = static_cast<double>(variants);
  bench::countPeakMemory(state);
  // With kIsRate the library divides by its own measured time, not by convert_s, so the count
  // queries in the loop weigh on this rate too.
  state.counters["images_per_s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LightroomConvertToCaptureOne)->Apply(bench::lightroomBenchSizes);

}  // namespace

BENCHMARK_MAIN();
