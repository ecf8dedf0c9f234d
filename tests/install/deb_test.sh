#!/usr/bin/env bash
# Makes the .deb the Debian way (scripts/lib.sh's make_deb) into OUT_DIR and lists it:
# exactly the files that the CMake install puts under /usr and the package's own
# copyright and changelog, the package's name, version and section, the
# libraries it depends on, and a program built with the distribution's hardening and
# stripped.
# Usage: deb_test.sh EXPECTED_FILES OUT_DIR
set -euo pipefail
expected=$1
out=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

source "$(dirname "$0")/../../scripts/lib.sh"
make_deb "$out" >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
debs=("$out"/setup_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no one setup_*.deb in $out"; exit 1; }
deb=${debs[0]}
echo "Built $deb:"
dpkg-deb -c "$deb"

listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort)
diff <({ cat "$expected"; printf '%s\n' share/doc/setup/changelog.gz share/doc/setup/copyright; } |
    LC_ALL=C sort) <(echo "$listed") || fail "the package's files differ (< expected, > packed)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = setup ] || fail "the package is called '$(field Package)'"
[ "$(field Version)" = 0.4.0 ] || fail "the package's version is '$(field Version)'"
[ "$(field Section)" = utils ] || fail "the package's section is '$(field Section)'"
[ "$(basename "$deb")" = "setup_0.4.0_$(dpkg --print-architecture).deb" ] ||
    fail "the package's file is called $(basename "$deb")"
depends=$(field Depends | tr ',' '\n' | awk '{ print $1 }')
for library in libc6 libglib2.0-0 libgtk-3-0 libstdc++6 libxml2; do
    grep -qxF "$library" <<<"$depends" ||
        fail "the package does not depend on $library: $(field Depends)"
done

# The program as packed: every hardening flag, and no symbols or debugging sections.
unpacked=$out/unpacked
dpkg-deb -x "$deb" "$unpacked"
program=$unpacked/usr/bin/setup
# debian/changelog gives the package its version, which must be the one the program says.
[ "$("$program" --version)" = "setup $(field Version)" ] ||
    fail "the package's version $(field Version) is not the program's: $("$program" --version)"
dynamic=$(readelf -d "$program")
grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "the program is not linked with immediate binding"
grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "the program is not a position-independent executable"
readelf -lW "$program" | grep -q GNU_RELRO || fail "the program has no read-only relocations"
symbols=$(readelf -sW --dyn-syms "$program")
grep -q '__stack_chk_fail' <<<"$symbols" || fail "the program is built without the stack protector"
grep -q '__[a-z]*_chk@' <<<"$symbols" || fail "the program calls no fortified functions"
sections=$(readelf -SW "$program")
! grep -qE '\.(symtab|debug_|comment)' <<<"$sections" ||
    fail "the program keeps sections a package does not ship: $(grep -oE '\.(symtab|debug_[a-z]+|comment)' <<<"$sections" | tr '\n' ' ')"

# The package may be installed by apt, which reads it as the user _apt.
chmod 755 "$out"
chmod 644 "$deb"
exit $((failures > 0))
