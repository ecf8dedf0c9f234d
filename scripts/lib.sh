# Shared by the scripts: package installation and the CMake build.
# shellcheck shell=bash

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages that building and testing need.
BUILD_PACKAGES=(g++ cmake make pkg-config libgtk-3-dev libgtest-dev libgmock-dev libbenchmark-dev)

# What the window tests need besides: a virtual X server (and xauth, which xvfb-run needs
# but Xvfb only recommends), input and screenshots, and the accessibility bus through
# which they read the window (Debian's own python3 has its bindings). Not dbus-x11: with
# it, a program started without a session bus would start one of its own, which outlives it.
GUI_PACKAGES=(xvfb xauth xdotool x11-utils imagemagick dbus at-spi2-core python3 python3-gi
    gir1.2-atspi-2.0)

# What the filesystem tests need: the tools that make each kind of disk and the FUSE
# filesystems that mount them as a player's own (NTFS, exFAT, FAT, bindfs, fuse2fs).
DISK_PACKAGES=(ntfs-3g exfat-fuse exfatprogs fusefat dosfstools bindfs fuse2fs e2fsprogs)

# What scripts/fuzz needs on top: clang and its libFuzzer runtime.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

# Installs those of the named Debian packages that are missing, as root or through sudo,
# with apt's own progress: a first run downloads for a minute or more.
install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages: ${missing[*]}; install them as root (apt-get install ${missing[*]}) and run this again." >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    # sudo clears the environment, so the variable goes through env.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        "${missing[@]}"
}

# Configures and builds into directory $1 with the further CMake arguments given.
build_into() {
    local dir=$1
    shift
    cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}
