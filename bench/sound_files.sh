#!/usr/bin/env bash
# Sound files as real writers make them, and copies of them without table and
# trailer: how many pages the rebuild draws as the intended file does (poppler,
# page by page at 20 dpi), and whether check's verdict is qpdf --check's.
#   bench/sound_files.sh [BUILD_BIN]   (default build/bin; needs groff, qpdf, mutool, poppler-utils)
set -uo pipefail
bin=$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir files out a b
for page in ls cp grep tar bash find sed awk; do
  man=$(man -w "$page" 2>/dev/null) || continue
  zcat -f "$man" | groff -man -Tpdf >"files/groff-$page.pdf" 2>/dev/null
  pdftocairo -pdf "files/groff-$page.pdf" "files/cairo-$page.pdf"
  qpdf --qdf "files/groff-$page.pdf" "files/qdf-$page.pdf"
  qpdf --object-streams=generate "files/groff-$page.pdf" "files/objstm-$page.pdf"
  mutool clean -gg "files/groff-$page.pdf" "files/mupdf-$page.pdf"
done 2>/dev/null
# An incremental update of each groff and cairo file: page 1 takes a new size.
for f in files/groff-*.pdf files/cairo-*.pdf; do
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

files=0; pages=0; alike=0; exact=0; verdicts=0; agreeing=0
for f in files/*.pdf; do
  name=$(basename "$f" .pdf); intended=files/${name#cut-}.pdf
  n=$(qpdf --show-npages "$intended" 2>/dev/null || echo 0)
  files=$((files + 1)); pages=$((pages + n))
  rm -rf out/* a/* b/*
  "$bin/mendarix-cli" repair --no-tools -o out "$f" >/dev/null 2>&1
  rebuilt=$(ls out/*/"$name.pdf" 2>/dev/null | head -1)
  [ -n "$rebuilt" ] || echo "  $name: no rebuild"
  if [ -n "$rebuilt" ]; then
    pdftoppm -r 20 -gray "$intended" a/p 2>/dev/null; pdftoppm -r 20 -gray "$rebuilt" b/p 2>/dev/null
    same=0
    for p in a/*; do cmp -s "$p" "b/$(basename "$p")" && same=$((same + 1)); done
    alike=$((alike + same))
    if [ "$same" = "$n" ] && [ "$(qpdf --show-npages "$rebuilt" 2>/dev/null)" = "$n" ]; then exact=$((exact + 1)); else echo "  $name: $same of $n pages"; fi
  fi
  qpdf --check "$f" >/dev/null 2>&1; q=$?; [ "$q" = 3 ] && q=2   # warnings are damage too
  "$bin/mendarix-cli" check -q "$f" >/dev/null 2>&1; m=$?
  verdicts=$((verdicts + 1))
  { [ "$q" = 0 ] && [ "$m" = 0 ]; } || { [ "$q" != 0 ] && [ "$m" != 0 ]; } && agreeing=$((agreeing + 1))
done
echo "rebuild: $exact of $files files exact, $alike of $pages pages drawn as intended (poppler)"
echo "check: $agreeing of $verdicts verdicts agree with qpdf --check"
