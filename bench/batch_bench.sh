#!/usr/bin/env bash
# Files per minute of a whole batch (every candidate made and assessed) with
# --jobs 1 and --jobs 2, the ratio, whether both runs made the same files byte
# for byte, and the share of a run that assessing the candidates takes.
# The batch: 48 damaged real PDFs (bench/small_batch.sh).
# Usage: bench/batch_bench.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
# Benchmark programs are built on demand, not with the tests.
cmake --build "$build" --target benchmarks >/dev/null 2>&1 || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/small_batch.sh"
make_small_batch "$work"

# The largest files first, so that no worker is left with a long file at the end.
mapfile -t files < <(ls -S "$work"/batch/*.pdf)
pages=0
for pdf in "$work"/real/*.pdf; do pages=$((pages + 3 * $(qpdf --show-npages "$pdf"))); done
printf '%d damaged files from %d real PDFs, %d pages before damage, %s online cores\n\n' \
    "${#files[@]}" "$(ls "$work"/real/*.pdf | wc -l)" "$pages" "$(nproc)"

declare -A rate
printf '%8s %10s %12s\n' jobs "seconds" "files/min"
for jobs in 1 2; do
    start=$(date +%s.%N)
    "$build/bin/mendarix-cli" repair -q -o "$work/out-$jobs" --jobs "$jobs" --report "$work/report-$jobs.jsonl" \
        "${files[@]}" >/dev/null || true
    seconds=$(echo "$(date +%s.%N) - $start" | bc -l)
    rate[$jobs]=$(echo "${#files[@]} * 60 / $seconds" | bc -l)
    printf '%8d %10.1f %12.1f\n' "$jobs" "$seconds" "${rate[$jobs]}"
done
printf '\nratio --jobs 2 / --jobs 1: %.2fx\n' "$(echo "${rate[2]} / ${rate[1]}" | bc -l)"

# What the recommendation costs: the time the one-worker run spent telling
# which candidate to recommend (both engines' tools over every candidate), as
# its report gives it per file, against that whole run.
assessing=$(jq -s 'map(.assessingMilliseconds) | add / 1000' "$work/report-1.jsonl")
printf 'assessing %d candidates: %.1f s, %.1f%% of the --jobs 1 run\n' \
    "$(jq -s 'map(.candidates | length) | add' "$work/report-1.jsonl")" "$assessing" \
    "$(echo "100 * $assessing / (${#files[@]} * 60 / ${rate[1]})" | bc -l)"

# A generated 20,000-page file: the rebuild alone; the command line with
# --no-tools (one candidate: nothing to assess); and what assessing costs it,
# as the job runs each engine's tool (12 pages sampled), against the --no-tools
# run with that added (the image routes alone would take minutes on it).
"$build/bench/make_bench_pdf" 20000 "$work/long.pdf" >/dev/null
read -r rebuild _ _ _ < <("$build/bench/bench_rebuild" "$work/long.pdf" "$work/long-rebuilt.pdf")
start=$(date +%s.%N)
"$build/bin/mendarix-cli" repair -q -o "$work/long-out" --no-tools "$work/long.pdf" >/dev/null || true
noTools=$(echo "$(date +%s.%N) - $start" | bc -l)
start=$(date +%s.%N)
for tool in mendarix-assess mendarix-assess-poppler; do
    mkdir -p "$work/renders" && "$build/bin/$tool" "$work/long-rebuilt.pdf" "$work/renders" >/dev/null 2>&1 || true
    rm -rf "$work/renders"
done
longAssess=$(echo "$(date +%s.%N) - $start" | bc -l)
printf '20,000 pages: rebuild %.1f s, --no-tools run %.1f s (%.2fx); assessing the rebuild in both engines %.1f s (%.1f%% of the two together)\n' \
    "$rebuild" "$noTools" "$(echo "$noTools / $rebuild" | bc -l)" "$longAssess" \
    "$(echo "100 * $longAssess / ($noTools + $longAssess)" | bc -l)"
if diff -r "$work/out-1" "$work/out-2" >/dev/null; then
    echo "both runs made the same $(find "$work/out-1" -type f | wc -l) files, byte for byte"
else
    echo "the two runs differ:"; diff -rq "$work/out-1" "$work/out-2" | head
fi
