#!/usr/bin/env bash
# Calibration of the recommendation: real documents (manual pages typeset by
# groff, PDFs from /usr/share/doc) damaged as real files are, repaired, and
# every candidate scored against its original (bench_score: pages that look
# alike in poppler at low resolution, pages whose words come back). Prints per
# kind of damage the mean score of the recommended candidate, of the best one,
# and of always taking one kind of candidate; then the streams the salvage
# restored per kind, and what the salvage costs beside the rebuild.
# Usage: bench/recommendation_bench.sh [BUILD_DIR]   (work in $TMPDIR/mendarix-calibration)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
# Benchmark programs are built on demand, not with the tests.
cmake --build "$build" --target benchmarks >/dev/null 2>&1 || true
work=${TMPDIR:-/tmp}/mendarix-calibration
rm -rf "$work"
mkdir -p "$work/originals" "$work/damaged"

# The originals: manual pages of several lengths, and what /usr/share/doc holds.
# Their fonts are embedded when groff finds the font programs (the package
# libgs10-common points it at them), as most documents' are; every other one
# keeps its objects in object streams, as most recent writers do.
embed=()
if ls -d /usr/share/ghostscript/*/Resource/Font >/dev/null 2>&1; then
    embed=(-P-e)
else
    echo "fonts not embedded: install libgs10-common to calibrate on damaged font programs" >&2
fi
typeset() {   # typeset MANPAGE.gz OUT PACK
    zcat "$1" | groff -Tpdf -man "${embed[@]}" >"$2" 2>/dev/null || return 0
    if [ "$3" = pack ] && qpdf --object-streams=generate "$2" "$2.packed" 2>/dev/null; then mv "$2.packed" "$2"; fi
    rm -f "$2.packed"
}
# Ten manual pages, from the longest this machine has to short ones.
ls -S /usr/share/man/man1/*.1.gz 2>/dev/null | awk 'NR <= 4 || NR % 40 == 0' | head -10 | while read -r source; do
    n=$((${n:-0} + 1))
    typeset "$source" "$work/originals/$(basename "$source" .1.gz).pdf" "$( [ $((n % 2)) = 1 ] && echo pack || echo plain)"
done || true
# Four one-page documents: the shortest manual pages, as short as a letter.
ls -Sr /usr/share/man/man1/*.1.gz 2>/dev/null | awk 'NR % 10 == 5' | head -4 | while read -r source; do
    n=$((${n:-0} + 1))
    typeset "$source" "$work/originals/one-$(basename "$source" .1.gz).pdf" "$( [ $((n % 2)) = 1 ] && echo pack || echo plain)"
done || true
find /usr/share/doc -iname '*.pdf' -size +1k -size -5M 2>/dev/null | head -6 | while read -r doc; do
    cp -L "$doc" "$work/originals/doc-$(basename "$doc")"
done || true
find "$work/originals" -size -1k -delete   # what groff could not typeset

flip_byte() {   # flip_byte FILE OFFSET
    local byte
    byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    [ -n "$byte" ] || return 0
    printf "\\x$(printf %02x $((byte ^ 0x55)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

stream_data_offsets() {   # stream_data_offsets FILE REGEX COUNT: where the data of the first COUNT streams whose dictionary matches starts
    python3 - "$1" "$2" "$3" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
wanted = re.compile(sys.argv[2].encode())
found = [m.end() for m in re.finditer(rb'\bobj\s*(<<(?:(?!endobj).)*?)stream\r?\n', data, re.S)
         if wanted.search(m.group(1))]
for at in found[:int(sys.argv[3])]:
    print(at)
PY
}

# damage KIND ORIGINAL OUT
damage() {
    local size
    size=$(stat -c %s "$2")
    case $1 in
        cut30 | cut60 | cut90) head -c $((size * ${1#cut} / 100)) "$2" >"$3" ;;
        streamflip)   # ten bytes flipped, each inside a different stream's data
            cp "$2" "$3"
            { grep -boaP '(?<!end)stream' "$2" || true; } | cut -d: -f1 | awk 'NR % 3 == 1' | head -10 |
                while read -r at; do flip_byte "$3" $((at + 40)); done ;;
        dictflip)     # ten bytes flipped in object dictionaries
            cp "$2" "$3"
            { grep -boa ' obj' "$2" || true; } | cut -d: -f1 | awk 'NR % 4 == 2' | head -10 |
                while read -r at; do flip_byte "$3" $((at + 8)); done ;;
        fontflip)     # ten bytes flipped in five embedded font programs, two in each
            cp "$2" "$3"
            stream_data_offsets "$2" '/Length[123]\b|/Subtype\s*/(Type1C|CIDFontType0C|OpenType)' 5 |
                while read -r at; do flip_byte "$3" $((at + 40)); flip_byte "$3" $((at + 400)); done ;;
        objstmflip)   # ten bytes flipped in object streams, two in each of up to five
            cp "$2" "$3"
            stream_data_offsets "$2" '/Type\s*/ObjStm' 5 |
                while read -r at; do flip_byte "$3" $((at + 20)); flip_byte "$3" $((at + 300)); done ;;
        encrc4 | encaes)   # encrypted (RC4-128, AES-256) with the empty user password, then ten bytes flipped in streams
            local method="128 --use-aes=n"
            [ "$1" = encaes ] && method=256
            qpdf --allow-weak-crypto --encrypt "" owner $method -- "$2" "$3.enc" 2>/dev/null || cp "$2" "$3.enc"
            mv "$3.enc" "$3"
            { grep -boaP '(?<!end)stream' "$3" || true; } | cut -d: -f1 | awk 'NR % 3 == 1' | head -10 |
                while read -r at; do flip_byte "$3" $((at + 40)); done ;;
        zeroed)       # 4 KiB of zeros in the middle
            cp "$2" "$3"
            head -c 4096 /dev/zero | dd of="$3" bs=1 seek=$((size / 2)) conv=notrunc status=none ;;
        noxref)       # table and trailer lost
            local xref
            xref=$({ grep -boa 'xref' "$2" || true; } | tail -1 | cut -d: -f1)
            head -c "$((${xref:-0} > 0 ? xref : size))" "$2" >"$3" ;;
        nocatalog)    # the catalog's type destroyed
            sed -e 's|/Type */Catalog|/Type /Xxxxxxx|' "$2" >"$3" ;;
        junk)         # junk before the header
            { head -c 2048 /dev/urandom; cat "$2"; } >"$3" ;;
    esac
}

