# Shared by the scripts: package installation and the CMake build.
# shellcheck shell=bash

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages that building the program needs, with what installs beside it: the icon's
# sizes are drawn from its SVG, the manual page is made from --help, and the translations
# are compiled and merged into the desktop entry and the metainfo.
PROGRAM_PACKAGES=(g++ cmake make pkg-config libgtk-3-dev libxml2-dev librsvg2-bin help2man gettext)

# What the program uses as it runs: the readme button pages the readme through less.
RUN_PACKAGES=(less)

# Building and testing need, besides the program's own packages, the test and benchmark
# libraries, patch, which applies the diffs that --dry-run prints, ansible-core, which
# runs the playbooks that test the Ansible module, and X's damage reports, by which a
# benchmark sees a window's first frame.
BUILD_PACKAGES=("${PROGRAM_PACKAGES[@]}" libgtest-dev libgmock-dev libbenchmark-dev patch
    ansible-core libx11-dev libxdamage-dev)

# What making the .deb needs: Debian's package build, which insists on build-essential,
# and its helpers (dpkg-shlibdeps finds the package's dependencies; it runs file).
DEB_PACKAGES=(build-essential dpkg-dev debhelper file)

# What the installation tests need on top: the validators of the desktop entry and the
# AppStream metainfo, Debian's checker of packages, and gio, which launches the installed
# desktop entry as a desktop does.
INSTALL_TEST_PACKAGES=(desktop-file-utils appstream lintian libglib2.0-bin)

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

# What the tests in another language need: the locale data from which a locale is made.
LOCALE_PACKAGES=(locales)

# Makes the locale $1 (de_DE.UTF-8, say) where the system lacks it, as root or through sudo.
make_locale() {
    locale -a 2>/dev/null | grep -qix "$(sed 's/UTF-8$/utf8/' <<<"$1")" && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" localedef -i "${1%%.*}" -f "${1#*.}" "$1"
}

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

# Builds the program alone, in Release, into build-release/: what scripts/build and
# scripts/demo start and what installs, without the tests.
RELEASE_DIR=$top/build-release
build_release() {
    echo "== Configuring $RELEASE_DIR"
    cmake -S "$top" -B "$RELEASE_DIR" -DCMAKE_BUILD_TYPE=Release -DSETUP_TESTS=OFF \
        -DSETUP_BENCHMARKS=OFF >/dev/null
    echo "== Building the program"
    cmake --build "$RELEASE_DIR" -j "$(nproc)"
}

# Builds the .deb the Debian way (debian/, dpkg-buildpackage) into directory $1, from a
# copy of the checkout in $1/source: dpkg-buildpackage writes its results beside the
# source tree, which would be outside the checkout, and its build would litter debian/.
# The package holds what the CMake install puts in place.
make_deb() {
    local out=$1
    local source=$out/source
    rm -rf "$out"
    mkdir -p "$source"
    tar -C "$top" --anchored --exclude=./.git --exclude='./build*' -cf - . |
        tar -C "$source" -xf -
    (cd "$source" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -us -uc -b)
}

# A script run through sudo gives what it made in the work tree back to the user who ran
# sudo, so that the user's next run without sudo can overwrite it. Only in a tree that
# user owns: a checkout of root's own stays as it is.
give_tree_back() {
    [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ] && [ "$SUDO_UID" != 0 ] || return 0
    [ "$(stat -c %u "$top")" = "$SUDO_UID" ] || return 0
    find "$top" -xdev -uid 0 -exec chown -h "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" {} + || true
}
trap give_tree_back EXIT
