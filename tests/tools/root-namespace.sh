#!/usr/bin/env bash
# The namespace step that ./test.sh and tools/repeat-suite.sh take for a user other than root, with the
# checkout under the temporary folder: a checkout under /tmp holding the two scripts' shared steps
# (tools/deps.sh) and tools/repeat-suite.sh, a tiny script in the place of ./test.sh's suite, and a
# build folder beside the checkout, also under /tmp, whose one test stands in for the suite's tests.
# Both run as a user other than root; inside, the stand-in checks that it is root there, that the
# checkout and the build folder are the real ones, and that /tmp and the network are private.
#   root-namespace.sh <source folder>
set -euo pipefail
source_dir=$1

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The user who runs the stand-ins. As the machine's root: the user nobody. As root of a user namespace
# that maps no other user (the suite of an ordinary user's ./test.sh): a user of a nested namespace.
# As any other user: that user. A machine where none of this works fails the test: nothing is skipped.
runner=()
if [ "$(id -u)" -ne 0 ]; then
    owner=
elif awk '$1 == 0 && $2 == 0 && $3 == 4294967295 { found = 1 } END { exit !found }' /proc/self/uid_map; then
    runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    owner=65534:65534
else
    runner=(unshare --user --map-user=1000 --map-group=1000 --)
    owner=
fi

work=$(mktemp -d /tmp/kvo-root-namespace-XXXXXX)
trap 'rm -rf "$work"' EXIT
clone=$work/clone build=$work/build
mkdir -p "$clone/tools" "$build"
cp "$source_dir/tools/deps.sh" "$source_dir/tools/repeat-suite.sh" "$clone/tools/"
# Beside the checkout in the machine's /tmp: the private /tmp must hide it.
touch "$work/outside"
probe=kvo-root-namespace-probe-$RANDOM$RANDOM

# What the suite finds in the namespace; `result` is written only when all of it holds.
cat >"$clone/check.sh" <<'CHECK'
set -u
result=$1 outside=$2 probe=$3
problems=()
[ "$(id -u)" -eq 0 ] || problems+=("not root in the namespace but user $(id -u)")
[ -e "$outside" ] && problems+=("the machine's /tmp is visible: $outside")
[ "$(stat -c %a /tmp)" = 1777 ] || problems+=("the private /tmp has mode $(stat -c %a /tmp)")
touch "/tmp/$probe" || problems+=("cannot write to the private /tmp")
ip -o link show lo | grep -q '[<,]UP[,>]' || problems+=("the loopback interface is down")
[ "$(ip -o link show | wc -l)" -eq 1 ] || problems+=("the network is not private: $(ip -o link show)")
if [ ${#problems[@]} -gt 0 ]; then
    printf 'in the namespace: %s\n' "${problems[@]}" >&2
    exit 1
fi
echo passed >"$result"
CHECK

# In the place of ./test.sh: the same first steps, then the check instead of the builds and the suite.
cat >"$clone/suite.sh" <<'SUITE'
#!/usr/bin/env bash
set -euo pipefail
KVO_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$KVO_ROOT/tools/deps.sh"
kvo_become_test_root "$0" "$@"
exec /bin/bash "$KVO_ROOT/check.sh" "$KVO_ROOT/suite.result" "$@"
SUITE
chmod +x "$clone/suite.sh" "$clone/tools/repeat-suite.sh"

# A build folder of one test, for tools/repeat-suite.sh.
cat >"$build/CTestTestfile.cmake" <<TESTS
add_test(namespace /bin/bash "$clone/check.sh" "$build/round.result" "$work/outside" "$probe")
TESTS

[ -z "$owner" ] || chown -R "$owner" "$work"
chmod 755 "$work"

echo "the stand-in for ./test.sh, from $clone, as $( ((${#runner[@]})) && echo "${runner[*]}" || id -un)"
HOME=$work "${runner[@]}" "$clone/suite.sh" "$work/outside" "$probe" ||
    fail "the stand-in for ./test.sh ended with status $?"
[ "$(cat "$clone/suite.result" 2>/dev/null)" = passed ] || fail "the stand-in for ./test.sh left no result in the checkout"

echo "tools/repeat-suite.sh, with the build folder $build"
HOME=$work "${runner[@]}" "$clone/tools/repeat-suite.sh" --runs 1 --build "$build" ||
    fail "tools/repeat-suite.sh ended with status $?"
[ "$(cat "$build/round.result" 2>/dev/null)" = passed ] || fail "the round of tools/repeat-suite.sh left no result in the build folder"

[ -e "/tmp/$probe" ] && fail "the namespace wrote into the machine's /tmp"
echo "passed"
