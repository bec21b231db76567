#!/usr/bin/env bash
# Installs what is missing, builds, and runs Mendarix (the window).
#   ./run.sh demo       repairs the damaged samples/ into ./repaired/ and shows what came out
#   ./run.sh ARGS...    runs mendarix-cli ARGS, e.g. ./run.sh repair -o out damaged.pdf
#                       (paths are taken relative to the folder you call it from)
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
# What it runs only (the window, the command line and their tools), not the
# tests and benchmarks: the first start takes minutes, not the whole build.
# The build's progress is shown on one line; its whole output stays in a log,
# shown when it fails.
log="$root/build-run.log"
echo "Building Mendarix (the first time takes 5 to 15 minutes; later starts, seconds)..." >&2
if ! "$root/scripts/build.sh" release Mendarix mendarix-cli mendarix-engine mendarix-mupdf package_files \
  mendarix-assess-poppler 2>&1 | tee "$log" | while read -r line; do
    case $line in \[*/*\]*) printf '\r  %s ' "${line%% *}" >&2 ;; esac
  done; then
  echo >&2
  tail -n 40 "$log" >&2
  echo "The build failed; its whole output is in $log" >&2
  exit 1
fi
echo >&2
if [ "${1:-}" = demo ]; then
  exec "$root/scripts/demo.sh"
fi
if [ $# -gt 0 ]; then
  exec "$root/build/bin/mendarix-cli" "$@"
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to open the window on. Try ./run.sh demo, or the command line:" >&2
  exec "$root/build/bin/mendarix-cli" --help
fi
exec "$root/build/bin/Mendarix"
