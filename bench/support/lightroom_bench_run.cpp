/*
 * Prepares a benchmark run around its timed loop: range(0) picks the cached catalog, whose facts
 * are counted again from its tables, and a standard exception on the way becomes a skipped run
 * with an empty optional.
 */
#include "bench/support/lightroom_bench_run.h"

#include <exception>

namespace tremoline::bench {

std::optional<LightroomBenchInput> lightroomBenchInput(benchmark::State& state) {
  try {
    LightroomBenchInput input;
    input.path = cachedLightroomBenchCatalog(state.range(0));
    input.facts = countLightroomBenchCatalog(input.path);
    return input;
  } catch (const std::exception& error) {
    state.SkipWithError(("cannot generate the catalog: " + std::string(error.what())).c_str());
    return std::nullopt;
  }
}

void lightroomBenchSizes(benchmark::internal::Benchmark* run) {
  run->ArgName("images")
      ->Arg(25000)
      ->Arg(50000)
      ->Arg(100000)
      ->Arg(200000)
      ->Arg(400000)
      ->Unit(benchmark::kSecond)
      ->Iterations(1)
      ->UseRealTime();
}

// The peak never falls within a process, so a small size run after a larger one still reports the
// larger peak.
void countPeakMemory(benchmark::State& state) {
  state.counters["peak_rss_MiB"] = static_cast<double>(peakResidentBytes()) / 1048576.0;
}

}  // namespace tremoline::bench
