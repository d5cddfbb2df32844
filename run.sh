#!/usr/bin/env bash
# Installs what building and running need when it is missing, builds the four programs (no tests,
# benchmarks, fuzzers or Windows build), lays them out in ./install (the install folder) with the demo
# deployment, registers Data.dll there and starts the converter.
set -euo pipefail
KVO_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$KVO_ROOT/tools/deps.sh"

kvo_install_deps run
kvo_build "$KVO_ROOT/build" -DKVO_BUILD_TESTS=OFF -DKVO_BUILD_BENCHMARKS=OFF -DKVO_BUILD_WINDOWS=OFF \
    -DKVO_FUZZ=OFF
exec "$KVO_ROOT/tools/run-demo.sh" "$KVO_ROOT/build/bin" "$KVO_ROOT/install"
