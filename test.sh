#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
KVO_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$KVO_ROOT/tools/deps.sh"

kvo_install_deps
kvo_build "$KVO_ROOT/build"
cd "$KVO_ROOT/build"
ctest --output-on-failure -j "$(nproc)"