kinds="cut30 cut60 cut90 streamflip fontflip objstmflip dictflip encrc4 encaes zeroed noxref nocatalog junk"
for original in "$work"/originals/*.pdf; do
    name=$(basename "$original" .pdf)
    for kind in $kinds; do damage "$kind" "$original" "$work/damaged/$kind--$name.pdf"; done
done

"$build/bin/mendarix-cli" repair -o "$work/out" --report "$work/report.jsonl" "$work"/damaged/*.pdf >/dev/null 2>&1 || true

# One line per candidate: kind of damage, kind of candidate, recommended?,
# score, length, share of pages whose words come back.
while read -r line; do
    source=$(jq -r .source <<<"$line")
    base=$(basename "$source" .pdf)
    kind=${base%%--*}
    original="$work/originals/${base#*--}.pdf"
    recommended=$(jq -r '.recommended // ""' <<<"$line")
    mapfile -t candidates < <(jq -r '.candidates[].file' <<<"$line")
    length=many
    case ${base#*--} in one-*) length=one-page ;; esac
    [ ${#candidates[@]} -gt 0 ] || { echo "$kind none 1 0 $length 0"; continue; }
    "$build/bench/bench_score" "$original" "${candidates[@]}" | while read -r score words file; do
        stem=$(basename "$file")
        case $stem in
            *_salvage.pdf) candidate=salvage ;; *_Rep2.pdf) candidate=Rep2 ;; *_Rep1.pdf) candidate=Rep1 ;;
            *_image2_Rep.pdf) candidate=image2 ;; *_image_Rep.pdf) candidate=image ;; *) candidate=rebuild ;;
        esac
        echo "$kind $candidate $([ "$file" = "$recommended" ] && echo 1 || echo 0) $score $length $words"
    done
done <"$work/report.jsonl" >"$work/scores.txt"

# Per file (its recommended candidate comes first): the recommended score, the
# best, and each kind's (0 where the kind is missing); then the means.
awk '
function add(group) {
    n[group]++; rec[group] += recommended; top[group] += best
    for (k in kindsSeen) fixed[group, k] += (k in has ? has[k] : 0)
}
function flush() {
    if (file == "") return
    add(damage); add("all")
    if (span == "one-page") add("one-page")
    delete has
}
BEGIN { split("rebuild salvage Rep2 Rep1 image2 image", order, " "); for (i in order) kindsSeen[order[i]] = 1 }
{
    if ($3 == 1 || $2 == "none") { flush(); file = NR; damage = $1; span = $5; best = 0; recommended = 0 }
    if ($2 == "none") next
    if ($3 == 1) recommended = $4
    if ($4 > best) best = $4
    has[$2] = $4
}
END {
    flush()
    printf "%-11s %5s %7s %7s", "damage", "files", "recomm.", "best"
    for (i = 1; i <= 6; i++) printf " %7s", order[i]
    printf "\n"
    split("cut30 cut60 cut90 streamflip fontflip objstmflip dictflip encrc4 encaes zeroed noxref nocatalog junk one-page all", rows, " ")
    for (r = 1; r <= 15; r++) {
        d = rows[r]; if (!(d in n)) continue
        printf "%-11s %5d %7.3f %7.3f", d, n[d], rec[d] / n[d], top[d] / n[d]
        for (i = 1; i <= 6; i++) printf " %7.3f", fixed[d, order[i]] / n[d]
        printf "\n"
    }
    printf "recommended / best overall: %.1f %%\n", 100 * rec["all"] / top["all"]
}' "$work/scores.txt"

# Cut files: the share of pages whose words come back in the recommended
# candidate, against the share whose content streams survive whole in the cut
# file (the limit for reading them, with substitute fonts), means per file.
for damaged in "$work"/damaged/cut*--*.pdf; do
    base=$(basename "$damaged" .pdf)
    echo "${base%%--*} $(python3 "$(dirname "$0")/cut_limit.py" "$work/originals/${base#*--}.pdf" "$damaged")"
done >"$work/cut-limits.txt"
awk 'FNR == NR { limit[$1] += $2; files[$1]++; next }
     $3 == 1 && $1 ~ /^cut/ { words[$1] += $6 }
     END { printf "pages whose words come back, recommended / limit:"
           for (k in files) printf " %s %.3f / %.3f", k, words[k] / files[k], limit[k] / files[k]; printf "\n" }' \
    "$work/cut-limits.txt" "$work/scores.txt"

# Streams the salvage put back byte for byte, per kind of damage.
jq -r '[(.source | split("/") | last | split("--")[0]), ([.diagnostics[] | select(.code == "stream-restored")] | length)] | @tsv' \
    "$work/report.jsonl" | awk '{ restored[$1] += $2 } END { for (k in restored) if (restored[k]) printf "%s %d\n", k, restored[k] }' |
    sort | awk 'BEGIN { printf "streams restored:" } { printf " %s %d", $1, $2 } END { printf "\n" }'

# What the salvage costs beside the rebuild, file by file, each in a process
# of its own and one after the other: the median and the worst of the ratio,
# over the damaged files that have a rebuild.
for damaged in "$work"/damaged/*.pdf; do
    rebuilt="$work/cost-rebuilt.pdf"
    rm -f "$rebuilt" "$work/cost-salvage.pdf"
    rebuild=$("$build/bench/bench_rebuild" "$damaged" "$rebuilt" 2>/dev/null | awk '{print $1}' || true)
    [ -s "$rebuilt" ] || continue
    salvage=$("$build/bench/bench_salvage" "$rebuilt" "$work/cost-salvage.pdf" "$damaged" 2>/dev/null | awk '{print $1}' || true)
    [ -n "$rebuild" ] && [ -n "$salvage" ] || continue
    echo "$rebuild $salvage"
done >"$work/cost.txt"
awk '{ printf "%.4f %s %s\n", $2 / ($1 > 0.001 ? $1 : 0.001), $1, $2 }' "$work/cost.txt" | sort -n |
    awk '{ ratio[NR] = $1; rebuilds += $2; salvages += $3 }
    END {
        if (NR == 0) exit
        printf "salvage beside the rebuild, over %d files: median %.2fx, worst %.2fx (%.1f s of rebuilds, %.1f s of salvages)\n",
               NR, ratio[int((NR + 1) / 2)], ratio[NR], rebuilds, salvages
    }'
