#!/usr/bin/env bash
# Screenshots of the window under Xvfb: the file page with a few damaged PDFs
# listed (in the default look and three others), the About box, and the progress
# page after repairing them. MENDARIX_LANGUAGE=French or German for the others.
# Usage: scripts/screenshot.sh [OUT-FOLDER]   (default: docs/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs}")
mkdir -p "$out"
scripts/build.sh >/dev/null
command -v xvfb-run >/dev/null || { echo "screenshot.sh needs xvfb-run (apt-get install xvfb xauth)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"   # the shots never touch your own settings
build/bench/make_bench_pdf 60 "$work/Archive 2019.pdf"
build/bench/make_bench_pdf 3 "$work/Quarterly report.pdf" text
build/bench/make_bench_pdf 2 "$work/scan.pdf" images
head -c 20000 "$work/Quarterly report.pdf" > "$work/truncated.pdf"
printf '%%PDF-1.4\nnot much left\n' > "$work/empty.pdf"
mkdir -p "$work/out"
xvfb-run -a -s "-screen 0 1280x800x24" build/tests/ui_screenshots "$out" "$work/out" \
    "$work/Quarterly report.pdf" "$work/Archive 2019.pdf" "$work/scan.pdf" "$work/truncated.pdf" "$work/empty.pdf"
echo "wrote file-page.png, look-210.png, look-216.png, look-218.png, about.png, running.png, progress-page.png, candidates.png and page-comparison.png to $out"
