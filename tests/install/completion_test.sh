#!/usr/bin/env bash
# The bash completion, called as bash calls it, on a copy of the example installation whose
# Version.txt names the copy itself: options, the groups after --get, --set and --reset, and a
# group's choices after "--set GROUP=", with the "=" a word of its own (bash's default) or
# not, and files after --import; the program is started by the path typed, so the copy's
# game file decides.
# Usage: completion_test.sh SETUP COMPLETION EXAMPLES
set -uo pipefail
program=$1
completion=$2
examples=$3
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -R "$examples/." "$copy"
ln -s "$program" "$copy/setup"
echo "$copy" >"$copy/Version.txt"
before=$(cat "$copy/quorvane.xml")

# shellcheck source=/dev/null
source "$completion"
failures=0
# expect "REPLIES" WORD... : completes the last word of the command line WORD...
expect() {
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _setup
    local got="${COMPREPLY[*]}"
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$*' completed to '$got', not '$want'"
        failures=$((failures + 1))
    fi
}

cd "$copy"
expect "--set" ./setup --s
expect "--help --version --list --json --get --set --export --import --reset --dry-run --diff --backup --unchanged-status --check" ./setup -
expect "--dry-run --diff" ./setup --set Sound=off --d
expect "--get" ./setup --list --g
expect "Resolution Detail Textures Sound Controls" ./setup --get ""
expect "Sound" ./setup --get S
expect "Textures=" ./setup --set Te
expect "Resolution= Detail= Textures= Sound= Controls=" ./setup --set ""
expect "off stereo surround" ./setup --set Sound =
expect "stereo surround" ./setup --set Sound = s
expect "Sound=stereo Sound=surround" ./setup --set Sound=s
expect "low medium high" ./setup --get Sound --set Detail =
expect "" ./setup --set Volume =
expect "" ./setup --set Sound = loud
expect "" ./setup ""
expect "quorvane.xml" ./setup --import quor
expect "documentation" ./setup --dry-run --import doc
expect "Resolution Detail Textures Sound Controls" ./setup --reset ""
expect "Detail" ./setup --reset Sound D
expect "--diff" ./setup --reset Sound --di
expect "" ./setup --reset --list S
expect "Detail" "$copy/setup" --get D
cd /
expect "Detail" "$copy/setup" --get D
# Through a path that leads nowhere, nothing: no groups of another installation.
expect "" "$copy/nothing/setup" --get D

# A user's copy apart from the installation's lists the installation's choice where it
# differs, in a fourth column: no choice of the group's own.
mkdir "$copy/user"
cp "$copy/setup.config" "$copy/quorvane.xml" "$copy/user/"
echo "$copy/user" >"$copy/Version.txt"
"$copy/setup" --set Sound=off
expect "off stereo surround" "$copy/setup" --set Sound =
echo "$copy" >"$copy/Version.txt"

[ "$(cat "$copy/quorvane.xml")" = "$before" ] || { echo "FAIL: completing changed the game file"; failures=$((failures + 1)); }
[ $failures -eq 0 ] && echo "Completion checked"
exit $((failures > 0))
