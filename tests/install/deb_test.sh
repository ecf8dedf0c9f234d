#!/usr/bin/env bash
# Makes the .deb with CPack into OUT_DIR and lists it: exactly the expected files under
# /usr, the package's name and version, and the libraries it depends on; making it leaves
# the list of what cmake --install installed alone.
# Usage: deb_test.sh BUILD_DIR EXPECTED_FILES OUT_DIR
set -euo pipefail
build=$1
expected=$2
out=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

rm -rf "$out"
mkdir -p "$out"
# What cmake --install put in place, which the README removes by this list.
manifest=$build/install_manifest.txt
stamp() { stat -c '%i %y %s' "$manifest" 2>/dev/null || echo none; }
before=$(stamp)
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
[ "$(stamp)" = "$before" ] || fail "making the package rewrote $manifest"
debs=("$out"/setup_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no one setup_*.deb in $out"; exit 1; }
deb=${debs[0]}
echo "Built $deb:"
dpkg-deb -c "$deb"

listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort)
diff <(LC_ALL=C sort "$expected") <(echo "$listed") || fail "the package's files differ (< expected, > packed)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = setup ] || fail "the package is called '$(field Package)'"
[ "$(field Version)" = 0.4.0 ] || fail "the package's version is '$(field Version)'"
[ "$(basename "$deb")" = "setup_0.4.0_$(dpkg --print-architecture).deb" ] ||
    fail "the package's file is called $(basename "$deb")"
depends=$(field Depends | tr ',' '\n' | awk '{ print $1 }')
for library in libc6 libglib2.0-0 libgtk-3-0 libstdc++6 libxml2; do
    grep -qxF "$library" <<<"$depends" ||
        fail "the package does not depend on $library: $(field Depends)"
done

# The package may be installed by apt, which reads it as the user _apt.
chmod 755 "$out"
chmod 644 "$deb"
exit $((failures > 0))
