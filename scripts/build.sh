#!/usr/bin/env bash
# Builds Mendarix with one of the CMakePresets.json presets: release (default,
# into build/; executables land in build/bin/) or sanitizers (build-asan/).
# Configures every time, which costs a second or two and takes in any change of
# the preset's options.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$(nproc)"
