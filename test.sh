#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
# As a user other than root, the suite runs in a namespace of its own (tools/deps.sh,
# kvo_become_test_root); packages are installed before, outside it (through sudo).
set -euo pipefail
KVO_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$KVO_ROOT/tools/deps.sh"

kvo_install_deps test
kvo_become_test_root "$0" "$@"

kvo_build "$KVO_ROOT/build" -DKVO_BUILD_TESTS=ON -DKVO_BUILD_BENCHMARKS=ON -DKVO_BUILD_WINDOWS=ON
cd "$KVO_ROOT/build"
ctest --output-on-failure -j "$(nproc)"

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails its test.
# Left out there: the embedded browser's tests (label webengine), since Qt WebEngine's own code trips
# the sanitizers, and the user walks (label e2e), whose Main.exe may open that browser at start-up.
kvo_build "$KVO_ROOT/build-asan" -DKVO_SANITIZE=ON -DKVO_BUILD_BENCHMARKS=OFF
(cd "$KVO_ROOT/build-asan" && ctest --output-on-failure -j "$(nproc)" -LE "webengine|e2e")

# The libFuzzer targets (fuzz/), in a clang build of their own; CTest runs each for a bounded time.
if command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ cmake -S "$KVO_ROOT" -B "$KVO_ROOT/build-fuzz" -G Ninja \
        -DKVO_FUZZ=ON -DKVO_BUILD_TESTS=OFF -DKVO_BUILD_BENCHMARKS=OFF
    cmake --build "$KVO_ROOT/build-fuzz" --target kvo_fuzzers -j "$(nproc)"
    (cd "$KVO_ROOT/build-fuzz" && ctest --output-on-failure -j "$(nproc)")
fi
