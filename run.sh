#!/usr/bin/env bash
# Installs what is missing, builds, and runs Mendarix.
# With arguments they go to mendarix-cli, e.g. ./run.sh repair -o out damaged.pdf
# (paths are taken relative to the folder you call it from).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
if [ $# -gt 0 ]; then
  exec "$root/build/bin/mendarix-cli" "$@"
fi
if [ -x "$root/build/bin/Mendarix" ]; then
  exec "$root/build/bin/Mendarix"
fi
"$root/build/bin/mendarix-cli" --help
