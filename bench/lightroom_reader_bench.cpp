// Reading a large Lightroom Classic catalog: load, every master, every version with its develop
// settings decoded, as a conversion does. No image file is touched (the catalog's volumes are not
// mounted here). Run one size per process for an exact peak-memory figure: ru_maxrss only grows.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/support/lightroom_bench_catalog.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"

namespace {

using namespace tremoline;

void BM_LightroomReadCatalog(benchmark::State& state) {
  const std::int64_t imageCount = state.range(0);
  std::string path;
  bench::LightroomBenchCatalogFacts facts;
  try {
    path = bench::cachedLightroomBenchCatalog(imageCount);
    facts = bench::countLightroomBenchCatalog(path);
  } catch (const std::exception& error) {
    state.SkipWithError(("cannot generate the catalog: " + std::string(error.what())).c_str());
    return;
  }
  std::size_t masters = 0, versions = 0, edited = 0, issues = 0;
  for (auto _ : state) {
    auto reader = kit::LightroomCatalogHelper::make(path, kit::CatalogHelperConfiguration{});
    if (!reader || !reader->load(kit::CatalogLoadingHint::migration)) {
      state.SkipWithError("the catalog does not load");
      return;
    }
    const auto masterList = reader->masters(nullptr);
    const auto versionList = reader->versions(nullptr);
    masters = masterList.size();
    versions = versionList.size();
    edited = 0;
    for (const auto& version : versionList) {
      const auto* lightroom = dynamic_cast<const kit::LightroomVersionDefinition*>(version.get());
      if (lightroom && lightroom->_adjustments && !lightroom->_adjustments->decodingError) ++edited;
    }
    issues = reader->readingIssues().size();
    benchmark::DoNotOptimize(masterList.data());
    benchmark::DoNotOptimize(versionList.data());
    // The reader and its maps go away inside the timing, as they do at the end of a conversion.
  }
  if (masters != static_cast<std::size_t>(facts.masters) || versions != static_cast<std::size_t>(facts.images) ||
      edited != versions || issues != 0) {
    state.SkipWithError(("read " + std::to_string(masters) + " masters, " + std::to_string(versions) + " versions (" +
                         std::to_string(edited) + " with decoded settings, " + std::to_string(issues) + " issues) of " +
                         std::to_string(facts.masters) + " and " + std::to_string(facts.images))
                            .c_str());
    return;
  }
  state.counters["masters"] = static_cast<double>(masters);
  state.counters["versions"] = static_cast<double>(versions);
  state.counters["develop_MiB"] = static_cast<double>(facts.developTextBytes) / 1048576.0;
  state.counters["peak_rss_MiB"] = static_cast<double>(bench::peakResidentBytes()) / 1048576.0;
  state.counters["versions_per_s"] = benchmark::Counter(static_cast<double>(versions), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LightroomReadCatalog)
    ->ArgName("images")
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
