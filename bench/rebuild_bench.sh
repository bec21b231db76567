#!/usr/bin/env bash
# Rebuild time and peak memory for large damaged PDFs (table and trailer cut
# off) of 5k to 40k pages, and the same repair by `mutool clean` for the ratio.
# Usage: bench/rebuild_bench.sh [BUILD_DIR]   (files are kept in $TMPDIR/mendarix-bench)
set -euo pipefail
build=${1:-build}
# Benchmark programs are built on demand, not with the tests.
cmake --build "$build" --target benchmarks >/dev/null 2>&1 || true
work=${TMPDIR:-/tmp}/mendarix-bench
mkdir -p "$work"
printf '%7s %9s %8s %8s %8s %7s %9s %9s\n' pages "size MB" objects "time s" "cpu s" "MB/s" "peak MB" "mutool s"
for pages in 5000 10000 20000 40000; do
    pdf="$work/damaged-$pages.pdf"
    [ -f "$pdf" ] || "$build/bench/make_bench_pdf" "$pages" "$pdf"
    size=$(stat -c %s "$pdf")
    rm -f "$work/rebuilt.pdf" "$work/mutool.pdf"
    read -r seconds peak cpu outcome < <("$build/bench/bench_rebuild" "$pdf" "$work/rebuilt.pdf")
    mutool="-"
    if [ "$pages" -eq 20000 ] && command -v mutool >/dev/null; then
        t0=$(date +%s.%N)
        mutool clean "$pdf" "$work/mutool.pdf" >/dev/null 2>&1 || true
        mutool=$(echo "$(date +%s.%N) - $t0" | bc)
    fi
    [ "$mutool" = "-" ] || mutool=$(printf '%.2f' "$mutool")
    printf '%7d %9.1f %8d %8.2f %8.2f %7.0f %9.1f %9s  %s\n' "$pages" "$(echo "$size/1048576" | bc -l)" \
        $((pages * 5 + pages / 50 + 2)) "$seconds" "$cpu" "$(echo "$size/1048576/$seconds" | bc -l)" "$peak" \
        "$mutool" "$outcome"
    if [ "$mutool" != "-" ]; then
        printf '        mutool clean / Mendarix = %.1f\n' "$(echo "$mutool/$seconds" | bc -l)"
    fi
done
