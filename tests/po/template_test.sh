#!/usr/bin/env bash
# The committed template holds every text that the sources and the desktop files offer for
# translation, and no other: it is written anew into a temporary file and the two sets of
# texts compared. Every translator's comment reaches it. The sources hand no bare text to the functions that show or report one.
# Usage: template_test.sh SOURCE_DIR XGETTEXT
set -euo pipefail
top=$1
xgettext=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cmake -DSOURCE_DIR="$top" -DOUTPUT="$work/fresh.pot" -DXGETTEXT="$xgettext" -DVERSION=0 \
    -P "$top/po/make_pot.cmake"
# The texts alone, one entry a paragraph, in a fixed order.
texts() {
    msgcat --no-location --no-wrap --sort-output "$1" | grep -E '^(msgctxt|msgid|msgid_plural) '
}
if ! diff <(texts "$top/po/setup.pot") <(texts "$work/fresh.pot"); then
    echo "FAIL: po/setup.pot differs from the sources (< committed, > sources):" \
        "run cmake --build build --target update-po"
    failures=$((failures + 1))
fi

# xgettext keeps a translator's comment only when it stands right before the text it
# explains: every one in the sources must reach the template.
while IFS= read -r comment; do
    grep -qF -- "#. TRANSLATORS: $comment" "$work/fresh.pot" ||
        { echo "FAIL: a translator's comment is lost, not right before its text: $comment"; failures=$((failures + 1)); }
done < <(grep -rhoP 'TRANSLATORS: \K.*' "$top/src" | sed 's/ *\*\/$//')

# A text literal handed to a function that shows or reports it, where it would pass by
# gettext; formats made of conversions alone ("%s", "%s\n") carry no words.
shown='\b(report|report_fatal|formatted|failed|show_error|gtk_label_new|gtk_button_new_with_mnemonic|gtk_button_new_with_label|gtk_window_set_title|atk_object_set_name)\([^;"]*?(?<!_\()(?<!ngettext\()"(?!(%[-0-9.*]*[a-z]+|\\n)*")'
if found=$(grep -rnP "$shown" "$top/src"); then
    echo "FAIL: texts shown without gettext:"
    echo "$found"
    failures=$((failures + 1))
fi
exit $((failures > 0))
