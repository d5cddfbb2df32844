# Sourced by run.sh and test.sh: installs every Debian package the build, the tests and the programs
# need, but only those that are missing, so a prepared machine starts at once.
KVO_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev qt6-webengine-dev qt6-translations-l10n
    libopencc-dev opencc libcurl4-openssl-dev libsodium-dev libicu-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 python3-pyftpdlib minisign
    fonts-noto-cjk fonts-dejavu-core xvfb xauth xdotool xclip imagemagick openbox x11-utils
    mingw-w64 mingw-w64-tools wine64 libwine-dev
    clang libclang-rt-14-dev valgrind
)

kvo_install_deps() {
    local missing=()
    local p
    for p in "${KVO_PACKAGES[@]}"; do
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
