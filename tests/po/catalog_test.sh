#!/usr/bin/env bash
# A language's catalog is whole: msgfmt finds no fault in it (formats that match their
# original, a plural header that fits the language) and no text untranslated or fuzzy.
# Usage: catalog_test.sh PO_FILE
set -euo pipefail
po=$1
statistics=$(LC_ALL=C msgfmt --check --statistics --output-file=/dev/null "$po" 2>&1) || {
    echo "FAIL: msgfmt --check: $statistics"
    exit 1
}
echo "$(basename "$po"): $statistics"
if grep -qE 'untranslated|fuzzy' <<<"$statistics"; then
    echo "FAIL: $(basename "$po") is not translated in full"
    exit 1
fi
grep -q '^"Plural-Forms: nplurals=' "$po" || {
    echo "FAIL: $(basename "$po") has no plural forms"
    exit 1
}
