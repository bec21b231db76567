#!/usr/bin/env bash
# The demo: repairs samples/ into ./repaired/ with mendarix-cli, then lists per
# file the candidates written, how many pages each has, and on how many a reader
# finds text: which candidate saves what.
set -uo pipefail
cd "$(dirname "$0")/.."
rm -rf repaired
build/bin/mendarix-cli repair -o repaired samples/*.pdf
echo
echo "Candidates written: pages in each, and pages whose text poppler (pdftotext) can read:"
for folder in repaired/*/; do
    echo "  $(basename "$folder")"
    for file in "$folder"*; do
        pages=$(qpdf --show-npages "$file" 2>/dev/null || echo 0)
        readable=0
        for page in $(seq 1 "$pages"); do
            pdftotext -q -f "$page" -l "$page" "$file" - 2>/dev/null | grep -q '[[:alnum:]]' && readable=$((readable + 1))
        done
        printf '    %-48s %s pages, %s with readable text\n' "$(basename "$file")" "$pages" "$readable"
    done
done
exit 0
