#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once as built, once
# under AddressSanitizer and UndefinedBehaviorSanitizer. Both halves always run
# and both are reported; the script fails when either failed.
set -uo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh || exit 1
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

plain=failed
if scripts/build.sh && ctest --test-dir build --output-on-failure --parallel "$(nproc)"; then
  plain=passed
fi

sanitized=failed
if MENDARIX_BUILD_DIR=build-asan scripts/build.sh -DMENDARIX_SANITIZE=ON &&
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
     ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"; then
  sanitized=passed
fi

echo "Tests: $plain as built, $sanitized under the sanitizers."
[ "$plain" = passed ] && [ "$sanitized" = passed ]
