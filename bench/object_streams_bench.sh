#!/usr/bin/env bash
# Rebuild time of a 50 MB object-stream file (made with qpdf from the benchmark's
# own PDF) and the share of it spent inflating object streams.
# Usage: bench/object_streams_bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
# Benchmark programs are built on demand, not with the tests.
cmake --build "$build" --target benchmarks >/dev/null 2>&1 || true
work=${TMPDIR:-/tmp}/mendarix-bench
mkdir -p "$work"
pdf="$work/objstm-5500.pdf"
if [ ! -f "$pdf" ]; then
    "$build/bench/make_bench_pdf" 5500 "$work/plain-5500.pdf"
    # make_bench_pdf leaves the table off: our own rebuild gives the file one, then
    # qpdf packs its objects into object streams.
    "$build/bench/bench_rebuild" "$work/plain-5500.pdf" "$work/table-5500.pdf" >/dev/null
    qpdf --object-streams=generate "$work/table-5500.pdf" "$pdf"
    rm -f "$work/plain-5500.pdf" "$work/table-5500.pdf"
fi
"$build/bench/bench_object_streams" "$pdf"
