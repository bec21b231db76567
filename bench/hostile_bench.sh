#!/usr/bin/env bash
# A whole run (every candidate made and assessed) on hostile files, in seconds:
# a page whose one image decodes to 34 GB and never looks at its abort (the
# run's target: within 60 s, the page named and left out, the next page drawn),
# and a file of 21 pages, 20 of them drawing that image (the same target: the
# image costs its wait once).
# Usage: bench/hostile_bench.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
# Benchmark programs are built on demand, not with the tests.
cmake --build "$build" --target benchmarks >/dev/null 2>&1 || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_hostile_pdf" stuck-page "$work/stuck-page.pdf"
"$build/bench/make_hostile_pdf" stuck-pages 19 "$work/stuck-pages-20.pdf"
printf '%-16s %8s %9s  %s\n' file "bytes" "seconds" "outcome, candidates, notes"
for pdf in "$work"/*.pdf; do
    t0=$(date +%s.%N)
    "$build/bin/mendarix-cli" repair -o "$work/out" --report "$work/report.jsonl" "$pdf" >/dev/null 2>&1 || true
    seconds=$(echo "$(date +%s.%N) - $t0" | bc)
    printf '%-16s %8d %9.1f  %s\n' "$(basename "$pdf")" "$(stat -c %s "$pdf")" "$seconds" \
        "$(jq -r '[.outcome, (.candidates | length | tostring) + " candidates",
                   (.diagnostics | map(select(.code == "page-stuck") | .message) | join("; "))] | join(", ")' \
              "$work/report.jsonl")"
done
