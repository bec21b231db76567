#!/usr/bin/env bash
# What a user waits for, against the free tools, side by side in one run: the
# full run (every candidate made and assessed, one file at a time) on the small
# damaged batch (bench/small_batch.sh) and on the big compressed file of
# bench/engine_bench.sh, against Ghostscript re-distilling each file
# (gs -sDEVICE=pdfwrite) and mutool clean. Targets: the full run at most 3x
# Ghostscript's time on the batch and at most 2x on the big file.
# Usage: bench/peers_bench.sh [BUILD_DIR]   (BIG=0 leaves out the big file)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/small_batch.sh"
make_small_batch "$work"

seconds() {   # seconds COMMAND...: wall-clock seconds the command took
    local t0
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    echo "$(date +%s.%N) - $t0" | bc
}
each() {   # each TOOL FILE...: every file through one peer, one after the other
    local tool=$1 pdf
    shift
    for pdf in "$@"; do
        case $tool in
            gs) gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -o "$work/peer.pdf" "$pdf" ;;
            mutool) mutool clean "$pdf" "$work/peer.pdf" ;;
        esac >/dev/null 2>&1 || true
    done
}
compare() {   # compare LABEL FILE...
    local label=$1 full gs mutool
    shift
    rm -rf "$work/out"
    full=$(seconds "$build/bin/mendarix-cli" repair -q --jobs 1 -o "$work/out" "$@")
    gs=$(seconds each gs "$@")
    mutool=$(seconds each mutool "$@")
    printf '%-34s full run %7.1f s   Ghostscript %7.1f s   mutool clean %7.1f s   full/Ghostscript %.2fx\n' \
        "$label" "$full" "$gs" "$mutool" "$(echo "$full / $gs" | bc -l)"
}

mapfile -t files < <(ls -S "$work"/batch/*.pdf)
printf '%s online cores\n' "$(nproc)"
compare "${#files[@]} small damaged files" "${files[@]}"
if [ "${BIG:-1}" != 0 ]; then
    big=${TMPDIR:-/tmp}/mendarix-bench/manuals-22000.pdf
    [ -f "$big" ] || ROUNDS=1 "$(dirname "$0")/engine_bench.sh" "$build" >/dev/null
    compare "$(basename "$big")" "$big"
fi
