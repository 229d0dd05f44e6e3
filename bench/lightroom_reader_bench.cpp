// Reading a large Lightroom Classic catalog: load, every master, every version with its develop
// settings decoded, as a conversion does. BM_LightroomReadCatalog touches no image file (the
// catalog's volumes are not mounted here); BM_LightroomReadCatalogWithMasters finds every master on
// a stand-in file (one small JPEG, hard-linked under each recorded name) and reads it as a
// conversion does (size, image properties, white balance of raw masters). Run one size per process
// for an exact peak-memory figure: ru_maxrss only grows. The floor is SQLite alone scanning the same
// rows, in the same process just before the reading.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench/support/lightroom_bench_run.h"
#include "bench/support/lightroom_floors.h"
#include "bench/support/stand_in_masters.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"

namespace {

using namespace tremoline;

void readCatalog(benchmark::State& state, bool withMasters) {
  const auto input = bench::lightroomBenchInput(state);
  if (!input) return;
  if (withMasters) {
    const std::string standIns = input->path + ".masters";
    bench::placeStandInMasters(input->path, standIns);
    bench::mapOntoStandIns(standIns);
  }
  const std::string& path = input->path;
  const auto& facts = input->facts;
  std::size_t masters = 0, versions = 0, edited = 0, issues = 0;
  double loadSeconds = 0, masterSeconds = 0, versionSeconds = 0;
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  const auto floor = bench::rawReadScan(path);
  // The processor time of the whole process (user and system, every thread) over the reading.
  const auto processorSeconds = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  };
  double readSeconds = 0, cpuSeconds = 0;
  for (auto _ : state) {
    const double cpuBefore = processorSeconds();
    const auto begin = Clock::now();
    {
      auto start = begin;
      auto reader = kit::LightroomCatalogHelper::make(path, kit::CatalogHelperConfiguration{});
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
        const auto* lightroom = dynamic_cast<const kit::LightroomVersionDefinition*>(version.get());
        if (lightroom && lightroom->_adjustments && !lightroom->_adjustments->decodingError) ++edited;
      }
      issues = reader->readingIssues().size();
      benchmark::DoNotOptimize(masterList.data());
      benchmark::DoNotOptimize(versionList.data());
    }
    // The reader and its lists go away inside the timing, as they do at the end of a conversion.
    readSeconds = since(begin);
    cpuSeconds = processorSeconds() - cpuBefore;
  }
  if (masters != static_cast<std::size_t>(facts.masters) || versions != static_cast<std::size_t>(facts.images) ||
      edited != versions || issues != 0) {
    state.SkipWithError(("read " + std::to_string(masters) + " masters, " + std::to_string(versions) + " versions (" +
                         std::to_string(edited) + " with decoded settings, " + std::to_string(issues) + " issues) of " +
                         std::to_string(facts.masters) + " and " + std::to_string(facts.images))
                            .c_str());
    return;
  }
  state.counters["read_s"] = readSeconds;
  state.counters["floor_s"] = floor.seconds;
  state.counters["ratio"] = floor.seconds > 0 ? readSeconds / floor.seconds : 0;
  state.counters["cpu_s"] = cpuSeconds;
  state.counters["load_s"] = loadSeconds;
  state.counters["masters_s"] = masterSeconds;
  state.counters["versions_s"] = versionSeconds;
  state.counters["masters"] = static_cast<double>(masters);
  state.counters["versions"] = static_cast<double>(versions);
  state.counters["develop_MiB"] = static_cast<double>(facts.developTextBytes) / 1048576.0;
  bench::countPeakMemory(state);
  state.counters["versions_per_s"] = benchmark::Counter(static_cast<double>(versions), benchmark::Counter::kIsRate);
}

void BM_LightroomReadCatalog(benchmark::State& state) { readCatalog(state, false); }
void BM_LightroomReadCatalogWithMasters(benchmark::State& state) { readCatalog(state, true); }

BENCHMARK(BM_LightroomReadCatalog)->Apply(bench::lightroomBenchSizes);
BENCHMARK(BM_LightroomReadCatalogWithMasters)->Apply(bench::lightroomBenchSizes);

}  // namespace

BENCHMARK_MAIN();
