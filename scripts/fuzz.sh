#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz/ with clang and libFuzzer in build-fuzz/ and runs one:
#   scripts/fuzz.sh TARGET [SECONDS]    e.g. scripts/fuzz.sh develop_settings 600
#   scripts/fuzz.sh all [SECONDS]       each target in turn (60 seconds each unless given)
#   scripts/fuzz.sh list                the targets
# A run starts from the target's seeds and regressions and keeps what it learns in
# build-fuzz/corpus/TARGET; a crashing input lands in build-fuzz/artifacts/TARGET/, and belongs in
# tests/fuzz/regressions/TARGET/ once mended. JOBS sets the build's parallelism, BUILD_DIR the
# build folder. One target builds only itself.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-}
seconds=${2:-60}
build=${BUILD_DIR:-build-fuzz}
[ -n "$target" ] || { sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }

list_targets() { for f in tests/fuzz/*_fuzz.cpp; do basename "$f" _fuzz.cpp; done; }
if [ "$target" = list ]; then list_targets; exit 0; fi
known() { [ -f "tests/fuzz/${1}_fuzz.cpp" ] || { echo "no fuzz target $1 (scripts/fuzz.sh list)" >&2; exit 2; }; }
[ "$target" = all ] || known "$target"

# Debian's clang 14 links libFuzzer (libclang-rt-14-dev); a newer clang is taken when one is there.
compiler=""
for c in clang++-16 clang++-15 clang++-14 clang++; do
  if command -v "$c" >/dev/null && echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    "$c" -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
    compiler=$c
    break
  fi
done
if [ -z "$compiler" ]; then
  echo "no clang here builds libFuzzer targets: install libclang-rt-14-dev (or clang-16)" >&2
  exit 1
fi
ccompiler=${compiler/clang++/clang}

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g1"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$ccompiler" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTREMOLINE_BUILD_TESTS=OFF -DTREMOLINE_FUZZ=ON >/dev/null
built=fuzz_all
[ "$target" = all ] || built="fuzz_$target"
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "$built"

run_one() {
  local name=$1
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name"
  local inputs=("$build/corpus/$name" "tests/fuzz/seeds/$name")
  [ -d "tests/fuzz/regressions/$name" ] && inputs+=("tests/fuzz/regressions/$name")
  echo "== $name, $seconds s"
  TREMOLINE_RESOURCES="$PWD/resources" ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
    "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name/" "${inputs[@]}"
}

if [ "$target" = all ]; then
  for name in $(list_targets); do run_one "$name"; done
else
  run_one "$target"
fi
