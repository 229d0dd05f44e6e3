#!/usr/bin/env bash
# Times `tremoline convert` of a generated folder tree into a flat folder tree, without and with
# XMP sidecars, against `cp -r` of the same files. Each figure is the best of three runs into a
# fresh destination. Builds in $BUILD_DIR (default build-bench), where the tree is kept between runs.
#
#   scripts/folder_bench.sh          10,000 images
#   scripts/folder_bench.sh 2000     another count
set -euo pipefail
cd "$(dirname "$0")/.."

count="${1:-10000}"
jobs="${BENCH_JOBS:-3}"
build="${BUILD_DIR:-build-bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTREMOLINE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target tremoline folder_tree_bench >/dev/null

tree="${TREMOLINE_BENCH_CACHE:-$PWD/$build/bench/trees}/images-$count"
if [[ ! -d "$tree" ]]; then
  "$build"/bench/folder_tree_bench --generate "$tree.partial" "$count"
  mv "$tree.partial" "$tree"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TREMOLINE_RESOURCES="${TREMOLINE_RESOURCES:-$PWD/resources}"
export XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"

best() {  # best wall time in seconds of three runs of the command, each into a fresh "$work/out"
  local best=""
  for _ in 1 2 3; do
    rm -rf "$work/out" "$work/state" "$work/cache"
    local start end
    start=$(date +%s.%N)
    "$@" >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; exit 1; }
    end=$(date +%s.%N)
    best=$(awk -v a="$best" -v s="$start" -v e="$end" 'BEGIN { b = e - s; print (a == "" || b < a) ? b : a }')
  done
  printf '%.2f s' "$best"
}

echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "tree: $count images, $(du -sh "$tree" | cut -f1)"
echo "cp -r:                 $(best cp -r "$tree" "$work/out")"
echo "convert, flat:         $(best "$build"/src/cli/tremoline convert "$tree" --to folders --out "$work/out" --layout flat --copy)"
echo "convert, flat, --xmp:  $(best "$build"/src/cli/tremoline convert "$tree" --to folders --out "$work/out" --layout flat --copy --xmp)"
