#!/usr/bin/env bash
# Publishes the programs of a demo install folder as signed updates on the demo update host.
#
#   tools/update-host/publish-demo.sh <install dir> <ftp root> [<sign-release>]
#
# Makes a fresh minisign key pair (no password) in a temporary folder, signs the install folder's
# Main.exe, Data.dll and Updater.exe with tools/sign-release into <ftp root>/Quorlen/Update/KVO/, sets
# publisher_key in the install folder's deployment.ini to the fresh public key, and deletes the secret
# key. deploy/demo/publisher.pub is the key a demo deployment trusts until this has run; its secret
# key is not kept anywhere, so nothing signed for it exists.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 <install dir> <ftp root> [<sign-release>]" >&2
    exit 2
fi
install_dir=$1
ftp_root=$2
sign_release=${3:-$(dirname "$0")/../../build/tools/bin/sign-release}
if [ ! -x "$sign_release" ]; then
    echo "publish-demo: sign-release not found at $sign_release (build the project first)" >&2
    exit 1
fi

key_dir=$(mktemp -d)
trap 'rm -rf "$key_dir"' EXIT
minisign -G -W -p "$key_dir/demo.pub" -s "$key_dir/demo.key" >/dev/null

target=$ftp_root/Quorlen/Update/KVO
mkdir -p "$target"
for program in Main.exe Data.dll Updater.exe; do
    if [ -f "$install_dir/$program" ]; then
        "$sign_release" -s "$key_dir/demo.key" -p "$key_dir/demo.pub" -c "$program" \
            -m "$install_dir/$program" -o "$target/$program"
    fi
done

key=$(sed -n 2p "$key_dir/demo.pub")
ini=$install_dir/deployment.ini
# sed -i keeps the file's mode: it holds the FTP password and stays readable by its owner alone.
if grep -q '^publisher_key=' "$ini"; then
    sed -i "s|^publisher_key=.*|publisher_key=\"$key\"|" "$ini"
else
    sed -i "s|^\[update\]\$|[update]\npublisher_key=\"$key\"|" "$ini"
fi
echo "Signed updates published in $target; deployment.ini trusts the fresh key."
