#!/usr/bin/env bash
# Sound files as real writers make them (groff, Ghostscript, LaTeX, cairo,
# qpdf's QDF, object streams, linearized and encrypted forms, MuPDF, the
# features of bench/make_sound_files.py, incremental updates) and a copy of
# each without its last table and trailer. Repairs them all as a user would
# (every candidate, the recommendation) and prints, for the recommended and
# the best candidate and for mutool clean: pages drawn as the intended file
# draws them in both renderers, and candidates with pages its tree does not
# count; and check's verdicts against qpdf --check.
#   bench/sound_files.sh [BUILD_BIN [JOBS]]   (default build/bin, nproc)
# Needs groff, ghostscript, texlive-latex-base, qpdf, mupdf-tools, poppler-utils.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build/bin}" && pwd)
jobs=${2:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir files made
python3 "$here/make_sound_files.py" made
for page in ls cp mv grep sed awk tar find bash gzip ssh rsync man less date sort cat chmod mount ps; do
  man=$(man -w "$page" 2>/dev/null) || continue
  zcat -f "$man" | groff -man -Tpdf >"made/groff-$page.pdf" 2>/dev/null
done
for page in ls grep tar find date sort; do
  man=$(man -w "$page" 2>/dev/null) || continue
  zcat -f "$man" | groff -man -Tps 2>/dev/null | ps2pdf - "made/gs-$page.pdf" 2>/dev/null
done
for sections in 2 6 12; do
  {
    echo '\documentclass{article}\begin{document}\title{Report}\author{Mendarix}\maketitle\tableofcontents'
    for s in $(seq "$sections"); do
      echo "\\section{Part $s}Some text of part $s, with \$x^2+y^2=z^2\$ and a list:\\begin{itemize}\\item one\\item two\\end{itemize}\\newpage"
    done
    echo '\end{document}'
  } >"latex-$sections.tex"
  pdflatex -interaction=batchmode "latex-$sections.tex" >/dev/null 2>&1
  pdflatex -interaction=batchmode "latex-$sections.tex" >/dev/null 2>&1
  mv "latex-$sections.pdf" made/ 2>/dev/null
done
cp made/*.pdf files/
some=$(ls made/*.pdf | awk 'NR % 2 == 0')
for f in $some; do
  name=$(basename "$f" .pdf)
  pdftocairo -pdf "$f" "files/cairo-$name.pdf" 2>/dev/null
  qpdf --qdf "$f" "files/qdf-$name.pdf"
  qpdf --object-streams=generate "$f" "files/objstm-$name.pdf"
  qpdf --linearize "$f" "files/linear-$name.pdf"
  mutool clean -gg "$f" "files/mupdf-$name.pdf" 2>/dev/null
done
n=0
for f in $some; do
  n=$((n + 1))
  case $((n % 4)) in 0) e="40";; 1) e="128 --use-aes=n";; 2) e="128 --use-aes=y";; *) e="256";; esac
  qpdf --allow-weak-crypto --encrypt '' owner $e -- "$f" "files/encrypted-$(basename "$f")" 2>/dev/null
done
# Incremental updates appended to groff files: page 1 takes a new size.
for f in made/groff-*.pdf; do
  python3 - "$f" "files/update-$(basename "$f")" <<'PY'
import re, subprocess, sys
src, dst = sys.argv[1], sys.argv[2]
data = open(src, 'rb').read()
page = int(re.search(r'page 1: (\d+) \d+ R', subprocess.run(['qpdf', '--show-pages', src], capture_output=True, text=True).stdout).group(1))
body = subprocess.run(['qpdf', '--show-object=%d' % page, src], capture_output=True).stdout.strip()
body = re.sub(rb'/MediaBox \[[^\]]*\]', b'/MediaBox [0 0 500 700]', body)
prev = int(re.findall(rb'startxref\s+(\d+)', data)[-1])
size = int(re.findall(rb'/Size (\d+)', data)[-1])
root = re.findall(rb'/Root (\d+ \d+ R)', data)[-1]
update = b'%d 0 obj\n' % page + body + b'\nendobj\n'
table = len(data) + len(update)
update += b'xref\n%d 1\n%010d 00000 n \ntrailer\n<< /Size %d /Root %s /Prev %d >>\nstartxref\n%d\n%%%%EOF\n' % (
    page, len(data), size, root, prev, table)
open(dst, 'wb').write(data + update)
PY
done
# Each without its last table and trailer (or cross-reference stream).
for f in files/*.pdf; do
  python3 - "$f" "files/cut-$(basename "$f")" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
cut = d.rfind(b'\nxref') + 1
if cut == 0:
    cut = d.rfind(b'endobj', 0, d.rfind(b'/XRef')) + 7
open(sys.argv[2], 'wb').write(d[:cut])
PY
done
echo "$(ls files | grep -vc '^cut-') sound files and as many copies without table and trailer" >&2
"$bin/mendarix-cli" repair -q --jobs "$jobs" -o out --report report.jsonl files/*.pdf >/dev/null 2>&1
python3 "$here/measure_sound_files.py" "$bin" report.jsonl
