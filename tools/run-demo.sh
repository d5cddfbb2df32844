#!/usr/bin/env bash
# Lays out an install folder from a build's bin folder, registers its Data.dll as an installer would
# and starts the converter from there.
#   tools/run-demo.sh <bin dir> <install dir>
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 <bin dir> <install dir>" >&2
    exit 2
fi
bin_dir=$(cd "$1" && pwd)
mkdir -p "$2"
install_dir=$(cd "$2" && pwd)

# Copies a file into the install folder under a temporary name and renames it over the old one, so
# that a program still running from the folder is never overwritten in place.
install_file() {
    local source=$1 target=$install_dir/$(basename "$1")
    cp -f "$source" "$target.new"
    mv -f "$target.new" "$target"
}

# AdBrowser.dll is Main's browser for the advertisement window; the online update leaves it in place.
for file in Main.exe Data.dll Updater.exe Restart.exe AdBrowser.dll; do
    if [ -f "$bin_dir/$file" ]; then
        install_file "$bin_dir/$file"
    fi
done
if [ -d "$bin_dir/Skin" ]; then
    mkdir -p "$install_dir/Skin"
    cp -rf "$bin_dir/Skin/." "$install_dir/Skin/"
fi

# The converter reaches Data.dll only through its class registration.
"$bin_dir/regsvr" "$install_dir/Data.dll"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "The converter is installed in $install_dir, but there is no display to show it on."
    echo "Run it under a virtual X server instead:"
    echo "    xvfb-run -a $0 $bin_dir $install_dir"
    exit 0
fi

# The loopback update host answers the converter's update check (deployment.ini points at it); it
# stops once the install folder's programs have ended, an update wizard started by Main included.
source "$(dirname "$0")/update-host/demo-host.sh"
trap kvo_demo_host_stop EXIT
kvo_demo_host_start "$install_dir"

echo "Starting $install_dir/Main.exe"
"$install_dir/Main.exe" || echo "Main.exe ended with status $?"
kvo_demo_host_wait_for_programs "$install_dir"
