#!/bin/bash
# One expected report per sample (samples/expected/NAME.json): what a full
# repair of it comes to (its outcome, the kinds of candidate made, the one
# recommended, every diagnostic's code, offset and object), paths left out,
# so that a change in any verdict shows as a diff of that file.
# MENDARIX_UPDATE_EXPECTED=1 writes them anew from this build.
# Usage: golden_reports.sh MENDARIX_CLI SAMPLES_FOLDER
set -u
cli=$1
samples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" repair -q --jobs 2 -o "$work/out" --report "$work/report.jsonl" "$samples"/*.pdf >/dev/null 2>&1
normalised() {
    jq -S --arg name "$1" 'select((.source | split("/") | last) == $name)
        | {outcome,
           recommended: (.candidates[0].kind // null),
           made: ([.candidates[].kind] | sort),
           diagnostics: [.diagnostics[] | "\(.code) at offset \(.offset), object \(.object)"]}' "$work/report.jsonl"
}

failures=0
for pdf in "$samples"/*.pdf; do
    name=$(basename "$pdf")
    expected="$samples/expected/${name%.pdf}.json"
    normalised "$name" >"$work/got.json"
    if [ "${MENDARIX_UPDATE_EXPECTED:-}" = 1 ]; then
        mkdir -p "$samples/expected"
        cp "$work/got.json" "$expected"
        echo "wrote $expected"
    elif ! diff -u "$expected" "$work/got.json"; then
        echo "FAIL $name: its report is not the expected one (above, expected then got)"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
done
[ "$failures" -eq 0 ]
