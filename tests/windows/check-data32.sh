#!/usr/bin/env bash
# Static check of the 32-bit Data.dll: objdump's view of the export table, then our own reader of the
# exports, imports and the three resources.
#   check-data32.sh <Data.dll> <Cls.tlb> <kvo-pecheck> <i686 objdump>
set -uo pipefail
dll=$1 tlb=$2 pecheck=$3 objdump=${4:-}

if [ -z "$objdump" ] || [ ! -x "$objdump" ]; then
    echo "i686-w64-mingw32-objdump not found (Debian: binutils-mingw-w64-i686)"
    exit 77
fi
for f in "$dll" "$tlb" "$pecheck"; do
    [ -f "$f" ] || { echo "FAIL: $f is missing: the Windows build did not run"; exit 1; }
done

failures=0
dump=$("$objdump" -p "$dll") || { echo "FAIL: objdump cannot read $dll"; exit 1; }
expect() {
    if grep -Eq "$1" <<<"$dump"; then echo "objdump: $2"; else echo "FAIL: objdump: $2"; failures=$((failures + 1)); fi
}
expect '^architecture: i386|file format pei-i386' "32-bit x86 image"
expect '^Name[[:space:]]+[0-9a-f]+ Tressin\.dll$' "export table names the module Tressin.dll"
expect '^Ordinal Base[[:space:]]+1$' "ordinal base 1"
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -Eo 'Dll[A-Za-z]+' | tr '\n' ' ')
if [ "$exports" = "DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer " ]; then
    echo "objdump: exports $exports"
else
    echo "FAIL: objdump: exports are '$exports'"
    failures=$((failures + 1))
fi

"$pecheck" "$dll" "$tlb" || failures=$((failures + 1))
[ "$failures" -eq 0 ]
