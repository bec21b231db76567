#!/usr/bin/env bash
# Pages per second of the renderer and of the image route's own work, on a
# 50-page text PDF and a 20-page image-heavy PDF.
# Usage: bench/image_route_bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
# Benchmark programs are built on demand, not with the tests.
cmake --build "$build" --target benchmarks >/dev/null 2>&1 || true
work=${TMPDIR:-/tmp}/mendarix-bench
mkdir -p "$work"
[ -f "$work/text-50.pdf" ] || "$build/bench/make_bench_pdf" 50 "$work/text-50.pdf" text
[ -f "$work/images-20.pdf" ] || "$build/bench/make_bench_pdf" 20 "$work/images-20.pdf" images
"$build/bench/bench_image_route" "$build/bin" "$work/text-50.pdf" "$work/images-20.pdf"
