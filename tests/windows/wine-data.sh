#!/usr/bin/env bash
# The 64-bit Data.dll under Wine, as an installer and a client would use it: a fresh prefix,
# regsvr32, the test client (creation by class id, Changer through slot 7 and IDispatch, the type
# libraries, DllCanUnloadNow), regsvr32 /u, the client again to see the entries gone, and the client
# calling DllRegisterServer where a write of it must fail.
#   wine-data.sh <x86_64 bin folder> <32-bit Data.dll> <wine64> <wineserver>
#
# Every run has a prefix of its own, and one wineserver serves all its steps: started before the first
# and kept running until the last has ended. A wineserver otherwise ends a few seconds after its last
# client, and on a busy machine the next step's start easily takes that long, so steps would meet a
# server that is shutting down (and saving the registry) or start a new one meanwhile; a step that
# connects to a server in the middle of its exit dies with status 1.
set -uo pipefail
bin=$1 dll32=$2 wine=${3:-} wineserver=${4:-}

if [ -z "$wine" ] || [ ! -x "$wine" ] || [ -z "$wineserver" ] || [ ! -x "$wineserver" ]; then
    echo "wine64 not found (Debian: wine64)"
    exit 77
fi
for f in "$bin/Data.dll" "$bin/DataClient.exe" "$dll32"; do
    [ -f "$f" ] || { echo "FAIL: $f is missing: the Windows build did not run"; exit 1; }
done

run_root=$(mktemp -d "${TMPDIR:-/tmp}/kvo-wine-XXXXXX")
# Wine's errors (only those) go to the output, which a failing run keeps.
export WINEPREFIX=$run_root/prefix WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml=" WINESERVER=$wineserver
# No window system: nothing here shows a window.
unset DISPLAY WAYLAND_DISPLAY

cleanup() {
    timeout 30 "$wineserver" -k >/dev/null 2>&1
    timeout 30 "$wineserver" -w >/dev/null 2>&1
    rm -rf "$run_root"
}
trap cleanup EXIT

started=$SECONDS
# Runs one Wine step with a time limit; on failure says which and stops.
run() {
    local limit=$1 what=$2
    shift 2
    echo "== $what"
    timeout -k 10 "$limit" "$@"
    local rc=$?
    if [ $rc -ne 0 ]; then
        echo "FAIL: $what (exit status $rc after $((SECONDS - started)) s)"
        exit 1
    fi
}

# A wineserver finds its clients through the prefix's inode, which a folder made after another was
# removed may inherit: one left running by an earlier, killed run would serve this prefix. Ending
# whatever serves the new prefix before its first step makes sure that it is this run's own.
mkdir -p "$WINEPREFIX"
timeout 30 "$wineserver" -k >/dev/null 2>&1
run 30 "no wineserver left for this prefix" "$wineserver" -w
run 30 "this run's wineserver, kept until the end" "$wineserver" --persistent
run 180 "fresh Wine prefix" "$wine" wineboot -i

mkdir -p "$WINEPREFIX/drive_c/Kvo" "$WINEPREFIX/drive_c/Kvo32"
cp "$bin/Data.dll" "$bin/DataClient.exe" "$WINEPREFIX/drive_c/Kvo/"
cp "$dll32" "$WINEPREFIX/drive_c/Kvo32/Data.dll"

run 60 "regsvr32 Data.dll" "$wine" regsvr32 /s 'C:\Kvo\Data.dll'
run 120 "client against the registered library" \
    "$wine" 'C:\Kvo\DataClient.exe' registered 'C:\Kvo\Data.dll' 'C:\Kvo32\Data.dll'
run 60 "regsvr32 /u Data.dll" "$wine" regsvr32 /s /u 'C:\Kvo\Data.dll'
run 60 "client after unregistration" "$wine" 'C:\Kvo\DataClient.exe' unregistered
run 60 "client: registrations that fail halfway are taken back" \
    "$wine" 'C:\Kvo\DataClient.exe' failed-registration 'C:\Kvo\Data.dll'

echo "Wine test passed in $((SECONDS - started)) s"
