#!/usr/bin/env bash
# The salvage of hostile files stays small and quick: 10,000 pages without
# resources sharing one content stream that sets 5,000 font names (1.2 MB), and
# the same with a content stream of its own per page. Prints the rebuild's and
# the salvage's time, peak memory and size.
# Usage: bench/salvage_bench.sh [BUILD_DIR]   (files are kept in $TMPDIR/mendarix-bench)
set -euo pipefail
build=${1:-build}
# Benchmark programs are built on demand, not with the tests.
cmake --build "$build" --target benchmarks >/dev/null 2>&1 || true
work=${TMPDIR:-/tmp}/mendarix-bench
mkdir -p "$work"

# make_fonts_bomb FILE PAGES NAMES STREAMS: PAGES pages over STREAMS content
# streams (page p uses stream p mod STREAMS), each setting NAMES font names; no
# resources anywhere, no table or trailer.
make_fonts_bomb() {
    awk -v pages="$2" -v names="$3" -v streams="$4" 'BEGIN {
        printf "%%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        printf "2 0 obj\n<< /Type /Pages /MediaBox [0 0 200 100] /Count %d /Kids [", pages
        for (p = 0; p < pages; p++) printf " %d 0 R", 100000 + p
        printf " ] >>\nendobj\n"
        for (s = 0; s < streams; s++) {
            content = ""
            for (f = 0; f < names; f++) content = content sprintf("/F%d_%d 9 Tf\n", s, f)
            printf "%d 0 obj\n<< /Length %d >>\nstream\n%sendstream\nendobj\n", 10 + s, length(content), content
        }
        for (p = 0; p < pages; p++)
            printf "%d 0 obj\n<< /Type /Page /Parent 2 0 R /Contents %d 0 R >>\nendobj\n", 100000 + p, 10 + p % streams
        printf "%%%%EOF\n"
    }' >"$1"
}

printf '%-28s %8s %10s %10s %10s %10s %10s %s\n' file "size MB" "rebuild s" "salvage s" "peak MB" "out MB" "rebuilt MB" outcome
for spec in "10000 5000 1" "10000 50 10000"; do
    read -r pages names streams <<<"$spec"
    pdf="$work/fonts-bomb-$pages-$names-$streams.pdf"
    [ -f "$pdf" ] || make_fonts_bomb "$pdf" "$pages" "$names" "$streams"
    rm -f "$work/bomb-rebuilt.pdf" "$work/bomb-salvage.pdf"
    read -r rebuild _ _ _ < <("$build/bench/bench_rebuild" "$pdf" "$work/bomb-rebuilt.pdf")
    read -r seconds peak out outcome < <("$build/bench/bench_salvage" "$work/bomb-rebuilt.pdf" "$work/bomb-salvage.pdf" "$pdf")
    printf '%-28s %8.1f %10.2f %10.2f %10.1f %10.1f %10.1f %s\n' "$(basename "$pdf")" \
        "$(echo "$(stat -c %s "$pdf")/1048576" | bc -l)" "$rebuild" "$seconds" "$peak" "$out" \
        "$(echo "$(stat -c %s "$work/bomb-rebuilt.pdf")/1048576" | bc -l)" "$outcome"
done
