#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there: exactly the
# expected files, a program that runs from there, a desktop entry and metainfo that the
# desktop's own validators pass and that name the icon, the window's class and the version
# the program prints, translations in place, icons of the sizes their directories promise, and a manual page.
# Usage: install_test.sh BUILD_DIR EXPECTED_FILES
set -euo pipefail
build=$1
expected=$2
app=org.quorvane.setup
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
# The installed program speaks English here, whatever the tester's language; the German
# check below names its language.
export LC_ALL=C.UTF-8 LANGUAGE=
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
diff <(LC_ALL=C sort "$expected") <(echo "$installed") || fail "installed files differ (< expected, > installed)"

version=$("$prefix/bin/setup" --version) || fail "the installed program does not run"

# The installed program also works through a link in another directory, as beside a game:
# without a display and without settings, what stops it is the missing setup.config.
game=$prefix/game
mkdir "$game" "$game/work"
ln -s "$prefix/bin/setup" "$game/setup"
echo "$game/work" >"$game/Version.txt"
said=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY "$game/setup" 2>&1) && fail "the window started without settings"
[ "$said" = "Unable to read from setup.config" ] ||
    fail "started through a link, the installed program said: $said"
rm -r "$game"
[ "$version" = "setup 0.4.0" ] || fail "setup --version printed '$version'"

desktop=$prefix/share/applications/$app.desktop
metainfo=$prefix/share/metainfo/$app.metainfo.xml
said=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$said" ] || fail "desktop-file-validate: $said"
said=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate failed"
! grep -E '^[EWIP]:' <<<"$said" || fail "appstreamcli validate found the issues above"
said=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) || fail "appstreamcli validate-tree: $said"

# The entry, the metainfo, the icon and the window agree on their names.
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Icon)" = "$app" ] || fail "the desktop entry's icon is '$(entry Icon)'"
[ "$(entry StartupWMClass)" = setup ] || fail "StartupWMClass is '$(entry StartupWMClass)', the window's class is setup"
[ "$(entry Exec)" = setup ] || fail "the desktop entry starts '$(entry Exec)'"
grep -qF "<id>$app</id>" "$metainfo" || fail "the metainfo's id is not $app"
grep -qF "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app.desktop"
grep -qF "<release version=\"${version#setup }\"" "$metainfo" ||
    fail "the metainfo has no release of the version the program prints (${version#setup })"
grep -qF '<screenshot type="default">' "$metainfo" || fail "the metainfo shows no screenshot"

for png in "$prefix"/share/icons/hicolor/*x*/apps/$app.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    file "$png" | grep -qF "PNG image data, ${size%x*} x ${size#*x}," ||
        fail "$png is not a ${size} PNG: $(file -b "$png")"
done

# The translations land where the installed program finds them by itself, also when it is
# started through a link in another directory, and the desktop entry and the metainfo carry
# theirs.
ln -s "$prefix/bin/setup" "$prefix/linked-setup"
for program in "$prefix/bin/setup" "$prefix/linked-setup"; do
    said=$(cd / && LANGUAGE=de "$program" --help | head -n 1)
    [ "$said" = "Aufruf: setup [--list] [--get GRUPPE] [--set GRUPPE=VARIANTE] [--check]..." ] ||
        fail "$program in German gives the usage line '$said'"
done
rm "$prefix/linked-setup"
grep -qxF 'Comment[de]=Anzeige-, Ton- und Steuerungseinstellungen des Spiels wählen' "$desktop" ||
    fail "the desktop entry has no German comment"
grep -qF '<summary xml:lang="de">Anzeige-, Ton- und Steuerungseinstellungen des Spiels wählen</summary>' \
    "$metainfo" || fail "the metainfo has no German summary"

manual=$(zcat "$prefix/share/man/man1/setup.1.gz")
for word in '.TH SETUP "1"' 'setup 0.4.0' '\-\-list' '\-\-set' 'Version.txt'; do
    grep -qF -- "$word" <<<"$manual" || fail "the manual page lacks '$word'"
done

[ $failures -eq 0 ] && echo "Installed and checked: $(wc -l <"$expected") files"
exit $((failures > 0))
