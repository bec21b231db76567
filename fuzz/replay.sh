#!/usr/bin/env bash
# Runs one fuzz target (built with Replay.cpp) over its seeds and a thousand
# mutations of them: make_fuzz_seeds into a folder of its own, then the target.
# Usage: fuzz/replay.sh MAKE_FUZZ_SEEDS TARGET SEED_KIND
set -euo pipefail
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
"$1" "$seeds" >/dev/null 2>&1
"$2" "$seeds/$3" 1000
