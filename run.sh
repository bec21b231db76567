#!/usr/bin/env bash
# Installs what is missing, builds, and runs Mendarix (the window).
#   ./run.sh demo       repairs the damaged samples/ into ./repaired/ and shows what came out
#   ./run.sh ARGS...    runs mendarix-cli ARGS, e.g. ./run.sh repair -o out damaged.pdf
#                       (paths are taken relative to the folder you call it from)
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
if [ "${1:-}" = demo ]; then
  exec "$root/scripts/demo.sh"
fi
if [ $# -gt 0 ]; then
  exec "$root/build/bin/mendarix-cli" "$@"
fi
if [ -x "$root/build/bin/Mendarix" ]; then
  exec "$root/build/bin/Mendarix"
fi
"$root/build/bin/mendarix-cli" --help
