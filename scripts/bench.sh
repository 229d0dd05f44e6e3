#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (or $BUILD_DIR) and runs them, one catalog size per
# process so that each peak-memory figure (ru_maxrss, which only grows) belongs to that size alone.
# Every figure is printed with its floor, measured in the same run, and their ratio:
#   reader   the reading of every master and version   vs SQLite scanning the same rows, then the
#            same reading with every master found on a stand-in file and read (in its own process)
#   writer   a conversion into a new Lightroom catalog vs one INSERT ... SELECT per main table
#   dump     `tremoline dump --versions --json`        vs SQLite scanning the same rows
#   info     `tremoline info`                          vs the count queries it needs
#   roads    every conversion road (into Lightroom, Capture One, Luminar 4, Apple Photos, and a Capture
#            One catalog with a third of its masters missing into Lightroom) vs reading every source
#            row plus writing every written row and file; one road per process
#   iview    `tremoline info` and `dump --masters --versions` of a generated "030i" iView catalog of as
#            many records as images (no floor: the catalog is no database)
# then the peak memory at each size and its growth. The generated catalogs are kept in
# build-bench/bench/catalogs (or $TREMOLINE_BENCH_CACHE) between runs.
#
#   scripts/bench.sh                  everything at 25,000, 100,000 and 400,000 images
#   scripts/bench.sh reader 100000    one benchmark, chosen sizes
set -euo pipefail
cd "$(dirname "$0")/.."

which="${1:-all}"
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(25000 100000 400000)

jobs="${BENCH_JOBS:-$(nproc)}"
build="${BUILD_DIR:-build-bench}"
# TREMOLINE_BUILT=1 takes $build as it is, already built (the tests run the script that way).
if [[ -z "${TREMOLINE_BUILT:-}" ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTREMOLINE_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j "$jobs" --target tremoline lightroom_reader_bench lightroom_writer_bench captureone_writer_bench \
    lightroom_floor_bench writer_roads_bench make_iview_fixture >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TREMOLINE_RESOURCES="${TREMOLINE_RESOURCES:-$PWD/resources}"
export XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"

# A command's wall seconds and peak memory against a floor's seconds.
timed() {  # label floor-seconds command...
  local label="$1" floor="$2"
  shift 2
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  read -r seconds kib <"$work/time"
  awk -v l="$label" -v s="$seconds" -v k="$kib" -v f="$floor" -v a="$(load)" 'BEGIN {
    printf "%-28s %7.2f s  peak %6.0f MiB  floor %6.3f s  ratio %5.1f  (load %s)\n", l, s, k / 1024, f, (f > 0 ? s / f : 0), a }'
}

floors="$build/bench/lightroom_floor_bench"
for size in "${sizes[@]}"; do
  catalog="$("$floors" catalog "$size")"
  for bench in reader writer; do
    [[ "$which" == all || "$which" == "$bench" ]] || continue
    echo "load average before the $bench at $size: $(load)"
    filter="/images:${size}/"
    [[ "$bench" == reader ]] && filter="^BM_LightroomReadCatalog/images:${size}/"
    "$build/bench/lightroom_${bench}_bench" --benchmark_filter="$filter" --benchmark_counters_tabular=true \
      --benchmark_out="$work/$bench-$size.json" --benchmark_out_format=json
    if [[ "$bench" == reader ]]; then
      # The same reading with every master found on a stand-in file, in a process of its own.
      echo "load average before the reader with master files at $size: $(load)"
      "$build/bench/lightroom_reader_bench" --benchmark_filter="^BM_LightroomReadCatalogWithMasters/images:${size}/" \
        --benchmark_counters_tabular=true
    fi
  done
  if [[ "$which" == all || "$which" == captureone ]]; then
    echo "load average before the Capture One writer at $size: $(load)"
    "$build/bench/captureone_writer_bench" --benchmark_filter="/images:${size}/" --benchmark_counters_tabular=true
  fi
  if [[ "$which" == all || "$which" == roads ]]; then
    for road in LightroomIntoLightroom LightroomIntoCaptureOne LightroomIntoLuminar4 LightroomIntoPhotos \
      CaptureOneThirdMissingIntoLightroom; do
      echo "load average before the road $road at $size: $(load)"
      [[ "$road" == CaptureOne* ]] &&
        "$build/bench/writer_roads_bench" --benchmark_filter="BM_PrepareCaptureOneSource/images:${size}/" >/dev/null
      "$build/bench/writer_roads_bench" --benchmark_filter="BM_${road}/images:${size}/" --benchmark_counters_tabular=true
    done
  fi
  if [[ "$which" == all || "$which" == dump ]]; then
    floor="$("$floors" scan "$catalog" | cut -d' ' -f1)"
    timed "dump --versions --json $size" "$floor" "$build/src/cli/tremoline" dump "$catalog" --versions --json
  fi
  if [[ "$which" == all || "$which" == info ]]; then
    floor="$("$floors" info "$catalog" | cut -d' ' -f1)"
    timed "info $size" "$floor" "$build/src/cli/tremoline" info "$catalog"
  fi
  if [[ "$which" == all || "$which" == iview ]]; then
    records=$size
    ivc="$(dirname "$catalog")/iview-$records.ivc"
    [[ -f "$ivc" ]] || "$build/tests/make_iview_fixture" large "$ivc" "$records"
    timed "iview info $records" 0 "$build/src/cli/tremoline" info "$ivc"
    timed "iview dump $records" 0 "$build/src/cli/tremoline" dump "$ivc" --masters --versions
  fi
done

# Peak memory by size, and how it grows from one size to the next (flat per image: 2.0 per doubling).
for bench in reader writer; do
  ls "$work/$bench"-*.json >/dev/null 2>&1 || continue
  python3 - "$bench" "$work/$bench"-*.json <<'PY'
import json, sys
bench, files = sys.argv[1], sys.argv[2:]
rows = []
for name in files:
    for run in json.load(open(name))["benchmarks"]:
        size = int(run["name"].split("images:")[1].split("/")[0])
        rows.append((size, run.get("peak_rss_MiB", 0.0), run.get("ratio", 0.0)))
rows.sort()
line, previous = [], None
for size, peak, ratio in rows:
    growth = f" (x{peak / previous[1]:.2f} for x{size / previous[0]:.0f} images)" if previous else ""
    line.append(f"{size}: {peak:.0f} MiB{growth}")
    previous = (size, peak)
print(f"{bench} peak memory: " + ", ".join(line))
PY
done
