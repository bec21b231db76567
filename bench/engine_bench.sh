#!/usr/bin/env bash
# The engine against mutool clean on a large damaged file made of real
# manuals, and what running it in a child process of its own costs.
# The files: manual pages typeset by groff's gropdf, joined by qpdf into PDFs of
# 22,000 pages with plain objects, once with their streams as typeset (90 MB)
# and once with them uncompressed (250 MB), their cross-reference table and
# trailer then cut off. Prints seconds for: the rebuild in process (the engine
# alone), the engine's child process (rebuild; rebuild and salvage),
# mendarix-cli --no-tools end to end, and mutool clean; and the ratios: the
# targets are --no-tools within 1.2 times the rebuild alone (the engine's
# child) and mutool clean at least 2.5 times slower than --no-tools, on the
# uncompressed file.
# With a second build folder (the build a change is measured against), its
# mendarix-cli --no-tools too, on the same files and on a 20,000-page file.
# Usage: bench/engine_bench.sh [BUILD_DIR [BASELINE_BUILD_DIR]]
#        (files are kept in $TMPDIR/mendarix-bench)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
# Benchmark programs are built on demand, not with the tests.
cmake --build "$build" --target benchmarks >/dev/null 2>&1 || true
baseline=${2:+$(cd "$2" && pwd)}
work=${TMPDIR:-/tmp}/mendarix-bench
mkdir -p "$work/manuals"
typeset="$work/manuals-22000.pdf"
plain="$work/manuals-22000-plain.pdf"
if [ ! -f "$typeset" ] || [ ! -f "$plain" ]; then
    for page in bash grep tar find sed gzip ssh cmake make qpdf curl git less man perl; do
        source=$(man -w "$page" 2>/dev/null) || continue
        zcat -f "$source" | groff -Tpdf -man -P-pa4 >"$work/manuals/$page.pdf" 2>/dev/null || rm -f "$work/manuals/$page.pdf"
    done
    # Each manual again under a name of its own for every round: qpdf copies a
    # file's objects once however often its pages are listed.
    pages=0
    list=()
    mkdir -p "$work/copies"
    for round in $(seq 1 1000); do
        for pdf in "$work"/manuals/*.pdf; do
            [ "$pages" -lt 22000 ] || break 2
            copy="$work/copies/$round-$(basename "$pdf")"
            cp "$pdf" "$copy"
            list+=("$copy")
            pages=$((pages + $(qpdf --show-npages "$pdf")))
        done
    done
    for kind in typeset plain; do
        streams=preserve
        [ "$kind" = plain ] && streams=uncompress
        qpdf --keep-files-open=n --empty --object-streams=disable --stream-data=$streams --pages "${list[@]}" -- \
            "$work/joined.pdf"
        # Table and trailer cut off: everything from the last "xref" on.
        head -c "$(grep -boa '^xref' "$work/joined.pdf" | tail -1 | cut -d: -f1)" "$work/joined.pdf" >"${!kind}"
        rm -f "$work/joined.pdf"
    done
    echo "$pages" >"$work/manuals.pages"
    rm -rf "$work/copies"
fi
small="$work/damaged-20000.pdf"
[ -f "$small" ] || "$build/bench/make_bench_pdf" 20000 "$small"

seconds() {   # seconds COMMAND...: wall-clock seconds the command took
    local t0
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    echo "$(date +%s.%N) - $t0" | bc
}
fresh() { rm -rf "$work/out" "$work/rebuilt.pdf" "$work/rebuilt.pdf_salvage.pdf" "$work/mutool.pdf"; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Machines that share their cores drift by a quarter from run to run: each
# figure is the median of ROUNDS rounds (7 by default), the commands of a
# round run one after the other so that a slow spell slows them all.
rounds=${ROUNDS:-7}
# The engine's child inflates on the cores the command line gives a lone file.
threads=$(nproc)
[ "$threads" -le 8 ] || threads=8
export MENDARIX_THREADS=$threads
for big in "$typeset" "$plain"; do
    printf '\nfile: %s, %d pages, %.0f MB, median of %d rounds, %d threads\n' "$(basename "$big")" \
        "$(cat "$work/manuals.pages")" "$(echo "$(stat -c %s "$big")/1048576" | bc -l)" "$rounds" "$threads"
    inprocess=() child=() both=() cli=() mutool=()
    for _ in $(seq "$rounds"); do
        fresh; inprocess+=("$("$build/bench/bench_rebuild" "$big" "$work/rebuilt.pdf" | cut -d' ' -f1)")
        fresh; child+=("$(seconds "$build/bin/mendarix-engine" --rebuild -- "$big" "$work/rebuilt.pdf" \
                          "$work/rebuilt.pdf_salvage.pdf")")
        fresh; both+=("$(seconds "$build/bin/mendarix-engine" --rebuild --salvage -- "$big" "$work/rebuilt.pdf" \
                         "$work/rebuilt.pdf_salvage.pdf")")
        fresh; cli+=("$(seconds "$build/bin/mendarix-cli" repair -q --no-tools -o "$work/out" "$big")")
        fresh; mutool+=("$(seconds mutool clean "$big" "$work/mutool.pdf")")
    done
    inprocess=$(echo "${inprocess[*]}" | median) child=$(echo "${child[*]}" | median)
    both=$(echo "${both[*]}" | median) cli=$(echo "${cli[*]}" | median) mutool=$(echo "${mutool[*]}" | median)
    printf '%-44s %7.2f s\n' "rebuild in process (the engine alone)" "$inprocess" \
        "engine child: rebuild" "$child" "engine child: rebuild and salvage" "$both" \
        "mendarix-cli --no-tools, end to end" "$cli" "mutool clean" "$mutool"
    # The targets are the uncompressed file's, which needs no salvage: as
    # typeset, the salvage inflates every content stream to look for damage.
    first='' second=''
    [ "$big" = "$plain" ] && first=' (target at most 1.2)' second=' (target at least 2.5)'
    printf -- '--no-tools / engine child rebuild = %.2f%s\n' "$(echo "$cli/$child" | bc -l)" "$first"
    printf 'mutool clean / --no-tools = %.2f%s; / engine child rebuild = %.1f\n' \
        "$(echo "$mutool/$cli" | bc -l)" "$second" "$(echo "$mutool/$child" | bc -l)"
done
if [ -n "$baseline" ]; then
    echo
    for pdf in "$typeset" "$plain" "$small"; do
        before=() after=()
        for _ in $(seq "$rounds"); do
            fresh; before+=("$(seconds "$baseline/bin/mendarix-cli" repair -q --no-tools -o "$work/out" "$pdf")")
            fresh; after+=("$(seconds "$build/bin/mendarix-cli" repair -q --no-tools -o "$work/out" "$pdf")")
        done
        before=$(echo "${before[*]}" | median) after=$(echo "${after[*]}" | median)
        printf '%s --no-tools: baseline %.2f s, this build %.2f s (%+.1f %%)\n' "$(basename "$pdf")" "$before" "$after" \
            "$(echo "($after - $before) * 100 / $before" | bc -l)"
    done
fi
fresh
