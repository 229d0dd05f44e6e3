#!/usr/bin/env bash
# Builds the whole tree (libraries, command line, desktop program, tests and benchmarks) with clang in
# build-clang/, without optimisation so it stays quick, and stops at any warning: the tree keeps
# building with both compilers. The tests run in the GCC build. JOBS sets the parallel jobs (all
# cores by default). CI runs it after the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ > /dev/null; then
  echo "clang-check: clang++ is not installed (scripts/packages.txt lists clang)" >&2
  exit 1
fi
if [ ! -f build-clang/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
    -DTREMOLINE_WARNINGS_AS_ERRORS=ON
fi
cmake --build build-clang -j "${JOBS:-$(nproc)}"
