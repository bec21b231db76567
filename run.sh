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
"$root/scripts/build.sh" release Mendarix mendarix-cli mendarix-engine Trelvex Trelvex1 mendarix-assess mendarix-assess-poppler \
  mendarix-thumbnails >/dev/null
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
