#pragma once

// What every catalog benchmark does around its timed loop: fetch the catalog of the run's size,
// register the same sizes, and report peak memory.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench/support/lightroom_bench_catalog.h"

namespace tremoline::bench {

/// The cached catalog of this run's size (`state.range(0)` images) and its facts.
struct LightroomBenchInput {
  std::string path;
  LightroomBenchCatalogFacts facts;
};

/// The catalog for this run; when it cannot be generated, marks the run skipped and returns nothing.
std::optional<LightroomBenchInput> lightroomBenchInput(benchmark::State& state);

/// The catalog sizes every benchmark runs at: one iteration each, in real seconds.
void lightroomBenchSizes(benchmark::internal::Benchmark* run);

/// Adds the "peak_rss_MiB" counter of this process.
void countPeakMemory(benchmark::State& state);

}  // namespace tremoline::bench
