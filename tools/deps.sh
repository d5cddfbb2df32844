# Sourced by run.sh and test.sh: the Debian packages each needs, in one list, and the steps both share.
#
#   kvo_install_deps run|test   installs the missing packages of that set: "run" is what building and
#                               running the four programs and the demo update host need, "test" adds
#                               what only the tests, benchmarks, fuzzers and the Windows build need
#   kvo_build <build dir> [cmake options...]
#   kvo_become_test_root [--keep <folder>]... <script> [arguments...]
#                               as root returns at once; as any other user runs the script again in a
#                               namespace of its own where it is root (see the function)

# Building and running: compiler and build tools, Qt 6 with WebEngine, OpenCC (with its data),
# libcurl, libsodium, ICU; Python with pyftpdlib and minisign for the demo update host, which signs
# the demo's updates with a throw-away key; fonts with Chinese characters; Xvfb and xauth for
# xvfb-run where there is no display.
KVO_RUN_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev qt6-webengine-dev qt6-translations-l10n
    libopencc-dev libcurl4-openssl-dev libsodium-dev libicu-dev
    python3 python3-pyftpdlib minisign
    fonts-noto-cjk fonts-dejavu-core xvfb xauth
)
# Testing only: GoogleTest and Google Benchmark; xdotool, xclip, ImageMagick and the opencc tool for the
# user walks; mingw-w64 and Wine for the Windows build of Data.dll; clang for the fuzzers, valgrind;
# iproute2 to bring up the loopback interface of the network namespace a normal user's tests run in.
KVO_TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xdotool xclip imagemagick opencc openbox x11-utils
    mingw-w64 mingw-w64-tools wine64 libwine-dev
    clang libclang-rt-14-dev valgrind
    iproute2
)

kvo_install_deps() {
    local wanted=("${KVO_RUN_PACKAGES[@]}")
    [ "$1" = test ] && wanted+=("${KVO_TEST_PACKAGES[@]}")
    local missing=()
    local p
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

kvo_build() {
    local build_dir=$1
    shift
    local generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$KVO_ROOT" -B "$build_dir" "${generator[@]}" "$@"
    cmake --build "$build_dir" -j "$(nproc)"
}

# The tests bind loopback servers to ports 80 and 21, which only root may do. Any other user runs the
# tests in a user, network and mount namespace of their own: root there, over a private network that
# has only its own loopback interface, so the fixed ports are free and nothing outside is touched, and
# with a private /tmp, where the X servers' and Wine's sockets and locks cannot meet those of the
# machine's real root. The private /tmp would hide a checkout that lies under /tmp, with the script
# about to run in it; so the checkout, and every folder given with --keep (a build folder elsewhere),
# is opened before and bound back into the private /tmp at its own path.
#   kvo_become_test_root [--keep <folder>]... <script> [arguments...]
kvo_become_test_root() {
    local keep=("$KVO_ROOT")
    while [ "${1-}" = --keep ]; do
        keep+=("$2")
        shift 2
    done
    [ "$(id -u)" -eq 0 ] && return 0
    # The folders that lie under /tmp, as the kernel sees them (a link into /tmp counts).
    local tmp under=() folder
    tmp=$(realpath /tmp)
    for folder in "${keep[@]}"; do
        folder=$(realpath "$folder")
        if [ "$folder" = "$tmp" ]; then
            echo "kvo_become_test_root: $folder is the temporary folder itself, which the tests need private" >&2
            return 1
        fi
        case $folder/ in "$tmp"/*) under+=("$folder") ;; esac
    done
    exec unshare --user --map-root-user --net --mount -- /bin/bash -c '
        set -e
        tmp=$1 count=$2
        shift 2
        kept=("${@:1:count}")
        shift "$count"
        ip link set lo up
        for i in "${!kept[@]}"; do exec {fd}<"${kept[$i]}"; fds[i]=$fd; done
        mount -t tmpfs -o mode=1777 kvo-tmp "$tmp"
        # Through the descriptor, not the name, which now means the private /tmp.
        for i in "${!kept[@]}"; do
            mkdir -p "${kept[$i]}"
            fd=${fds[$i]}
            mount --no-canonicalize --bind "/proc/self/fd/$fd" "${kept[$i]}"
            exec {fd}<&-
        done
        exec "$@"' kvo-tests "$tmp" "${#under[@]}" "${under[@]}" "$@"
}
