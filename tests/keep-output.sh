#!/usr/bin/env bash
# Runs one test so that a failure leaves what explains it: the test's output goes to a folder of this
# run, <runs folder>/<test>/<UTC time>-<pid>, which no later run overwrites. The test finds the folder
# in KVO_TEST_RUN_DIR and keeps its own files there (the walks: their pictures and program logs).
# A run that passes or is skipped removes its folder; a failing run keeps it and says where.
#   keep-output.sh <runs folder> <test name> <skip status> <command> [arguments...]
set -uo pipefail
runs=$1 name=$2 skip=$3
shift 3

run_dir=$runs/$name/$(date -u +%Y%m%dT%H%M%SZ)-$$
mkdir -p "$run_dir"
export KVO_TEST_RUN_DIR=$run_dir

"$@" 2>&1 | tee "$run_dir/output.log"
status=${PIPESTATUS[0]}

if [ "$status" -eq 0 ] || [ "$status" -eq "$skip" ]; then
    rm -rf "$run_dir"
else
    echo "KEPT: the output of this failing run (and what the test kept) is in $run_dir"
fi
exit "$status"
