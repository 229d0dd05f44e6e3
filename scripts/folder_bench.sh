#!/usr/bin/env bash
# Times the folder-tree writer: `tremoline convert` of a generated Google Photos takeout (small
# dated JPEGs, one JSON file each) into a flat folder tree, without and with XMP sidecars, against
# `cp -r` of a plain tree of the same JPEGs. A folder tree itself cannot go into folders, and the
# takeout is a source whose reading is cheap: its reader's own share (`info`, and `dump` of every
# master and version) is printed beside the figures, and the writer's ratio is the conversion less
# `dump`'s time over `cp -r`'s. Each figure is the best of three runs into a fresh destination.
# Builds in $BUILD_DIR (default build-bench), where the trees are kept between runs; TREMOLINE names
# another tremoline binary to time (the trees and cp -r stay the same).
#
#   scripts/folder_bench.sh          10,000 images
#   scripts/folder_bench.sh 2000     another count
set -euo pipefail
cd "$(dirname "$0")/.."

count="${1:-10000}"
jobs="${BENCH_JOBS:-3}"
build="${BUILD_DIR:-build-bench}"
# TREMOLINE_BUILT=1 takes $build as it is, already built (the tests run the script that way).
if [[ -z "${TREMOLINE_BUILT:-}" ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTREMOLINE_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j "$jobs" --target tremoline folder_tree_bench >/dev/null
fi
tremoline="${TREMOLINE:-$build/src/cli/tremoline}"

cache="${TREMOLINE_BENCH_CACHE:-$PWD/$build/bench/trees}"
tree="$cache/images-$count"
takeout="$cache/takeout-$count"
for pair in "--generate $tree" "--takeout $takeout"; do
  set -- $pair
  if [[ ! -d "$2" ]]; then
    rm -rf "$2.partial"
    "$build"/bench/folder_tree_bench "$1" "$2.partial" "$count"
    mv "$2.partial" "$2"
  fi
done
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
    # 3: converted with items left out, which a tree without albums always is
    local status=0
    "$@" >"$work/run.log" 2>&1 || status=$?
    ((status == 0 || status == 3)) || { cat "$work/run.log" >&2; exit 1; }
    end=$(date +%s.%N)
    best=$(awk -v a="$best" -v s="$start" -v e="$end" 'BEGIN { b = e - s; print (a == "" || b < a) ? b : a }')
  done
  last="$best"
  printf '%.2f s' "$best"
}

echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "tree: $count images, $(du -sh "$tree" | cut -f1); takeout of the same JPEGs, $(du -sh "$takeout" | cut -f1)"
best cp -r "$tree" "$work/out" >/dev/null; cp="$last"
best "$tremoline" info "$takeout" >/dev/null; info="$last"
best "$tremoline" dump "$takeout" --masters --versions >/dev/null; dump="$last"
best "$tremoline" convert "$takeout" --to folders --out "$work/out" --layout flat --copy >/dev/null; flat="$last"
best "$tremoline" convert "$takeout" --to folders --out "$work/out" --layout flat --copy --xmp >/dev/null; xmp="$last"
ratio() { awk -v t="$1" -v r="$dump" -v c="$cp" 'BEGIN { printf "%.2f s, writer %.2f s = %.2fx cp -r", t, t - r, (t - r) / c }'; }
printf 'cp -r of the JPEGs:              %.2f s\n' "$cp"
printf 'reader: info / dump:             %.2f s / %.2f s\n' "$info" "$dump"
echo "convert, flat:                   $(ratio "$flat")"
echo "convert, flat, --xmp:            $(ratio "$xmp")"
