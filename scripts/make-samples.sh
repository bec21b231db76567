#!/usr/bin/env bash
# (Re)makes samples/*.pdf, the damaged PDFs of ./run.sh demo, from a PDF the
# project writes itself. Needs qpdf for the object-stream sample.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
build/samples/make_samples samples
ls -l samples/*.pdf
