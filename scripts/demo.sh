#!/usr/bin/env bash
# The demo: repairs samples/ into ./repaired/ (in the folder it is called from)
# with mendarix-cli, then lists per file the candidates written, how many pages
# each has, and on how many a reader finds text: which candidate saves what.
# Nothing already there is removed or written over: a second run's folders
# take the next free names, and only this run's folders are listed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$root/build/bin/mendarix-cli" repair -o repaired --report "$report" "$root"/samples/*.pdf
echo
echo "Candidates written: pages in each, and pages whose text poppler (pdftotext) can read:"
jq -r '.outputFolder // empty' "$report" | while read -r folder; do
    echo "  $(basename "$folder")"
    for file in "$folder"/*; do
        pages=$(qpdf --show-npages "$file" 2>/dev/null || echo 0)
        readable=0
        for page in $(seq 1 "$pages"); do
            pdftotext -q -f "$page" -l "$page" "$file" - 2>/dev/null | grep -q '[[:alnum:]]' && readable=$((readable + 1))
        done
        printf '    %-48s %s pages, %s with readable text\n' "$(basename "$file")" "$pages" "$readable"
    done
done
exit 0
