#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

# The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
MENDARIX_BUILD_DIR=build-asan scripts/build.sh -DMENDARIX_SANITIZE=ON
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
