#!/usr/bin/env bash
# Builds the libraries, the command line, the tests and the benchmarks with clang in build-clang/ (no
# optimisation, no desktop program, so it stays quick) and stops at any warning: the tree keeps
# building with both compilers. The tests run in the GCC build.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ > /dev/null; then
  echo "clang-check: clang++ is not installed (scripts/packages.txt lists clang)" >&2
  exit 1
fi
if [ ! -f build-clang/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
    -DTREMOLINE_BUILD_DESKTOP=OFF -DTREMOLINE_WARNINGS_AS_ERRORS=ON
fi
cmake --build build-clang -j "$(nproc)"
