#!/usr/bin/env bash
# The demo: repairs samples/ into ./repaired/ with mendarix-cli, then lists per
# file the candidates written and how many pages each has.
set -uo pipefail
cd "$(dirname "$0")/.."
rm -rf repaired
build/bin/mendarix-cli repair -o repaired samples/*.pdf
echo
echo "Candidates written (pages in each):"
for folder in repaired/*/; do
    echo "  $(basename "$folder")"
    for file in "$folder"*; do
        pages=$(qpdf --show-npages "$file" 2>/dev/null || echo "?")
        printf '    %-48s %s pages\n' "$(basename "$file")" "$pages"
    done
done
exit 0
