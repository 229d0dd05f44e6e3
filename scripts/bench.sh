#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ and runs them, one catalog size per process so that each
# peak-memory figure (ru_maxrss, which only grows) belongs to that size alone. The generated
# catalogs are kept in build-bench/bench/catalogs (or $TREMOLINE_BENCH_CACHE) between runs.
#
#   scripts/bench.sh                  reader and writer at 25,000, 50,000 and 100,000 images
#   scripts/bench.sh reader 100000    one benchmark, chosen sizes
set -euo pipefail
cd "$(dirname "$0")/.."

which="${1:-all}"
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(25000 50000 100000)

jobs="${BENCH_JOBS:-$(nproc)}"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTREMOLINE_BUILD_BENCH=ON
cmake --build build-bench -j "$jobs" --target lightroom_reader_bench lightroom_writer_bench

echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "load average before the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
export TREMOLINE_RESOURCES="${TREMOLINE_RESOURCES:-$PWD/resources}"
for bench in reader writer; do
  [[ "$which" == all || "$which" == "$bench" ]] || continue
  for size in "${sizes[@]}"; do
    "build-bench/bench/lightroom_${bench}_bench" --benchmark_filter="/images:${size}/" --benchmark_counters_tabular=true
  done
done
