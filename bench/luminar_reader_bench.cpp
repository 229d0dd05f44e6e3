// Reading a large Luminar catalog: load, every master, every version with its edit state read
// (a tenth of the images carry one). No image file is touched: the catalog's volume is not
// mounted here. Luminar 4 is the figure of the README; the AI catalog's states also hold every
// Luminar-only tool, the Neo catalog's are JSON. Run one size per process for an exact
// peak-memory figure.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench/support/lightroom_bench_catalog.h"
#include "bench/support/luminar_bench_catalog.h"
#include "kit/luminar/luminar_catalog_helper.h"

namespace {

using namespace tremoline;

void readCatalog(benchmark::State& state, kit::LuminarAppVersion generation) {
  const auto path = bench::cachedLuminarBenchCatalog(generation, state.range(0));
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

void BM_LuminarReadCatalog(benchmark::State& state) { readCatalog(state, kit::LuminarAppVersion::luminar4); }
void BM_LuminarAIReadCatalog(benchmark::State& state) { readCatalog(state, kit::LuminarAppVersion::luminarAI); }
void BM_LuminarNeoReadCatalog(benchmark::State& state) { readCatalog(state, kit::LuminarAppVersion::luminarNeo); }

BENCHMARK(BM_LuminarReadCatalog)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LuminarAIReadCatalog)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LuminarNeoReadCatalog)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
