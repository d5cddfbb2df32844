#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
KVO_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$KVO_ROOT/tools/deps.sh"

kvo_install_deps
kvo_build "$KVO_ROOT/build"
cd "$KVO_ROOT/build"
ctest --output-on-failure -j "$(nproc)"

# The libFuzzer targets (fuzz/), in a clang build of their own; CTest runs each for a bounded time.
if command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ cmake -S "$KVO_ROOT" -B "$KVO_ROOT/build-fuzz" -G Ninja \
        -DKVO_FUZZ=ON -DKVO_BUILD_TESTS=OFF -DKVO_BUILD_BENCHMARKS=OFF
    cmake --build "$KVO_ROOT/build-fuzz" --target kvo_fuzzers -j "$(nproc)"
    (cd "$KVO_ROOT/build-fuzz" && ctest --output-on-failure -j "$(nproc)")
fi
