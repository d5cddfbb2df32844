#!/usr/bin/env bash
# Runs the test suite of a build several times in a row, to show that it passes every time. Prints a
# line per round and per failing test, with the folder that keeps the failing run's output (and a
# walk's pictures); each round's whole CTest output stays in <build>/repeat/<time>/round-<n>.log.
#
#   tools/repeat-suite.sh [--runs N] [--load] [--build DIR] [-- ctest arguments...]
#     --runs N     rounds (default 10)
#     --load       keep as many busy processes as the machine has cores running meanwhile
#     --build DIR  the build folder (default: build)
# Each round runs ctest -j$(nproc). Exit status 0 only when every round passed. As a user other than
# root the rounds run in a namespace of their own, as in test.sh.
set -euo pipefail
KVO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$KVO_ROOT/tools/deps.sh"

runs=10 load=false build=$KVO_ROOT/build
ctest_args=()
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --load) load=true; shift ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "usage: $0 [--runs N] [--load] [--build DIR] [-- ctest arguments...]" >&2; exit 2 ;;
    esac
done
[ -f "$build/CTestTestfile.cmake" ] || { echo "$build holds no tested build (run ./test.sh first)" >&2; exit 2; }
kvo_become_test_root --keep "$build" "$0" --runs "$runs" $($load && echo --load) --build "$build" -- "${ctest_args[@]}"

busy=()
stop_load() {
    local pid
    for pid in "${busy[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${busy[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_load EXIT
if $load; then
    for _ in $(seq "$(nproc)"); do
        /bin/sh -c 'while :; do :; done' &
        busy+=($!)
    done
    echo "loading the machine with ${#busy[@]} busy processes"
fi

logs=$build/repeat/$(date -u +%Y%m%dT%H%M%SZ)
mkdir -p "$logs"
failed_rounds=0
for round in $(seq "$runs"); do
    log=$logs/round-$round.log
    touch "$log.start"
    started=$SECONDS
    if (cd "$build" && ctest --output-on-failure -j "$(nproc)" "${ctest_args[@]}") >"$log" 2>&1; then
        echo "round $round: passed in $((SECONDS - started)) s ($(grep -o '[0-9]* tests failed out of [0-9]*' "$log" | sed 's/.* out of /tests: /'))"
        continue
    fi
    failed_rounds=$((failed_rounds + 1))
    echo "round $round: FAILED after $((SECONDS - started)) s, whole output in $log"
    # CTest's closing list: "  12 - name (Failed)"; the kept folder is the line the test printed last.
    sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (\(.*\))$/\1 \2/p' |
        while read -r test why; do
            kept=$(grep -o "KEPT: .* is in $build/test-runs/$test/[^ ]*" "$log" | tail -1 | sed 's/.* is in //' || true)
            # A test that CTest ended (time-out) has no say: its folder is the newest of its runs.
            [ -n "$kept" ] || kept=$(find "$build/test-runs/$test" -mindepth 1 -maxdepth 1 -newer "$log.start" \
                -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -1 | cut -d' ' -f2- || true)
            echo "  $test ($why): ${kept:-no folder kept, see the log of the round}"
        done
done
echo "$runs rounds, $failed_rounds failed"
[ "$failed_rounds" -eq 0 ]
