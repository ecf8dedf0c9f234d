#!/usr/bin/env bash
# Debian's checker on the .deb that deb_test.sh made, with its pedantic tags too: it may
# find nothing above the pedantic level (no error, warning or info).
# Usage: lintian_test.sh DEB_DIR
set -uo pipefail
debs=("$1"/setup_*.deb)
# Run as root, lintian says it would rather not be; that is no finding about the package.
said=$(lintian --pedantic --display-info "${debs[0]}" 2>&1)
status=$?
said=$(grep -v '^running with root privileges' <<<"$said")
echo "$said"
if [ "$status" -ne 0 ] || grep -qE '^[EWI]: ' <<<"$said"; then
    echo "FAIL: lintian found the above in ${debs[0]} (status $status)"
    exit 1
fi
echo "lintian --pedantic found nothing above pedantic in ${debs[0]}"
