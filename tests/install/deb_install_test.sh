#!/usr/bin/env bash
# Installs the .deb that deb_test.sh made with apt, as a user would, runs the installed
# program, launches its menu entry as a desktop does (on a copy of the example installation
# as a user's game), and removes the package again, so that the machine is left as it was.
# Usage: deb_install_test.sh DEB_DIR EXAMPLES
set -euo pipefail
skip() {
    echo "skipped: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root: installs the .deb with apt and removes it"
command -v apt-get >/dev/null || skip "no apt-get here to install the .deb with"
dpkg-query -W -f='${Status}' setup 2>/dev/null | grep -q 'installed' &&
    skip "a package called setup is installed already; this test does not replace it"
[ ! -e /usr/bin/setup ] || skip "/usr/bin/setup exists already; this test does not replace it"

debs=("$1"/setup_*.deb)
examples=$2
apt() {
    DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 "$@"
}
trap 'apt purge -y setup >/dev/null' EXIT
# apt installs a package file when it is named by a path (apt install ./setup_*.deb).
apt install -y "${debs[0]}"

status=0
version=$(cd / && env PATH=/usr/bin:/bin setup --version) || status=1
echo "setup --version: $version"
[ "$version" = "setup 0.4.0" ] || { echo "FAIL: the installed setup printed '$version'"; status=1; }
for file in /usr/share/applications/org.quorvane.setup.desktop \
    /usr/share/icons/hicolor/scalable/apps/org.quorvane.setup.svg; do
    [ -f "$file" ] || { echo "FAIL: $file is not installed"; status=1; }
done
/usr/bin/python3 "$(dirname "$0")/menu_launch_test.py" \
    /usr/share/applications/org.quorvane.setup.desktop "$examples" ||
    { echo "FAIL: the menu entry opens neither the window nor the dialog"; status=1; }

apt purge -y setup
trap - EXIT
[ ! -e /usr/bin/setup ] || { echo "FAIL: /usr/bin/setup is left after removal"; status=1; }
exit $status
