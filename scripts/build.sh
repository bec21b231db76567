#!/usr/bin/env bash
# Builds Mendarix with one of the CMakePresets.json presets: release (default,
# into build/; executables land in build/bin/) or sanitizers (build-asan/).
# Configures every time, which costs a second or two and takes in any change of
# the preset's options.
#   scripts/build.sh [PRESET] [TARGET...]   only the targets named, when any are
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
shift || true
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --preset "$preset" >/dev/null
# More jobs than cores (four a core): on a machine busy with other work the
# build gets its share of the processors by the number of its processes.
cmake --build --preset "$preset" --parallel "${MENDARIX_BUILD_JOBS:-$(($(nproc) * 4))}" "${targets[@]}"
