#!/usr/bin/env bash
# The demo host's wait for the install folder's programs across a self-update's hand-over: a stand-in
# wizard ends and, through a short detour outside the folder (no program of the folder runs then),
# starts a stand-in Main and Restart. The wait must last until the handed-over Main has ended, and then
# end by itself. The stand-ins are copies of bash in the install folder, so /proc shows their program
# files there as it does for the real programs.
#   demo-host-wait.sh <source dir>
set -euo pipefail
source "$1/tools/update-host/demo-host.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
install=$work/install
mkdir -p "$install"
for program in Updater.exe Main.exe Restart.exe; do
    cp "$(command -v bash)" "$install/$program"
done

# The wizard shows its last page for a moment, hands over and ends at once; Main starts after a gap of
# one and a half seconds, Restart after two. (Each stand-in ends with a command of its own, or bash
# would replace itself by its last program, sleep, whose file lies elsewhere.)
"$install/Updater.exe" -c '
    sleep 1
    /bin/sh -c "sleep 1.5; exec \"$0/Main.exe\" -c \"echo \\\$\\\$ >$1/main.pid; sleep 3; exit 0\"" "$0" "$1" &
    /bin/sh -c "sleep 2; exec \"$0/Restart.exe\" -c \"sleep 1; exit 0\"" "$0" &
    exit 0' "$install" "$work" &

timeout 60 bash -c "source '$1/tools/update-host/demo-host.sh'; kvo_demo_host_wait_for_programs '$install'" ||
    { echo "FAIL: the wait did not end within 60 s after the programs ended"; exit 1; }

if [ ! -s "$work/main.pid" ]; then
    echo "FAIL: the wait ended before the handed-over Main started"
    exit 1
fi
main=$(cat "$work/main.pid")
if kill -0 "$main" 2>/dev/null; then
    echo "FAIL: the wait ended while the handed-over Main (process $main) still ran"
    exit 1
fi
if kvo_demo_programs_running "$install"; then
    echo "FAIL: the wait ended while a program of the install folder still ran"
    exit 1
fi
echo "the wait lasted until the handed-over programs had ended"
