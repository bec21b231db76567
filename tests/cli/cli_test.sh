#!/usr/bin/env bash
# Drives mendarix-cli as a user would and checks exit codes, messages and folders.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
passes=0
failures=0
check() {   # check DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

"$cli" repair -o "$work/out" >"$work/none.txt" 2>&1
check "no FILE exits 2" test $? -eq 2
check "no FILE says so" grep -q "no FILE given" "$work/none.txt"

"$cli" frobnicate a.pdf >/dev/null 2>&1
check "unknown command exits 2" test $? -eq 2

"$cli" repair --language Klingon a.pdf >/dev/null 2>&1
check "unknown language exits 2" test $? -eq 2

touch "$work/blocker"
"$cli" repair -o "$work/blocker/out" a.pdf >"$work/dest.txt" 2>&1
check "unusable destination exits 2" test $? -eq 2
check "unusable destination is named" grep -q "blocker/out" "$work/dest.txt"

printf '%%PDF-1.4\n1 0 obj\n<< >>\nendobj\n%%%%EOF\n' >"$work/nopages.pdf"
cp "$work/nopages.pdf" "$work/nopages.orig"
"$cli" repair -o "$work/out" --language German "$work/missing.pdf" "$work/notes.txt" "$work/nopages.pdf" \
    >"$work/run.txt" 2>"$work/run.err"
check "failed files exit 1" test $? -eq 1
check "destination created" test -d "$work/out"
check "missing file row" grep -q "missing.pdf *Unable to open source file" "$work/run.txt"
check "no data row" grep -q "nopages.pdf *No data found" "$work/run.txt"
check "non-PDF name left out" grep -q "left out: .*notes.txt" "$work/run.err"
check "result table header" grep -q "^File *Outcome *Output folder" "$work/run.txt"
check "empty output folders removed" test -z "$(ls -A "$work/out")"
check "source unchanged" cmp -s "$work/nopages.pdf" "$work/nopages.orig"

"$cli" --version | grep -q "^mendarix-cli [0-9]"
check "version" test $? -eq 0

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
