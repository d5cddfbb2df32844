#!/usr/bin/env bash
# Installs what is missing, builds the programs, lays them out in ./install (the install folder) with
# the demo deployment, registers Data.dll there and starts the converter.
set -euo pipefail
KVO_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$KVO_ROOT/tools/deps.sh"

kvo_install_deps
kvo_build "$KVO_ROOT/build" -DKVO_BUILD_TESTS=OFF -DKVO_BUILD_BENCHMARKS=OFF
exec "$KVO_ROOT/tools/run-demo.sh" "$KVO_ROOT/build/bin" "$KVO_ROOT/install"
